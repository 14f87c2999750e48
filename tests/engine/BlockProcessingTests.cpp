// The block frame: the chain's chunking, channels, rate and meters, and the
// processor around it (extra channels, no preparation, parameters read into
// the chain's settings, meters published).
#include "engine/Parameters.h"
#include "engine/TarnelTubeProcessor.h"

#include "ChainTestSupport.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace enginetest;

namespace
{
// Runs one signal on both channels through the chain with a given sequence
// of block sizes; returns the first channel.
Signal runBlocks (SignalChain& chain, const Signal& input, std::initializer_list<int> sizes, const ChainSettings& s)
{
    // Only the left channel is collected. The right one is a copy processed alongside it, so the
    // chain runs in stereo with equal channels. The sizes must not sum past the input's length,
    // since each block is sliced from the input at the running offset.
    Signal out;
    size_t offset = 0;
    for (int n : sizes)
    {
        // Each block is a fresh copy of the next n input samples. The input is never modified, so
        // one input can feed several chains.
        Signal left (input.begin() + (long) offset, input.begin() + (long) offset + n), right = left;
        float* channels[2] { left.data(), right.data() };
        chain.process (channels, 2, n, s);
        out.insert (out.end(), left.begin(), left.end());
        offset += (size_t) n;
    }
    return out;
}

TEST (BlockFrame, BlocksAreCutIntoChunksOfSixtyFour)
{
    // While saturation moves the tube curve glides per chunk, so the output
    // shows where the chunk borders lie. One block of 65 must equal blocks of
    // 64 and 1 (the settings change comes before both), and differ from 32 + 33.
    const auto input = noise (65 + 512, 0.5f);
    // plainChain sets saturation to 25%, so 0.9 is a settings change that the first block after
    // warm-up sees, and the curve glides toward it chunk by chunk.
    auto moved = plainChain();
    moved.saturation = 0.9f;
    // Each chain is warmed with 512 silent samples under the plain settings, so all three start
    // from the same settled state before the change.
    auto make = [] {
        auto chain = makeChain (48000.0, plainChain());
        runBlocks (*chain, Signal (512, 0.0f), { 512 }, plainChain());
        return chain;
    };

    auto whole = make();
    auto split = make();
    auto other = make();
    // All three runs feed 577 samples. With chunks of 64, a block of 65 splits at 64 like 64 + 1
    // does, while 32 + 33 puts a border at sample 32 instead.
    const auto a = runBlocks (*whole, input, { 65, 512 }, moved);
    const auto b = runBlocks (*split, input, { 64, 1, 512 }, moved);
    const auto c = runBlocks (*other, input, { 32, 33, 512 }, moved);
    // Vector equality compares every sample exactly, so any difference in the glide steps fails
    // the test.
    ASSERT_EQ (a, b);
    EXPECT_NE (a, c);
}

TEST (BlockFrame, MonoRunsTheChainOnOneChannel)
{
    auto mono = makeChain (48000.0, plainChain());
    auto stereo = makeChain (48000.0, plainChain());
    const auto input = noise (1024, 0.4f);
    // With one channel, runChain fills only channels[0], so the chain's mono path must compute the
    // first channel exactly as it does in stereo.
    const auto m = runChain (*mono, input, 128, plainChain(), 1);
    const auto s = runChain (*stereo, input, 128, plainChain(), 2);
    ASSERT_EQ (m[0], s[0]);
}

TEST (BlockFrame, ARateOfZeroPreparesForFortyEightKilohertz)
{
    // The tube crossfade lasts 20 ms of the prepared rate, so a tube change
    // tells the rates apart.
    auto render = [] (double rate) {
        auto chain = makeChain (rate, plainChain());
        auto changed = plainChain();
        changed.tube = 4;
        // Changing tube from the plain setting to 4 starts the crossfade, whose length in samples
        // depends on the prepared rate.
        return runChain (*chain, noise (2048, 0.5f), 256, changed)[0];
    };
    const auto atZero = render (0.0);
    // Zero and a negative rate both give the 48 kHz output, while 44.1 kHz differs. So any
    // non-positive rate must fall back to 48 kHz.
    EXPECT_EQ (atZero, render (48000.0));
    EXPECT_NE (atZero, render (44100.0));
    EXPECT_EQ (render (-1.0), atZero);
}

TEST (BlockFrame, LevelMetersHoldPeaksAndFallWithAThreeTenthsSecondConstant)
{
    constexpr double fs = 48000.0;
    ChainSettings off = defaultChain();
    off.power = false;  // output = delayed input: a clean output peak

    Signal impulse (480, 0.0f);
    impulse[100] = 1.0f;
    auto chain = makeChain (fs, off);
    runChain (*chain, impulse, 480, off);
    EXPECT_FLOAT_EQ (chain->getMeters().inputLevel, 1.0f);  // raised at once
    EXPECT_FLOAT_EQ (chain->getMeters().outputLevel, 1.0f);
    // With power off, no reduction is applied, so the gain-reduction meter must read exactly zero.
    EXPECT_EQ (chain->getMeters().gainReduction, 0.0f);

    for (const int blockSize : { 480, 64 })
    {
        // 0.3 s of silence in blocks of either size.
        auto c = makeChain (fs, off);
        runChain (*c, impulse, 480, off);
        // 14400 samples at 48 kHz is 0.3 s, one time constant, so a peak of 1.0 falls to e^-1 ≈
        // 0.3679. Matching for blocks of 480 and 64 shows the fall does not depend on block size.
        runChain (*c, Signal (14400, 0.0f), blockSize, off);
        EXPECT_NEAR (c->getMeters().inputLevel, 0.3679f, 2.0e-3f) << blockSize;
        EXPECT_NEAR (c->getMeters().outputLevel, 0.3679f, 2.0e-3f) << blockSize;
    }

    // The meters were at peak before this reset, so reading zero afterwards shows that reset
    // clears them.
    chain->reset (off);
    EXPECT_EQ (chain->getMeters().inputLevel, 0.0f);
    EXPECT_EQ (chain->getMeters().outputLevel, 0.0f);
}

TEST (BlockFrame, ProcessorPublishesTheChainsMetersAndResetClearsThem)
{
    TarnelTubeProcessor processor;
    // Power off makes the output the delayed input, so the published output peak is the impulse's
    // 1.0.
    setParameter (processor, "power", 0.0f);
    processor.prepareToPlay (48000.0, 480);

    Signal impulse (480, 0.0f);
    impulse[100] = 1.0f;
    run (processor, impulse, 480);
    // The processor's published atomics must carry the chain's meter values after the block.
    EXPECT_FLOAT_EQ (processor.inputLevel.load(), 1.0f);
    EXPECT_FLOAT_EQ (processor.outputLevel.load(), 1.0f);
    EXPECT_EQ (processor.gainReduction.load(), 0.0f);

    processor.reset();
    EXPECT_EQ (processor.inputLevel.load(), 0.0f);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
}

TEST (BlockFrame, ProcessorReadsItsParametersIntoTheChainsSettings)
{
    // With its defaults, and with every control away from its default, the
    // processor gives what the chain gives with those settings, meters too.
    ChainSettings moved;
    // Plain values map as follows: the "input" dB becomes a linear gain, percents become units
    // through params, and "subsource" lands in option.
    moved.inputGain = gainOf (3.5f);
    moved.load = 2;
    moved.tube = 3;
    moved.saturation = params::percentToUnit (60.0f);
    moved.air = params::percentToUnit (45.0f);
    moved.fatter = params::percentToUnit (70.0f);
    moved.hype = true;
    moved.source = 4;
    moved.option = 2;
    moved.mix = params::mixProportion (80.0f);
    moved.outputGain = gainOf (-2.0f);

    for (const bool defaults : { true, false })
    {
        SCOPED_TRACE (defaults ? "defaults" : "moved");
        const ChainSettings s = defaults ? defaultChain() : moved;
        TarnelTubeProcessor processor;
        if (! defaults)
        {
            setParameter (processor, "input", 3.5f);
            setParameter (processor, "load", 2.0f);
            setParameter (processor, "tube", 3.0f);
            setParameter (processor, "saturation", 60.0f);
            setParameter (processor, "air", 45.0f);
            setParameter (processor, "fatter", 70.0f);
            setParameter (processor, "hype", 1.0f);
            setParameter (processor, "source", 4.0f);
            setParameter (processor, "subsource", 2.0f);
            setParameter (processor, "mix", 80.0f);
            setParameter (processor, "output", -2.0f);
        }
        // A chain built with the same rate and settings is the reference. Forty blocks of 100
        // samples each go to both.
        processor.prepareToPlay (44100.0, 100);
        auto chain = makeChain (44100.0, s);

        const auto input = noise (100 * 40, 0.5f);
        // run and runChain each return every channel, so both stereo outputs are compared in full.
        EXPECT_EQ (run (processor, input, 100), runChain (*chain, input, 100, s));
        EXPECT_EQ (processor.inputLevel.load(), chain->getMeters().inputLevel);
        EXPECT_EQ (processor.outputLevel.load(), chain->getMeters().outputLevel);
        EXPECT_EQ (processor.gainReduction.load(), chain->getMeters().gainReduction);
    }
}

TEST (BlockFrame, ChannelsBeyondTwoAreSilencedAndTheFirstTwoProcessed)
{
    TarnelTubeProcessor four, two;
    for (auto* p : { &four, &two })
        p->prepareToPlay (44100.0, 256);

    // The extra channels carry their own noise (seed 9), so reading zeros from them proves the
    // processor wrote them.
    const auto left = noise (256, 0.5f, 1), right = noise (256, 0.5f, 2), extra = noise (256, 0.5f, 9);
    juce::AudioBuffer<float> b4 (4, 256), b2 (2, 256);
    b4.copyFrom (0, 0, left.data(), 256);
    b4.copyFrom (1, 0, right.data(), 256);
    b4.copyFrom (2, 0, extra.data(), 256);
    b4.copyFrom (3, 0, extra.data(), 256);
    b2.copyFrom (0, 0, left.data(), 256);
    b2.copyFrom (1, 0, right.data(), 256);
    juce::MidiBuffer midi;
    four.processBlock (b4, midi);
    two.processBlock (b2, midi);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (b4.getSample (0, i), b2.getSample (0, i));
        ASSERT_EQ (b4.getSample (1, i), b2.getSample (1, i));
        ASSERT_EQ (b4.getSample (2, i), 0.0f);
        ASSERT_EQ (b4.getSample (3, i), 0.0f);
    }
    // Equal outputs alone could mean both processors passed the signal through; this check shows
    // the sample was changed.
    EXPECT_NE (b2.getSample (0, 200), left[200]);  // processed, not passed
}

TEST (BlockFrame, UnpreparedProcessorPassesEveryBlockBitForBit)
{
    TarnelTubeProcessor processor;
    auto input = noise (300, 1.0f);
    // NaN, a huge value and a denormal must also pass unchanged. Without preparation, no flushing
    // or clamping may touch them.
    input[7] = std::numeric_limits<float>::quiet_NaN();
    input[8] = 1.0e30f;
    input[9] = std::numeric_limits<float>::denorm_min();
    juce::AudioBuffer<float> buffer (3, 300);
    for (int c = 0; c < 3; ++c)
        buffer.copyFrom (c, 0, input.data(), 300);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    processor.reset();
    for (int c = 0; c < 3; ++c)
        ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), input.data(), 300 * sizeof (float)), 0) << c;
    EXPECT_EQ (processor.inputLevel.load(), 0.0f);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
    EXPECT_EQ (processor.gainReduction.load(), 0.0f);
}
} // namespace
