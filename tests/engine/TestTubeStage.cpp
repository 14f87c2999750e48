/*
 * Checks TubeStage on its own: the five values computeCurve returns for worked cases, the reported
 * latency against a JUCE oversampler built with the same settings, near-unity passage of a very
 * quiet tone, a reset that drops any glide, and a saturation jump spread across the chunk instead
 * of landing as a step. Each test builds and prepares its own stage, so no state carries from one
 * test to the next. The calls always come in the same order: prepare, then setTubeType and reset
 * where a tube is chosen, then process on one mono channel.
 */
#include "engine/TubeStage.h"
#include "engine/TarnelTubeProcessor.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// One worked case: the tube index, the saturation and hype passed to computeCurve, and the
// TubeCurve it must return.
struct CurveCase
{
    int tube;
    float saturation, hype;
    TubeCurve expected;
};

// Worked values of the curve construction.
const CurveCase curveCases[] = {
    { 0, 0.0f, 0.0f, { 0.125f, 1.0f, 0.17808f, 8.264f, 1.0002f } },
    { 0, 1.0f, 1.0f, { 3.9528f, 4.0f, 0.61691f, 0.19578f, 1.9174f } },
    { 4, 1.0f, 0.0f, { 1.9811f, 6.0f, 0.62928f, 0.20479f, 1.6190f } },
};

// The tolerance scales with the expected value: for norm 8.264 it is about ±0.0017, and an
// expected value of exactly 0 would demand exact equality.
void expectRelativelyNear (float actual, float expected, const char* what)
{
    EXPECT_NEAR (actual, expected, std::abs (expected) * 2.0e-4f) << what;
}

TEST (TubeStage, CurveMatchesTheWorkedValues)
{
    for (const auto& c : curveCases)
    {
        TubeStage stage;
        stage.prepare (48000.0);
        stage.setTubeType (c.tube);
        const auto curve = stage.computeCurve (c.saturation, c.hype);
        SCOPED_TRACE (testing::Message() << "tube " << c.tube << " s " << c.saturation << " h " << c.hype);
        expectRelativelyNear (curve.drive, c.expected.drive, "drive");
        expectRelativelyNear (curve.k, c.expected.k, "k");
        expectRelativelyNear (curve.rest, c.expected.rest, "rest");
        expectRelativelyNear (curve.norm, c.expected.norm, "norm");
        expectRelativelyNear (curve.slope, c.expected.slope, "slope");
    }
}

TEST (TubeStage, ReportedLatencyIsTheRoundedOversamplerLatency)
{
    // Two channels, factor 2 (2^2 = 4x), half-band polyphase IIR, maximum quality and integer
    // latency; initProcessing sizes it for 64-sample blocks.
    juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    reference.initProcessing (64);
    // Rounded to the nearest integer so the comparison with the integer the stage and processor
    // report is exact.
    const int expected = (int) std::nearbyint (reference.getLatencyInSamples());
    EXPECT_GT (expected, 0);

    TubeStage stage;
    stage.prepare (44100.0);
    EXPECT_EQ (stage.getLatency(), expected);

    TarnelTubeProcessor processor;
    EXPECT_EQ (processor.getLatencySamples(), expected);  // known before the host prepares
    // A rate of 0.0 is among the cases: the latency must not depend on the sample rate and must
    // survive a prepare with no usable rate.
    for (double rate : { 44100.0, 96000.0, 0.0 })
    {
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), expected) << rate;
    }
}

// Runs a signal through a stage in chunks of 64 at fixed settings.
enginetest::Signal runStage (TubeStage& stage, const enginetest::Signal& input, float saturation, float hype)
{
    auto out = input;
    for (size_t offset = 0; offset < out.size(); offset += 64)
    {
        float* channels[1] { out.data() + offset };
        // The last chunk is cut to whatever remains; process works in place on the copy.
        stage.process (channels, 1, (int) std::min<size_t> (64, out.size() - offset), saturation, hype);
    }
    return out;
}

TEST (TubeStage, QuietSignalPassesAtAboutUnityGainAndSilenceStaysSilent)
{
    constexpr double fs = 48000.0;
    TubeStage stage;
    stage.prepare (fs);
    const int latency = stage.getLatency();

    // A 1 kHz tone at amplitude 0.001, far below where the curve bends, so the stage should act
    // almost linearly.
    const auto input = enginetest::sine (9600, 1000.0, fs, 0.001f);
    const auto out = runStage (stage, input, 0.0f, 0.0f);
    double err = 0.0, power = 0.0;
    // The first 4800 samples (100 ms) are skipped so filter and oversampler start-up has died
    // away; the output is compared with the input shifted by the latency, and an error-to-power
    // ratio under 1e-3 means the residual is more than 30 dB below the tone.
    for (size_t i = 4800; i < out.size(); ++i)
    {
        const double d = out[i] - input[i - (size_t) latency];
        err += d * d;
        power += (double) input[i] * input[i];
    }
    EXPECT_LT (err / power, 1.0e-3);

    // Reset first so the tone's tail does not count; at saturation 0.7 and hype 1 no constant
    // offset may remain after 4096 samples of silence.
    stage.reset();
    const auto silent = runStage (stage, enginetest::Signal (4096, 0.0f), 0.7f, 1.0f);
    EXPECT_NEAR (silent.back(), 0.0f, 1.0e-6f);
}

TEST (TubeStage, AfterResetTheNewCurveAppliesWithoutGlide)
{
    // A stage that ran at another saturation or tube and was then reset must
    // give exactly what a fresh stage gives; a glide from its old curve would
    // show in the first chunk.
    constexpr double fs = 48000.0;
    const auto input = enginetest::sine (64, 440.0, fs, 0.3f);

    struct Case { int oldTube, newTube; float oldSaturation; };
    const Case cases[] = { { 0, 0, 0.0f }, { 0, 0, 0.9f }, { 1, 4, 0.25f } };
    for (const auto& c : cases)
    {
        TubeStage used;
        used.prepare (fs);
        used.setTubeType (c.oldTube);
        used.reset();
        runStage (used, input, c.oldSaturation, 1.0f);
        used.setTubeType (c.newTube);
        // This reset must clear both the filter state and the remembered curve; otherwise the
        // first chunk of a would glide from the old curve and differ from b.
        used.reset();

        TubeStage fresh;
        fresh.prepare (fs);
        fresh.setTubeType (c.newTube);
        fresh.reset();

        // Saturation 0.6 with hype 0 matches none of the old settings, so both stages compute a
        // new curve here.
        const auto a = runStage (used, input, 0.6f, 0.0f);
        const auto b = runStage (fresh, input, 0.6f, 0.0f);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ (a[i], b[i]) << "case " << c.oldTube << "->" << c.newTube << " sample " << i;
    }
}

TEST (TubeStage, SaturationChangeGlidesAcrossTheChunk)
{
    // The difference a saturation jump makes must build up across the chunk
    // rather than arrive as a step (a click): no single sample carries a large
    // part of it.
    constexpr double fs = 48000.0;
    // At 50 Hz one period is 960 samples, so these 320 samples cover a third of a cycle of a
    // slowly moving waveform where a step would stand out.
    const auto input = enginetest::sine (64 * 5, 50.0, fs, 0.3f);

    TubeStage gliding, steady;
    gliding.prepare (fs);
    steady.prepare (fs);
    auto a = input, b = input;
    for (int offset = 0; offset < (int) input.size(); offset += 64)
    {
        float* pa[1] { a.data() + offset };
        float* pb[1] { b.data() + offset };
        // Samples 0 to 191 run at saturation 0 in both stages; the jump to 1 arrives with the
        // chunk starting at sample 192.
        gliding.process (pa, 1, 64, offset < 192 ? 0.0f : 1.0f, 0.0f);
        steady.process (pb, 1, 64, 0.0f, 0.0f);
    }

    float largest = 0.0f, largestStep = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        const float d = a[i] - b[i];
        if (i < 192)
        {
            // Up to the jump both stages have had the same input and settings, so they must agree
            // exactly.
            ASSERT_EQ (d, 0.0f) << i;
        }
        largest = std::max (largest, std::abs (d));
        if (i > 0)
            largestStep = std::max (largestStep, std::abs (d - (a[i - 1] - b[i - 1])));
    }
    // The first bound shows the jump changes the sound; the second keeps every sample-to-sample
    // change of the difference under a tenth of its peak, so it takes many samples to build up.
    EXPECT_GT (largest, 0.05f);
    EXPECT_LT (largestStep, 0.1f * largest);
}
} // namespace
