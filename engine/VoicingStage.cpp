#include "VoicingStage.h"

#include "engine/StereoBiquadLane.h"
#include "engine/ChunkRamp.h"
#include "engine/FilterDesigns.h"

#include <cassert>
#include <cmath>

namespace
{
constexpr double butterworthQ = 0.70710678;
constexpr double fadeSeconds = 0.03;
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
    voicingActive = v.hpfHz > 0.0f || v.lowShelfDb != 0.0f || v.peakDb != 0.0f
                    || v.highShelfDb != 0.0f || v.lpfBlend > 0.0f || v.trimDb != 0.0f;

    const double fs = sampleRate;
    if (v.hpfHz > 0.0f) designHighPass (voicingHighPass, fs, v.hpfHz, butterworthQ);
    else voicingHighPass.setIdentity();
    if (v.lowShelfDb != 0.0f) designLowShelf (voicingLowShelf, fs, v.lowShelfHz, butterworthQ, v.lowShelfDb);
    else voicingLowShelf.setIdentity();
    if (v.peakDb != 0.0f) designPeak (voicingPeak, fs, v.peakHz, v.peakQ, v.peakDb);
    else voicingPeak.setIdentity();
    if (v.highShelfDb != 0.0f) designHighShelf (voicingHighShelf, fs, v.highShelfHz, butterworthQ, v.highShelfDb);
    else voicingHighShelf.setIdentity();
    if (v.lpfBlend > 0.0f) designLowPass (voicingLowPass, fs, v.lpfHz, v.lpfQ);
    else voicingLowPass.setIdentity();

    voicingHighPass.clear();
    voicingLowShelf.clear();
    voicingPeak.clear();
    voicingHighShelf.clear();
    voicingLowPass.clear();

    const float trim = v.trimDb <= -100.0f ? 0.0f : (float) std::pow (10.0, v.trimDb / 20.0);
    const float wet = voicingActive ? 1.0f : 0.0f;
    if (snap)
    {
        voicingTrimSmoother.setCurrentAndTargetValue (trim);
        voicingWetSmoother.setCurrentAndTargetValue (wet);
    }
    else
    {
        voicingTrimSmoother.setTargetValue (trim);
        voicingWetSmoother.setCurrentAndTargetValue (0.0f);
        voicingWetSmoother.setTargetValue (wet);
    }
}

void VoicingStage::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    assert (numSamples > 0 && numSamples <= maxChunkSamples);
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

    const int last = numChannels - 1;
    StereoBiquadLane highPass (voicingHighPass, numChannels), lowShelf (voicingLowShelf, numChannels),
                     peak (voicingPeak, numChannels), highShelf (voicingHighShelf, numChannels),
                     lowPass (voicingLowPass, numChannels);
    RampWalker w (wet, numSamples);
    RampWalker g (trim, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const float x[2] { channels[0][i], channels[last][i] };
        auto voiced = DoublePair::of (x[0], x[1]);
        if (highPassOn) voiced = highPass.step (voiced);
        if (lowShelfOn) voiced = lowShelf.step (voiced);
        if (peakOn) voiced = peak.step (voiced);
        if (highShelfOn) voiced = highShelf.step (voiced);
        float y[2] { voiced.left(), voiced.right() };
        if (blend > 0.0f)
        {
            const auto lowPassed = lowPass.step (voiced);
            y[0] += (lowPassed.left() - y[0]) * blend;
            y[1] += (lowPassed.right() - y[1]) * blend;
        }
        const float gain = g.next();
        const float amount = w.next();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = x[c] + (y[c] * gain - x[c]) * amount;
    }
}

void VoicingStage::clearNonFiniteState() noexcept
{
    Biquad* const filters[] { &voicingHighPass, &voicingLowShelf, &voicingPeak, &voicingHighShelf, &voicingLowPass };
    bool finite = true;
    for (const auto* f : filters)
        for (int c = 0; c < 2; ++c)
            finite = finite && std::isfinite (f->z1[c]) && std::isfinite (f->z2[c]);
    if (! finite)
        for (auto* f : filters)
            f->clear();
}
