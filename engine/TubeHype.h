#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkRamp.h"

// Glue compressor with automatic threshold, program-dependent release and
// automatic make-up, plus a presence lift at 3 kHz. The side chain measures on
// every chunk so the control values are adapted when the switch comes on; the
// gain path and the presence lift are blended in by the switch's ramp.
struct TubeHype
{
    void prepare (double fs);
    void reset() noexcept;
    // After a non-finite chain output: filter states, followers, peak hold,
    // detector, envelopes and countdown cleared, long-term level back to its
    // start; threshold, release, make-up and its trackers stay (the trackers
    // restart only when the fault made them non-finite).
    void clearAfterFault() noexcept;
    // Returns the chunk's largest blended gain reduction in dB (0 or more).
    float process (float* const* channels, int numChannels, int numSamples, ChunkRamp hype) noexcept;

    Biquad presenceFilter;
    Biquad sidechainFilter;
    bool hypeActive = false;
    float scPower = 0.0f;
    float scLongTerm = 0.0f;
    float scMeanSquare = 0.0f;
    float scPeakHold = 0.0f;
    float gainDetector = 0.0f;
    float fastEnvelope = 0.0f;
    float slowEnvelope = 0.0f;
    float scPowerCoef = 0.0f;
    float scLongTermAttackCoef = 0.0f;
    float scLongTermReleaseCoef = 0.0f;
    float scMeanSquareCoef = 0.0f;
    float scPeakDecay = 0.0f;
    float gainDetectorCoef = 0.0f;
    float fastAttackCoef = 0.0f;
    float slowAttackCoef = 0.0f;
    float slowReleaseCoef = 0.0f;
    float makeupDb = 0.0f;
    float initialMakeupDb = 0.0f;
    float thresholdDb = -30.0f;
    float programReleaseCoef = 0.0f;
    float makeupInLevel = 0.0f;
    float makeupOutLevel = 0.0f;
    float makeupCoef = 0.0f;
    int controlCountdown = 0;
    double sampleRate = 48000.0;

private:
    template <bool gainPathOn>
    float processSamples (float* const* channels, int numChannels, int numSamples, ChunkRamp hype) noexcept;
    void reseedMakeup() noexcept;
};
