#pragma once

// The allpass cascades of the half-band oversampler, shared by its up path and
// the down path that HalfBandOversampler::processDown instantiates for each
// feed. Compiled without fused multiply-adds, as the framework's code rounds.
#include "engine/HalfBandOversampler.h"

namespace halfband
{
// One allpass section cascade on four lanes: y = a x + s; s = x - a y.
inline __m128 runSections (const HalfBandOversampler::Stage& stage, __m128* state, __m128 x) noexcept
{
    for (int k = 0; k < stage.numSections; ++k)
    {
        const __m128 a = stage.alpha[k];
        const __m128 y = _mm_add_ps (_mm_mul_ps (a, x), state[k]);
        state[k] = _mm_sub_ps (x, _mm_mul_ps (a, y));
        x = stage.partial[k] ? _mm_or_ps (_mm_and_ps (stage.active[k], y), _mm_andnot_ps (stage.active[k], x)) : y;
    }
    return x;
}

// The same with the section count and the last section's lane gap fixed, so
// the cascade unrolls.
template <int numSections, bool lastPartial>
inline __m128 runFixed (const HalfBandOversampler::Stage& stage, __m128* state, __m128 x) noexcept
{
    for (int k = 0; k < numSections; ++k)
    {
        const __m128 a = stage.alpha[k];
        const __m128 y = _mm_add_ps (_mm_mul_ps (a, x), state[k]);
        state[k] = _mm_sub_ps (x, _mm_mul_ps (a, y));
        x = (lastPartial && k == numSections - 1) ? _mm_or_ps (_mm_and_ps (stage.active[k], y), _mm_andnot_ps (stage.active[k], x)) : y;
    }
    return x;
}

// The framework's end-of-block snap: |s| <= 1e-8, and NaN, become 0.
inline void snapToZero (const HalfBandOversampler::Stage& stage, __m128* state) noexcept
{
    const __m128 above = _mm_set1_ps (1.0e-8f), below = _mm_set1_ps (-1.0e-8f);
    for (int k = 0; k < stage.numSections; ++k)
    {
        const __m128 keep = _mm_or_ps (_mm_cmplt_ps (state[k], below), _mm_cmpgt_ps (state[k], above));
        state[k] = _mm_and_ps (state[k], keep);
    }
}
struct Generic
{
    __m128 operator() (const HalfBandOversampler::Stage& stage, __m128* state, __m128 x) const noexcept
    {
        return runSections (stage, state, x);
    }
};

template <int numSections, bool lastPartial>
struct Fixed
{
    __m128 operator() (const HalfBandOversampler::Stage& stage, __m128* state, __m128 x) const noexcept
    {
        return runFixed<numSections, lastPartial> (stage, state, x);
    }
};

inline bool shapeIs (const HalfBandOversampler::Stage& stage, int numSections, bool lastPartial) noexcept
{
    return stage.numSections == numSections && stage.partial[numSections - 1] == lastPartial;
}

} // namespace halfband

template <typename First, typename Second, typename Feed>
void HalfBandOversampler::processDownWith (First runFirst, Second runSecond, float* const* output, int numChannels,
                                           int numSamples, Feed& feed) noexcept
{
    const Stage& first = downStages[0];
    const Stage& second = downStages[1];
    // Local copies: the state would otherwise be reloaded after every store
    // of a sample, as __m128 may alias float.
    State firstLocal = downState[0], secondLocal = downState[1];
    __m128* firstState = firstLocal.section;
    __m128* secondState = secondLocal.section;
    __m128 firstDelay = downDelay[0], secondDelay = downDelay[1];
    __m128 thiranIn = latencyInput, thiranOut = latencyOutput;
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 alpha = _mm_set1_ps (latencyAlpha);
    alignas (16) float result[4];

    for (int i = 0; i < numSamples; ++i)
    {
        __m128 early, late;
        feed (i, early, late);

        // 4x to 2x: samples 2i and 2i + 1 of both channels in lanes 0 and 1.
        const __m128 ra = runSecond (second, secondState, early);
        const __m128 ya = _mm_mul_ps (_mm_add_ps (secondDelay, ra), half);
        secondDelay = _mm_movehl_ps (ra, ra);
        const __m128 rb = runSecond (second, secondState, late);
        const __m128 yb = _mm_mul_ps (_mm_add_ps (secondDelay, rb), half);
        secondDelay = _mm_movehl_ps (rb, rb);

        // 2x to 1x.
        const __m128 r = runFirst (first, firstState, _mm_movelh_ps (ya, yb));
        __m128 y = _mm_mul_ps (_mm_add_ps (firstDelay, r), half);
        firstDelay = _mm_movehl_ps (r, r);

        if (latencyDelayOn)
        {
            // y[n] = x[n - 1] + alpha (x[n] - y[n - 1])
            const __m128 delayed = _mm_add_ps (thiranIn, _mm_mul_ps (alpha, _mm_sub_ps (y, thiranOut)));
            thiranIn = y;
            thiranOut = delayed;
            y = delayed;
        }

        _mm_store_ps (result, y);
        output[0][i] = result[0];
        if (numChannels > 1)
            output[1][i] = result[1];
    }

    downDelay[0] = firstDelay;
    downDelay[1] = secondDelay;
    latencyInput = thiranIn;
    latencyOutput = thiranOut;
    halfband::snapToZero (second, secondState);
    halfband::snapToZero (first, firstState);
    downState[0] = firstLocal;
    downState[1] = secondLocal;
}

// The framework's designs for this configuration have 3 and 2 sections down;
// other shapes take the loop.
template <typename Feed>
void HalfBandOversampler::processDown (float* const* output, int numChannels, int numSamples, Feed&& feed) noexcept
{
    using namespace halfband;
    if (shapeIs (downStages[0], 3, false) && shapeIs (downStages[1], 2, false))
        processDownWith (Fixed<3, false>(), Fixed<2, false>(), output, numChannels, numSamples, feed);
    else
        processDownWith (Generic(), Generic(), output, numChannels, numSamples, feed);
}
