/*
 * Tests TubeHype, a level-driven gain reducer with make-up gain and a 3 kHz presence peak, by
 * running tones and silence through process and then reading its public state: the long-term
 * side-chain level, the threshold, the make-up, the envelopes, the active flag and the control
 * countdown. process takes channel pointers, a sample count and a ChunkRamp, and returns that
 * chunk's reduction in dB; run gathers the largest of these for each 4800-sample block. Every test
 * starts from preparedHype at 48 kHz. Between them the cases pin the settled make-up, the 18 dB
 * reduction and 9 dB make-up ceilings, the 0.004 side-chain floor, the switched-off path, mono
 * handling and recovery through clearAfterFault.
 */
#include "engine/FilterDesigns.h"
#include "engine/TubeHype.h"
#include "StageSignals.h"

#include <gtest/gtest.h>

using namespace stagetest;

namespace
{
constexpr double fs = 48000.0;
// 14 - sqrt(115) = 14 - 10.7238 = 3.2762 dB, the make-up the tests expect both at start and after
// a steady tone settles.
const double settledReductionDb = 14.0 - std::sqrt (115.0);

// Prepare then reset, the starting state every test relies on.
TubeHype preparedHype()
{
    TubeHype hype;
    hype.prepare (fs);
    hype.reset();
    return hype;
}

// Runs the signal through in 64-sample chunks; returns the largest chunk
// reduction of each block of blockSize samples.
std::vector<float> run (TubeHype& hype, std::vector<std::vector<float>>& signal, ChunkRamp on, int blockSize = 4800)
{
    std::vector<float> reductions;
    runInChunks (signal, [&] (float* const* ch, int numChannels, int n, int offset) {
        const float r = hype.process (ch, numChannels, n, on);
        // A new slot opens whenever a chunk starts on a multiple of blockSize; 4800 is 75 chunks
        // of 64, so each block starts on a chunk boundary and collects exactly 75 results.
        if (offset % blockSize == 0)
            reductions.push_back (0.0f);
        reductions.back() = std::max (reductions.back(), r);
    });
    return reductions;
}

// Ramps whose two values are equal, fully on or fully off for every chunk.
constexpr ChunkRamp on { 1.0f, 1.0f };
constexpr ChunkRamp off { 0.0f, 0.0f };
} // namespace

TEST (TubeHype, InitialMakeupIsTheSettledReduction)
{
    auto hype = preparedHype();
    // Before any audio, both the initial and the current make-up already sit at the settled
    // reduction.
    EXPECT_NEAR (hype.initialMakeupDb, settledReductionDb, 1.0e-4);
    EXPECT_NEAR (hype.makeupDb, settledReductionDb, 1.0e-4);
    EXPECT_NEAR (settledReductionDb, 3.2762, 1.0e-4);
}

TEST (TubeHype, SilenceStaysSilentAndHoldsTheProgramLevel)
{
    auto hype = preparedHype();
    std::vector<std::vector<float>> signal (2, std::vector<float> (96000, 0.0f));
    const auto reductions = run (hype, signal, on);
    for (const auto& channel : signal)
        EXPECT_EQ (channel, std::vector<float> (96000, 0.0f));
    for (float r : reductions)
        EXPECT_EQ (r, 0.0f);
    // After 2 s of silence the long-term level is still exactly the 0.004 floor, and the threshold
    // is 6 dB under it: 10·log10(0.004) - 6 = -23.98 - 6 = -29.98 dB.
    EXPECT_EQ (hype.scLongTerm, 0.004f);
    EXPECT_NEAR (hype.makeupDb, settledReductionDb, 1.0e-3);
    EXPECT_NEAR (hype.thresholdDb, 10.0 * std::log10 (0.004) - 6.0, 1.0e-3);
}

TEST (TubeHype, SwitchedOnInSilenceAppliesTheInitialMakeupAndPresence)
{
    // A signal too quiet to count as program: no reduction, only the make-up
    // (0.3 dB short) and the 3 kHz presence lift.
    Biquad presence;
    designPeak (presence, fs, 3000.0, 0.8, 1.5);
    for (double hz : { 200.0, 1000.0, 3000.0, 8000.0 })
    {
        auto hype = preparedHype();
        // Amplitude 1e-4 (-80 dB), 9600 samples; the last block must show no reduction at all.
        const auto input = sine (fs, hz, 1.0e-4f, 9600);
        std::vector<std::vector<float>> signal { input, input };
        const auto reductions = run (hype, signal, on);
        EXPECT_EQ (reductions.back(), 0.0f);

        // 10^((3.2762 - 0.3) / 20) ≈ 1.409 times the presence filter's complex response at that
        // frequency; measured is the ratio of complex tone estimates over samples 4800 to 9599, so
        // phase must match as well as level, within 0.1%.
        const auto expected = std::pow (10.0, (settledReductionDb - 0.3) / 20.0) * responseOf (presence, fs, hz);
        const auto measured = toneOf (signal[0], 4800, 4800, fs, hz) / toneOf (input, 4800, 4800, fs, hz);
        EXPECT_LT (std::abs (measured - expected), 1.0e-3 * std::abs (expected)) << hz << " Hz: " << toDb (std::abs (measured));
    }
}

TEST (TubeHype, SteadyToneSettlesAtTheInitialMakeupReduction)
{
    struct Case
    {
        double hz;
        float amplitude;
        double reductionDb;
    };
    const Case cases[] = {
        { 1000.0, 0.5f, settledReductionDb },
        { 400.0, 0.05f, settledReductionDb },
        { 1000.0, 0.005f, settledReductionDb }, // side-chain power about -49 dB
        { 1000.0, 0.0005f, 0.0 },               // under the -60 dB threshold floor
    };
    for (const auto& c : cases)
    {
        // Long enough for the long-term level to come down from its start.
        auto hype = preparedHype();
        // 40 s of the tone on both channels.
        std::vector<std::vector<float>> signal { sine (fs, c.hz, c.amplitude, 40 * 48000) };
        signal.push_back (signal[0]);
        const auto reductions = run (hype, signal, on);
        EXPECT_NEAR (reductions.back(), c.reductionDb, 0.05) << c.hz << " Hz at " << c.amplitude;
        if (c.reductionDb > 0.0)
        {
            EXPECT_NEAR (hype.makeupDb, c.reductionDb, 0.05);
            // Reduction and make-up cancel, less the 0.3 dB it falls short.
            Biquad presence;
            designPeak (presence, fs, 3000.0, 0.8, 1.5);
            const auto& out = signal[0];
            // Gain is taken over the last 4800 samples (100 ms) and must be within 0.1 dB of the
            // presence lift less 0.3 dB.
            const int from = (int) out.size() - 4800;
            const double gain = std::abs (toneOf (out, from, 4800, fs, c.hz)) / c.amplitude;
            EXPECT_NEAR (toDb (gain), -0.3 + toDb (std::abs (responseOf (presence, fs, c.hz))), 0.1);
        }
    }
}

TEST (TubeHype, ReductionStopsAt18Db)
{
    // With the long-term level held at the floor, the threshold stays at -60 dB
    // and a tone at -9 dB would settle at 1.2 x (51 - env) = 27.8 dB.
    auto hype = preparedHype();
    std::vector<std::vector<float>> signal { sine (fs, 1000.0, 0.5f, 48000) };
    float largest = 0.0f;
    runInChunks (signal, [&] (float* const* ch, int numChannels, int n, int) {
        // Forced back to 1e-6 before every chunk so the long-term level can never rise and pull
        // the threshold up.
        hype.scLongTerm = 1.0e-6f;
        largest = std::max (largest, hype.process (ch, numChannels, n, on));
    });
    // Between 17.99 and 18 dB: the ceiling is reached, not just approached.
    EXPECT_LE (largest, 18.0f);
    EXPECT_GT (largest, 17.99f);
}

TEST (TubeHype, MakeupStopsAt9DbAndTransientsStayUnder18Db)
{
    // Loud bursts after a long quiet stretch: the make-up follows the average
    // reduction, which the bursts push far above 9 dB.
    auto hype = preparedHype();
    // 30 s at amplitude 0.002, then twenty cycles of 0.5 s at full scale and 0.5 s at 0.002 (24000
    // samples each), 50 s in all.
    std::vector<float> input = sine (fs, 1000.0, 0.002f, 30 * 48000);
    for (int b = 0; b < 20; ++b)
    {
        const auto loud = sine (fs, 1000.0, 1.0f, 24000);
        const auto soft = sine (fs, 1000.0, 0.002f, 24000);
        input.insert (input.end(), loud.begin(), loud.end());
        input.insert (input.end(), soft.begin(), soft.end());
    }
    std::vector<std::vector<float>> signal { input, input };

    float largestReduction = 0.0f, largestMakeup = 0.0f;
    runInChunks (signal, [&] (float* const* ch, int numChannels, int n, int) {
        largestReduction = std::max (largestReduction, hype.process (ch, numChannels, n, on));
        // The make-up is read after every chunk; its largest value must be exactly 9, showing the
        // ceiling holds while the reduction still tops 12 dB.
        largestMakeup = std::max (largestMakeup, hype.makeupDb);
    });
    EXPECT_LE (largestReduction, 18.0f);
    EXPECT_GT (largestReduction, 12.0f);
    EXPECT_EQ (largestMakeup, 9.0f);
}

TEST (TubeHype, SwitchedOffPassesUnchangedWhileTheSideChainFollows)
{
    auto hype = preparedHype();
    const auto input = sine (fs, 1000.0, 0.5f, 3 * 48000);
    std::vector<std::vector<float>> signal { input, input };
    // Switched off, both channels must come out bit-identical and every chunk must report zero
    // reduction.
    const auto reductions = run (hype, signal, off);
    EXPECT_EQ (signal[0], input);
    EXPECT_EQ (signal[1], input);
    for (float r : reductions)
        EXPECT_EQ (r, 0.0f);
    // Side-chain power of the tone is 0.125 (-9 dB), the threshold 6 dB under.
    EXPECT_NEAR (hype.thresholdDb, 10.0 * std::log10 (0.125) - 6.0, 0.2);
}

TEST (TubeHype, SwitchingOffClearsTheEnvelopesAndOnRestartsTheMakeup)
{
    auto hype = preparedHype();
    std::vector<std::vector<float>> loud { sine (fs, 1000.0, 0.5f, 48000) };
    run (hype, loud, on);
    // One second of loud tone leaves the fast envelope above 1, so the clearing below is visible.
    ASSERT_GT (hype.fastEnvelope, 1.0f);

    std::vector<std::vector<float>> one { std::vector<float> (64, 0.1f) };
    // A single 64-sample chunk run off is enough to clear both envelopes and the active flag.
    run (hype, one, off);
    EXPECT_FALSE (hype.hypeActive);
    EXPECT_EQ (hype.fastEnvelope, 0.0f);
    EXPECT_EQ (hype.slowEnvelope, 0.0f);

    // Pushed to 7 dB so a restart is seen to set it back to about 3.28 dB, here with a ramp from 0
    // to 0.5.
    hype.makeupDb = 7.0f;
    run (hype, one, { 0.0f, 0.5f });
    EXPECT_TRUE (hype.hypeActive);
    EXPECT_NEAR (hype.makeupDb, settledReductionDb, 0.05);
}

TEST (TubeHype, MonoUsesChannelZeroForBothSideChainHalves)
{
    const auto input = sine (fs, 700.0, 0.4f, 48000);
    auto mono = preparedHype();
    auto stereo = preparedHype();
    std::vector<std::vector<float>> one { input }, two { input, input };
    // One channel against two identical channels must give the same reductions and the same
    // channel 0 output, which is what feeding channel 0 to both side-chain halves implies.
    EXPECT_EQ (run (mono, one, { 0.3f, 1.0f }), run (stereo, two, { 0.3f, 1.0f }));
    EXPECT_EQ (one[0], two[0]);
}

TEST (TubeHype, FaultClearResetsTheDetectorsKeepsTheMakeupAfterNaNAndRestartsItAfterOverflow)
{
    struct Case
    {
        float poison;
        bool makeupKept; // an overflow leaves the make-up trackers infinite; they restart
    };
    // 1.0e30 is finite, yet its square (1e60) lies beyond float range, so it is expected to behave
    // like infinity rather than like NaN.
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), true },
        { std::numeric_limits<float>::infinity(), false },
        { 1.0e30f, false },
    };
    for (const auto& c : cases)
    {
        auto hype = preparedHype();
        std::vector<std::vector<float>> tone { sine (fs, 1000.0, 0.5f, 96000) };
        tone.push_back (tone[0]);
        run (hype, tone, on);
        const float makeup = hype.makeupDb;
        const float threshold = hype.thresholdDb;

        std::vector<std::vector<float>> poison (2, std::vector<float> (64, c.poison));
        run (hype, poison, on);
        // Called after the poisoned chunk; the long-term level returns to its 0.004 floor, the
        // fast envelope and the control countdown to 0.
        hype.clearAfterFault();
        EXPECT_EQ (hype.scLongTerm, 0.004f);
        EXPECT_EQ (hype.fastEnvelope, 0.0f);
        EXPECT_EQ (hype.controlCountdown, 0);
        EXPECT_NEAR (hype.makeupDb, c.makeupKept ? makeup : hype.initialMakeupDb, 1.0e-3) << c.poison;
        if (c.makeupKept)
        {
            EXPECT_NEAR (hype.thresholdDb, threshold, 1.0e-3);
        }

        // 100 ms of tone afterwards must come out finite on both channels in all three cases.
        std::vector<std::vector<float>> after { sine (fs, 1000.0, 0.5f, 4800) };
        after.push_back (after[0]);
        run (hype, after, on);
        EXPECT_TRUE (allFinite (after[0])) << c.poison;
        EXPECT_TRUE (allFinite (after[1])) << c.poison;
    }
}
