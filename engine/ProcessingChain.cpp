// The signal path of one chunk of at most 64 samples.
#include "engine/TarnelTubeProcessor.h"

#include "engine/ChunkRamp.h"
#include "engine/FilterDesigns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
bool isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}

// Non-finite samples become 0. Every sample is stored, so the loop vectorises.
void zeroNonFinite (float* x, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        x[i] = isNonFinite (x[i]) ? 0.0f : x[i];
}

// Whether any sample is infinite or NaN, as an OR over all samples so the loop
// vectorises: adding one to an all-ones exponent carries into the top bit, and
// no other exponent reaches it.
bool anyNonFinite (const float* x, int numSamples) noexcept
{
    std::uint32_t carried = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x[i], sizeof bits);
        carried |= (bits & 0x7f800000u) + 0x00800000u;
    }
    return (carried & 0x80000000u) != 0;
}

// Multiplies by the ramp: sample i gets start + (end - start)(i + 1)/n, the
// last one end exactly.
void applyGainRamp (float* const* channels, int numChannels, int numSamples, ChunkRamp ramp) noexcept
{
    if (ramp.start == ramp.end)
    {
        if (ramp.end != 1.0f)
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::multiply (channels[c], ramp.end, numSamples);
        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        RampWalker gain (ramp, numSamples);
        for (int i = 0; i < numSamples; ++i)
            channels[c][i] *= gain.next();
    }
}

float peakOf (const float* const* channels, int numChannels, int numSamples, float peak) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[c], numSamples);
        peak = std::max (peak, std::max (-range.getStart(), range.getEnd()));
    }
    return peak;
}
} // namespace

void TarnelTubeProcessor::processChunk (float* const* channels, int numChannels, int numSamples) noexcept
{
    const juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);

    // 1. Non-finite input counts as silence, for the dry path too.
    for (int c = 0; c < numChannels; ++c)
        zeroNonFinite (channels[c], numSamples);

    // 2. The dry signal is the sanitised input, before the input gain.
    dryWetMixer.pushDrySamples (channels, numChannels, numSamples);

    // 3. Input gain.
    applyGainRamp (channels, numChannels, numSamples, advanceRamp (inputGainSmoother, numSamples));
    blockInputPeak = peakOf (channels, numChannels, numSamples, blockInputPeak);

    // 4. Pickup load: a low-pass blended in by the load mix.
    pickupLoad.process (channels, numChannels, numSamples);

    // 5. Tube stage, crossfading to the other stage after a tube change.
    const float saturation = advanceRamp (saturationSmoother, numSamples).end;
    const ChunkRamp hype = advanceRamp (hypeSmoother, numSamples);
    tubes.process (channels, numChannels, numSamples, saturation, hype.end);

    // 6. and 7. "Fatter" and "Air".
    fatter.process (channels, numChannels, numSamples, advanceRamp (fatterSmoother, numSamples));
    air.process (channels, numChannels, numSamples, advanceRamp (airSmoother, numSamples));

    // 8. Source voicing.
    voicing.process (channels, numChannels, numSamples);

    // 9. "Tube Hype", on the same switch ramp as the tube stage's drive.
    blockGainReduction = std::max (blockGainReduction, tubeHype.process (channels, numChannels, numSamples, hype));

    // 10. Output gain; a non-finite result silences the chunk and clears the
    // state that could hold the fault.
    applyGainRamp (channels, numChannels, numSamples, advanceRamp (outputGainSmoother, numSamples));
    bool faulty = false;
    for (int c = 0; c < numChannels; ++c)
        faulty |= anyNonFinite (channels[c], numSamples);
    if (faulty)
    {
        block.clear();
        clearChainFault();
    }

    // 11. Wet amount: "Power" and "Mix" together, ramped by the mixer itself.
    const float power = advanceRamp (powerSmoother, numSamples).end;
    dryWetMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, power * mixTarget));
    dryWetMixer.mixWetSamples (channels, numChannels, numSamples);

    // Two huge samples of one sign can still add up to infinity. A non-finite
    // mix silences the chunk and starts the mixer afresh.
    bool mixFaulty = false;
    for (int c = 0; c < numChannels; ++c)
        mixFaulty |= anyNonFinite (channels[c], numSamples);
    if (mixFaulty)
    {
        block.clear();
        dryWetMixer.reset();
    }

    // 12. Output peak.
    blockOutputPeak = peakOf (channels, numChannels, numSamples, blockOutputPeak);
}

void TarnelTubeProcessor::clearChainFault() noexcept
{
    pickupLoad.clearAfterFault();
    tubes.clearAfterFault();
    fatter.clearAfterFault();
    air.clearAfterFault();
    voicing.clearNonFiniteState();
    tubeHype.clearAfterFault();
}
