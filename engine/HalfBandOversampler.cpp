#include "engine/HalfBandOversampler.h"
#include "engine/HalfBandSections.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
// The framework's design of one 2x stage, its sections split into the direct
// and the delayed path as its oversampler does.
HalfBandOversampler::Stage designStage (float transitionWidth, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    juce::Array<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.add (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    const int numCoefficients = coefficients.size();
    const int delayedSections = numCoefficients / 2;
    const int directSections = numCoefficients - delayedSections;
    jassert (directSections <= HalfBandOversampler::maxStages);

    HalfBandOversampler::Stage stage;
    stage.numSections = directSections;
    for (int k = 0; k < HalfBandOversampler::maxStages; ++k)
    {
        const bool hasDelayed = k < delayedSections;
        const float direct = k < directSections ? coefficients[k] : 0.0f;
        const float delayed = hasDelayed ? coefficients[directSections + k] : 0.0f;
        stage.alpha[k] = _mm_setr_ps (direct, direct, delayed, delayed);
        const int delayedMask = hasDelayed ? -1 : 0;
        stage.active[k] = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, delayedMask, delayedMask));
        stage.partial[k] = ! hasDelayed;
    }
    return stage;
}

struct Design
{
    HalfBandOversampler::Stage up[2], down[2];
    float uncompensatedLatency;
};

// Transition widths and stopbands as the framework gives them to its stages
// at maximum quality.
const Design& design()
{
    static const Design d = []
    {
        Design result;
        for (int n = 0; n < 2; ++n)
        {
            const float widthUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
            const float widthDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
            result.up[n] = designStage (widthUp, -90.0f + 10.0f * (float) n);
            result.down[n] = designStage (widthDown, -75.0f + 10.0f * (float) n);
        }
        // The framework's own latency figure, without its integer compensation.
        result.uncompensatedLatency = juce::dsp::Oversampling<float> (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                      true, false).getLatencyInSamples();
        return result;
    }();
    return d;
}

} // namespace

HalfBandOversampler::HalfBandOversampler()
{
    const auto& d = design();
    for (int n = 0; n < 2; ++n)
    {
        upStages[n] = d.up[n];
        downStages[n] = d.down[n];
    }

    // The framework's integer-latency delay: a first-order Thiran allpass of
    // 0.618 to 1.618 samples, none when the latency is whole already.
    const float uncompensated = d.uncompensatedLatency;
    float fractional = 1.0f - (uncompensated - std::floor (uncompensated));
    if (fractional == 1.0f)
        fractional = 0.0f;
    else if (fractional < 0.618f)
        fractional += 1.0f;
    latency = uncompensated + fractional;
    latencyDelayOn = fractional > 0.0f;

    float delayFrac = fractional - (float) (int) std::floor (fractional);
    int delayInt = (int) std::floor (fractional);
    if (delayFrac < 0.618f && delayInt >= 1)
    {
        delayFrac++;
        delayInt--;
    }
    jassert (delayInt == 0);
    latencyAlpha = (1.0f - delayFrac) / (1.0f + delayFrac);

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (int n = 0; n < 2; ++n)
    {
        for (int k = 0; k < maxStages; ++k)
            upState[n].section[k] = downState[n].section[k] = _mm_setzero_ps();
        downDelay[n] = _mm_setzero_ps();
    }
    latencyInput = latencyOutput = _mm_setzero_ps();
}

template <typename First, typename Second>
void HalfBandOversampler::processUpWith (First runFirst, Second runSecond, const float* const* input, int numChannels, int numSamples) noexcept
{
    const float* in0 = input[0];
    const float* in1 = numChannels > 1 ? input[1] : nullptr;
    float* out0 = up[0];
    float* out1 = up[1];
    const Stage& first = upStages[0];
    const Stage& second = upStages[1];
    // Local copies: the state would otherwise be reloaded after every store
    // of a sample, as __m128 may alias float.
    State firstLocal = upState[0], secondLocal = upState[1];
    __m128* firstState = firstLocal.section;
    __m128* secondState = secondLocal.section;

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 x = _mm_setr_ps (in0[i], in1 != nullptr ? in1[i] : 0.0f, in0[i], in1 != nullptr ? in1[i] : 0.0f);
        const __m128 r = runFirst (first, firstState, x);  // 2x samples 2i (lanes 0, 1) and 2i + 1 (lanes 2, 3)
        const __m128 a = runSecond (second, secondState, _mm_movelh_ps (r, r));
        const __m128 b = runSecond (second, secondState, _mm_movehl_ps (r, r));
        _mm_storeu_ps (out0 + 4 * i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (out1 + 4 * i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    halfband::snapToZero (first, firstState);
    halfband::snapToZero (second, secondState);
    upState[0] = firstLocal;
    upState[1] = secondLocal;
}

// The framework's designs for this configuration have 4 and 3 sections up
// (the delayed path one fewer), 3 and 2 down; other shapes take the loop.
void HalfBandOversampler::processUp (const float* const* input, int numChannels, int numSamples) noexcept
{
    using namespace halfband;
    if (shapeIs (upStages[0], 4, true) && shapeIs (upStages[1], 3, true))
        processUpWith (Fixed<4, true>(), Fixed<3, true>(), input, numChannels, numSamples);
    else
        processUpWith (Generic(), Generic(), input, numChannels, numSamples);
}

void HalfBandOversampler::processDown (float* const* output, int numChannels, int numSamples) noexcept
{
    processDown (output, numChannels, numSamples, UpBufferFeed { up[0], up[1] });
}
