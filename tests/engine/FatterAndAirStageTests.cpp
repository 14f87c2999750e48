#include "engine/AirStage.h"
#include "engine/FatterStage.h"
#include "engine/FilterDesigns.h"
#include "EngineTestSupport.h"
#include "StageSignals.h"

#include <gtest/gtest.h>

using namespace stagetest;

namespace
{
constexpr double fs = 48000.0;
using filterdesign::butterworthQ;

template <typename Stage>
Stage preparedStage()
{
    Stage stage;
    stage.prepare (fs);
    stage.reset();
    return stage;
}

template <typename Stage>
void run (Stage& stage, std::vector<std::vector<float>>& signal, ChunkRamp amount)
{
    runInChunks (signal, [&] (float* const* ch, int numChannels, int n, int) { stage.process (ch, numChannels, n, amount); });
}

template <typename Stage>
class EnhancerTest : public ::testing::Test
{
};

using Enhancers = ::testing::Types<FatterStage, AirStage>;
TYPED_TEST_SUITE (EnhancerTest, Enhancers);
} // namespace

TYPED_TEST (EnhancerTest, AtZeroPassesSamplesBitForBit)
{
    auto stage = preparedStage<TypeParam>();
    const auto input = enginetest::noise (4096, 0.8f, 1);

    // Fresh, and again after a period of use.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<std::vector<float>> signal { input, input };
        run (stage, signal, { 0.0f, 0.0f });
        for (const auto& channel : signal)
            ASSERT_EQ (channel, input) << "pass " << pass;

        std::vector<std::vector<float>> used { input, input };
        run (stage, used, { 1.0f, 1.0f });
    }
}

TYPED_TEST (EnhancerTest, GoingIdleClearsStateSoTheNextUseStartsFresh)
{
    const auto warmUp = enginetest::noise (9600, 0.7f, 2);
    const auto probe = enginetest::noise (4096, 0.5f, 3);

    auto used = preparedStage<TypeParam>();
    std::vector<std::vector<float>> first { warmUp, warmUp };
    run (used, first, { 0.7f, 0.7f });
    float idleSamples[2] { 0.3f, -0.3f };
    float* idle[2] { idleSamples, idleSamples + 1 };
    used.process (idle, 2, 1, { 0.0f, 0.0f });

    auto fresh = preparedStage<TypeParam>();
    std::vector<std::vector<float>> a { probe, probe }, b { probe, probe };
    run (used, a, { 0.7f, 0.7f });
    run (fresh, b, { 0.7f, 0.7f });
    EXPECT_EQ (a, b);
}

TEST (FatterStage, SwitchedOffAndOnAgainMatchesAFreshStageWhenTheShelfGainRepeats)
{
    // Below the knee the dynamic shelf's gain is the same value on every
    // design, before the switch-off and after it; the stage must still design
    // it anew after going through the identity.
    struct Case
    {
        const char* what;
        float warmUpLevel, probeLevel;
        int chunk;
    };
    const Case cases[] = {
        { "quiet, same level", 0.005f, 0.005f, 64 },
        { "quiet, other level", 0.002f, 0.006f, 64 },
        { "quiet, odd chunks", 0.005f, 0.005f, 23 },
        { "loud", 0.5f, 0.5f, 64 },
    };
    for (const auto& c : cases)
    {
        auto used = preparedStage<FatterStage>();
        std::vector<std::vector<float>> first { sine (fs, 90.0, c.warmUpLevel, 9600), sine (fs, 70.0, c.warmUpLevel, 9600) };
        runInChunks (first, [&] (float* const* ch, int n, int len, int) { used.process (ch, n, len, { 0.7f, 0.7f }); }, c.chunk);
        std::vector<std::vector<float>> idle (2, std::vector<float> (64, 0.1f));
        run (used, idle, { 0.0f, 0.0f });

        auto fresh = preparedStage<FatterStage>();
        std::vector<std::vector<float>> a { sine (fs, 90.0, c.probeLevel, 4800), sine (fs, 70.0, c.probeLevel, 4800) };
        auto b = a;
        runInChunks (a, [&] (float* const* ch, int n, int len, int) { used.process (ch, n, len, { 0.7f, 0.7f }); }, c.chunk);
        runInChunks (b, [&] (float* const* ch, int n, int len, int) { fresh.process (ch, n, len, { 0.7f, 0.7f }); }, c.chunk);
        EXPECT_EQ (a, b) << c.what;
    }
}

TYPED_TEST (EnhancerTest, FaultClearRecoversFromNonFiniteState)
{
    auto stage = preparedStage<TypeParam>();
    std::vector<std::vector<float>> poison (2, std::vector<float> (64, std::numeric_limits<float>::quiet_NaN()));
    run (stage, poison, { 1.0f, 1.0f });
    stage.clearAfterFault();

    // The dynamic shelf keeps its last coefficients until its next redesign, at
    // most one chunk later; from then on everything must be finite again.
    std::vector<std::vector<float>> after { sine (fs, 100.0, 0.5f, 4800), sine (fs, 9000.0, 0.5f, 4800) };
    run (stage, after, { 1.0f, 1.0f });
    for (const auto& channel : after)
        EXPECT_TRUE (allFinite (channel, 64));
}

TYPED_TEST (EnhancerTest, MonoMatchesStereoWithEqualChannels)
{
    const auto input = enginetest::noise (4096, 0.9f, 4);
    auto mono = preparedStage<TypeParam>();
    auto stereo = preparedStage<TypeParam>();
    std::vector<std::vector<float>> one { input }, two { input, input };
    run (mono, one, { 0.2f, 0.9f });
    run (stereo, two, { 0.2f, 0.9f });
    EXPECT_EQ (one[0], two[0]);
    EXPECT_EQ (two[0], two[1]);
}

namespace
{
// Measures the stage's small-signal response at hz against an expected one.
template <typename Stage>
void expectResponse (Stage& stage, float amount, double hz, float amplitude, std::complex<double> expected)
{
    const int settle = 12000, window = 4800; // the window holds whole periods of multiples of 10 Hz
    const auto input = sine (fs, hz, amplitude, settle + window);
    std::vector<std::vector<float>> signal { input, input };
    run (stage, signal, { amount, amount });
    const auto in = toneOf (input, settle, window, fs, hz);
    for (const auto& channel : signal)
    {
        const auto measured = toneOf (channel, settle, window, fs, hz) / in;
        EXPECT_NEAR (toDb (std::abs (measured)), toDb (std::abs (expected)), 0.01) << hz << " Hz";
        EXPECT_LT (std::abs (measured - expected), 2.0e-3 * std::abs (expected)) << hz << " Hz";
    }
}
} // namespace

TEST (FatterStage, QuietSignalAtFullAmountGetsBothLowShelvesAtPlus3Db)
{
    // Quiet enough that the dynamic shelf stays at its full +3 dB; the
    // harmonic term has no linear part, so only the two shelves remain.
    Biquad shelf120, shelf220;
    designLowShelf (shelf120, fs, 120.0, butterworthQ, 3.0);
    designLowShelf (shelf220, fs, 220.0, butterworthQ, 3.0);

    for (double hz : { 30.0, 100.0, 220.0, 500.0, 2000.0, 8000.0 })
    {
        auto stage = preparedStage<FatterStage>();
        expectResponse (stage, 1.0f, hz, 0.01f, responseOf (shelf120, fs, hz) * responseOf (shelf220, fs, hz));
    }
    EXPECT_NEAR (toDb (std::abs (responseOf (shelf120, fs, 20.0) * responseOf (shelf220, fs, 20.0))), 6.0, 0.1);
}

TEST (FatterStage, ConstantInputLeavesNoDcInTheHarmonics)
{
    for (float level : { 0.5f, -0.2f, 0.05f })
    {
        auto stage = preparedStage<FatterStage>();
        std::vector<std::vector<float>> signal (2, std::vector<float> (48000, level));
        run (stage, signal, { 1.0f, 1.0f });

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_GT (std::abs (stage.fatterDcX1[c]), 1.0e-4) << level; // the raw harmonics do carry DC
            EXPECT_LT (std::abs (stage.fatterDcY1[c]), 1.0e-7) << level;
            // At DC the shelves give their plain gains, so nothing else is added.
            const float shelves = dbToGain (3.0f) * dbToGain (3.0f - stage.fatterReduction);
            EXPECT_NEAR (signal[(size_t) c].back(), level * shelves, 1.0e-5f * shelves) << level;
        }
    }
}

TEST (FatterStage, DynamicShelfSettlesByTheLevelOfTheLowBand)
{
    struct Case
    {
        float bandPowerDb;
        double shelfDb;
    };
    // At full amount: +3 dB up to a band power of -31 dB, then 1/3 dB less per dB.
    const Case cases[] = {
        { -50.0f, 3.0 },
        { -31.0f, 3.0 },
        { -17.0f, 3.0 - 10.0 / 3.0 },
        { -7.0f, 3.0 - 20.0 / 3.0 },
    };

    for (const auto& c : cases)
    {
        // A constant input makes the band power exactly its square once the
        // harmonics' DC is blocked.
        auto stage = preparedStage<FatterStage>();
        const float level = std::pow (10.0f, c.bandPowerDb / 20.0f);
        std::vector<std::vector<float>> signal (2, std::vector<float> (3 * 48000, level));
        run (stage, signal, { 1.0f, 1.0f });
        EXPECT_NEAR (toDb (std::abs (responseOf (stage.fatterDynamicShelf, fs, 0.0))), c.shelfDb, 0.01) << c.bandPowerDb;
    }
}

TEST (AirStage, SmallSignalResponseIsTheHighShelfPlusTheBandPassedExciter)
{
    // For a small signal the exciter is linear with gain 1: the stage is the
    // 10 kHz shelf plus 0.12 x amount of the band-passed signal.
    Biquad highPass, lowPass;
    designHighPass (highPass, fs, 7000.0, butterworthQ);
    designLowPass (lowPass, fs, 12000.0, butterworthQ);

    for (float amount : { 1.0f, 0.5f })
    {
        Biquad shelf;
        designHighShelf (shelf, fs, 10000.0, butterworthQ, 6.0 * amount);
        for (double hz : { 200.0, 1000.0, 5000.0, 7000.0, 10000.0, 15000.0, 20000.0 })
        {
            const auto exciter = responseOf (highPass, fs, hz) * responseOf (lowPass, fs, hz) * responseOf (highPass, fs, hz);
            auto stage = preparedStage<AirStage>();
            expectResponse (stage, amount, hz, 0.001f, responseOf (shelf, fs, hz) + 0.12 * amount * exciter);
        }
    }

    Biquad fullShelf;
    designHighShelf (fullShelf, fs, 10000.0, butterworthQ, 6.0);
    EXPECT_NEAR (toDb (std::abs (responseOf (fullShelf, fs, 21000.0))), 6.0, 0.3);
    EXPECT_NEAR (toDb (std::abs (responseOf (fullShelf, fs, 200.0))), 0.0, 0.01);
}

TEST (AirStage, ExciterAddsHarmonicsOnlyForHighContent)
{
    struct Case
    {
        double hz;
        bool expectHarmonics;
    };
    const Case cases[] = { { 500.0, false }, { 8000.0, true } };

    for (const auto& c : cases)
    {
        auto stage = preparedStage<AirStage>();
        const auto input = sine (fs, c.hz, 0.5f, 16800);
        std::vector<std::vector<float>> signal { input };
        run (stage, signal, { 1.0f, 1.0f });
        const double fundamental = std::abs (toneOf (signal[0], 12000, 4800, fs, c.hz));
        const double second = std::abs (toneOf (signal[0], 12000, 4800, fs, 2.0 * c.hz));
        if (c.expectHarmonics)
            EXPECT_GT (second, 1.0e-3 * fundamental) << c.hz;
        else
            EXPECT_LT (second, 1.0e-5 * fundamental) << c.hz;
    }
}
