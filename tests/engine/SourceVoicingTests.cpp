/*
 * Tests the source voicing table and the stage that applies it. getVoicing is checked for how it
 * clamps source and option. Each table row is measured against a reference cascade of biquads
 * built from the written-down values. VoicingStage is checked for passing the unvoiced source
 * untouched, for its 30 ms fade after a change that does not snap, and for dropping the voicing at
 * once when switched to source 0.
 */
#include "engine/FilterDesigns.h"
#include "engine/VoicingStage.h"
#include "StageSignals.h"

#include <gtest/gtest.h>

using namespace stagetest;

namespace
{
constexpr double fs = 48000.0;
using filterdesign::butterworthQ;

// The third argument true installs the voicing at once without a fade, so each test starts fully
// voiced at 48 kHz.
VoicingStage preparedVoicing (int source, int option)
{
    VoicingStage stage;
    stage.prepare (fs);
    stage.setVoicing (source, option, true);
    return stage;
}

// Runs the stage in the chunks runInChunks picks; the trailing int it passes is ignored.
void run (VoicingStage& stage, std::vector<std::vector<float>>& signal)
{
    runInChunks (signal, [&] (float* const* ch, int numChannels, int n, int) { stage.process (ch, numChannels, n); });
}

// Byte-for-byte comparison of the two whole rows, so every field must match bitwise.
bool sameRow (const SourceVoicing& a, const SourceVoicing& b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
} // namespace

TEST (SourceVoicing, OutOfRangeSourcesAndOptionsAreClamped)
{
    struct Case
    {
        int source, option;
        int rowSource, rowOption;
    };
    // An option above a source's last becomes the last and a negative one becomes 0; a source
    // outside the known range, and source 0 with any option, gives row 0/0.
    const Case cases[] = {
        { 1, 7, 1, 2 },   // GUITAR option 7 is MIC
        { 6, 3, 6, 1 },   // MIX option 3 is MASTER
        { 4, -2, 4, 0 },  // a negative option is the first
        { 4, 3, 4, 3 },   // VOCALS has four options
        { 9, 0, 0, 0 },   // unknown sources are unvoiced
        { -1, 1, 0, 0 },
        { 0, 3, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (sameRow (getVoicing (c.source, c.option), getVoicing (c.rowSource, c.rowOption)))
            << c.source << "/" << c.option;

    // The unvoiced row is neutral: no high-pass, no trim and no low-pass blend.
    const auto unvoiced = getVoicing (9, 0);
    EXPECT_EQ (unvoiced.hpfHz, 0.0f);
    EXPECT_EQ (unvoiced.trimDb, 0.0f);
    EXPECT_EQ (unvoiced.lpfBlend, 0.0f);
}

TEST (SourceVoicing, EveryRowHasItsFrequencyResponse)
{
    // The voicing as written down for each source and option; the stage must
    // measure as this chain of filters with the trim.
    struct Row
    {
        int source, option;
        float hpf, lsHz, lsDb, pkHz, pkQ, pkDb, hsHz, hsDb, lpHz, lpQ, blend, trim;
    };
    const Row rows[] = {
        { 1, 0, 60, 0, 0, 2500, 0.8f, 1.5f, 0, 0, 0, 0.7f, 0, -0.3f },
        { 1, 1, 60, 0, 0, 2500, 0.8f, 1.5f, 0, 0, 5500, 1.15f, 1, -0.3f },
        { 1, 2, 60, 0, 0, 2500, 0.8f, 1.5f, 0, 0, 3400, 1.3f, 1, -0.3f },
        { 2, 0, 30, 120, 2, 700, 1.0f, -1, 0, 0, 0, 0.7f, 0, -0.8f },
        { 2, 1, 30, 120, 2, 700, 1.0f, -1, 0, 0, 5500, 1.15f, 1, -0.8f },
        { 2, 2, 30, 120, 2, 700, 1.0f, -1, 0, 0, 3400, 1.3f, 1, -0.8f },
        { 3, 0, 0, 0, 0, 300, 0.9f, 1, 12000, 2, 0, 0.7f, 0, -0.5f },
        { 3, 1, 0, 0, 0, 1500, 1.0f, 2, 0, 0, 0, 0.7f, 0, -0.6f },
        { 3, 2, 0, 200, 1.5f, 500, 0.9f, 2, 8000, -1.5f, 0, 0.7f, 0, -1.0f },
        { 4, 0, 80, 0, 0, 4000, 1.0f, 1.5f, 0, 0, 0, 0.7f, 0, -0.4f },
        { 4, 1, 70, 180, 1.5f, 3000, 1.0f, 1.5f, 0, 0, 0, 0.7f, 0, -0.8f },
        { 4, 2, 90, 0, 0, 5000, 2.0f, -2.5f, 12000, 1.5f, 0, 0.7f, 0, 0.3f },
        { 4, 3, 150, 0, 0, 2000, 1.0f, -1.5f, 10000, -2, 0, 0.7f, 0, 0.4f },
        { 5, 0, 100, 0, 0, 0, 1.0f, 0, 9000, -1.5f, 0, 0.7f, 0, 0.2f },
        { 5, 1, 0, 120, 1.5f, 3000, 0.9f, 1, 0, 0, 0, 0.7f, 0, -0.8f },
        { 5, 2, 0, 80, 2, 2500, 0.9f, 1.5f, 0, 0, 0, 0.7f, 0, -1.0f },
        { 6, 0, 0, 120, 0.5f, 0, 1.0f, 0, 12000, 1, 0, 0.7f, 0, -0.3f },
        { 6, 1, 0, 100, 0.5f, 0, 1.0f, 0, 14000, 1.5f, 0, 0.7f, 0, -0.4f },
    };
    // Test tones span from below the lowest high-pass corner to above the highest shelf.
    const double frequencies[] = { 40.0, 150.0, 700.0, 2500.0, 5000.0, 10000.0, 16000.0 };

    for (const auto& r : rows)
    {
        std::complex<double> expectedAt[std::size (frequencies)];
        Biquad hp, ls, pk, hs, lp;
        // Only the filters a row uses are designed; the others stay default-constructed.
        if (r.hpf > 0) designHighPass (hp, fs, r.hpf, butterworthQ);
        if (r.lsDb != 0) designLowShelf (ls, fs, r.lsHz, butterworthQ, r.lsDb);
        if (r.pkDb != 0) designPeak (pk, fs, r.pkHz, r.pkQ, r.pkDb);
        if (r.hsDb != 0) designHighShelf (hs, fs, r.hsHz, butterworthQ, r.hsDb);
        // The low-pass is always designed, at 1000 Hz when the row has none, because a blend of 0
        // cancels its response in the product below.
        designLowPass (lp, fs, r.lpHz > 0 ? r.lpHz : 1000.0, r.lpQ);
        for (size_t k = 0; k < std::size (frequencies); ++k)
        {
            const double hz = frequencies[k];
            const auto voiced = responseOf (hp, fs, hz) * responseOf (ls, fs, hz) * responseOf (pk, fs, hz) * responseOf (hs, fs, hz);
            // The blend mixes the voiced signal with its low-passed copy, H·(1 + b·(Hlp − 1)); the
            // trim becomes linear, e.g. −0.3 dB gives about 0.966.
            expectedAt[k] = voiced * (1.0 + (double) r.blend * (responseOf (lp, fs, hz) - 1.0)) * std::pow (10.0, r.trim / 20.0);
        }

        for (size_t k = 0; k < std::size (frequencies); ++k)
        {
            const double hz = frequencies[k];
            // A fresh stage for each frequency, so no filter state carries from one tone to the
            // next.
            auto stage = preparedVoicing (r.source, r.option);
            // 9600 samples (200 ms) let the filters settle; the tone is then measured over the
            // next 4800 (100 ms).
            const int settle = 9600, window = 4800;
            const auto input = sine (fs, hz, 0.25f, settle + window);
            std::vector<std::vector<float>> signal { input, input };
            run (stage, signal);
            const auto in = toneOf (input, settle, window, fs, hz);
            for (const auto& channel : signal)
            {
                // Dividing by the input's tone gives the complex gain, phase included; the allowed
                // error is 0.1% of the expected magnitude.
                const auto measured = toneOf (channel, settle, window, fs, hz) / in;
                EXPECT_LT (std::abs (measured - expectedAt[k]), 1.0e-3 * std::abs (expectedAt[k]))
                    << "source " << r.source << " option " << r.option << " at " << hz << " Hz: measured "
                    << toDb (std::abs (measured)) << " dB, expected " << toDb (std::abs (expectedAt[k])) << " dB";
            }
        }
    }
}

TEST (SourceVoicing, InputPassesUnchangedAndIsInactive)
{
    auto stage = preparedVoicing (0, 0);
    EXPECT_FALSE (stage.voicingActive);
    const auto input = sine (fs, 1000.0, 0.9f, 1000);
    std::vector<std::vector<float>> signal { input, input };
    run (stage, signal);
    EXPECT_EQ (signal[0], input);
    EXPECT_EQ (signal[1], input);
}

TEST (SourceVoicing, NewVoicingFadesInOver30msFromClearedFilters)
{
    struct Case
    {
        int fromSource, fromOption, toSource, toOption;
    };
    const Case cases[] = {
        { 1, 0, 1, 1 }, // GUITAR DI to AMP: same trim, adds the fully blended low-pass
        { 4, 3, 2, 2 }, // VOCALS BV to BASS MIC
        { 0, 0, 6, 1 }, // unvoiced to MIX MASTER
    };

    // 0.03 × 48000 = 1440.
    const int fadeSamples = 1440; // 30 ms at 48 kHz
    for (const auto& c : cases)
    {
        auto stage = preparedVoicing (c.fromSource, c.fromOption);
        std::vector<std::vector<float>> warmUp { sine (fs, 220.0, 0.5f, 4800) };
        run (stage, warmUp);

        // false means no snap: the wet amount restarts from 0 and the filters start cleared.
        stage.setVoicing (c.toSource, c.toOption, false);
        const auto input = sine (fs, 3000.0, 0.5f, 4800);
        std::vector<std::vector<float>> faded { input };
        run (stage, faded);

        // Fully voiced from cleared filters, with the trim ramping from the old
        // value as the fading stage does.
        auto target = preparedVoicing (c.toSource, c.toOption);
        // The reference's trim glides from the old trim to the new one, as the fading stage's trim
        // does while its wet amount ramps.
        target.voicingTrimSmoother.setCurrentAndTargetValue (std::pow (10.0f, getVoicing (c.fromSource, c.fromOption).trimDb / 20.0f));
        target.voicingTrimSmoother.setTargetValue (std::pow (10.0f, getVoicing (c.toSource, c.toOption).trimDb / 20.0f));
        std::vector<std::vector<float>> full { input };
        run (target, full);

        for (int i = 0; i < (int) input.size(); ++i)
        {
            // The wet ramp moves in 64-sample chunks, interpolated inside each.
            const int chunk = i / 64;
            // The smoother's value is taken only at chunk ends and interpolated inside each chunk.
            // E.g. i = 100: chunk 1, w0 = 64/1440 ≈ 0.0444, w1 = 128/1440 ≈ 0.0889, w = 0.0444 +
            // 0.0444·37/64 ≈ 0.0701.
            const double w0 = std::min (1.0, chunk * 64.0 / fadeSamples);
            const double w1 = std::min (1.0, (chunk + 1) * 64.0 / fadeSamples);
            const double w = w0 + (w1 - w0) * (i % 64 + 1) / 64.0;
            // The faded output is the dry input crossfaded by w toward the fully voiced reference.
            const double expected = input[(size_t) i] + (full[0][(size_t) i] - input[(size_t) i]) * w;
            ASSERT_NEAR (faded[0][(size_t) i], expected, 2.0e-6) << "case " << &c - cases << " sample " << i;
        }
        // 4800 samples run past the fade of 1440 samples, so the wet smoother has reached exactly
        // 1.
        EXPECT_EQ (stage.voicingWetSmoother.getCurrentValue(), 1.0f);
    }
}

TEST (SourceVoicing, ChangeToInputRemovesTheVoicingAtOnce)
{
    auto stage = preparedVoicing (4, 3);
    std::vector<std::vector<float>> warmUp { sine (fs, 220.0, 0.5f, 4800) };
    run (stage, warmUp);

    // Switching to the unvoiced source, even without snap, leaves the output equal to the input
    // from the very first sample.
    stage.setVoicing (0, 0, false);
    const auto input = sine (fs, 3000.0, 0.5f, 256);
    std::vector<std::vector<float>> signal { input };
    run (stage, signal);
    EXPECT_EQ (signal[0], input);
}
