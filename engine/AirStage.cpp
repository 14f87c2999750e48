/*
 * Adds high-frequency lift to one or two channels in place, chunk by chunk. prepare designs the
 * three fixed band filters. process designs the shelf from the chunk's end amount, runs the shelf
 * and the 7 to 12 kHz band side by side, bends the band through the exciter curve, high-passes it
 * again and adds it under a per-sample ramp.
 */
#include "AirStage.h"

#include "engine/StereoBiquadLane.h"
#include "engine/FastTanh.h"
#include "engine/FilterDesigns.h"
#include "engine/VectorClones.h"

#include <cassert>
#include <cmath>

namespace
{
struct ExciterCurve
{
    float offset; // tanh(0.35): moves the curve through 0
    float norm;   // makes the small-signal gain of tanh(8x + 0.35) equal 1
};

// Built once on first use. With t = tanh(0.35), subtracting t maps 0 to 0, and dividing by 8(1 -
// t²), the curve's slope at 0, gives unity small-signal gain.
const ExciterCurve& exciterCurve() noexcept
{
    static const ExciterCurve curve = []
    {
        const float t = fastTanh (0.35f);
        return ExciterCurve { t, 1.0f / ((1.0f - t * t) * 8.0f) };
    }();
    return curve;
}
// The exciter's curve over one channel of a chunk, in place.
TT_VECTOR_CLONES void excite (float* __restrict band, int n, ExciterCurve curve) noexcept
{
    for (int i = 0; i < n; ++i)
        band[i] = (fastTanh (8.0f * band[i] + 0.35f) - curve.offset) * curve.norm;
}
} // namespace

void AirStage::prepare (double fs)
{
    sampleRate = fs;
    designHighPass (airHighPass1, fs, 7000.0, filterdesign::butterworthQ);
    designLowPass (airLowPass, fs, 12000.0, filterdesign::butterworthQ);
    designHighPass (airHighPass2, fs, 7000.0, filterdesign::butterworthQ);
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
    // The -1 sentinel makes the next active chunk's end amount differ, so that chunk redesigns the
    // shelf.
    airShelfAmount = -1.0f;
    airActive = false;
}

void AirStage::process (float* const* channels, int numChannels, int numSamples, ChunkRamp amount) noexcept
{
    assert (numSamples > 0 && numSamples <= maxChunkSamples);
    if (amount.isOff())
    {
        // Filter states are cleared once, on the first chunk that is off, so a later return starts
        // without stale tails; while off, the channels pass through untouched.
        if (airActive)
        {
            clearAfterFault();
            airActive = false;
        }
        return;
    }

    airActive = true;
    // The shelf follows only the chunk's end amount, at 6 dB per unit: an end of 0.5 gives a 3 dB
    // boost at 10 kHz.
    if (amount.end != airShelfAmount)
    {
        designHighShelf (airShelf, sampleRate, 10000.0, filterdesign::butterworthQ, 6.0 * amount.end);
        airShelfAmount = amount.end;
    }

    // Both channels' filters step together, sample by sample; the curve runs
    // over the whole chunk at once, where it vectorises.
    const int last = numChannels - 1;
    float band[2][maxChunkSamples], shelved[2][maxChunkSamples];
    {
        StereoBiquadLane shelf (airShelf, numChannels), highPass1 (airHighPass1, numChannels),
                         lowPass (airLowPass, numChannels);
        for (int i = 0; i < numSamples; ++i)
        {
            // With one channel, last is 0, so both halves of each pair carry channel 0.
            const auto x = DoublePair::of (channels[0][i], channels[last][i]);
            const auto b = lowPass.step (highPass1.step (x));
            const auto y = shelf.step (x);
            band[0][i] = b.left();
            band[1][i] = b.right();
            shelved[0][i] = y.left();
            shelved[1][i] = y.right();
        }
    }

    const auto& curve = exciterCurve();
    for (int c = 0; c < numChannels; ++c)
        excite (band[c], numSamples, curve);

    StereoBiquadLane highPass2 (airHighPass2, numChannels);
    RampWalker weight (amount, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = highPass2.step (DoublePair::of (band[0][i], band[last][i]));
        const float a = weight.next();
        // At full weight the excited band is added at 0.12 of its level.
        channels[0][i] = shelved[0][i] + 0.12f * a * l.left();
        if (last > 0)
            channels[1][i] = shelved[1][i] + 0.12f * a * l.right();
    }
}
