#include "FatterStage.h"

#include "engine/FastTanh.h"
#include "engine/FilterDesigns.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double butterworthQ = 0.70710678;
constexpr int dynamicShelfInterval = 16;
} // namespace

void FatterStage::prepare (double fs)
{
    designLowPass (fatterBandFilter1, fs, 220.0, butterworthQ);
    designLowPass (fatterBandFilter2, fs, 220.0, butterworthQ);
    shelfTerms = designTerms (fs, 120.0, butterworthQ);
    dynamicShelfTerms = designTerms (fs, 220.0, butterworthQ);
    fatterDcPole = std::exp (-6.283185307179586 * 8.0 / fs);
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
    if (amount.isOff())
    {
        if (fatterActive)
        {
            fatterDynamicShelf.setIdentity();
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

    const float k0 = 1.0f + 1.5f * amount.start;
    const float k1 = 1.0f + 1.5f * amount.end;
    RampWalker fatter (amount, numSamples);
    RampWalker drive ({ k0, k1 }, numSamples);
    RampWalker bias ({ fastTanh (0.3f * k0), fastTanh (0.3f * k1) }, numSamples);
    const int last = numChannels - 1;

    for (int i = 0; i < numSamples; ++i)
    {
        const float f = fatter.next();
        const float k = drive.next();
        const float t = bias.next();
        const float weight = std::min (4.0f * f, 1.0f);
        // Makes the small-signal slope of the tanh term 1, so subtracting the
        // band leaves only its distortion products.
        const float norm = 4.0f / ((1.0f - t * t) * k);

        float harmonics[2] {};
        float band[2] {};
        for (int c = 0; c < numChannels; ++c)
        {
            const float lo = fatterBandFilter2.processSample (fatterBandFilter1.processSample (channels[c][i], c), c);
            const float h = ((fastTanh ((0.25f * lo + 0.3f) * k) - t) * norm - lo) * weight;
            const double y = (double) h - fatterDcX1[c] + fatterDcPole * fatterDcY1[c];
            fatterDcX1[c] = h;
            fatterDcY1[c] = y;
            harmonics[c] = (float) y;
            band[c] = harmonics[c] + lo;
        }

        fatterDetector += ((band[0] * band[0] + band[last] * band[last]) * 0.5f - fatterDetector) * fatterDetectorCoef;
        const float a = 1.0f - 1.0f / (1.0f + 0.5f * f);
        const float target = a * softKnee (powerToDb (fatterDetector) + 27.0f, 8.0f);
        fatterReduction += (target - fatterReduction) * (target > fatterReduction ? fatterAttackCoef : fatterReleaseCoef);

        if (--fatterCountdown <= 0)
        {
            fatterCountdown = dynamicShelfInterval;
            designLowShelf (fatterDynamicShelf, dynamicShelfTerms, 9.0f * a - fatterReduction);
        }

        for (int c = 0; c < numChannels; ++c)
        {
            const float shelved = fatterShelf.processSample (channels[c][i] + harmonics[c], c);
            channels[c][i] = fatterDynamicShelf.processSample (shelved, c);
        }
    }
}
