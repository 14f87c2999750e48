// The frame around the processing chain: prepare, reset, per-block parameter
// reading, chunking and meters.
#include "engine/TarnelTubeProcessor.h"

#include "engine/Parameters.h"

#include <cmath>

void TarnelTubeProcessor::prepareToPlay (double newSampleRate, int)
{
    // A non-positive host rate falls back to 48 kHz, so the filter designs and smoother ramps
    // below never see zero.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    tubes.prepare (sampleRate);

    // The dry path is delayed by the same latency, so that dry and wet stay aligned in the mix.
    reportedLatency = tubes.getLatency();
    if (reportedLatency != getLatencySamples())
        setLatencySamples (reportedLatency);

    dryWetMixer.prepare (sampleRate, reportedLatency);

    // Gain and amount controls ramp over 20 ms; hype and power ramp over 50 ms.
    for (auto* smoother : { &inputGainSmoother, &outputGainSmoother, &saturationSmoother, &airSmoother,
                            &fatterSmoother })
        smoother->reset (sampleRate, 0.02);
    hypeSmoother.reset (sampleRate, 0.05);
    powerSmoother.reset (sampleRate, 0.05);

    pickupLoad.prepare (sampleRate);
    fatter.prepare (sampleRate);
    air.prepare (sampleRate);
    voicing.prepare (sampleRate);
    tubeHype.prepare (sampleRate);

    // isPrepared must be set first, because reset returns early until it is.
    isPrepared = true;
    reset();
}

void TarnelTubeProcessor::snapSmoothers()
{
    // Setting both the current and the target value removes any ramp, so playback after a reset
    // starts at the stored settings.
    auto snap = [] (Smoother& smoother, float value) { smoother.setCurrentAndTargetValue (value); };

    snap (inputGainSmoother, params::decibelsToGain (inputRaw->load()));
    snap (outputGainSmoother, params::decibelsToGain (outputRaw->load()));
    snap (saturationSmoother, params::percentToUnit (saturationRaw->load()));
    snap (airSmoother, params::percentToUnit (airRaw->load()));
    snap (fatterSmoother, params::percentToUnit (fatterRaw->load()));
    snap (hypeSmoother, params::isOn (hypeRaw->load()) ? 1.0f : 0.0f);
    snap (powerSmoother, params::isOn (powerRaw->load()) ? 1.0f : 0.0f);
}

void TarnelTubeProcessor::reset()
{
    if (! isPrepared)
        return;

    snapSmoothers();

    // Load and tube start at the stored choices rather than moving towards them.
    pickupLoad.reset (params::choiceIndex (loadRaw->load(), params::maxLoad));
    tubes.reset (params::choiceIndex (tubeRaw->load(), params::maxTube));

    fatter.reset();
    air.reset();

    setVoicing (params::choiceIndex (sourceRaw->load(), params::maxSource),
                params::choiceIndex (subsourceRaw->load(), params::maxOption), true);

    tubeHype.reset();

    // With power off the wet proportion is 0, so only the delayed dry signal is heard. With mix 60
    // and power on, it is 0.6.
    const float power = params::isOn (powerRaw->load()) ? 1.0f : 0.0f;
    dryWetMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mixRaw->load() * 0.01f * power));
    dryWetMixer.reset();

    blockInputPeak = blockOutputPeak = blockGainReduction = 0.0f;
    inputLevel = 0.0f;
    outputLevel = 0.0f;
    gainReduction = 0.0f;
}

void TarnelTubeProcessor::setVoicing (int source, int option, bool snap)
{
    voicing.setVoicing (source, option, snap);
}

void TarnelTubeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, false);
}

void TarnelTubeProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, true);
}

// A host bypass only sets the power target to 0, so the chain ramps out through powerSmoother
// rather than cutting off.
void TarnelTubeProcessor::runBlock (juce::AudioBuffer<float>& buffer, bool hostBypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    // Only the first two channels are processed; any further ones are cleared.
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (! isPrepared || numChannels == 0 || numSamples == 0)
        return;

    for (int c = 2; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, numSamples);

    // Parameters are read once per block; a change inside a block counts at the next one.
    inputGainSmoother.setTargetValue (params::decibelsToGain (inputRaw->load()));
    outputGainSmoother.setTargetValue (params::decibelsToGain (outputRaw->load()));
    saturationSmoother.setTargetValue (params::percentToUnit (saturationRaw->load()));
    airSmoother.setTargetValue (params::percentToUnit (airRaw->load()));
    fatterSmoother.setTargetValue (params::percentToUnit (fatterRaw->load()));
    hypeSmoother.setTargetValue (params::isOn (hypeRaw->load()) ? 1.0f : 0.0f);
    const bool powerOn = ! hostBypassed && params::isOn (powerRaw->load());
    powerSmoother.setTargetValue (powerOn ? 1.0f : 0.0f);

    const int source = params::choiceIndex (sourceRaw->load(), params::maxSource);
    const int option = params::choiceIndex (subsourceRaw->load(), params::maxOption);
    // The voicing is updated without snapping, and only when the source or the option differs.
    if (source != voicing.currentSource || option != voicing.currentOption)
        setVoicing (source, option, false);

    pickupLoad.setTarget (params::choiceIndex (loadRaw->load(), params::maxLoad));

    tubes.setTarget (params::choiceIndex (tubeRaw->load(), params::maxTube));

    mixTarget = params::mixProportion (mixRaw->load());

    blockInputPeak = blockOutputPeak = blockGainReduction = 0.0f;

    auto* const* channels = buffer.getArrayOfWritePointers();
    float* chunk[2] {};
    // Each chunk holds at most maxChunk samples; the last one holds whatever remains.
    for (int offset = 0; offset < numSamples; offset += maxChunk)
    {
        for (int c = 0; c < numChannels; ++c)
            chunk[c] = channels[c] + offset;
        processChunk (chunk, numChannels, std::min (maxChunk, numSamples - offset));
    }

    // Peak meters fall with a 0.3 s time constant whatever the block size.
    const auto decay = (float) std::exp (-(double) numSamples / (0.3 * sampleRate));
    inputLevel = std::max (inputLevel.load() * decay, blockInputPeak);
    outputLevel = std::max (outputLevel.load() * decay, blockOutputPeak);
    // Reported gain reduction is 0 while power is off.
    gainReduction = powerOn ? blockGainReduction : 0.0f;
}
