/*
 * Mixes the dry input, delayed in a 512-sample ring, into the wet chunk. For each chunk
 * pushDrySamples must come before mixWetSamples: the push records where the chunk starts, and the
 * mix reads back from there, latency samples earlier. Both gains ramp, with one per-sample step
 * row shared by the channels.
 */
#include "engine/DelayedDryMixer.h"

#include <algorithm>

void DelayedDryMixer::prepare (double sampleRate, int wetLatencySamples)
{
    rate = sampleRate;
    // The latency is clamped to 0..256, so the read window of a chunk never reaches past the
    // samples just written.
    latency = juce::jlimit (0, maxLatency, wetLatencySamples);
    // Reapplies the stored mix so that the gain targets exist before reset snaps the gains to
    // them.
    setWetMixProportion (mix);
    reset();
}

void DelayedDryMixer::setWetMixProportion (float proportion) noexcept
{
    mix = juce::jlimit (0.0f, 1.0f, proportion);
    dryGain.setTargetValue (1.0f - mix);
    wetGain.setTargetValue (mix);
}

void DelayedDryMixer::reset() noexcept
{
    dryGain.reset (rate, 0.05);
    wetGain.reset (rate, 0.05);
    for (auto& channel : ring)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    writePosition = pushedAt = 0;
}

void DelayedDryMixer::pushDrySamples (const float* const* channels, int numChannels, int numSamples) noexcept
{
    jassert (numSamples <= maxChunkSamples);
    pushedAt = writePosition;
    for (int c = 0; c < numChannels; ++c)
    {
        float* r = ring[c];
        const float* x = channels[c];
        for (int i = 0; i < numSamples; ++i)
            r[(pushedAt + i) & ringMask] = x[i];
    }
    // The mask wraps the position: 500 + 20 becomes 8.
    writePosition = (pushedAt + numSamples) & ringMask;
}

namespace
{
// The framework's order: a settled gain multiplies by its target, a moving
// one takes one step per sample, shared by the channels.
const float* gainSteps (LinearSmoother& gain, float* steps, int numSamples) noexcept
{
    if (! gain.isSmoothing())
        std::fill (steps, steps + numSamples, gain.getTargetValue());
    else
        for (int i = 0; i < numSamples; ++i)
            steps[i] = gain.getNextValue();
    return steps;
}
} // namespace

void DelayedDryMixer::mixWetSamples (float* const* channels, int numChannels, int numSamples) noexcept
{
    jassert (numSamples <= maxChunkSamples);
    float wetSteps[maxChunkSamples], drySteps[maxChunkSamples];
    const float* w = gainSteps (wetGain, wetSteps, numSamples);
    const float* d = gainSteps (dryGain, drySteps, numSamples);

    // Masking also wraps negative values: pushedAt 10 with latency 32 gives -22 & 511 = 490. With
    // latency 0, the samples just pushed are read back.
    const int readAt = (pushedAt - latency) & ringMask;
    for (int c = 0; c < numChannels; ++c)
    {
        float* x = channels[c];
        const float* r = ring[c];
        // The fast path is taken when the window does not wrap; readAt 490 with 64 samples reaches
        // 554 and takes the masked loop instead.
        if (readAt + numSamples <= ringSize)
        {
            for (int i = 0; i < numSamples; ++i)
                x[i] = x[i] * w[i] + r[readAt + i] * d[i];
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                x[i] = x[i] * w[i] + r[(readAt + i) & ringMask] * d[i];
        }
    }
}
