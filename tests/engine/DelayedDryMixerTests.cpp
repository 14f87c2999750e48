// The own dry/wet mixer against the framework's DryWetMixer with the engine's
// settings (linear rule, whole-sample wet latency), bit for bit, and the one
// deliberate difference: its dry delay gives the plain delayed sample.
#include "engine/DelayedDryMixer.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
struct MixerCase
{
    const char* name;
    int numChannels;
    int latency;
    std::vector<int> blockLengths;  // repeated
    std::vector<float> mixes;       // one per block, repeated; the first is set before the reset
};

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

class Pair
{
public:
    Pair (double rate, int latency, float firstMix)
    {
        reference.prepare ({ rate, 64, 2 });
        reference.setMixingRule (juce::dsp::DryWetMixingRule::linear);
        reference.setWetLatency ((float) latency);
        own.prepare (rate, latency);
        // The framework asserts on proportions outside 0..1; ours must clamp them.
        reference.setWetMixProportion (juce::jlimit (0.0f, 1.0f, firstMix));
        own.setWetMixProportion (firstMix);
        reference.reset();
        own.reset();
    }

    // One chunk through both: the framework's always with two channels, as
    // the engine ran it, a silent second one for mono. Returns the number of
    // output samples that differ in any bit.
    int chunk (const float* const* dry, float* const* wet, int numChannels, int n, float mix,
               std::vector<float>* ownOut = nullptr, std::vector<float>* referenceOut = nullptr)
    {
        float referenceDry[2][64] {}, referenceWet[2][64] {}, ownWet[2][64] {};
        for (int c = 0; c < numChannels; ++c)
        {
            std::memcpy (referenceDry[c], dry[c], sizeof (float) * (size_t) n);
            std::memcpy (referenceWet[c], wet[c], sizeof (float) * (size_t) n);
            std::memcpy (ownWet[c], wet[c], sizeof (float) * (size_t) n);
        }
        float* rd[2] { referenceDry[0], referenceDry[1] };
        float* rw[2] { referenceWet[0], referenceWet[1] };
        float* ow[2] { ownWet[0], ownWet[1] };

        reference.pushDrySamples (juce::dsp::AudioBlock<float> (rd, 2, (size_t) n));
        own.pushDrySamples (dry, numChannels, n);
        reference.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mix));
        own.setWetMixProportion (mix);
        reference.mixWetSamples (juce::dsp::AudioBlock<float> (rw, 2, (size_t) n));
        own.mixWetSamples (ow, numChannels, n);

        int differing = 0;
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                differing += sameBits (referenceWet[c][i], ownWet[c][i]) ? 0 : 1;
        if (ownOut != nullptr)
            ownOut->insert (ownOut->end(), ownWet[0], ownWet[0] + n);
        if (referenceOut != nullptr)
            referenceOut->insert (referenceOut->end(), referenceWet[0], referenceWet[0] + n);
        return differing;
    }

    juce::dsp::DryWetMixer<float> reference { 256 };
    DelayedDryMixer own;
};

TEST (DelayedDryMixer, MatchesTheFrameworkBitForBit)
{
    const MixerCase cases[] = {
        { "stereo, settled full wet", 2, 3, { 64 }, { 1.0f } },
        { "stereo, odd blocks, mix jumps mid-ramp", 2, 3, { 1, 63, 17, 64, 2, 40 }, { 1.0f, 0.3f, 0.3f, 0.9f, 0.0f, 0.5f, 0.5f, 0.5f } },
        { "mono, odd blocks, mix moving every block", 1, 3, { 7, 64, 33 }, { 0.2f, 0.25f, 0.3f, 0.8f, 1.0f } },
        { "stereo, no latency", 2, 0, { 64, 5 }, { 0.5f, 0.0f, 1.0f } },
        { "stereo, one sample", 2, 1, { 13, 64 }, { 0.7f, 0.1f } },
        { "mono, the longest latency", 1, 256, { 64, 3, 61 }, { 0.4f, 0.6f, 0.0f } },
        { "stereo, mix 0 settled", 2, 3, { 64, 11 }, { 0.0f } },
        { "stereo, out-of-range proportions clamp", 2, 3, { 32 }, { 1.5f, -0.5f, 0.5f } },
    };
    for (const auto& c : cases)
    {
        for (const double rate : { 48000.0, 44100.0 })
        {
            Pair pair (rate, c.latency, c.mixes.front());
            std::mt19937 rng (5);
            std::uniform_real_distribution<float> d (-1.0f, 1.0f);
            int differing = 0;
            for (int block = 0; block < 400; ++block)
            {
                const int n = c.blockLengths[(size_t) block % c.blockLengths.size()];
                const float mix = c.mixes[(size_t) block % c.mixes.size()];
                float dry[2][64], wet[2][64];
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        dry[ch][i] = d (rng);
                        wet[ch][i] = d (rng);
                    }
                if (block == 200)
                {
                    pair.reference.reset();
                    pair.own.reset();
                }
                const float* dp[2] { dry[0], dry[1] };
                float* wp[2] { wet[0], wet[1] };
                differing += pair.chunk (dp, wp, c.numChannels, n, mix);
            }
            EXPECT_EQ (differing, 0) << c.name << " at " << rate << " Hz";
        }
    }
}

// Where the framework's dry delay adds 0 * (x[n - L + 1] - y[n - 1]), a huge
// finite pair overflows into NaN that then stays, and a -0 comes out +0; here
// the dry path is the plain delay: at mix 0, on a silent wet signal, the
// output is the input L samples late, bit for bit.
TEST (DelayedDryMixer, DryPathIsThePlainDelayWhereTheFrameworkGivesNaNOrLosesTheSignOfZero)
{
    constexpr int latency = 3, n = 64, blocks = 6;
    Pair pair (48000.0, latency, 0.0f);
    std::vector<float> input ((size_t) (n * blocks));
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (auto& x : input)
        x = d (rng);
    input[19] = -0.5f;
    input[20] = -0.0f;
    input[21] = 0.5f;  // the framework adds 0 * (0.5 - (-0.5)), +0, to the -0
    input[90] = -0.0f;
    input[200] = 3.0e38f;
    input[202] = -3.0e38f;  // two apart: the framework subtracts these two

    std::vector<float> ownOut, referenceOut;
    for (int b = 0; b < blocks; ++b)
    {
        const float* dry[1] { input.data() + b * n };
        float wet[64];
        std::fill (std::begin (wet), std::end (wet), -0.0f);  // -0 + x is x, the sign of a zero included
        float* wp[1] { wet };
        pair.chunk (dry, wp, 1, n, 0.0f, &ownOut, &referenceOut);
    }

    for (size_t i = latency; i < ownOut.size(); ++i)
        ASSERT_TRUE (sameBits (ownOut[i], input[i - latency])) << "sample " << i;
    EXPECT_TRUE (std::isnan (referenceOut.back()));         // the framework's NaN latches
    EXPECT_TRUE (sameBits (referenceOut[20 + latency], 0.0f));
    EXPECT_TRUE (sameBits (ownOut[20 + latency], -0.0f));
}
} // namespace
