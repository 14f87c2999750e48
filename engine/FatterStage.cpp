#include "FatterStage.h"

#include "engine/StereoBiquadLane.h"
#include "engine/FastTanh.h"
#include "engine/FilterDesigns.h"
#include "engine/VectorClones.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr int dynamicShelfInterval = 16;

// The distortion products of the low band, for a whole chunk of one channel.
TT_VECTOR_CLONES void shapeBand (const float* __restrict low, const float* __restrict fatter,
                                 const float* __restrict drive, const float* __restrict bias, int n,
                                 float* __restrict curve) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float f = fatter[i], k = drive[i], t = bias[i], lo = low[i];
        const float weight = std::min (4.0f * f, 1.0f);
        // Makes the small-signal slope of the tanh term 1, so subtracting
        // the band leaves only its distortion products.
        const float norm = 4.0f / ((1.0f - t * t) * k);
        curve[i] = ((fastTanh ((0.25f * lo + 0.3f) * k) - t) * norm - lo) * weight;
    }
}

// The dynamic shelf's amount and the reduction each detector value asks for.
TT_VECTOR_CLONES void reductionTargets (const float* __restrict level, const float* __restrict fatter, int n,
                                        float* __restrict shelfAmount, float* __restrict target) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        shelfAmount[i] = 1.0f - 1.0f / (1.0f + 0.5f * fatter[i]);
        target[i] = shelfAmount[i] * softKnee (powerToDbFast (level[i]) + 27.0f, 8.0f);
    }
}
} // namespace

void FatterStage::prepare (double fs)
{
    designLowPass (fatterBandFilter1, fs, 220.0, filterdesign::butterworthQ);
    designLowPass (fatterBandFilter2, fs, 220.0, filterdesign::butterworthQ);
    shelfTerms = designTerms (fs, 120.0, filterdesign::butterworthQ);
    dynamicShelfTerms = designTerms (fs, 220.0, filterdesign::butterworthQ);
    fatterDcPole = std::exp (-juce::MathConstants<double>::twoPi * 8.0 / fs);
    fatterDetectorCoef = onePoleCoef (0.010, fs);
    fatterAttackCoef = onePoleCoef (0.030, fs);
    fatterReleaseCoef = onePoleCoef (0.250, fs);
}

void FatterStage::clearSignalState() noexcept
{
    fatterBandFilter1.clear();
    fatterBandFilter2.clear();
    fatterShelf.clear();
    fatterDynamicShelf.clear();
    fatterDcX1[0] = fatterDcX1[1] = 0.0;
    fatterDcY1[0] = fatterDcY1[1] = 0.0;
    fatterDetector = 0.0f;
    fatterReduction = 0.0f;
}

void FatterStage::reset() noexcept
{
    fatterDynamicShelf.setIdentity();
    dynamicShelfGainDb = std::numeric_limits<float>::quiet_NaN();
    clearSignalState();
    fatterShelfAmount = -1.0f;
    fatterActive = false;
    fatterCountdown = 0;
}

void FatterStage::clearAfterFault() noexcept
{
    clearSignalState();
}

void FatterStage::process (float* const* channels, int numChannels, int numSamples, ChunkRamp amount) noexcept
{
    assert (numSamples > 0 && numSamples <= maxChunkSamples);
    if (amount.isOff())
    {
        if (fatterActive)
        {
            fatterDynamicShelf.setIdentity();
            dynamicShelfGainDb = std::numeric_limits<float>::quiet_NaN();
            clearSignalState();
            fatterCountdown = 0;
            fatterActive = false;
        }
        return;
    }

    fatterActive = true;
    if (amount.end != fatterShelfAmount)
    {
        designLowShelf (fatterShelf, shelfTerms, 3.0 * amount.end);
        fatterShelfAmount = amount.end;
    }

    // The ramps of amount, drive and bias point, sample by sample.
    const float k0 = 1.0f + 1.5f * amount.start;
    const float k1 = 1.0f + 1.5f * amount.end;
    RampWalker fatterRamp (amount, numSamples);
    RampWalker driveRamp ({ k0, k1 }, numSamples);
    RampWalker biasRamp ({ fastTanh (0.3f * k0), fastTanh (0.3f * k1) }, numSamples);
    float fatter[maxChunkSamples], drive[maxChunkSamples], bias[maxChunkSamples];
    for (int i = 0; i < numSamples; ++i)
    {
        fatter[i] = fatterRamp.next();
        drive[i] = driveRamp.next();
        bias[i] = biasRamp.next();
    }

    // The low band and its distortion products; the curve runs over the whole
    // chunk at once, where it vectorises.
    const int last = numChannels - 1;
    float low[2][maxChunkSamples], curve[2][maxChunkSamples];
    {
        StereoBiquadLane band1 (fatterBandFilter1, numChannels), band2 (fatterBandFilter2, numChannels);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto lo = band2.step (band1.step (DoublePair::of (channels[0][i], channels[last][i])));
            low[0][i] = lo.left();
            low[1][i] = lo.right();
        }
    }
    for (int c = 0; c < numChannels; ++c)
        shapeBand (low[c], fatter, drive, bias, numSamples, curve[c]);

    // DC blocker and level detector, sample by sample.
    float harmonics[2][maxChunkSamples], level[maxChunkSamples];
    float detector = fatterDetector;
    {
        const double pole = fatterDcPole;
        const float coef = fatterDetectorCoef;
        double x1a = fatterDcX1[0], y1a = fatterDcY1[0], x1b = fatterDcX1[1], y1b = fatterDcY1[1];
        for (int i = 0; i < numSamples; ++i)
        {
            const float ha = curve[0][i];
            const double ya = (double) ha - x1a + pole * y1a;
            x1a = ha;
            y1a = ya;
            harmonics[0][i] = (float) ya;
            float bandR = harmonics[0][i] + low[0][i];
            const float bandL = bandR;
            if (last > 0)
            {
                const float hb = curve[1][i];
                const double yb = (double) hb - x1b + pole * y1b;
                x1b = hb;
                y1b = yb;
                harmonics[1][i] = (float) yb;
                bandR = harmonics[1][i] + low[1][i];
            }
            detector += ((bandL * bandL + bandR * bandR) * 0.5f - detector) * coef;
            level[i] = detector;
        }
        fatterDcX1[0] = x1a;
        fatterDcY1[0] = y1a;
        if (last > 0)
        {
            fatterDcX1[1] = x1b;
            fatterDcY1[1] = y1b;
        }
    }
    fatterDetector = detector;

    // The reduction each detector value asks for, over the whole chunk at
    // once, where the logarithm vectorises.
    float shelfAmount[maxChunkSamples], target[maxChunkSamples];
    reductionTargets (level, fatter, numSamples, shelfAmount, target);

    // The dynamic shelf's smoothed reduction and its designs where the
    // countdown runs out. A gain equal to the one in force keeps its design;
    // the rest are all made here, ahead of the filter loop, so that the
    // filters' state stays in registers across them.
    constexpr int maxDesigns = maxChunkSamples / dynamicShelfInterval + 1;
    int designAt[maxDesigns];
    Biquad designs[maxDesigns];
    int numDesigns = 0;
    float designedGainDb = dynamicShelfGainDb;
    float reduction = fatterReduction;
    int countdown = fatterCountdown;
    for (int i = 0; i < numSamples; ++i)
    {
        reduction += (target[i] - reduction) * (target[i] > reduction ? fatterAttackCoef : fatterReleaseCoef);
        if (--countdown <= 0)
        {
            countdown = dynamicShelfInterval;
            const float gainDb = 9.0f * shelfAmount[i] - reduction;
            if (gainDb != designedGainDb)
            {
                designAt[numDesigns] = i;
                designLowShelf (designs[numDesigns++], dynamicShelfTerms, gainDb);
                designedGainDb = gainDb;
            }
        }
    }
    fatterReduction = reduction;
    fatterCountdown = countdown;

    // The two shelves on the signal plus its harmonics, the dynamic one
    // retuned before the output of each designed sample.
    {
        StereoBiquadLane shelf (fatterShelf, numChannels), dynamicShelf (fatterDynamicShelf, numChannels);
        int from = 0;
        for (int d = 0; d <= numDesigns; ++d)
        {
            const int to = d < numDesigns ? designAt[d] : numSamples;
            for (int i = from; i < to; ++i)
            {
                const auto y = dynamicShelf.step (shelf.step (DoublePair::of (channels[0][i] + harmonics[0][i],
                                                                              channels[last][i] + harmonics[last][i])));
                channels[0][i] = y.left();
                if (last > 0)
                    channels[1][i] = y.right();
            }
            if (d < numDesigns)
                dynamicShelf.retune (designs[d]);
            from = to;
        }
    }
    if (numDesigns > 0)
    {
        const auto& latest = designs[numDesigns - 1];
        fatterDynamicShelf.b0 = latest.b0;
        fatterDynamicShelf.b1 = latest.b1;
        fatterDynamicShelf.b2 = latest.b2;
        fatterDynamicShelf.a1 = latest.a1;
        fatterDynamicShelf.a2 = latest.a2;
        dynamicShelfGainDb = designedGainDb;
    }
}
