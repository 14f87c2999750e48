/*
 * Runs the TubeStage curve, latency, quiet-tone, reset and glide checks, and adds
 * ReferenceTubeStage, a plain per-sample rewrite of the shaper that the real stage must match bit
 * for bit. The reference takes its curve values from an inner TubeStage's computeCurve and owns
 * its own oversampler, pre and post biquads and per-channel DC blocker state, so agreement covers
 * the filter designs, the 4x up and down path, the glide arithmetic and the DC blocker together.
 * The cases vary the tube, the channel count and the chunk lengths, while saturation and hype
 * cycle through a fixed list that changes them from chunk to chunk.
 */
#include "engine/TubeStage.h"
#include "engine/FilterDesigns.h"
#include "engine/TarnelTubeProcessor.h"
#include "engine/TubeModel.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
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

void expectRelativelyNear (float actual, float expected, const char* what)
{
    EXPECT_NEAR (actual, expected, std::abs (expected) * 2.0e-4f) << what;
}

// The five fields are compared one at a time so a failure names the field, and the scoped trace
// names the case.
TEST (TubeStage, CurveDriveScaleRestNormAndSlopeFollowTubeSaturationAndHype)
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
    // Built with the same arguments as ReferenceTubeStage's oversampler, so the latency the stage
    // reports is the one the reference's own path has.
    juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    reference.initProcessing (64);
    const int expected = (int) std::nearbyint (reference.getLatencyInSamples());
    EXPECT_GT (expected, 0);

    TubeStage stage;
    stage.prepare (44100.0);
    EXPECT_EQ (stage.getLatency(), expected);

    TarnelTubeProcessor processor;
    EXPECT_EQ (processor.getLatencySamples(), expected);  // known before the host prepares
    // Includes a rate of 0.0; the value reported before prepare must hold for any rate.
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
        // The final chunk is cut to the samples that remain.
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

    // 0.2 s of a 1 kHz tone at amplitude 0.001.
    const auto input = enginetest::sine (9600, 1000.0, fs, 0.001f);
    const auto out = runStage (stage, input, 0.0f, 0.0f);
    double err = 0.0, power = 0.0;
    for (size_t i = 4800; i < out.size(); ++i)
    {
        const double d = out[i] - input[i - (size_t) latency];
        err += d * d;
        power += (double) input[i] * input[i];
    }
    // The residual must stay more than 30 dB below the tone's power.
    EXPECT_LT (err / power, 1.0e-3);

    stage.reset();
    // Reset drops the tone's tail; the last of 4096 silent samples must be within 1e-6 of zero
    // even at saturation 0.7 and hype 1.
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
        // Reset after the tube change must also forget the curve from the run at oldSaturation.
        used.reset();

        TubeStage fresh;
        fresh.prepare (fs);
        fresh.setTubeType (c.newTube);
        fresh.reset();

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
    const auto input = enginetest::sine (64 * 5, 50.0, fs, 0.3f);

    TubeStage gliding, steady;
    gliding.prepare (fs);
    steady.prepare (fs);
    auto a = input, b = input;
    for (int offset = 0; offset < (int) input.size(); offset += 64)
    {
        float* pa[1] { a.data() + offset };
        float* pb[1] { b.data() + offset };
        // Saturation jumps from 0 to 1 at sample 192, the start of the fourth chunk.
        gliding.process (pa, 1, 64, offset < 192 ? 0.0f : 1.0f, 0.0f);
        steady.process (pb, 1, 64, 0.0f, 0.0f);
    }

    float largest = 0.0f, largestStep = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        const float d = a[i] - b[i];
        if (i < 192)
        {
            ASSERT_EQ (d, 0.0f) << i;
        }
        largest = std::max (largest, std::abs (d));
        if (i > 0)
            largestStep = std::max (largestStep, std::abs (d - (a[i - 1] - b[i - 1])));
    }
    EXPECT_GT (largest, 0.05f);
    // No single sample may carry a tenth or more of the largest difference.
    EXPECT_LT (largestStep, 0.1f * largest);
}

// The shaper written out one step at a time, sample by sample, in plain
// scalar code: pre filter, 4x up, glide of the curve values by (new - old) / N
// per oversampled sample, residual through the 5 Hz DC blocker, linear part
// added back, down, post filter.
class ReferenceTubeStage
{
public:
    // model refers into tubeModels, so tube must be a valid index there. The pole is a 5 Hz
    // one-pole at the 4x rate: at 44.1 kHz exp(-2π·5 / 176400) ≈ 0.999822.
    ReferenceTubeStage (double fs, int tube) : model (tubeModels[tube])
    {
        oversampler.initProcessing (64);
        pole = std::exp (-2.0 * juce::MathConstants<double>::pi * 5.0 / (4.0 * fs));
        curves.prepare (fs);
        curves.setTubeType (tube);
        // When the pre shelf's gain is within 0.001 dB of zero the filter is not run at all, so
        // its samples are left untouched.
        preOn = std::abs (model.preShelfDb) > 0.001f;
        if (preOn)
            designHighShelf (pre, fs, model.preShelfHz, 0.7071, model.preShelfDb);
        // The post filter runs only when a type is set and its gain is non-negligible; shelves use
        // Q 0.7071, the peak Q 0.8.
        postOn = model.postType != TubePostFilter::none && std::abs (model.postDb) > 0.001f;
        if (model.postType == TubePostFilter::highShelf)
            designHighShelf (post, fs, model.postHz, 0.7071, model.postDb);
        else if (model.postType == TubePostFilter::lowShelf)
            designLowShelf (post, fs, model.postHz, 0.7071, model.postDb);
        else if (model.postType == TubePostFilter::peak)
            designPeak (post, fs, model.postHz, 0.8, model.postDb);
    }

    void process (float* const* channels, int numChannels, int n, float s, float h)
    {
        // While s and h stay the same, from equals curve and every glide step adds zero. On the
        // first call from is the fresh curve, so the default values below never shape audio.
        TubeCurve from = curve;
        if (! valid || s != cachedS || h != cachedH)
        {
            const auto fresh = curves.computeCurve (s, h);
            from = valid ? curve : fresh;
            curve = fresh;
            valid = true;
            cachedS = s;
            cachedH = h;
        }
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n && preOn; ++i)
                channels[c][i] = pre.processSample (channels[c][i], c);

        // The oversampler runs both channels; the second is silent in mono.
        float silent[64] {};
        float* both[2] { channels[0], numChannels > 1 ? channels[1] : silent };
        // The up-sampled block holds 4n samples per channel.
        auto up = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (both, 2, (size_t) n));
        const int N = 4 * n;
        for (int c = 0; c < numChannels; ++c)
        {
            float* x = up.getChannelPointer ((size_t) c);
            // Each of the first N - 1 samples adds (curve - from) / N; the last snaps to curve so
            // rounding cannot leave it off. With n = 64, N = 256 and sample j uses from + (j +
            // 1)/256 of the difference.
            float drive = from.drive, k = from.k, rest = from.rest, norm = from.norm, slope = from.slope;
            for (int j = 0; j < N; ++j)
            {
                if (j == N - 1)
                {
                    drive = curve.drive, k = curve.k, rest = curve.rest, norm = curve.norm, slope = curve.slope;
                }
                else
                {
                    drive += (curve.drive - from.drive) / (float) N;
                    k += (curve.k - from.k) / (float) N;
                    rest += (curve.rest - from.rest) / (float) N;
                    norm += (curve.norm - from.norm) / (float) N;
                    slope += (curve.slope - from.slope) / (float) N;
                }
                // Only the residual r, the curved part less the linear part x·slope, goes through
                // the DC blocker y = r - x1 + pole·y1, kept in double; the linear part is added
                // back after it and is never high-passed.
                const float u = (x[j] * drive + model.bias) * k;
                const float r = (tubeShape (u, model.clipBlend) - rest) * norm - x[j] * slope;
                const double y = (double) r - dcX1[c] + pole * dcY1[c];
                dcX1[c] = r;
                dcY1[c] = y;
                x[j] = (float) y + x[j] * slope;
            }
        }
        // down points at the caller's buffers (and silent in mono), so processSamplesDown writes
        // its results in place.
        juce::dsp::AudioBlock<float> down (both, 2, (size_t) n);
        oversampler.processSamplesDown (down);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n && postOn; ++i)
                channels[c][i] = post.processSample (channels[c][i], c);
    }

private:
    const TubeModel& model;
    juce::dsp::Oversampling<float> oversampler { 2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true };
    TubeStage curves;  // only for computeCurve, whose values are checked above
    Biquad pre, post;
    bool preOn = false, postOn = false;
    double pole = 0.0, dcX1[2] {}, dcY1[2] {};
    // Never applied to audio, since the first process call finds valid false and starts from a
    // freshly computed curve.
    TubeCurve curve { 0.125f, 1.0f, 0.0f, 1.0f, 1.0f };
    bool valid = false;
    float cachedS = -1.0f, cachedH = -1.0f;
};

struct ShaperCase
{
    int tube;
    int numChannels;
    // Lengths are used in turn, chunk % 4, until 3000 samples are done.
    int chunks[4];  // chunk lengths, repeated
};

TEST (TubeStage, MatchesAPlainPerSampleShaperBitForBitThroughGlidesAndAnyChunking)
{
    // 100 % 64 = 36, so this case also stays within 64 samples.
    const ShaperCase cases[] = {
        { 0, 2, { 64, 64, 64, 64 } }, { 1, 1, { 36, 64, 17, 64 } }, { 2, 2, { 36, 1, 50, 64 } },
        { 3, 2, { 64, 36, 64, 9 } },  { 4, 1, { 36, 36, 3, 64 } },  { 5, 2, { 17, 64, 36, 64 } },
        { 4, 2, { 100 % 64, 64, 27, 31 } },
    };
    // Saturation and hype glide in most chunks, and hold in some.
    const float saturations[] = { 0.25f, 0.31f, 0.5f, 0.9f, 1.0f, 0.6f, 0.6f, 0.6f, 0.05f, 0.05f, 0.37f, 0.71f, 0.13f };
    // Indexed by chunk % 13, so the pairs repeat every 13 chunks whatever the chunk lengths.
    const float hypes[] = { 0.0f, 0.2f, 0.7f, 1.0f, 1.0f, 1.0f, 0.4f, 0.0f, 0.0f, 0.3f, 0.3f, 0.9f, 0.6f };
    constexpr double fs = 44100.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "tube " << c.tube << ", " << c.numChannels << " channels");
        TubeStage stage;
        stage.prepare (fs);
        stage.setTubeType (c.tube);
        stage.reset();
        ReferenceTubeStage reference (fs, c.tube);

        // Different noise on each channel; since no chunk is longer than 64, stopping once 3000
        // samples are done stays well inside the 4000.
        const auto left = enginetest::noise (4000, 0.6f, 5), right = enginetest::noise (4000, 0.6f, 6);
        enginetest::Signal a[2] { left, right }, b[2] { left, right };
        int offset = 0;
        for (int chunk = 0; offset < 3000; ++chunk)
        {
            const int n = c.chunks[chunk % 4];
            const int step = chunk % (int) std::size (saturations);
            float* pa[2] { a[0].data() + offset, a[1].data() + offset };
            float* pb[2] { b[0].data() + offset, b[1].data() + offset };
            // Both get identical input; in the mono cases only channel 0 is processed and checked.
            stage.process (pa, c.numChannels, n, saturations[step], hypes[step]);
            reference.process (pb, c.numChannels, n, saturations[step], hypes[step]);
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (pa[ch][i], pb[ch][i]) << "chunk " << chunk << " channel " << ch << " sample " << i;
            offset += n;
        }
    }
}
} // namespace
