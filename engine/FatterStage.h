#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkRamp.h"
#include "engine/FilterDesigns.h"

#include <limits>

// Low-end enhancer: a static 120 Hz shelf, the harmonics of the band below
// 220 Hz, and a 220 Hz shelf that backs off (and turns into a cut) as that band
// gets louder. Works in place on one or two channels of at most 64 samples.
struct FatterStage
{
    void prepare (double fs);
    void reset() noexcept;
    // After a non-finite chain output: filter states, DC blocker, detector and
    // reduction are cleared; coefficients, countdown and flags stay.
    void clearAfterFault() noexcept;
    void process (float* const* channels, int numChannels, int numSamples, ChunkRamp amount) noexcept;

    Biquad fatterBandFilter1;
    Biquad fatterBandFilter2;
    Biquad fatterShelf;
    Biquad fatterDynamicShelf;
    bool fatterActive = false;
    float fatterShelfAmount = -1.0f;
    double fatterDcX1[2] {};
    double fatterDcY1[2] {};
    double fatterDcPole = 0.999;
    float fatterDetector = 0.0f;
    float fatterReduction = 0.0f;
    float fatterDetectorCoef = 0.0f;
    float fatterAttackCoef = 0.0f;
    float fatterReleaseCoef = 0.0f;
    int fatterCountdown = 0;
    // The shelves are redesigned often at fixed frequencies.
    DesignTerms shelfTerms {};
    DesignTerms dynamicShelfTerms {};
    // The gain the dynamic shelf's coefficients were designed for; NaN while
    // they are not a design (identity), so that the next one is always made.
    float dynamicShelfGainDb = std::numeric_limits<float>::quiet_NaN();

private:
    void clearSignalState() noexcept;
};
