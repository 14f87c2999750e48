#include "engine/SignalChain.h"

#include "engine/ChunkRamp.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
bool isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}

// Non-finite samples become 0. Every sample is stored, so the loop vectorises.
void zeroNonFinite (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        float* x = channels[c];
        for (int i = 0; i < numSamples; ++i)
            x[i] = isNonFinite (x[i]) ? 0.0f : x[i];
    }
}

// Whether any sample is infinite or NaN, as an OR over all samples so the loop
// vectorises: adding one to an all-ones exponent carries into the top bit, and
// no other exponent reaches it.
bool anyNonFinite (const float* x, int numSamples) noexcept
{
    std::uint32_t carried = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x[i], sizeof bits);
        carried |= (bits & 0x7f800000u) + 0x00800000u;
    }
    return (carried & 0x80000000u) != 0;
}

bool anyNonFinite (const float* const* channels, int numChannels, int numSamples) noexcept
{
    bool found = false;
    for (int c = 0; c < numChannels; ++c)
        found |= anyNonFinite (channels[c], numSamples);
    return found;
}

void silence (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::clear (channels[c], numSamples);
}

// Multiplies by the ramp: sample i gets start + (end - start)(i + 1)/n, the
// last one end exactly.
void applyGainRamp (float* const* channels, int numChannels, int numSamples, ChunkRamp ramp) noexcept
{
    if (ramp.start == ramp.end)
    {
        if (ramp.end != 1.0f)
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::multiply (channels[c], ramp.end, numSamples);
        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        RampWalker gain (ramp, numSamples);
        for (int i = 0; i < numSamples; ++i)
            channels[c][i] *= gain.next();
    }
}

// A channel's largest magnitude. Its samples are finite here, and the bit
// patterns of finite magnitudes sort as unsigned integers do, which a vector
// loop compares where it cannot take a float maximum.
TT_VECTOR_CLONES float largestMagnitude (const float* x, int numSamples) noexcept
{
    std::uint32_t largest = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x[i], sizeof bits);
        bits &= 0x7fffffffu;
        largest = bits > largest ? bits : largest;
    }
    float magnitude;
    std::memcpy (&magnitude, &largest, sizeof magnitude);
    return magnitude;
}

float peakOf (const float* const* channels, int numChannels, int numSamples, float peak) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        peak = std::max (peak, largestMagnitude (channels[c], numSamples));
    return peak;
}
} // namespace

void SignalChain::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    for (auto* smoother : { &inputGain, &saturation, &fatterAmount, &airAmount, &outputGain })
        smoother->reset (sampleRate, 0.02);
    hype.reset (sampleRate, 0.05);
    power.reset (sampleRate, 0.05);

    pickupLoad.prepare (sampleRate);
    tubes.prepare (sampleRate);
    fatter.prepare (sampleRate);
    air.prepare (sampleRate);
    voicing.prepare (sampleRate);
    tubeHype.prepare (sampleRate);
    dryWetMixer.prepare (sampleRate, tubes.getLatency());
}

template <typename Apply>
void SignalChain::forEachSmoothed (const ChainSettings& s, Apply apply) noexcept
{
    apply (inputGain, s.inputGain);
    apply (saturation, s.saturation);
    apply (hype, s.hype ? 1.0f : 0.0f);
    apply (fatterAmount, s.fatter);
    apply (airAmount, s.air);
    apply (outputGain, s.outputGain);
    apply (power, s.power ? 1.0f : 0.0f);
}

void SignalChain::reset (const ChainSettings& s)
{
    forEachSmoothed (s, [] (LinearSmoother& smoother, float value) { smoother.setCurrentAndTargetValue (value); });

    pickupLoad.reset (s.load);
    tubes.reset (s.tube);
    fatter.reset();
    air.reset();
    voicing.setVoicing (s.source, s.option, true);
    tubeHype.reset();
    dryWetMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, s.mix * (s.power ? 1.0f : 0.0f)));
    dryWetMixer.reset();

    blockPeaks = {};
    meters = {};
}

void SignalChain::setTargets (const ChainSettings& s) noexcept
{
    forEachSmoothed (s, [] (LinearSmoother& smoother, float value) { smoother.setTargetValue (value); });
    mixTarget = s.mix;

    pickupLoad.setTarget (s.load);
    tubes.setTarget (s.tube);
    if (s.source != voicing.currentSource || s.option != voicing.currentOption)
        voicing.setVoicing (s.source, s.option, false);
}

void SignalChain::process (float* const* channels, int numChannels, int numSamples,
                           const ChainSettings& settings) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    setTargets (settings);

    blockPeaks = {};
    float* chunk[2] {};
    for (int offset = 0; offset < numSamples; offset += maxChunkSamples)
    {
        for (int c = 0; c < numChannels; ++c)
            chunk[c] = channels[c] + offset;
        processChunk (chunk, numChannels, std::min (maxChunkSamples, numSamples - offset));
    }

    // Peak meters fall with a 0.3 s time constant whatever the block size.
    const auto decay = (float) std::exp (-(double) numSamples / (0.3 * sampleRate));
    meters.inputLevel = std::max (meters.inputLevel * decay, blockPeaks.input);
    meters.outputLevel = std::max (meters.outputLevel * decay, blockPeaks.output);
    meters.gainReduction = settings.power ? blockPeaks.gainReduction : 0.0f;
}

// One chunk of at most 64 samples. Non-finite input counts as silence, for
// the dry path too; the dry signal is the input before the input gain.
void SignalChain::processChunk (float* const* channels, int numChannels, int numSamples) noexcept
{
    zeroNonFinite (channels, numChannels, numSamples);
    dryWetMixer.pushDrySamples (channels, numChannels, numSamples);

    applyGainRamp (channels, numChannels, numSamples, advanceRamp (inputGain, numSamples));
    blockPeaks.input = peakOf (channels, numChannels, numSamples, blockPeaks.input);

    pickupLoad.process (channels, numChannels, numSamples);

    // "Tube Hype" switches the tube stage's drive and the glue compressor on
    // the same ramp.
    const float saturationNow = advanceRamp (saturation, numSamples).end;
    const ChunkRamp hypeRamp = advanceRamp (hype, numSamples);
    tubes.process (channels, numChannels, numSamples, saturationNow, hypeRamp.end);
    fatter.process (channels, numChannels, numSamples, advanceRamp (fatterAmount, numSamples));
    air.process (channels, numChannels, numSamples, advanceRamp (airAmount, numSamples));
    voicing.process (channels, numChannels, numSamples);
    blockPeaks.gainReduction = std::max (blockPeaks.gainReduction,
                                         tubeHype.process (channels, numChannels, numSamples, hypeRamp));

    // A non-finite result silences the chunk and clears the state that could
    // hold the fault.
    applyGainRamp (channels, numChannels, numSamples, advanceRamp (outputGain, numSamples));
    if (anyNonFinite (channels, numChannels, numSamples))
    {
        silence (channels, numChannels, numSamples);
        clearAfterFault();
    }

    // Wet amount: "Power" and "Mix" together, ramped by the mixer itself. Two
    // huge samples of one sign can still add up to infinity: a non-finite mix
    // silences the chunk and starts the mixer afresh.
    dryWetMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, advanceRamp (power, numSamples).end * mixTarget));
    dryWetMixer.mixWetSamples (channels, numChannels, numSamples);
    if (anyNonFinite (channels, numChannels, numSamples))
    {
        silence (channels, numChannels, numSamples);
        dryWetMixer.reset();
    }

    blockPeaks.output = peakOf (channels, numChannels, numSamples, blockPeaks.output);
}

void SignalChain::clearAfterFault() noexcept
{
    pickupLoad.clearAfterFault();
    tubes.clearAfterFault();
    fatter.clearAfterFault();
    air.clearAfterFault();
    voicing.clearNonFiniteState();
    tubeHype.clearAfterFault();
}
