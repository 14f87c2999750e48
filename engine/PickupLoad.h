#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The pickup load: a resonant low-pass, blended in by the load mix. "DI" (0)
// blends it out; "AMP" (1) and "CABLE" (2) blend it in, its cutoff and Q
// gliding to theirs. A low-pass that "DI" has blended out is idle, and starts
// again from silence at its target. Works in place on one or two channels of
// at most 64 samples.
class PickupLoad
{
public:
    // Ramp lengths of the smoothers (20 ms); reset comes after.
    void prepare (double fs);
    // At the load's setting at once, the filter cleared.
    void reset (int load) noexcept;
    // Once per block: the load asked for.
    void setTarget (int load) noexcept;
    void process (float* const* channels, int numChannels, int numSamples) noexcept;
    // After a non-finite chain output: the filter state is cleared.
    void clearAfterFault() noexcept;

    bool isActive() const noexcept { return active; }

private:
    LinearSmoother mixSmoother, cutoffSmoother, qSmoother;
    Biquad filter;
    bool active = false;
    // The cutoff and Q the filter holds a design for; 0 while it holds none.
    float designedCutoff = 0.0f;
    float designedQ = 0.0f;
    double sampleRate = 48000.0;
};
