#pragma once

#include "engine/ChunkRamp.h"
#include "engine/TubeStage.h"

// The tube stage and its tube switch: two TubeStages, one of them heard. A
// tube change sets the other one to the new tube, from silence, and
// crossfades to it over 20 ms. A change asked for while a crossfade runs
// waits for it to end; the last one asked for wins. Works in place on one or
// two channels of at most 64 samples.
class TubeSwitch
{
public:
    // Prepared for 48 kHz, so the latency is known before prepare.
    TubeSwitch();

    void prepare (double fs);
    // The tube at once: no crossfade, both stages cleared.
    void reset (int tube);
    // Once per block: the tube asked for.
    void setTarget (int tube) noexcept;
    void process (float* const* channels, int numChannels, int numSamples, float saturation, float hype) noexcept;
    // After a non-finite chain output: both stages are cleared; a running
    // crossfade goes on.
    void clearAfterFault() noexcept;

    int getLatency() const;
    // The tube heard; during a crossfade, the one faded from.
    int getTubeType() const noexcept { return stages[activeStage].getTubeType(); }
    bool isCrossfading() const noexcept { return crossfadeRemaining > 0; }

private:
    TubeStage stages[2];
    int activeStage = 0;
    int crossfadeLength = 1;
    int crossfadeRemaining = 0;
    float scratch[2][maxChunkSamples] {};
    float* scratchChannels[2] { scratch[0], scratch[1] };
};
