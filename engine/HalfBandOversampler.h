#pragma once

#include "engine/ChunkRamp.h"

#include <emmintrin.h>

// 4x up- and downsampling for one or two channels, sample for sample the
// framework's juce::dsp::Oversampling<float> with two 2x half-band polyphase
// IIR stages, maximum quality and integer latency: the same coefficients, the
// same operation order per sample, its snap to zero at the end of each block
// and its fractional latency delay. Both channels' direct and delayed allpass
// paths run as the four lanes of one SSE register.
class HalfBandOversampler
{
public:
    static constexpr int maxStages = 8;  // allpass sections per path, at most

    HalfBandOversampler();

    void reset() noexcept;

    // The framework's latency for this configuration, in base-rate samples.
    float getLatencyInSamples() const noexcept { return latency; }

    // Upsamples numSamples (at most maxChunkSamples) of one or two channels;
    // the 4x samples are then at getUpChannel, where processDown takes them
    // from. In mono the second channel runs on silence.
    void processUp (const float* const* input, int numChannels, int numSamples) noexcept;
    float* getUpChannel (int channel) noexcept { return up[channel]; }
    void processDown (float* const* output, int numChannels, int numSamples) noexcept;

    // Downsamples what the feed gives instead of the up buffer, so that work
    // on the 4x signal can run in the same loop as the filters and overlap
    // them. feed (i, early, late) sets the 4x samples 4i and 4i + 1 of
    // channels 0 and 1 in early (lanes 0, 1, 2, 3 = 4i/0, 4i/1, 4i+1/0,
    // 4i+1/1) and samples 4i + 2 and 4i + 3 in late. Defined in
    // HalfBandSections.h, which the caller includes.
    template <typename Feed>
    void processDown (float* const* output, int numChannels, int numSamples, Feed&& feed) noexcept;

    // One 2x stage's allpass sections as lane vectors: lanes 0 and 1 hold the
    // direct path of channel 0 and 1, lanes 2 and 3 their delayed path.
    struct Stage
    {
        __m128 alpha[maxStages];
        __m128 active[maxStages];  // all bits set where the lane has this section
        bool partial[maxStages];   // some lane lacks this section
        int numSections = 0;
    };

private:
    template <typename First, typename Second>
    void processUpWith (First, Second, const float* const* input, int numChannels, int numSamples) noexcept;
    template <typename First, typename Second, typename Feed>
    void processDownWith (First, Second, float* const* output, int numChannels, int numSamples, Feed& feed) noexcept;

    // The feed of the plain processDown: the up buffer as it stands.
    struct UpBufferFeed
    {
        const float* channel0;
        const float* channel1;

        void operator() (int i, __m128& early, __m128& late) const noexcept
        {
            const __m128 c0 = _mm_loadu_ps (channel0 + 4 * i), c1 = _mm_loadu_ps (channel1 + 4 * i);
            early = _mm_unpacklo_ps (c0, c1);
            late = _mm_unpackhi_ps (c0, c1);
        }
    };

    struct State
    {
        __m128 section[maxStages];
    };

    Stage upStages[2], downStages[2];
    State upState[2], downState[2];
    __m128 downDelay[2];        // per stage, the delayed path's last output in lanes 0 and 1
    __m128 latencyInput, latencyOutput;  // the latency delay's last input and output, lanes 0 and 1
    float latencyAlpha = 0.0f;
    bool latencyDelayOn = false;
    float latency = 0.0f;

    alignas (16) float up[2][4 * maxChunkSamples];
};
