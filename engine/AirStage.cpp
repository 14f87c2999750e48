#include "AirStage.h"

#include "engine/BiquadLane.h"
#include "engine/FastTanh.h"
#include "engine/FilterDesigns.h"

#include <cassert>
#include <cmath>

namespace
{
constexpr double butterworthQ = 0.70710678;

struct ExciterCurve
{
    float offset; // tanh(0.35): moves the curve through 0
    float norm;   // makes the small-signal gain of tanh(8x + 0.35) equal 1
};

const ExciterCurve& exciterCurve() noexcept
{
    static const ExciterCurve curve = []
    {
        const float t = fastTanh (0.35f);
        return ExciterCurve { t, 1.0f / ((1.0f - t * t) * 8.0f) };
    }();
    return curve;
}
} // namespace

void AirStage::prepare (double fs)
{
    sampleRate = fs;
    designHighPass (airHighPass1, fs, 7000.0, butterworthQ);
    designLowPass (airLowPass, fs, 12000.0, butterworthQ);
    designHighPass (airHighPass2, fs, 7000.0, butterworthQ);
}

void AirStage::clearAfterFault() noexcept
{
    airShelf.clear();
    airHighPass1.clear();
    airLowPass.clear();
    airHighPass2.clear();
}

void AirStage::reset() noexcept
{
    clearAfterFault();
    airShelfAmount = -1.0f;
    airActive = false;
}

void AirStage::process (float* const* channels, int numChannels, int numSamples, ChunkRamp amount) noexcept
{
    assert (numSamples > 0 && numSamples <= maxChunkSamples);
    if (amount.isOff())
    {
        if (airActive)
        {
            clearAfterFault();
            airActive = false;
        }
        return;
    }

    airActive = true;
    if (amount.end != airShelfAmount)
    {
        designHighShelf (airShelf, sampleRate, 10000.0, butterworthQ, 6.0 * amount.end);
        airShelfAmount = amount.end;
    }

    // Filters run interleaved sample by sample; the curve runs over the whole
    // chunk at once, where it vectorises.
    const auto& curve = exciterCurve();
    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = channels[c];
        float band[maxChunkSamples], shelved[maxChunkSamples];
        {
            BiquadLane shelf (airShelf, c), highPass1 (airHighPass1, c), lowPass (airLowPass, c);
            for (int i = 0; i < numSamples; ++i)
            {
                band[i] = lowPass.step (highPass1.step (samples[i]));
                shelved[i] = shelf.step (samples[i]);
            }
        }
        for (int i = 0; i < numSamples; ++i)
            band[i] = (fastTanh (8.0f * band[i] + 0.35f) - curve.offset) * curve.norm;

        BiquadLane highPass2 (airHighPass2, c);
        RampWalker weight (amount, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const float l = highPass2.step (band[i]);
            samples[i] = shelved[i] + 0.12f * weight.next() * l;
        }
    }
}
