/*
 * Shapes a block through one tube model in this order: an optional pre high shelf at the base
 * rate, 4x upsampling, and a waveshaper that splits each oversampled sample into a linear part and
 * a residual. Then comes downsampling with a DC blocker on the residual alone, and an optional
 * post filter. The five curve values are recomputed only when saturation or hype change, or after
 * reset or setTubeType, and a change glides linearly across the chunk's oversampled samples.
 * prepare sets the rate for the filter designs and the DC pole, so it must run before process.
 */
#include "engine/TubeStage.h"

#include "engine/FastTanh.h"
#include "engine/FilterDesigns.h"
#include "engine/HalfBandSections.h"
#include "engine/TubeModel.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
constexpr double shelfQ = 0.7071;
constexpr double peakQ = 0.8;

// One cycle of a unit sine at 64 points, (i + 0.5) 2 pi / 64, for the curve's
// normalisation; computed once rather than on every curve change.
std::array<float, 64> makeUnitSine()
{
    std::array<float, 64> table {};
    for (int i = 0; i < 64; ++i)
        table[(size_t) i] = (float) std::sin ((i + 0.5) * juce::MathConstants<double>::twoPi / 64.0);
    return table;
}

const std::array<float, 64> unitSine = makeUnitSine();
} // namespace

TubeStage::TubeStage() = default;

void TubeStage::prepare (double sampleRate)
{
    baseRate = sampleRate;
    // One-pole DC-blocker coefficient for the oversampled rate. At 48 kHz, 2π·5/192000 ≈ 1.64e-4,
    // so dcPole ≈ 0.99984.
    dcPole = std::exp (-juce::MathConstants<double>::twoPi * 5.0 / (4.0 * sampleRate));  // 5 Hz at the oversampled rate
    // Re-designs the current tube's filters for the new rate. The reset after it drops any state
    // built at the old rate.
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

    // A post filter runs only with a real type and a non-zero gain. Otherwise the switch falls to
    // none, so a peak of 0 dB becomes the identity.
    postActive = model.postType != TubePostFilter::none && std::abs (model.postDb) > 0.001f;
    switch (postActive ? model.postType : TubePostFilter::none)
    {
        case TubePostFilter::highShelf: designHighShelf (postFilter, baseRate, model.postHz, shelfQ, model.postDb); break;
        case TubePostFilter::lowShelf:  designLowShelf  (postFilter, baseRate, model.postHz, shelfQ, model.postDb); break;
        case TubePostFilter::peak:      designPeak      (postFilter, baseRate, model.postHz, peakQ, model.postDb); break;
        case TubePostFilter::none:      postFilter.setIdentity(); break;
    }

    // Filter state is left for the caller's reset. Marking the curve stale makes the next process
    // recompute it and apply it at once, without a glide.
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
    // Saturation is squared, so k rises slowly at first. For the 12AX7 at saturation 0.5, s2 =
    // 0.25 and k = 1 + 0.25·3 = 1.75.
    const float s2 = saturation * saturation;

    TubeCurve c;
    c.drive = 0.125f * dbToGain (24.0f * s2 + 6.0f * hype);
    c.k = model.kMin + s2 * (model.kMax - model.kMin);

    // x0 is the argument shapeOne reaches for an input of 0, since u = (0·drive + bias)·k. rest is
    // the curve's value there, and shapeOne subtracts it.
    const float x0 = model.bias * c.k;
    const float t0 = fastTanh (x0);
    c.rest = tubeShape (x0, model.clipBlend);

    // Normalise so that a sine of amplitude 0.25, shaped and with its mean
    // removed, keeps its RMS.
    double sum = 0.0, sumSquares = 0.0;
    for (int i = 0; i < 64; ++i)
    {
        const float v = unitSine[(size_t) i] * 0.25f * c.drive + model.bias;
        const float o = tubeShape (v * c.k, model.clipBlend) - c.rest;
        sum += o;
        sumSquares += (double) o * o;
    }
    const double mean = sum / 64.0;
    // The floor keeps norm finite when the shaped sine comes out flat. At a variance of 1e-18,
    // norm is about 1.77e8.
    const double variance = std::max (sumSquares / 64.0 - mean * mean, 1.0e-18);
    // 0.176776695 is the RMS of a 0.25 sine, 0.25/√2. Dividing it by the shaped output's standard
    // deviation makes the test sine leave with the RMS it came in with.
    c.norm = (float) (0.176776695 / std::sqrt (variance));

    // Hard clipping has slope 1 inside ±1 and 0 outside, so its share counts only while the bias
    // point x0 lies inside.
    const float clipSlope = std::abs (x0) < 1.0f ? model.clipBlend : 0.0f;
    // slope is the derivative of (shaped - rest)·norm at input 0: the blended tanh and clip
    // slopes, times k·drive (from x to u), times norm. shapeOne uses x·slope as the linear part.
    c.slope = ((1.0f - t0 * t0) * (1.0f - model.clipBlend) + clipSlope) * c.k * c.drive * c.norm;
    return c;
}

namespace
{

// The curve's output split into its linear part x * slope and the residual
// (bias offset and harmonics), for one sample.
template <bool clipping>
inline void shapeOne (float x, float bias, float clipBlend, float drive, float k, float rest, float norm, float slope,
                      float& residual, float& linear) noexcept
{
    // The residual is whatever remains after the linear part, so linear + residual equals the full
    // normalised output (shaped - rest)·norm.
    const float u = (x * drive + bias) * k;
    const float t = fastTanh (u);
    const float shaped = clipping ? t + (std::clamp (u, -1.0f, 1.0f) - t) * clipBlend : t;
    linear = x * slope;
    residual = (shaped - rest) * norm - linear;
}

template <bool clipping>
inline void shapeSteadyLoop (const float* __restrict x, int n, float* __restrict residual, float* __restrict linear,
                             float bias, float clipBlend, TubeCurve c) noexcept
{
    for (int i = 0; i < n; ++i)
        shapeOne<clipping> (x[i], bias, clipBlend, c.drive, c.k, c.rest, c.norm, c.slope, residual[i], linear[i]);
}

// The clipping test is made once per call rather than per sample, so each loop has a fixed body.
// In the model table only the EL84 takes the clipping loop.
TT_VECTOR_CLONES void shapeSteady (const float* __restrict x, int n, float* __restrict residual,
                                   float* __restrict linear, float bias, float clipBlend, TubeCurve c) noexcept
{
    if (clipBlend > 0.0f)
        shapeSteadyLoop<true> (x, n, residual, linear, bias, clipBlend, c);
    else
        shapeSteadyLoop<false> (x, n, residual, linear, bias, clipBlend, c);
}

struct CurveRamps
{
    const float* __restrict drive;
    const float* __restrict k;
    const float* __restrict rest;
    const float* __restrict norm;
    const float* __restrict slope;
};

template <bool clipping>
inline void shapeGlideLoop (const float* __restrict x, int n, float* __restrict residual, float* __restrict linear,
                            float bias, float clipBlend, CurveRamps g) noexcept
{
    for (int i = 0; i < n; ++i)
        shapeOne<clipping> (x[i], bias, clipBlend, g.drive[i], g.k[i], g.rest[i], g.norm[i], g.slope[i],
                            residual[i], linear[i]);
}

TT_VECTOR_CLONES void shapeGlide (const float* __restrict x, int n, float* __restrict residual,
                                  float* __restrict linear, float bias, float clipBlend, CurveRamps g) noexcept
{
    if (clipBlend > 0.0f)
        shapeGlideLoop<true> (x, n, residual, linear, bias, clipBlend, g);
    else
        shapeGlideLoop<false> (x, n, residual, linear, bias, clipBlend, g);
}
} // namespace

// Each curve value moves from the old curve to the new one across the chunk,
// advancing by (new - old) / N before each sample; the last sample uses the
// new curve exactly. Every channel runs through the same values.
void TubeStage::prepareGlide (const TubeCurve& from, int numSamples) noexcept
{
    // The five accumulations run side by side so their additions overlap.
    // Divided, not multiplied by 1 / N: for N not a power of two the two differ.
    const float n = (float) numSamples;
    const float dDrive = (curve.drive - from.drive) / n, dK = (curve.k - from.k) / n,
                dRest = (curve.rest - from.rest) / n, dNorm = (curve.norm - from.norm) / n,
                dSlope = (curve.slope - from.slope) / n;
    float drive = from.drive, k = from.k, rest = from.rest, norm = from.norm, slope = from.slope;
    auto& g = glideRamps;
    // Worked example: for N = 4 (one base sample) with drive going from 1 to 2, dDrive = 0.25,
    // which gives 1.25, 1.5, 1.75, and then 2 from the last slot below.
    for (int i = 0; i < numSamples - 1; ++i)
    {
        g.drive[i] = drive += dDrive;
        g.k[i] = k += dK;
        g.rest[i] = rest += dRest;
        g.norm[i] = norm += dNorm;
        g.slope[i] = slope += dSlope;
    }
    // numSamples here is the oversampled count, 4 times a positive chunk length, so last is at
    // least 3. Writing the exact values drops accumulated rounding, so the next chunk's from
    // equals the stored curve.
    const int last = numSamples - 1;
    g.drive[last] = curve.drive;
    g.k[last] = curve.k;
    g.rest[last] = curve.rest;
    g.norm[last] = curve.norm;
    g.slope[last] = curve.slope;
}

namespace
{
// Only the residual is DC-blocked, y = x - x1 + pole y1 in double precision;
// the linear part joins it afterwards, so the signal itself gets no
// low-frequency phase shift. Both channels are the two lanes of one register,
// and the blocker runs inside the downsampler's loop, so that its recursion
// and the downsampler's overlap. In mono both lanes follow channel 0, and
// the downsampler's second channel takes the up buffer as it stands.
template <bool stereo>
struct ResidualDcFeed
{
    const float* residual0;
    const float* residual1;
    const float* linear0;
    const float* linear1;
    const float* up1;
    __m128d lastInput, lastOutput, pole;

    void operator() (int i, __m128& early, __m128& late) noexcept
    {
        const __m128 r0 = _mm_loadu_ps (residual0 + 4 * i);
        const __m128 r1 = stereo ? _mm_loadu_ps (residual1 + 4 * i) : r0;
        const __m128 l0 = _mm_loadu_ps (linear0 + 4 * i);
        const __m128 l1 = stereo ? _mm_loadu_ps (linear1 + 4 * i) : l0;
        const __m128 rEarly = _mm_unpacklo_ps (r0, r1), rLate = _mm_unpackhi_ps (r0, r1);

        // The four steps must run in time order, because each feeds the next through lastInput and
        // lastOutput. Each step handles one sample of both channels.
        const __m128d y0 = step (_mm_cvtps_pd (rEarly));
        const __m128d y1 = step (_mm_cvtps_pd (_mm_movehl_ps (rEarly, rEarly)));
        const __m128d y2 = step (_mm_cvtps_pd (rLate));
        const __m128d y3 = step (_mm_cvtps_pd (_mm_movehl_ps (rLate, rLate)));

        early = _mm_add_ps (_mm_movelh_ps (_mm_cvtpd_ps (y0), _mm_cvtpd_ps (y1)), _mm_unpacklo_ps (l0, l1));
        late = _mm_add_ps (_mm_movelh_ps (_mm_cvtpd_ps (y2), _mm_cvtpd_ps (y3)), _mm_unpackhi_ps (l0, l1));

        if constexpr (! stereo)
        {
            // In mono, the shuffle gathers channel 0's four outputs from lanes 0 and 2 of early
            // and late, then pairs them with channel 1's up buffer.
            const __m128 c0 = _mm_shuffle_ps (early, late, _MM_SHUFFLE (2, 0, 2, 0));
            const __m128 c1 = _mm_loadu_ps (up1 + 4 * i);
            early = _mm_unpacklo_ps (c0, c1);
            late = _mm_unpackhi_ps (c0, c1);
        }
    }

    __m128d step (__m128d x) noexcept
    {
        // For a constant input, x - x1 is 0 and y shrinks by pole each step, so an offset in the
        // residual dies away.
        const __m128d y = _mm_add_pd (_mm_sub_pd (x, lastInput), _mm_mul_pd (pole, lastOutput));
        lastInput = x;
        lastOutput = y;
        return y;
    }
};
} // namespace

// Stereo loads both channels' DC state into the two lanes. Mono broadcasts channel 0's state to
// both lanes and stores back only lane 0, leaving dcX1[1] and dcY1[1] as they were.
template <bool stereo>
void TubeStage::downsampleWithResidualDc (float* const* channels, int numChannels, int numSamples) noexcept
{
    ResidualDcFeed<stereo> feed { residualScratch[0], residualScratch[1], linearScratch[0], linearScratch[1],
                                  oversampler.getUpChannel (1),
                                  stereo ? _mm_loadu_pd (dcX1) : _mm_set1_pd (dcX1[0]),
                                  stereo ? _mm_loadu_pd (dcY1) : _mm_set1_pd (dcY1[0]),
                                  _mm_set1_pd (dcPole) };
    oversampler.processDown (channels, numChannels, numSamples, feed);
    if constexpr (stereo)
    {
        _mm_storeu_pd (dcX1, feed.lastInput);
        _mm_storeu_pd (dcY1, feed.lastOutput);
    }
    else
    {
        dcX1[0] = _mm_cvtsd_f64 (feed.lastInput);
        dcY1[0] = _mm_cvtsd_f64 (feed.lastOutput);
    }
}

void TubeStage::process (float* const* channels, int numChannels, int numSamples,
                         float saturation, float hype) noexcept
{
    jassert (numSamples > 0 && numSamples <= maxChunkSamples && numChannels > 0 && numChannels <= 2);

    TubeCurve from = curve;
    // This is an exact float comparison, so any change of saturation or hype, however small,
    // recomputes the curve.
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

    oversampler.processUp (channels, numChannels, numSamples);
    const int upSamples = 4 * numSamples;
    // Compares the five floats bytewise: a recomputation that yields identical values, or a stale
    // curve applied at once, skips the glide.
    const bool glide = std::memcmp (&from, &curve, sizeof (TubeCurve)) != 0;
    if (glide)
        prepareGlide (from, upSamples);

    const auto& model = tubeModels[tubeIndex];
    const CurveRamps ramps { glideRamps.drive, glideRamps.k, glideRamps.rest, glideRamps.norm, glideRamps.slope };
    float* upChannels[2] {};
    for (int c = 0; c < numChannels; ++c)
    {
        upChannels[c] = oversampler.getUpChannel (c);
        // Shaping writes only to the scratch arrays and leaves the up buffer as it was; the mono
        // feed later reads that buffer as channel 1.
        if (glide)
            shapeGlide (upChannels[c], upSamples, residualScratch[c], linearScratch[c], model.bias, model.clipBlend, ramps);
        else
            shapeSteady (upChannels[c], upSamples, residualScratch[c], linearScratch[c], model.bias, model.clipBlend, curve);
    }

    if (numChannels > 1)
        downsampleWithResidualDc<true> (channels, numChannels, numSamples);
    else
        downsampleWithResidualDc<false> (channels, numChannels, numSamples);

    if (postActive)
        for (int c = 0; c < numChannels; ++c)
            postFilter.process (channels[c], numSamples, c);
}

int TubeStage::getLatency() const
{
    return (int) std::nearbyint (oversampler.getLatencyInSamples());
}
