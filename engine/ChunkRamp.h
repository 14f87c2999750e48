#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The chain hands its stages chunks of at most this many samples; stages size
// their scratch rows by it.
constexpr int maxChunkSamples = 64;

// The chain's smoothed controls ramp linearly.
using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// A smoothed value across one chunk: read before and after advancing the
// smoother by the chunk. Stages interpolate between the two per sample.
struct ChunkRamp
{
    float start = 0.0f;
    float end = 0.0f;

    // A stage whose amount is 0 at both ends of the chunk is skipped.
    bool isOff() const noexcept { return start <= 0.0f && end <= 0.0f; }
};

// Reads a juce::SmoothedValue (or anything with getCurrentValue and skip)
// around advancing it by numSamples.
template <typename Smoother>
ChunkRamp advanceRamp (Smoother& smoother, int numSamples) noexcept
{
    const float start = smoother.getCurrentValue();
    smoother.skip (numSamples);
    return { start, smoother.getCurrentValue() };
}

// Sample i of n gets start + (end - start)(i + 1)/n, accumulated step by step;
// the last sample lands on the end value exactly.
class RampWalker
{
public:
    RampWalker (ChunkRamp ramp, int numSamples) noexcept
        : value (ramp.start),
          step ((ramp.end - ramp.start) / (float) numSamples),
          end (ramp.end),
          remaining (numSamples)
    {
    }

    float next() noexcept
    {
        if (--remaining > 0)
            return value += step;
        return value = end;
    }

private:
    float value, step, end;
    int remaining;
};
