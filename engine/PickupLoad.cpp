/*
 * Runs a resonant low-pass that a smoothed mix crossfades into the signal, with the cutoff, Q and
 * mix of each load taken from a three-row table. Calls go prepare, then reset, then once per block
 * setTarget followed by process for each chunk. The filter is redesigned only when the smoothed
 * cutoff or Q has moved. Once "DI" has faded the mix to zero the stage goes idle and skips
 * filtering, and a later load restarts it, cleared, at its target.
 */
#include "engine/PickupLoad.h"

#include "engine/ChunkRamp.h"
#include "engine/FilterDesigns.h"

#include <cassert>

namespace
{
struct LoadSetting
{
    float mix, cutoff, q;
};

// Index 0 "DI" keeps the AMP cutoff and Q so the filter has a sane design.
constexpr LoadSetting loadSettings[3] = {
    { 0.0f, 5500.0f, 1.15f },
    { 1.0f, 5500.0f, 1.15f },
    { 1.0f, 3400.0f, 1.3f },
};

const LoadSetting& settingOf (int load) noexcept
{
    // Out-of-range loads are clamped, so 5 reads as "CABLE" and -1 as "DI".
    return loadSettings[juce::jlimit (0, 2, load)];
}
} // namespace

void PickupLoad::prepare (double fs)
{
    sampleRate = fs;
    for (auto* smoother : { &mixSmoother, &cutoffSmoother, &qSmoother })
        smoother->reset (fs, 0.02);
}

void PickupLoad::reset (int load) noexcept
{
    const auto& setting = settingOf (load);
    mixSmoother.setCurrentAndTargetValue (setting.mix);
    cutoffSmoother.setCurrentAndTargetValue (setting.cutoff);
    qSmoother.setCurrentAndTargetValue (setting.q);
    active = load != 0;
    designedCutoff = designedQ = 0.0f;
    filter.clear();
}

void PickupLoad::setTarget (int load) noexcept
{
    const auto& setting = settingOf (load);
    // "DI" only lowers the mix target. Cutoff and Q stay where they are, so the filter keeps its
    // sound while it fades out.
    if (load != 0)
    {
        if (active)
        {
            cutoffSmoother.setTargetValue (setting.cutoff);
            qSmoother.setTargetValue (setting.q);
        }
        else
        {
            // An idle filter starts at its target with no glide, from silence.
            cutoffSmoother.setCurrentAndTargetValue (setting.cutoff);
            qSmoother.setCurrentAndTargetValue (setting.q);
            filter.clear();
            designedCutoff = designedQ = 0.0f;
            active = true;
        }
    }
    mixSmoother.setTargetValue (setting.mix);
}

void PickupLoad::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    assert (numSamples > 0 && numSamples <= maxChunkSamples);
    // The mix advances even while idle, so its ramp keeps time with the audio.
    const ChunkRamp mix = advanceRamp (mixSmoother, numSamples);
    if (! active)
        return;

    cutoffSmoother.skip (numSamples);
    qSmoother.skip (numSamples);
    const float cutoff = cutoffSmoother.getCurrentValue();
    const float q = qSmoother.getCurrentValue();
    // A cleared design holds 0, so the first chunk after a restart always designs.
    if (cutoff != designedCutoff || q != designedQ)
    {
        designLowPass (filter, sampleRate, cutoff, q);
        designedCutoff = cutoff;
        designedQ = q;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        float* x = channels[c];
        RampWalker weight (mix, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const float m = weight.next();
            const float lowPassed = filter.processSample (x[i], c);
            // Linear crossfade: with m = 0.25 the sample is 75 % dry and 25 % low-passed.
            x[i] += (lowPassed - x[i]) * m;
        }
    }

    // Blended out with "DI" asked for: idle until the next load.
    if (mix.end <= 0.0f && mixSmoother.getTargetValue() <= 0.0f)
        active = false;
}

void PickupLoad::clearAfterFault() noexcept
{
    filter.clear();
}
