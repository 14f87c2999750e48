#pragma once

#include "engine/ChunkRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Blends the dry input, delayed by the wet path's whole-sample latency, into
// the wet signal with the linear rule (wet gain p, dry gain 1 - p), both gains
// ramped over 50 ms: sample for sample the framework's DryWetMixer with those
// settings, except that the dry delay gives the plain delayed sample. The
// framework's delay adds 0 * (a difference of two samples), which turns a
// huge finite pair into NaN and -0 into +0.
class DelayedDryMixer
{
public:
    static constexpr int maxLatency = 256;

    void prepare (double sampleRate, int wetLatencySamples);
    void setWetMixProportion (float proportion) noexcept;  // clamped to 0..1
    void reset() noexcept;  // clears the delay and puts both gains at their targets

    // Each chunk: the dry samples first, then the wet ones of the same length,
    // one or two channels, at most maxChunkSamples.
    void pushDrySamples (const float* const* channels, int numChannels, int numSamples) noexcept;
    void mixWetSamples (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    static constexpr int ringSize = 512;  // a power of two above maxLatency + maxChunkSamples
    static_assert (ringSize >= maxLatency + maxChunkSamples);
    static constexpr int ringMask = ringSize - 1;

    double rate = 44100.0;
    int latency = 0;
    float mix = 1.0f;
    LinearSmoother dryGain, wetGain;
    int writePosition = 0;   // where the next dry sample goes
    int pushedAt = 0;        // where the last pushed chunk starts
    float ring[2][ringSize] {};
};
