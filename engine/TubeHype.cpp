#include "TubeHype.h"

#include "engine/StereoBiquadLane.h"
#include "engine/FilterDesigns.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr int controlInterval = 32;
constexpr float startLongTerm = 0.004f;
constexpr float signalPresent = 1.0e-7f;
} // namespace

void TubeHype::prepare (double fs)
{
    sampleRate = fs;
    designPeak (presenceFilter, fs, 3000.0, 0.8, 1.5);
    designHighPass (sidechainFilter, fs, 150.0, filterdesign::butterworthQ);

    scPowerCoef = onePoleCoef (0.05, fs);
    scLongTermAttackCoef = onePoleCoef (0.3, fs);
    scLongTermReleaseCoef = onePoleCoef (3.0, fs);
    scMeanSquareCoef = onePoleCoef (0.3, fs);
    scPeakDecay = (float) std::exp (-1.0 / (0.3 * fs));
    gainDetectorCoef = onePoleCoef (0.02, fs);
    fastAttackCoef = onePoleCoef (0.008, fs);
    slowAttackCoef = onePoleCoef (0.15, fs);
    slowReleaseCoef = onePoleCoef (2.5, fs);
    makeupCoef = onePoleCoef (2.0, fs);

    // The gain reduction a steady signal settles at (over = 6 - env with the
    // threshold 6 dB under its level), found by damped fixed-point iteration.
    float v = 3.0f;
    for (int i = 0; i < 160; ++i)
        v = 0.6f * softKnee (6.0f - v, 6.0f) + 0.5f * v;
    initialMakeupDb = makeupDb = v;
}

void TubeHype::clearAfterFault() noexcept
{
    presenceFilter.clear();
    sidechainFilter.clear();
    scPower = scMeanSquare = scPeakHold = gainDetector = 0.0f;
    fastEnvelope = slowEnvelope = 0.0f;
    controlCountdown = 0;
    scLongTerm = startLongTerm;

    // An overflowing input can leave the make-up trackers infinite, and their
    // difference would then poison every later chunk: restart them as a
    // switch-on does.
    if (! std::isfinite (makeupInLevel) || ! std::isfinite (makeupOutLevel))
        reseedMakeup();
}

void TubeHype::reseedMakeup() noexcept
{
    makeupInLevel = std::max (scLongTerm, 1.0e-6f);
    makeupOutLevel = makeupInLevel * dbToGain (-2.0f * initialMakeupDb);
    makeupDb = initialMakeupDb;
}

void TubeHype::reset() noexcept
{
    clearAfterFault();
    hypeActive = false;
    thresholdDb = -30.0f;
    programReleaseCoef = onePoleCoef (0.5, sampleRate);
    makeupInLevel = startLongTerm;
    makeupDb = initialMakeupDb;
    makeupOutLevel = startLongTerm * dbToGain (-2.0f * initialMakeupDb);
}

namespace
{
struct HypeControl
{
    float thresholdDb, programReleaseCoef, makeupDb;
};

// Threshold, program release and make-up, from the side-chain levels and the
// make-up trackers. By value in and out: a reference to the loop's state would
// keep that state in memory across the whole chunk.
HypeControl updateControl (float scLongTerm, float scPeakHold, float scMeanSquare, float makeupInLevel,
                           float makeupOutLevel, double sampleRate) noexcept
{
    HypeControl c;
    c.thresholdDb = std::max (powerToDb (scLongTerm) - 6.0f, -60.0f);
    const float crest = std::clamp ((powerToDb (scPeakHold * scPeakHold) - powerToDb (scMeanSquare) - 6.0f) / 12.0f,
                                    0.0f, 1.0f);
    // 900 ms release for a crest factor of 6 dB or less, down to 120 ms at 18 dB.
    c.programReleaseCoef = onePoleCoef ((900.0 - 780.0 * crest) * 0.001, sampleRate);
    c.makeupDb = std::clamp (powerToDb (makeupInLevel) - powerToDb (makeupOutLevel), 0.0f, 9.0f);
    return c;
}
} // namespace

template <bool gainPathOn>
float TubeHype::processSamples (float* const* channels, int numChannels, int numSamples, ChunkRamp hype) noexcept
{
    // The detector and control values as locals, so that they stay in
    // registers across the chunk.
    float power = scPower, longTerm = scLongTerm, meanSquare = scMeanSquare, peakHold = scPeakHold,
          detector = gainDetector, fast = fastEnvelope, slow = slowEnvelope, inLevel = makeupInLevel,
          outLevel = makeupOutLevel;
    HypeControl control { thresholdDb, programReleaseCoef, makeupDb };
    int countdown = controlCountdown;
    const float powerCoef = scPowerCoef, longTermAttack = scLongTermAttackCoef, longTermRelease = scLongTermReleaseCoef,
                meanSquareCoef = scMeanSquareCoef, peakDecay = scPeakDecay, detectorCoef = gainDetectorCoef,
                fastAttack = fastAttackCoef, slowAttack = slowAttackCoef, slowRelease = slowReleaseCoef,
                trackerCoef = makeupCoef;

    float makeup = dbToGain (control.makeupDb - 0.3f);
    float chunkReduction = 0.0f;
    RampWalker blend (hype, numSamples);
    const int last = numChannels - 1;
    float* const left = channels[0];
    float* const right = channels[last];
    // In mono the right lanes mirror the left ones, so sR = sL, and the second
    // channel's states stay as they were.
    StereoBiquadLane side (sidechainFilter, numChannels), presence (presenceFilter, numChannels);

    for (int i = 0; i < numSamples; ++i)
    {
        const float amount = blend.next();
        const float xL = left[i];
        const float xR = right[i];
        const float in = (xL * xL + xR * xR) * 0.5f;

        const auto s = side.step (DoublePair::of (xL, xR));
        const float sL = s.left();
        const float sR = s.right();
        const float sc = (sL * sL + sR * sR) * 0.5f;
        const float pk = std::max (std::abs (sL), std::abs (sR));

        power += (sc - power) * powerCoef;
        const bool present = power > signalPresent;
        if (present)
            longTerm += (power - longTerm) * (power > longTerm ? longTermAttack : longTermRelease);
        meanSquare += (sc - meanSquare) * meanSquareCoef;
        peakHold = pk > peakHold ? pk : peakHold * peakDecay;

        if (--countdown <= 0)
        {
            countdown = controlInterval;
            control = updateControl (longTerm, peakHold, meanSquare, inLevel, outLevel, sampleRate);
            makeup = dbToGain (control.makeupDb - 0.3f);
        }

        if constexpr (! gainPathOn)
        {
            detector += (sc - detector) * detectorCoef;
        }
        else
        {
            const float over = powerToDb (detector) - control.thresholdDb;
            const float gr = std::min (1.2f * softKnee (over, 6.0f), 18.0f);
            // Both steps of each envelope are formed and one is taken, so the
            // choice does not lengthen the feedback path.
            const float towardsFast = gr - fast, towardsSlow = gr - slow;
            const float fastAttackStep = towardsFast * fastAttack, fastReleaseStep = towardsFast * control.programReleaseCoef;
            const float slowAttackStep = towardsSlow * slowAttack, slowReleaseStep = towardsSlow * slowRelease;
            fast += gr > fast ? fastAttackStep : fastReleaseStep;
            slow += gr > slow ? slowAttackStep : slowReleaseStep;
            const float env = std::max (fast, slow);
            const float g = dbToGain (-env);

            // Feedback: the detector measures the already reduced side chain.
            detector += (sc * g * g - detector) * detectorCoef;
            if (present)
            {
                inLevel += (in - inLevel) * trackerCoef;
                outLevel += (in * g * g - outLevel) * trackerCoef;
            }

            const float applied = 1.0f + amount * (g * makeup - 1.0f);
            const float vL = xL * applied;
            const float vR = xR * applied;
            const auto p = presence.step (DoublePair::of (vL, vR));
            left[i] = vL + (p.left() - vL) * amount;
            if (last > 0)
                right[i] = vR + (p.right() - vR) * amount;
            chunkReduction = std::max (chunkReduction, env * amount);
        }
    }

    scPower = power;
    scLongTerm = longTerm;
    scMeanSquare = meanSquare;
    scPeakHold = peakHold;
    gainDetector = detector;
    fastEnvelope = fast;
    slowEnvelope = slow;
    makeupDb = control.makeupDb;
    thresholdDb = control.thresholdDb;
    programReleaseCoef = control.programReleaseCoef;
    makeupInLevel = inLevel;
    makeupOutLevel = outLevel;
    controlCountdown = countdown;
    return chunkReduction;
}

float TubeHype::process (float* const* channels, int numChannels, int numSamples, ChunkRamp hype) noexcept
{
    assert (numSamples > 0 && numSamples <= maxChunkSamples);
    const bool gainPathOn = ! hype.isOff();
    if (! gainPathOn)
    {
        if (hypeActive)
        {
            presenceFilter.clear();
            fastEnvelope = slowEnvelope = 0.0f;
            hypeActive = false;
        }
        return processSamples<false> (channels, numChannels, numSamples, hype);
    }

    if (! hypeActive)
    {
        // The make-up restarts from the program's level at the settled value
        // instead of whatever it drifted to while off.
        reseedMakeup();
        hypeActive = true;
    }
    return processSamples<true> (channels, numChannels, numSamples, hype);
}
