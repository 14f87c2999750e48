#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkRamp.h"

// High-end enhancer: a 10 kHz shelf plus an exciter on the 7 to 12 kHz band
// (asymmetric tanh, high-passed again and added at up to 0.12).
struct AirStage
{
    void prepare (double fs);
    void reset() noexcept;
    // After a non-finite chain output: the four filter states are cleared.
    void clearAfterFault() noexcept;
    void process (float* const* channels, int numChannels, int numSamples, ChunkRamp amount) noexcept;

    Biquad airShelf;
    Biquad airHighPass1;
    Biquad airLowPass;
    Biquad airHighPass2;
    bool airActive = false;
    float airShelfAmount = -1.0f;
    double sampleRate = 48000.0;
};
