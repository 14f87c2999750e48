/*
 * Applies a source voicing to one or two channels in place. setVoicing designs up to five biquads
 * at the rate given to prepare, clears them, and sets the trim and wet smoother targets. process
 * runs the active filters per sample with both channels as one pair. mixVoiced then blends in the
 * low-pass, applies the trim, and fades from the dry input to the voiced signal by the wet ramp.
 */
#include "VoicingStage.h"

#include "engine/StereoBiquadLane.h"
#include "engine/ChunkRamp.h"
#include "engine/FilterDesigns.h"
#include "engine/VectorClones.h"

#include <cassert>
#include <cmath>

namespace
{
constexpr double fadeSeconds = 0.03;

// One channel of a chunk: the voiced signal, blended with its low-pass when
// there is one, trimmed and faded in over the input by the wet ramp.
TT_VECTOR_CLONES void mixVoiced (float* __restrict samples, const float* __restrict voiced,
                                 const float* __restrict lowPassed, float blend, const float* __restrict gain,
                                 const float* __restrict amount, int n) noexcept
{
    // amount 0 keeps the dry sample; amount 1 gives the voiced signal times gain.
    if (lowPassed != nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            const float y = voiced[i] + (lowPassed[i] - voiced[i]) * blend;
            // Worked example: blend 0.3 gives 70% voiced and 30% low-passed. With y·gain at 0.6,
            // dry 1 and amount 0.5, the output is 1 + (0.6 - 1)·0.5 = 0.8.
            samples[i] = samples[i] + (y * gain[i] - samples[i]) * amount[i];
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            samples[i] = samples[i] + (voiced[i] * gain[i] - samples[i]) * amount[i];
    }
}
} // namespace

void VoicingStage::prepare (double fs)
{
    sampleRate = fs;
    voicingWetSmoother.reset (fs, fadeSeconds);
    voicingTrimSmoother.reset (fs, fadeSeconds);
}

void VoicingStage::setVoicing (int source, int option, bool snap) noexcept
{
    const SourceVoicing v = getVoicing (source, option);
    currentSource = source;
    currentOption = option;
    currentVoicing = v;
    // Trim counts on its own: a voicing with only a trim still runs. One with nothing set targets
    // wet 0.
    voicingActive = v.hpfHz > 0.0f || v.lowShelfDb != 0.0f || v.peakDb != 0.0f
                    || v.highShelfDb != 0.0f || v.lpfBlend > 0.0f || v.trimDb != 0.0f;

    const double fs = sampleRate;
    if (v.hpfHz > 0.0f) designHighPass (voicingHighPass, fs, v.hpfHz, filterdesign::butterworthQ);
    else voicingHighPass.setIdentity();
    if (v.lowShelfDb != 0.0f) designLowShelf (voicingLowShelf, fs, v.lowShelfHz, filterdesign::butterworthQ, v.lowShelfDb);
    else voicingLowShelf.setIdentity();
    if (v.peakDb != 0.0f) designPeak (voicingPeak, fs, v.peakHz, v.peakQ, v.peakDb);
    else voicingPeak.setIdentity();
    if (v.highShelfDb != 0.0f) designHighShelf (voicingHighShelf, fs, v.highShelfHz, filterdesign::butterworthQ, v.highShelfDb);
    else voicingHighShelf.setIdentity();
    if (v.lpfBlend > 0.0f) designLowPass (voicingLowPass, fs, v.lpfHz, v.lpfQ);
    else voicingLowPass.setIdentity();

    // Cleared even when snapping, so new coefficients never start from state built under other
    // ones.
    voicingHighPass.clear();
    voicingLowShelf.clear();
    voicingPeak.clear();
    voicingHighShelf.clear();
    voicingLowPass.clear();

    const float trim = (float) juce::Decibels::decibelsToGain ((double) v.trimDb);
    const float wet = voicingActive ? 1.0f : 0.0f;
    if (snap)
    {
        voicingTrimSmoother.setCurrentAndTargetValue (trim);
        voicingWetSmoother.setCurrentAndTargetValue (wet);
    }
    else
    {
        voicingTrimSmoother.setTargetValue (trim);
        // Without snap, wet restarts from 0 on every install, even of the same voicing. The
        // cleared filters then fade in over the dry signal while the trim glides from its current
        // value.
        voicingWetSmoother.setCurrentAndTargetValue (0.0f);
        voicingWetSmoother.setTargetValue (wet);
    }
}

void VoicingStage::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    assert (numSamples > 0 && numSamples <= maxChunkSamples);
    // Both smoothers advance before the early return, so the ramps keep moving in chunks that skip
    // the filters.
    const ChunkRamp wet = advanceRamp (voicingWetSmoother, numSamples);
    const ChunkRamp trim = advanceRamp (voicingTrimSmoother, numSamples);
    if (wet.isOff())
        return;

    // A stage that is off holds the identity, which returns its input
    // unchanged and keeps a zero state: skipping it changes nothing.
    const SourceVoicing& v = currentVoicing;
    const bool highPassOn = v.hpfHz > 0.0f, lowShelfOn = v.lowShelfDb != 0.0f, peakOn = v.peakDb != 0.0f,
               highShelfOn = v.highShelfDb != 0.0f;
    const float blend = v.lpfBlend;

    // The filters sample by sample, both channels together; the blend, trim
    // and fade afterwards over the whole chunk, where they vectorise.
    const int last = numChannels - 1;
    const bool lowPassOn = blend > 0.0f;
    float voiced[2][maxChunkSamples], lowPassed[2][maxChunkSamples];
    {
        StereoBiquadLane highPass (voicingHighPass, numChannels), lowShelf (voicingLowShelf, numChannels),
                         peak (voicingPeak, numChannels), highShelf (voicingHighShelf, numChannels),
                         lowPass (voicingLowPass, numChannels);
        for (int i = 0; i < numSamples; ++i)
        {
            // In mono, last is 0, so both lanes carry channel 0. The second lane's voiced values
            // are never mixed back.
            auto y = DoublePair::of (channels[0][i], channels[last][i]);
            if (highPassOn) y = highPass.step (y);
            if (lowShelfOn) y = lowShelf.step (y);
            if (peakOn) y = peak.step (y);
            if (highShelfOn) y = highShelf.step (y);
            voiced[0][i] = y.left();
            voiced[1][i] = y.right();
            if (lowPassOn)
            {
                // The low-pass is fed from the end of the filter chain, alongside voiced rather
                // than after the mix.
                const auto l = lowPass.step (y);
                lowPassed[0][i] = l.left();
                lowPassed[1][i] = l.right();
            }
        }
    }

    float gain[maxChunkSamples], amount[maxChunkSamples];
    RampWalker w (wet, numSamples);
    RampWalker g (trim, numSamples);
    // The ramps become per-sample arrays here, so the loops in mixVoiced carry no walker state.
    for (int i = 0; i < numSamples; ++i)
    {
        gain[i] = g.next();
        amount[i] = w.next();
    }

    for (int c = 0; c < numChannels; ++c)
        mixVoiced (channels[c], voiced[c], lowPassOn ? lowPassed[c] : nullptr, blend, gain, amount, numSamples);
}

void VoicingStage::clearNonFiniteState() noexcept
{
    Biquad* const filters[] { &voicingHighPass, &voicingLowShelf, &voicingPeak, &voicingHighShelf, &voicingLowPass };
    bool finite = true;
    // Both channels of all five filters are checked, even in mono. The && stops testing after the
    // first non-finite value.
    for (const auto* f : filters)
        for (int c = 0; c < 2; ++c)
            finite = finite && std::isfinite (f->z1[c]) && std::isfinite (f->z2[c]);
    if (! finite)
        for (auto* f : filters)
            f->clear();
}
