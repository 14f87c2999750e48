// The processor against a model of its block frame and chain assembled from
// the stage classes (each checked on its own elsewhere): per-block parameter
// reading, smoother targets, chunking, the ramp rule, the pickup load, the
// tube crossfade, the order of the stages, the mixer and the meters. The
// processor must give the model's output bit for bit while every control moves.
#include "engine/AirStage.h"
#include "engine/FatterStage.h"
#include "engine/FilterDesigns.h"
#include "engine/TarnelTubeProcessor.h"
#include "engine/TubeHype.h"
#include "engine/TubeStage.h"
#include "engine/VoicingStage.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace enginetest;

namespace
{
// Parameter values in the units passed to setParameter: dB for input and output, percent for
// saturation, air, fatter and mix; load 0 is off, while 1 and 2 select different load cutoffs and
// Qs.
struct Settings
{
    bool power = true;
    int source = 0, option = 0;
    float inputDb = 0.0f;
    int load = 0, tube = 0;
    float saturation = 25.0f, air = 20.0f, fatter = 20.0f;
    bool hype = false;
    float mix = 100.0f, outputDb = 0.0f;
};

void apply (TarnelTubeProcessor& p, const Settings& s)
{
    // Every field is written on each call, so the processor reads all controls before every block,
    // changed or not.
    setParameter (p, "power", s.power ? 1.0f : 0.0f);
    setParameter (p, "source", (float) s.source);
    setParameter (p, "subsource", (float) s.option);
    setParameter (p, "input", s.inputDb);
    setParameter (p, "load", (float) s.load);
    setParameter (p, "tube", (float) s.tube);
    setParameter (p, "saturation", s.saturation);
    setParameter (p, "air", s.air);
    setParameter (p, "fatter", s.fatter);
    setParameter (p, "hype", s.hype ? 1.0f : 0.0f);
    setParameter (p, "mix", s.mix);
    setParameter (p, "output", s.outputDb);
}

class ChainModel
{
public:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // Stages are prepared before the mixer reads stages[0]'s latency, and reset(s) comes last so
    // the smoothers, whose ramp times are set here, start at the given settings.
    void prepare (double rate, const Settings& s)
    {
        fs = rate;
        for (auto& stage : stages)
            stage.prepare (fs);
        // 20 ms of samples, at least 1: 960 at 48 kHz, 882 at 44.1 kHz, 441 at 22.05 kHz.
        crossfadeLength = std::max (1, (int) std::lround (0.02 * fs));
        mixer.prepare ({ fs, 64, 2 });
        mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
        // The dry path is delayed by the tube stage latency so dry and wet samples line up in the
        // mix.
        mixer.setWetLatency ((float) stages[0].getLatency());
        for (auto* sm : { &inputGain, &outputGain, &saturation, &air, &fatter, &loadMix, &loadCutoff, &loadQ })
            sm->reset (fs, 0.02);
        hype.reset (fs, 0.05);
        power.reset (fs, 0.05);
        fatterStage.prepare (fs);
        airStage.prepare (fs);
        voicing.prepare (fs);
        tubeHype.prepare (fs);
        reset (s);
    }

    void reset (const Settings& s)
    {
        inputGain.setCurrentAndTargetValue (gainOf (s.inputDb));
        outputGain.setCurrentAndTargetValue (gainOf (s.outputDb));
        saturation.setCurrentAndTargetValue (s.saturation * 0.01f);
        air.setCurrentAndTargetValue (s.air * 0.01f);
        fatter.setCurrentAndTargetValue (s.fatter * 0.01f);
        hype.setCurrentAndTargetValue (s.hype ? 1.0f : 0.0f);
        power.setCurrentAndTargetValue (s.power ? 1.0f : 0.0f);
        loadMix.setCurrentAndTargetValue (s.load == 0 ? 0.0f : 1.0f);
        loadCutoff.setCurrentAndTargetValue (s.load == 2 ? 3400.0f : 5500.0f);
        loadQ.setCurrentAndTargetValue (s.load == 2 ? 1.3f : 1.15f);
        loadActive = s.load != 0;
        // Zero matches neither load cutoff (3400 or 5500 Hz), so the next active chunk redesigns
        // the load filter.
        designedCutoff = designedQ = 0.0f;
        loadFilter.clear();
        active = 0;
        crossfadeRemaining = 0;
        stages[0].setTubeType (s.tube);
        stages[0].reset();
        stages[1].reset();
        fatterStage.reset();
        airStage.reset();
        voicing.setVoicing (s.source, s.option, true);
        tubeHype.reset();
        // The wet proportion is 0 when power is off, so the mixer starts fully dry.
        mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, s.mix * 0.01f * (s.power ? 1.0f : 0.0f)));
        mixer.reset();
        inputLevel = outputLevel = gainReduction = 0.0f;
    }

    // Sets smoother targets once per block from the settings, runs the block in chunks of up to 64
    // samples, then updates the meters from the peaks gathered in the chunks.
    void block (juce::AudioBuffer<float>& buffer, const Settings& s)
    {
        juce::ScopedNoDenormals noDenormals;
        const int n = buffer.getNumSamples(), numChannels = std::min (2, buffer.getNumChannels());
        inputGain.setTargetValue (gainOf (s.inputDb));
        outputGain.setTargetValue (gainOf (s.outputDb));
        saturation.setTargetValue (s.saturation * 0.01f);
        air.setTargetValue (s.air * 0.01f);
        fatter.setTargetValue (s.fatter * 0.01f);
        hype.setTargetValue (s.hype ? 1.0f : 0.0f);
        power.setTargetValue (s.power ? 1.0f : 0.0f);
        // The voicing is changed only when the source or option differs from the current one.
        if (s.source != voicing.currentSource || s.option != voicing.currentOption)
            voicing.setVoicing (s.source, s.option, false);
        if (s.load != 0)
        {
            const float cutoff = s.load == 2 ? 3400.0f : 5500.0f, q = s.load == 2 ? 1.3f : 1.15f;
            // While the load is active, cutoff and Q glide to their new values; when it is
            // switched on from off, they jump, and the filter is cleared, while loadMix still
            // ramps up from 0, so the new filter fades in.
            if (loadActive)
            {
                loadCutoff.setTargetValue (cutoff);
                loadQ.setTargetValue (q);
            }
            else
            {
                loadCutoff.setCurrentAndTargetValue (cutoff);
                loadQ.setCurrentAndTargetValue (q);
                loadFilter.clear();
                designedCutoff = designedQ = 0.0f;
                loadActive = true;
            }
        }
        loadMix.setTargetValue (s.load == 0 ? 0.0f : 1.0f);
        // A tube change starts a crossfade only when none is running; a change arriving
        // mid-crossfade waits, then starts its own fade once it differs from the newly active
        // stage's type.
        if (crossfadeRemaining <= 0 && s.tube != stages[active].getTubeType())
        {
            stages[1 - active].setTubeType (s.tube);
            stages[1 - active].reset();
            crossfadeRemaining = crossfadeLength;
        }
        // Power is applied per chunk, in the mixer step of chunk.
        mixTarget = juce::jlimit (0.0f, 1.0f, s.mix * 0.01f);

        inPeak = outPeak = reduction = 0.0f;
        for (int offset = 0; offset < n; offset += 64)
        {
            // In mono both pointers address channel 0; the last chunk may be short, so 333 samples
            // become five chunks of 64 and one of 13.
            float* ch[2] { buffer.getWritePointer (0, offset), buffer.getWritePointer (numChannels - 1, offset) };
            chunk (ch, numChannels, std::min (64, n - offset));
        }
        // The meters decay by one factor per block: 256 samples at 48 kHz give exp(-256 / 14400) ≈
        // 0.9824, and a new peak replaces the value if it is larger.
        const float d = (float) std::exp (-(double) n / (0.3 * fs));
        inputLevel = std::max (inputLevel * d, inPeak);
        outputLevel = std::max (outputLevel * d, outPeak);
        // Gain reduction reads 0 as soon as power is off, even while the power fade is still
        // running.
        gainReduction = s.power ? reduction : 0.0f;
    }

    float inputLevel = 0.0f, outputLevel = 0.0f, gainReduction = 0.0f;

private:
    // Decibels to linear gain: 9.5 dB gives about 2.985.
    static float gainOf (float dB) { return std::pow (10.0f, 0.05f * dB); }

    // Sample i of n: start + (end - start)(i + 1)/n by adding the step, the
    // last exactly end.
    struct Ramp
    {
        // skip(count) advances the smoother by count samples and returns the new value, so
        // building a Ramp uses up the chunk's progress; it is built once per chunk and copied for
        // each channel. From 0 to 1 over 4 samples, the step is 0.25 and the values are 0.25, 0.5,
        // 0.75, 1.
        Ramp (Smoother& sm, int count) : start (sm.getCurrentValue()), end (sm.skip (count)), value (start),
                                         step ((end - start) / (float) count), left (count) {}
        // The last sample is forced to end, discarding the rounding of the repeated adds.
        float next() { return --left > 0 ? (value += step) : (value = end); }
        float start, end, value, step;
        int left;
    };

    // Stage order per chunk: zeroing non-finite input, the dry push, input gain, load filter, tube
    // stages, fatter, air, voicing, hype, output gain with fault handling, then the dry/wet mix
    // and output peak.
    void chunk (float* const* ch, int numChannels, int n)
    {
        // The mixer is prepared for two channels, so in mono a zero buffer takes the second
        // channel's place.
        float silent[64] {};
        float* mixerChannels[2] { ch[0], numChannels > 1 ? ch[1] : silent };
        juce::dsp::AudioBlock<float> mixerBlock (mixerChannels, 2, (size_t) n);

        // Non-finite input becomes 0 before the dry copy is pushed, so the dry path never carries
        // NaN or infinity.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (ch[c][i]))
                    ch[c][i] = 0.0f;
        mixer.pushDrySamples (mixerBlock);

        {
            const Ramp g (inputGain, n);
            for (int c = 0; c < numChannels; ++c)
            {
                Ramp r = g;
                for (int i = 0; i < n; ++i)
                    inPeak = std::max (inPeak, std::abs (ch[c][i] *= r.next()));
            }
        }

        // The mix ramp is built even when the load is inactive, so loadMix keeps advancing every
        // chunk.
        const Ramp mix (loadMix, n);
        if (loadActive)
        {
            // The design uses the values at the end of the chunk and is redone only when they
            // change, so a gliding cutoff or Q is redesigned on every chunk.
            const float fc = loadCutoff.skip (n), q = loadQ.skip (n);
            if (fc != designedCutoff || q != designedQ)
            {
                designLowPass (loadFilter, fs, fc, q);
                designedCutoff = fc;
                designedQ = q;
            }
            for (int c = 0; c < numChannels; ++c)
            {
                Ramp m = mix;
                for (int i = 0; i < n; ++i)
                {
                    const float x = ch[c][i];
                    // Blends from the unfiltered sample x to the filtered one by the ramped mix.
                    ch[c][i] = x + (loadFilter.processSample (x, c) - x) * m.next();
                }
            }
            // The load stays on until its mix has ramped to 0 and its target is 0, so switching it
            // off fades the filter out first.
            if (mix.end <= 0.0f && loadMix.getTargetValue() <= 0.0f)
                loadActive = false;
        }

        // The tube stages take the saturation and hype values at the end of the chunk; tubeHype
        // takes hype's start and end.
        const float s = saturation.skip (n);
        const Ramp h (hype, n);
        if (crossfadeRemaining == 0)
        {
            stages[active].process (ch, numChannels, n, s, h.end);
        }
        else
        {
            float scratch[2][64];
            float* incoming[2] { scratch[0], scratch[1] };
            for (int c = 0; c < numChannels; ++c)
                std::memcpy (scratch[c], ch[c], sizeof (float) * (size_t) n);
            stages[active].process (ch, numChannels, n, s, h.end);
            stages[1 - active].process (incoming, numChannels, n, s, h.end);
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                {
                    // Weight of the incoming stage: with a length of 960, the first sample of the
                    // fade gets 1 - 959/960 = 1/960 and the last gets 1. If the fade ends
                    // mid-chunk, later samples would exceed 1 and are held at 1.
                    const float w = juce::jlimit (0.0f, 1.0f, 1.0f - (float) (crossfadeRemaining - 1 - i) / (float) crossfadeLength);
                    // ch holds the active stage's output and scratch holds the incoming one's,
                    // processed from the same input copy.
                    ch[c][i] += (scratch[c][i] - ch[c][i]) * w;
                }
            crossfadeRemaining -= n;
            if (crossfadeRemaining <= 0)
            {
                // Once the fade is complete, the incoming stage becomes the active one.
                active = 1 - active;
                crossfadeRemaining = 0;
            }
        }

        const Ramp f (fatter, n);
        // Fatter and air get each control's value before and after the chunk.
        fatterStage.process (ch, numChannels, n, { f.start, f.end });
        const Ramp a (air, n);
        airStage.process (ch, numChannels, n, { a.start, a.end });
        voicing.process (ch, numChannels, n);
        // The block reports the largest reduction of any of its chunks.
        reduction = std::max (reduction, tubeHype.process (ch, numChannels, n, { h.start, h.end }));

        bool faulty = false;
        {
            const Ramp g (outputGain, n);
            for (int c = 0; c < numChannels; ++c)
            {
                Ramp r = g;
                for (int i = 0; i < n; ++i)
                    faulty |= ! std::isfinite (ch[c][i] *= r.next());
            }
        }
        // Any non-finite output after the gain silences the whole chunk and clears the state of
        // every stage.
        if (faulty)
        {
            for (int c = 0; c < numChannels; ++c)
                std::fill (ch[c], ch[c] + n, 0.0f);
            loadFilter.clear();
            stages[0].reset();
            stages[1].reset();
            fatterStage.clearAfterFault();
            airStage.clearAfterFault();
            voicing.clearNonFiniteState();
            tubeHype.clearAfterFault();
        }

        // Per chunk, the wet share is the power value at chunk end times the mix, so switching
        // power off fades to the dry signal over 50 ms.
        mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, power.skip (n) * mixTarget));
        mixer.mixWetSamples (mixerBlock);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                outPeak = std::max (outPeak, std::abs (ch[c][i]));
    }

    double fs = 48000.0;
    // Two tube stages, so one can fade in while the one at index active plays.
    TubeStage stages[2];
    int active = 0, crossfadeLength = 1, crossfadeRemaining = 0;
    Smoother inputGain, outputGain, saturation, air, fatter, hype, loadMix, loadCutoff, loadQ, power;
    Biquad loadFilter;
    bool loadActive = false;
    float designedCutoff = 0.0f, designedQ = 0.0f;
    FatterStage fatterStage;
    AirStage airStage;
    VoicingStage voicing;
    TubeHype tubeHype;
    // The mixer is constructed to allow up to 256 samples of wet latency.
    juce::dsp::DryWetMixer<float> mixer { 256 };
    float mixTarget = 1.0f, inPeak = 0.0f, outPeak = 0.0f, reduction = 0.0f;
};

// What changes at which block: every control, also while ramps, fades and a
// crossfade are still running.
Settings settingsAt (int block)
{
    // Changes are staggered over 90 blocks so they overlap running ramps, load glides, fades and
    // the crossfade.
    Settings s;
    s.hype = block >= 10 && block < 70;
    s.tube = block < 20 ? 0 : block < 21 ? 4 : block < 40 ? 2 : 5;  // 2 arrives during the 0 -> 4 crossfade
    s.load = block < 15 ? 0 : block < 30 ? 1 : block < 45 ? 2 : 0;
    s.source = block < 25 ? 1 : block < 26 ? 4 : block < 50 ? 0 : 6;
    s.option = block < 25 ? 2 : block < 50 ? 3 : 1;
    s.saturation = block < 35 ? 25.0f : 80.0f;
    s.fatter = block < 55 ? 20.0f : block < 65 ? 0.0f : 90.0f;
    s.air = block < 60 ? 20.0f : 0.0f;
    s.inputDb = block < 8 ? 0.0f : 9.5f;
    s.outputDb = block < 50 ? 0.0f : -4.0f;
    s.mix = block < 52 ? 100.0f : 65.0f;
    // Power is off for blocks 75 to 81, so the test covers both a fade to dry and a fade back.
    s.power = ! (block >= 75 && block < 82);
    return s;
}

struct ChainCase
{
    double fs;
    int numChannels;
    int blockSize;
};

TEST (ChainModel, ProcessorGivesTheModelsOutputBitForBit)
{
    // Block sizes of 333, 100 and 65 are not multiples of 64, so short final chunks occur; cases
    // cover four rates and both mono and stereo.
    const ChainCase cases[] = {
        { 48000.0, 2, 256 }, { 44100.0, 2, 333 }, { 96000.0, 1, 100 }, { 48000.0, 2, 65 }, { 22050.0, 1, 512 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.numChannels << " channels, blocks of " << c.blockSize);
        TarnelTubeProcessor processor;
        ChainModel model;
        // The processor gets block 0's settings before prepareToPlay, matching the model's prepare
        // from the same settings.
        apply (processor, settingsAt (0));
        processor.prepareToPlay (c.fs, c.blockSize);
        model.prepare (c.fs, settingsAt (0));

        // Enough noise for 90 blocks, from separate seeds for left and right.
        const auto left = noise (c.blockSize * 90, 0.5f, 21), right = noise (c.blockSize * 90, 0.5f, 22);
        juce::AudioBuffer<float> a (c.numChannels, c.blockSize), b (c.numChannels, c.blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < 90; ++block)
        {
            const auto s = settingsAt (block);
            apply (processor, s);
            for (int ch = 0; ch < c.numChannels; ++ch)
            {
                const auto& source = ch == 0 ? left : right;
                a.copyFrom (ch, 0, source.data() + block * c.blockSize, c.blockSize);
                b.copyFrom (ch, 0, source.data() + block * c.blockSize, c.blockSize);
            }
            processor.processBlock (a, midi);
            model.block (b, s);
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << " channel " << ch << " sample " << i;
            // The meters must match the model exactly too, after every block.
            ASSERT_EQ (processor.inputLevel.load(), model.inputLevel) << "block " << block;
            ASSERT_EQ (processor.outputLevel.load(), model.outputLevel) << "block " << block;
            ASSERT_EQ (processor.gainReduction.load(), model.gainReduction) << "block " << block;
        }
    }
}
} // namespace
