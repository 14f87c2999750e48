// "Fatter", "Air" and "Tube Hype" against plain per-sample models of what
// they must compute: library tanh and log, one channel after the other, one
// step at a time. The stages are free to reorder work and to use faster
// functions of the same accuracy, so the comparison allows a little rounding;
// a wrong constant, step order, ramp or state rule shows far above it.
#include "engine/AirStage.h"
#include "engine/FatterStage.h"
#include "engine/FilterDesigns.h"
#include "engine/SourceVoicing.h"
#include "engine/TubeHype.h"
#include "engine/VoicingStage.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace
{
using filterdesign::butterworthQ;

// Natural log times 10/ln 10 is 10·log10 of power; the 1e-20 offset keeps the log finite at zero
// power.
float modelPowerToDb (float p) { return std::log (p + 1.0e-20f) * 4.3429446f; }
// exp(dB·ln 10 / 20), the same as 10^(dB/20).
float modelDbToGain (float dB) { return std::exp (dB * 0.115129247f); }

// Sample i of n: start + (end - start)(i + 1)/n by adding the step, the last
// sample exactly end.
struct ModelRamp
{
    // E.g. s = 0, e = 1, n = 4 yields 0.25, 0.5, 0.75 and then exactly 1.
    ModelRamp (float s, float e, int n) : value (s), step ((e - s) / (float) n), end (e), left (n) {}
    // Pre-decrement: with n = 1 the very first call already returns end.
    float next() { return --left > 0 ? (value += step) : (value = end); }
    float value, step, end;
    int left;
};

// Reference for FatterStage. A low band from two 220 Hz biquads drives a tanh shaper, and its
// harmonics are DC-blocked and added to the input. A detector on the band lowers a dynamic low
// shelf. All fields persist across process calls, as the stage's state does.
struct FatterModel
{
    explicit FatterModel (double rate) : fs (rate)
    {
        designLowPass (band1, fs, 220.0, butterworthQ);
        designLowPass (band2, fs, 220.0, butterworthQ);
        // DC blocker pole for an 8 Hz corner: exp(−2π·8/fs), about 0.99895 at 48 kHz.
        pole = std::exp (-2.0 * juce::MathConstants<double>::pi * 8.0 / fs);
        // Coefficients from 0.010, 0.030 and 0.250 seconds for the detector, the attack and the
        // release.
        detectorCoef = onePoleCoef (0.010, fs);
        attackCoef = onePoleCoef (0.030, fs);
        releaseCoef = onePoleCoef (0.250, fs);
    }

    void process (float* const* ch, int numChannels, int n, float f0, float f1)
    {
        // With an amount of 0 at both ends the model idles. State is cleared only on the step out
        // of active, so the next active chunk starts from cleared filters.
        if (f0 <= 0.0f && f1 <= 0.0f)
        {
            if (active)
            {
                band1.clear();
                band2.clear();
                shelf.clear();
                dynamicShelf.setIdentity();
                dynamicShelf.clear();
                for (int c = 0; c < 2; ++c)
                    dcX1[c] = dcY1[c] = 0.0;
                detector = reduction = 0.0f;
                countdown = 0;
                active = false;
            }
            return;
        }
        active = true;
        // The static 120 Hz shelf, up to 3 dB × amount, is redesigned only when the end amount
        // changes; shelfAmount starts at −1, so the first active chunk always designs it.
        if (f1 != shelfAmount)
        {
            designLowShelf (shelf, fs, 120.0, butterworthQ, 3.0 * f1);
            shelfAmount = f1;
        }
        // Drive k runs from 1 to 2.5 over amounts 0 to 1; f, k and tanh(0.3k) each ramp per sample
        // from chunk start to end.
        const float k0 = 1.0f + 1.5f * f0, k1 = 1.0f + 1.5f * f1;
        ModelRamp fRamp (f0, f1, n), kRamp (k0, k1, n), tRamp (std::tanh (0.3f * k0), std::tanh (0.3f * k1), n);
        const int last = numChannels - 1;
        for (int i = 0; i < n; ++i)
        {
            const float f = fRamp.next(), k = kRamp.next(), t = tRamp.next();
            // Harmonics reach full weight at an amount of 0.25.
            const float weight = std::min (4.0f * f, 1.0f);
            // norm makes the shaper's slope at lo = 0 exactly 1 (0.25·k·(1 − t²)·norm = 1), so
            // subtracting t and lo leaves only the curvature, the harmonics.
            const float norm = 4.0f / ((1.0f - t * t) * k);
            float harmonics[2] {}, band[2] {};
            for (int c = 0; c < numChannels; ++c)
            {
                // Each channel uses its own state inside the shared biquads, selected by c.
                const float lo = band2.processSample (band1.processSample (ch[c][i], c), c);
                const float h = ((std::tanh ((0.25f * lo + 0.3f) * k) - t) * norm - lo) * weight;
                // DC blocker y = h − x1 + pole·y1, kept in double.
                const double y = (double) h - dcX1[c] + pole * dcY1[c];
                dcX1[c] = h;
                dcY1[c] = y;
                harmonics[c] = (float) y;
                band[c] = harmonics[c] + lo;
            }
            // The detector averages the power of the first and last channel; with one channel that
            // is the same channel twice.
            detector += ((band[0] * band[0] + band[last] * band[last]) / 2.0f - detector) * detectorCoef;
            // a = 1 − 1/(1 + 0.5f) is 0 at amount 0 and 1/3 at amount 1.
            const float a = 1.0f - 1.0f / (1.0f + 0.5f * f);
            const float target = a * softKnee (modelPowerToDb (detector) + 27.0f, 8.0f);
            // Attack while the target rises, release while it falls.
            reduction += (target - reduction) * (target > reduction ? attackCoef : releaseCoef);
            // The dynamic shelf is redesigned every 16 samples, and on the first active sample
            // since countdown starts at 0. Its gain is 9·a dB minus the reduction: 3 dB at amount
            // 1 before any reduction.
            if (--countdown <= 0)
            {
                countdown = 16;
                designLowShelf (dynamicShelf, fs, 220.0, butterworthQ, 9.0f * a - reduction);
            }
            // Harmonics are added to the input, not to the band, and then pass the static and the
            // dynamic shelf.
            for (int c = 0; c < numChannels; ++c)
                ch[c][i] = dynamicShelf.processSample (shelf.processSample (ch[c][i] + harmonics[c], c), c);
        }
    }

    double fs;
    Biquad band1, band2, shelf, dynamicShelf;
    bool active = false;
    float shelfAmount = -1.0f;
    double dcX1[2] {}, dcY1[2] {}, pole = 0.0;
    float detector = 0.0f, reduction = 0.0f, detectorCoef, attackCoef, releaseCoef;
    int countdown = 0;
};

// Reference for AirStage: a 10 kHz high shelf on the dry signal, plus a shaped band from 7 to 12
// kHz, high-passed again and scaled by 0.12 times the ramped amount.
struct AirModel
{
    explicit AirModel (double rate) : fs (rate)
    {
        designHighPass (highPass1, fs, 7000.0, butterworthQ);
        designLowPass (lowPass, fs, 12000.0, butterworthQ);
        designHighPass (highPass2, fs, 7000.0, butterworthQ);
    }

    void process (float* const* ch, int numChannels, int n, float a0, float a1)
    {
        if (a0 <= 0.0f && a1 <= 0.0f)
        {
            // Filters are cleared only when leaving active; active is then set false either way.
            if (active)
                for (auto* f : { &shelf, &highPass1, &lowPass, &highPass2 })
                    f->clear();
            active = false;
            return;
        }
        active = true;
        if (a1 != shelfAmount)
        {
            designHighShelf (shelf, fs, 10000.0, butterworthQ, 6.0 * a1);
            shelfAmount = a1;
        }
        // t35 and n35 give the shaper a slope of 1 at band 0 (8·(1 − t35²)·n35 = 1) and remove its
        // resting offset.
        const float t35 = std::tanh (0.35f), n35 = 1.0f / ((1.0f - t35 * t35) * 8.0f);
        for (int c = 0; c < numChannels; ++c)
        {
            // Channel-outer loop: each channel restarts the amount ramp from a0, so both see the
            // same ramp.
            ModelRamp amount (a0, a1, n);
            for (int i = 0; i < n; ++i)
            {
                const float x = ch[c][i];
                const float band = lowPass.processSample (highPass1.processSample (x, c), c);
                const float e = (std::tanh (8.0f * band + 0.35f) - t35) * n35;
                const float l = highPass2.processSample (e, c);
                ch[c][i] = shelf.processSample (x, c) + 0.12f * amount.next() * l;
            }
        }
    }

    double fs;
    Biquad shelf, highPass1, lowPass, highPass2;
    bool active = false;
    float shelfAmount = -1.0f;
};

// Reference for TubeHype: a compressor whose threshold follows the long-term sidechain power, with
// a crest-dependent release, automatic makeup and a 3 kHz presence peak, all blended in by the
// ramped amount. It returns the largest env × amount of the chunk, the reduction the stage
// publishes.
struct HypeModel
{
    explicit HypeModel (double rate) : fs (rate)
    {
        designPeak (presence, fs, 3000.0, 0.8, 1.5);
        designHighPass (sidechain, fs, 150.0, butterworthQ);
        // 160 iterations from 3 settle v = 0.6·softKnee(6 − v, 6) + 0.5·v to its fixed point, the
        // starting makeup.
        float v = 3.0f;
        for (int i = 0; i < 160; ++i)
            v = 0.6f * softKnee (6.0f - v, 6.0f) + 0.5f * v;
        initialMakeup = makeup = v;
        releaseCoef = onePoleCoef (0.5, fs);
        // dbToGain(−2v) is v dB below in power terms, so the makeup recomputed from makeupIn over
        // makeupOut first equals initialMakeup.
        makeupOut = 0.004f * modelDbToGain (-2.0f * initialMakeup);
    }

    float process (float* const* ch, int numChannels, int n, float h0, float h1)
    {
        const bool on = ! (h0 <= 0.0f && h1 <= 0.0f);
        // Turning off clears the presence filter and both envelopes. Turning on reseeds the makeup
        // pair so their ratio again gives initialMakeup, with makeupIn taken from the long-term
        // level, floored at 1e-6.
        if (! on && active)
        {
            presence.clear();
            fast = slow = 0.0f;
            active = false;
        }
        else if (on && ! active)
        {
            makeupIn = std::max (longTerm, 1.0e-6f);
            makeupOut = makeupIn * modelDbToGain (-2.0f * initialMakeup);
            makeup = initialMakeup;
            active = true;
        }
        float m = modelDbToGain (makeup - 0.3f);
        float chunkReduction = 0.0f;
        ModelRamp blend (h0, h1, n);
        const int last = numChannels - 1;
        for (int i = 0; i < n; ++i)
        {
            const float F = blend.next();
            const float xL = ch[0][i], xR = ch[last][i];
            // The power of the first and last channel; in mono both are channel 0.
            const float in = (xL * xL + xR * xR) / 2.0f;
            const float sL = sidechain.processSample (xL, 0);
            // Mono reuses sL rather than running the sidechain's second channel state.
            const float sR = numChannels > 1 ? sidechain.processSample (xR, 1) : sL;
            const float sc = (sL * sL + sR * sR) / 2.0f;
            const float pk = std::max (std::abs (sL), std::abs (sR));
            // These trackers run even while off, so the threshold is ready at turn-on; longTerm
            // moves only above 1e-7 power, rising over 0.3 s and falling over 3 s.
            power += (sc - power) * onePoleCoef (0.05, fs);
            if (power > 1.0e-7f)
                longTerm += (power - longTerm) * (power > longTerm ? onePoleCoef (0.3, fs) : onePoleCoef (3.0, fs));
            meanSquare += (sc - meanSquare) * onePoleCoef (0.3, fs);
            peakHold = pk > peakHold ? pk : peakHold * (float) std::exp (-1.0 / (0.3 * fs));
            // Every 32 samples: the threshold goes 6 dB under the long-term level, never below
            // −60; the crest factor sets the release from 900 ms down to 120 ms; the makeup comes
            // from the in/out power ratio, clamped to 0..9 dB.
            if (--countdown <= 0)
            {
                countdown = 32;
                threshold = std::max (modelPowerToDb (longTerm) - 6.0f, -60.0f);
                const float crest = std::clamp ((modelPowerToDb (peakHold * peakHold) - modelPowerToDb (meanSquare) - 6.0f) / 12.0f, 0.0f, 1.0f);
                releaseCoef = (float) (1.0 - std::exp (-1.0 / std::max ((900.0 - 780.0 * crest) * 0.001 * fs, 1.0e-6)));
                makeup = std::clamp (modelPowerToDb (makeupIn) - modelPowerToDb (makeupOut), 0.0f, 9.0f);
                m = modelDbToGain (makeup - 0.3f);
            }
            // While off, only the detector keeps following the unattenuated sidechain, and no
            // sample changes.
            if (! on)
            {
                detector += (sc - detector) * onePoleCoef (0.02, fs);
                continue;
            }
            const float over = modelPowerToDb (detector) - threshold;
            // The reduction is capped at 18 dB; the larger of a fast envelope (8 ms attack, crest
            // release) and a slow one (150 ms / 2.5 s) is applied.
            const float gr = std::min (1.2f * softKnee (over, 6.0f), 18.0f);
            fast += (gr - fast) * (gr > fast ? onePoleCoef (0.008, fs) : releaseCoef);
            slow += (gr - slow) * (gr > slow ? onePoleCoef (0.15, fs) : onePoleCoef (2.5, fs));
            const float env = std::max (fast, slow);
            const float g = modelDbToGain (-env);
            // Feedback detection: the detector sees the sidechain power after the gain g.
            detector += (sc * g * g - detector) * onePoleCoef (0.02, fs);
            if (power > 1.0e-7f)
            {
                makeupIn += (in - makeupIn) * onePoleCoef (2.0, fs);
                makeupOut += (in * g * g - makeupOut) * onePoleCoef (2.0, fs);
            }
            // At F = 0 the gain is 1 and no presence is blended, so samples pass unchanged; at F =
            // 1 the gain is g·m and the signal goes fully through presence.
            const float applied = 1.0f + F * (g * m - 1.0f);
            for (int c = 0; c < numChannels; ++c)
            {
                const float v = ch[c][i] * applied;
                const float p = presence.processSample (v, c);
                ch[c][i] = v + (p - v) * F;
            }
            chunkReduction = std::max (chunkReduction, env * F);
        }
        return chunkReduction;
    }

    double fs;
    Biquad presence, sidechain;
    bool active = false;
    float power = 0.0f, longTerm = 0.004f, meanSquare = 0.0f, peakHold = 0.0f, detector = 0.0f, fast = 0.0f,
          slow = 0.0f, makeup, initialMakeup, threshold = -30.0f, releaseCoef, makeupIn = 0.004f, makeupOut;
    int countdown = 0;
};

struct VoicingModel
{
    explicit VoicingModel (double rate) : fs (rate)
    {
        wet.reset (fs, 0.03);
        trim.reset (fs, 0.03);
    }

    void install (int source, int option, bool snap)
    {
        v = getVoicing (source, option);
        const bool on = v.hpfHz > 0 || v.lowShelfDb != 0 || v.peakDb != 0 || v.highShelfDb != 0 || v.lpfBlend > 0
                        || v.trimDb != 0;
        // All five filters are reset to default Biquads on every install, so a changed voicing
        // always starts from cleared filters.
        for (auto* f : { &highPass, &lowShelf, &peak, &highShelf, &lowPass })
            *f = Biquad {};
        if (v.hpfHz > 0) designHighPass (highPass, fs, v.hpfHz, butterworthQ);
        if (v.lowShelfDb != 0) designLowShelf (lowShelf, fs, v.lowShelfHz, butterworthQ, v.lowShelfDb);
        if (v.peakDb != 0) designPeak (peak, fs, v.peakHz, v.peakQ, v.peakDb);
        if (v.highShelfDb != 0) designHighShelf (highShelf, fs, v.highShelfHz, butterworthQ, v.highShelfDb);
        if (v.lpfBlend > 0) designLowPass (lowPass, fs, v.lpfHz, v.lpfQ);
        // A trim of −100 dB or less counts as silence.
        const float g = v.trimDb <= -100.0f ? 0.0f : (float) std::pow (10.0, v.trimDb / 20.0);
        if (snap)
        {
            trim.setCurrentAndTargetValue (g);
            wet.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
        }
        else
        {
            // Without snap the trim glides from its current value while the wet amount restarts at
            // 0 and fades in.
            trim.setTargetValue (g);
            wet.setCurrentAndTargetValue (0.0f);
            wet.setTargetValue (on ? 1.0f : 0.0f);
        }
    }

    void process (float* const* ch, int numChannels, int n)
    {
        // Both smoothers advance by n per chunk; inside the chunk each ramps linearly from its
        // start value to the result of skip.
        const float w0 = wet.getCurrentValue(), w1 = wet.skip (n);
        const float g0 = trim.getCurrentValue(), g1 = trim.skip (n);
        // Fully dry for the whole chunk: the filters are not run and keep their state.
        if (w0 <= 0.0f && w1 <= 0.0f)
            return;
        for (int c = 0; c < numChannels; ++c)
        {
            ModelRamp w (w0, w1, n), g (g0, g1, n);
            for (int i = 0; i < n; ++i)
            {
                const float x = ch[c][i];
                float y = highShelf.processSample (
                    peak.processSample (lowShelf.processSample (highPass.processSample (x, c), c), c), c);
                if (v.lpfBlend > 0)
                    y += (lowPass.processSample (y, c) - y) * v.lpfBlend;
                const float gain = g.next();
                ch[c][i] = x + (y * gain - x) * w.next();
            }
        }
    }

    double fs;
    SourceVoicing v {};
    Biquad highPass, lowShelf, peak, highShelf, lowPass;
    LinearSmoother wet, trim;
};

// A program with quiet and loud stretches, a strong low end and some
// high-frequency content, different on the two channels.
std::vector<float> programSignal (int numSamples, double fs, unsigned seed)
{
    // Seeds 1 and 2 give different tones on the two channels: lows at 71 and 72 Hz, highs at 9100
    // and 9200 Hz.
    auto x = enginetest::noise (numSamples, 0.2f, seed);
    const auto low = enginetest::sine (numSamples, 70.0 + seed, fs, 0.6f);
    const auto high = enginetest::sine (numSamples, 9000.0 + 100.0 * seed, fs, 0.2f);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / fs;
        // Level 0.05 up to 0.4 s, 1 up to 0.9 s, 0.002 up to 1.2 s, then 0.5.
        const float envelope = t < 0.4 ? 0.05f : t < 0.9 ? 1.0f : t < 1.2 ? 0.002f : 0.5f;
        x[(size_t) i] = envelope * (x[(size_t) i] + low[(size_t) i] + high[(size_t) i]);
    }
    return x;
}

// The control moves, holds, falls to 0 (the stage goes idle) and comes back.
float amountAt (int chunk)
{
    const float steps[] = { 0.0f, 0.3f, 0.55f, 0.55f, 1.0f, 1.0f, 0.2f, 0.0f, 0.0f, 0.8f, 0.8f, 0.15f };
    // Each value holds for 37 chunks, and the 12 values cycle.
    return steps[(chunk / 37) % (int) std::size (steps)];
}

struct ModelCase
{
    double fs;
    int numChannels;
    int chunks[3];  // chunk lengths, repeated
};

const ModelCase modelCases[] = {
    { 48000.0, 2, { 64, 64, 64 } },
    { 44100.0, 1, { 64, 17, 36 } },
    { 96000.0, 2, { 1, 64, 50 } },
    { 22050.0, 2, { 64, 33, 64 } },
};

// Runs a stage and its model side by side over the program; returns the
// largest difference seen, relative to the model's level there.
template <typename StageStep, typename ModelStep>
void compareWithModel (const ModelCase& c, StageStep&& stageStep, ModelStep&& modelStep, float tolerance)
{
    // 1.6 s covers every stretch of the program's envelope.
    const int total = (int) (1.6 * c.fs);
    std::vector<float> a[2] { programSignal (total, c.fs, 1), programSignal (total, c.fs, 2) };
    std::vector<float> b[2] { a[0], a[1] };
    int offset = 0;
    for (int chunk = 0; offset < total; ++chunk)
    {
        const int n = std::min (c.chunks[chunk % 3], total - offset);
        // A chunk ramps from the previous chunk's amount to its own; the first ramps from
        // amountAt(0) to itself.
        const float start = amountAt (chunk - 1 < 0 ? 0 : chunk - 1), end = amountAt (chunk);
        float* pa[2] { a[0].data() + offset, a[1].data() + offset };
        float* pb[2] { b[0].data() + offset, b[1].data() + offset };
        // The stage takes a ChunkRamp, the model plain start and end values.
        const float stageExtra = stageStep (pa, c.numChannels, n, ChunkRamp { start, end });
        const float modelExtra = modelStep (pb, c.numChannels, n, start, end);
        // The tolerance is relative above magnitude 1 and absolute below it.
        ASSERT_NEAR (stageExtra, modelExtra, tolerance * std::max (1.0f, std::abs (modelExtra))) << "chunk " << chunk;
        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (pa[ch][i], pb[ch][i], tolerance * std::max (1.0f, std::abs (pb[ch][i])))
                    << "chunk " << chunk << " channel " << ch << " sample " << i;
        offset += n;
    }
}

constexpr float tolerance = 2.0e-5f;

// One stage with one control ramp against its model, in every case; the
// stage's return value (Tube Hype's published reduction) is compared too.
template <typename Stage, typename Model>
void checkAgainstModel()
{
    for (const auto& c : modelCases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.numChannels << " channels");
        Stage stage;
        stage.prepare (c.fs);
        stage.reset();
        Model model (c.fs);
        // Void process functions yield 0 here and value-returning ones pass their value on, so one
        // comparison serves every stage.
        auto result = [] (auto&& step) {
            if constexpr (std::is_void_v<decltype (step())>)
                return step(), 0.0f;
            else
                return step();
        };
        compareWithModel (
            c, [&] (float* const* ch, int nc, int n, ChunkRamp r) { return result ([&] { return stage.process (ch, nc, n, r); }); },
            [&] (float* const* ch, int nc, int n, float s, float e) { return result ([&] { return model.process (ch, nc, n, s, e); }); },
            tolerance);
    }
}

TEST (StageModels, FatterMatchesItsPlainPerSampleModel)
{
    checkAgainstModel<FatterStage, FatterModel>();
}

TEST (StageModels, AirMatchesItsPlainPerSampleModel)
{
    checkAgainstModel<AirStage, AirModel>();
}

TEST (StageModels, TubeHypeAndItsReductionMatchTheirPlainPerSampleModel)
{
    checkAgainstModel<TubeHype, HypeModel>();
}

TEST (StageModels, VoicingMatchesItsPlainPerSampleModelThroughPicksAndFades)
{
    // Source and option picks while the signal runs, some during a fade, one
    // to "INPUT" and one to an option past the source's last.
    struct Pick
    {
        int chunk, source, option;
    };
    // Chunk 45 falls inside the fade begun at chunk 40 at every tested rate; (0, 0) is "INPUT" and
    // (2, 3) lies past the last option.
    const Pick picks[] = { { 0, 1, 1 }, { 40, 4, 2 }, { 45, 4, 3 }, { 120, 0, 0 }, { 150, 3, 2 },
                           { 260, 2, 3 }, { 300, 5, 1 }, { 420, 6, 0 }, { 520, 1, 2 } };
    for (const auto& c : modelCases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.numChannels << " channels");
        VoicingStage stage;
        stage.prepare (c.fs);
        VoicingModel model (c.fs);
        int chunk = 0;
        compareWithModel (
            c,
            [&] (float* const* ch, int nc, int n, ChunkRamp) {
                for (const auto& p : picks)
                    if (p.chunk == chunk)
                        stage.setVoicing (p.source, p.option, chunk == 0);
                stage.process (ch, nc, n);
                return 0.0f;
            },
            [&] (float* const* ch, int nc, int n, float, float) {
                for (const auto& p : picks)
                    if (p.chunk == chunk)
                        model.install (p.source, p.option, chunk == 0);
                model.process (ch, nc, n);
                // chunk advances in the model step, which runs after the stage step for the same
                // chunk, so both steps see the same chunk number.
                ++chunk;
                return 0.0f;
            },
            tolerance);
    }
}
} // namespace
