#pragma once

#include "engine/Biquad.h"
#include "engine/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

// The five values that define a tube curve.
struct TubeCurve
{
    float drive;  // gain before the bias
    float k;      // scale of the curve's argument
    float rest;   // curve output at the bias point
    float norm;   // output normalisation
    float slope;  // small-signal gain of the whole shaper at input 0
};

// One 4x oversampled tube waveshaper with its model's pre and post filters.
// The linear part of the curve passes straight through; only the residual
// (bias offset and harmonics) is DC-blocked, so the signal itself gets no
// low-frequency phase shift.
class TubeStage
{
public:
    TubeStage();

    void prepare (double sampleRate);
    void setTubeType (int index);   // designs the filters; callers reset afterwards
    void reset();

    TubeCurve computeCurve (float saturation, float hype) const;

    // At most maxChunkSamples: the oversampler is prepared for that block size.
    void process (float* const* channels, int numChannels, int numSamples,
                  float saturation, float hype) noexcept;

    int getLatency() const;
    int getTubeType() const noexcept { return tubeIndex; }

private:
    void prepareGlide (const TubeCurve& from, int numSamples) noexcept;
    template <bool stereo>
    void downsampleWithResidualDc (float* const* channels, int numChannels, int numSamples) noexcept;

    HalfBandOversampler oversampler;
    Biquad preFilter;
    Biquad postFilter;
    bool preActive = false;
    bool postActive = false;
    double dcX1[2] {};
    double dcY1[2] {};
    double dcPole = 0.999;
    double baseRate = 48000.0;
    int tubeIndex = 0;
    TubeCurve curve { 0.125f, 1.0f, 0.0f, 1.0f, 1.0f };
    bool curveValid = false;
    float cachedSaturation = -1.0f;
    float cachedHype = -1.0f;
    float residualScratch[2][4 * maxChunkSamples] {};
    float linearScratch[2][4 * maxChunkSamples] {};

    // Per-sample curve values while the curve glides to a new one.
    struct GlideRamps
    {
        float drive[4 * maxChunkSamples], k[4 * maxChunkSamples], rest[4 * maxChunkSamples],
              norm[4 * maxChunkSamples], slope[4 * maxChunkSamples];
    };
    GlideRamps glideRamps {};
};
