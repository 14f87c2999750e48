#include "engine/TubeStage.h"

#include "engine/FilterDesigns.h"
#include "engine/TubeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double shelfQ = 0.7071;
constexpr double peakQ = 0.8;
} // namespace

TubeStage::TubeStage()
    : oversampler (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true)
{
}

void TubeStage::prepare (double sampleRate)
{
    baseRate = sampleRate;
    oversampler.initProcessing ((size_t) maxBlockSize);
    dcPole = std::exp (-twoPi * 5.0 / (4.0 * sampleRate));  // 5 Hz at the oversampled rate
    setTubeType (tubeIndex);
    reset();
}

void TubeStage::setTubeType (int index)
{
    tubeIndex = juce::jlimit (0, numTubeModels - 1, index);
    const auto& model = tubeModels[tubeIndex];

    preActive = std::abs (model.preShelfDb) > 0.001f;
    if (preActive)
        designHighShelf (preFilter, baseRate, model.preShelfHz, shelfQ, model.preShelfDb);
    else
        preFilter.setIdentity();

    postActive = model.postType != TubePostFilter::none && std::abs (model.postDb) > 0.001f;
    switch (postActive ? model.postType : TubePostFilter::none)
    {
        case TubePostFilter::highShelf: designHighShelf (postFilter, baseRate, model.postHz, shelfQ, model.postDb); break;
        case TubePostFilter::lowShelf:  designLowShelf  (postFilter, baseRate, model.postHz, shelfQ, model.postDb); break;
        case TubePostFilter::peak:      designPeak      (postFilter, baseRate, model.postHz, peakQ, model.postDb); break;
        case TubePostFilter::none:      postFilter.setIdentity(); break;
    }

    curveValid = false;
    cachedSaturation = -1.0f;
    cachedHype = -1.0f;
}

void TubeStage::reset()
{
    oversampler.reset();
    preFilter.clear();
    postFilter.clear();
    for (int c = 0; c < 2; ++c)
        dcX1[c] = dcY1[c] = 0.0;
    curveValid = false;
    cachedSaturation = -1.0f;
    cachedHype = -1.0f;
}

TubeCurve TubeStage::computeCurve (float saturation, float hype) const
{
    const auto& model = tubeModels[tubeIndex];
    const float s2 = saturation * saturation;

    TubeCurve c;
    c.drive = 0.125f * dbToGain (24.0f * s2 + 6.0f * hype);
    c.k = model.kMin + s2 * (model.kMax - model.kMin);

    const float x0 = model.bias * c.k;
    const float t0 = std::tanh (x0);
    c.rest = tubeShape (x0, model.clipBlend);

    // Normalise so that a sine of amplitude 0.25, shaped and with its mean
    // removed, keeps its RMS.
    double sum = 0.0, sumSquares = 0.0;
    for (int i = 0; i < 64; ++i)
    {
        const double phase = (i + 0.5) * twoPi / 64.0;
        const float v = (float) std::sin (phase) * 0.25f * c.drive + model.bias;
        const float o = tubeShape (v * c.k, model.clipBlend) - c.rest;
        sum += o;
        sumSquares += (double) o * o;
    }
    const double mean = sum / 64.0;
    const double variance = std::max (sumSquares / 64.0 - mean * mean, 1.0e-18);
    c.norm = (float) (0.176776695 / std::sqrt (variance));

    const float clipSlope = std::abs (x0) < 1.0f ? model.clipBlend : 0.0f;
    c.slope = ((1.0f - t0 * t0) * (1.0f - model.clipBlend) + clipSlope) * c.k * c.drive * c.norm;
    return c;
}

template <bool clipping>
void TubeStage::shape (float* samples, int numSamples, int channel,
                       const TubeCurve& from, const TubeCurve& to) noexcept
{
    const auto& model = tubeModels[tubeIndex];
    const float bias = model.bias;
    const float clipBlend = model.clipBlend;
    const double pole = dcPole;
    double x1 = dcX1[channel], y1 = dcY1[channel];

    auto shapeOne = [&] (float x, float drive, float k, float rest, float norm, float slope) noexcept
    {
        const float u = (x * drive + bias) * k;
        const float t = std::tanh (u);
        const float shaped = clipping ? t + (std::clamp (u, -1.0f, 1.0f) - t) * clipBlend : t;
        const float r = (shaped - rest) * norm - x * slope;
        const double y = (double) r - x1 + pole * y1;
        x1 = r;
        y1 = y;
        return (float) y + x * slope;
    };

    if (std::memcmp (&from, &to, sizeof (TubeCurve)) == 0)
    {
        const TubeCurve c = to;
        for (int i = 0; i < numSamples; ++i)
            samples[i] = shapeOne (samples[i], c.drive, c.k, c.rest, c.norm, c.slope);
    }
    else
    {
        // Each value glides from the old curve to the new one across the
        // chunk; the last sample uses the new curve exactly.
        const float inv = 1.0f / (float) numSamples;
        const float dDrive = (to.drive - from.drive) * inv, dK = (to.k - from.k) * inv,
                    dRest = (to.rest - from.rest) * inv, dNorm = (to.norm - from.norm) * inv,
                    dSlope = (to.slope - from.slope) * inv;
        float drive = from.drive, k = from.k, rest = from.rest, norm = from.norm, slope = from.slope;
        for (int i = 0; i < numSamples - 1; ++i)
        {
            drive += dDrive; k += dK; rest += dRest; norm += dNorm; slope += dSlope;
            samples[i] = shapeOne (samples[i], drive, k, rest, norm, slope);
        }
        samples[numSamples - 1] = shapeOne (samples[numSamples - 1], to.drive, to.k, to.rest, to.norm, to.slope);
    }

    dcX1[channel] = x1;
    dcY1[channel] = y1;
}

void TubeStage::process (float* const* channels, int numChannels, int numSamples,
                         float saturation, float hype) noexcept
{
    jassert (numSamples > 0 && numSamples <= maxBlockSize && numChannels > 0 && numChannels <= 2);

    TubeCurve from = curve;
    if (! curveValid || saturation != cachedSaturation || hype != cachedHype)
    {
        curve = computeCurve (saturation, hype);
        if (! curveValid)
            from = curve;  // after a reset or a tube change the new curve applies at once
        cachedSaturation = saturation;
        cachedHype = hype;
        curveValid = true;
    }

    if (preActive)
        for (int c = 0; c < numChannels; ++c)
            preFilter.process (channels[c], numSamples, c);

    // The oversampler's latency delay insists on the channel count it was
    // prepared for, so mono runs with a silent second channel beside it.
    if (numChannels < 2)
        std::fill (silentChannel, silentChannel + numSamples, 0.0f);
    float* oversampled[2] { channels[0], numChannels > 1 ? channels[1] : silentChannel };

    const juce::dsp::AudioBlock<const float> input (oversampled, 2, (size_t) numSamples);
    auto up = oversampler.processSamplesUp (input);
    const int upSamples = (int) up.getNumSamples();
    const bool clipping = tubeModels[tubeIndex].clipBlend > 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = up.getChannelPointer ((size_t) c);
        if (clipping)
            shape<true> (samples, upSamples, c, from, curve);
        else
            shape<false> (samples, upSamples, c, from, curve);
    }

    juce::dsp::AudioBlock<float> output (oversampled, 2, (size_t) numSamples);
    oversampler.processSamplesDown (output);

    if (postActive)
        for (int c = 0; c < numChannels; ++c)
            postFilter.process (channels[c], numSamples, c);
}

int TubeStage::getLatency() const
{
    return (int) std::nearbyint (oversampler.getLatencyInSamples());
}
