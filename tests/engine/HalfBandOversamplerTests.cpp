// The own 4x oversampler against the framework's, bit for bit.
#include "engine/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
enum class Level { programme, nearSilence, zeros, loud };

struct OversamplerCase
{
    const char* name;
    int numChannels;
    Level level;
    bool flushDenormals;
};

float sampleAt (Level level, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    switch (level)
    {
        case Level::programme:   return unit (rng);
        case Level::nearSilence: return unit (rng) * 1.0e-36f;  // down to the subnormal range
        case Level::zeros:       return (rng() & 1u) != 0 ? -0.0f : 0.0f;
        case Level::loud:        return unit (rng) * 1.0e4f;
    }
    return 0.0f;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Runs both oversamplers over blocks of every length 1 to 64 in a shuffled
// order, with a reset after every 37th block, and a nonlinearity between up
// and down; returns the number of samples that differ in any bit.
int differingSamples (const OversamplerCase& c)
{
    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
    if (c.flushDenormals)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    reference.initProcessing (64);
    auto own = std::make_unique<HalfBandOversampler>();
    EXPECT_EQ (own->getLatencyInSamples(), reference.getLatencyInSamples()) << c.name;

    std::mt19937 rng (19);
    std::vector<int> lengths;
    for (int round = 0; round < 3; ++round)
        for (int n = 1; n <= 64; ++n)
            lengths.push_back (n);
    std::shuffle (lengths.begin(), lengths.end(), rng);

    int differing = 0;
    float in[2][64] {}, referenceOut[2][64] {}, ownOut[2][64] {};
    for (size_t b = 0; b < lengths.size(); ++b)
    {
        const int n = lengths[b];
        if (b % 37 == 36)
        {
            reference.reset();
            own->reset();
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                in[ch][i] = ch < c.numChannels ? sampleAt (c.level, rng) : 0.0f;

        // The framework's latency delay needs both channels: mono runs it with
        // a silent second one, as the tube stage did.
        float* referenceChannels[2] { referenceOut[0], referenceOut[1] };
        std::memcpy (referenceOut, in, sizeof in);
        float* ownIn[2] { in[0], in[1] };
        auto up = reference.processSamplesUp (juce::dsp::AudioBlock<const float> (referenceChannels, 2, (size_t) n));
        own->processUp (ownIn, c.numChannels, n);

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            float* r = up.getChannelPointer ((size_t) ch);
            float* o = own->getUpChannel (ch);
            for (int i = 0; i < 4 * n; ++i)
            {
                differing += sameBits (r[i], o[i]) ? 0 : 1;
                const float shaped = std::tanh (r[i] * 3.0f) * 0.5f + r[i] * 0.25f;
                r[i] = shaped;
                o[i] = shaped;
            }
        }

        juce::dsp::AudioBlock<float> referenceBlock (referenceChannels, 2, (size_t) n);
        reference.processSamplesDown (referenceBlock);
        float* ownChannels[2] { ownOut[0], ownOut[1] };
        own->processDown (ownChannels, c.numChannels, n);

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                differing += sameBits (referenceOut[ch][i], ownOut[ch][i]) ? 0 : 1;
    }
    return differing;
}

TEST (HalfBandOversampler, MatchesTheFrameworkBitForBit)
{
    const OversamplerCase cases[] = {
        { "stereo programme", 2, Level::programme, true },
        { "mono programme", 1, Level::programme, true },
        { "stereo programme, subnormals kept", 2, Level::programme, false },
        { "stereo near silence", 2, Level::nearSilence, true },
        { "mono near silence, subnormals kept", 1, Level::nearSilence, false },
        { "stereo signed zeros", 2, Level::zeros, true },
        { "mono signed zeros, subnormals kept", 1, Level::zeros, false },
        { "stereo loud", 2, Level::loud, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (differingSamples (c), 0) << c.name;
}

// The latency the tube stage reports: a whole number of base-rate samples.
TEST (HalfBandOversampler, LatencyIsWhole)
{
    const HalfBandOversampler oversampler;
    EXPECT_GT (oversampler.getLatencyInSamples(), 0.0f);
    EXPECT_EQ (oversampler.getLatencyInSamples(), std::round (oversampler.getLatencyInSamples()));
}
} // namespace
