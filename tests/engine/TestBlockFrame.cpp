/*
 * Tests how TarnelTubeProcessor frames host blocks: cutting them into 64-sample chunks, silencing
 * channels beyond two, running mono on one channel, passing audio through untouched before
 * prepareToPlay, using 48 kHz when prepared with a rate of zero or below, and letting the level
 * meters decay. Helpers from EngineTestSupport build noise and set parameters, and runBlocks here
 * feeds one signal to both channels with an explicit sequence of block sizes.
 */
#include "engine/TarnelTubeProcessor.h"

#include "engine/FilterDesigns.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>


using namespace enginetest;

namespace
{
// Runs input through the processor with a given sequence of block sizes.
Signal runBlocks (TarnelTubeProcessor& p, const Signal& input, std::initializer_list<int> sizes)
{
    Signal out;
    juce::MidiBuffer midi;
    size_t offset = 0;
    for (int n : sizes)
    {
        // A new buffer for each block holds exactly n samples; input must hold at least the sum of
        // the sizes, since copyFrom reads n samples from offset.
        juce::AudioBuffer<float> buffer (2, n);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input.data() + offset, n);
        p.processBlock (buffer, midi);
        // Only channel 0 is kept; both channels received the same input.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        offset += (size_t) n;
    }
    return out;
}

TEST (BlockFrame, BlocksAreCutIntoChunksOfSixtyFour)
{
    // While saturation moves the tube curve glides per chunk, so the output
    // shows where the chunk borders lie. One block of 65 must equal blocks of
    // 64 and 1 (the parameter change comes before both), and differ from 32 + 33.
    const auto input = noise (65 + 512, 0.5f);
    auto make = [] {
        auto p = std::make_unique<TarnelTubeProcessor>();
        setPlainChain (*p);
        p->prepareToPlay (48000.0, 512);
        // One silent block is processed at the old setting, so the saturation change below is read
        // at the start of the measured run.
        runBlocks (*p, Signal (512, 0.0f), { 512 });
        setParameter (*p, "saturation", 90.0f);
        return p;
    };

    auto whole = make();
    auto split = make();
    auto other = make();
    // 65 + 512 samples in total, the full input length.
    const auto a = runBlocks (*whole, input, { 65, 512 });
    // Blocks of 64 and 1 put the chunk border at 64, as a single block of 65 does; blocks of 32
    // and 33 put chunk borders at 32 instead.
    const auto b = runBlocks (*split, input, { 64, 1, 512 });
    const auto c = runBlocks (*other, input, { 32, 33, 512 });
    ASSERT_EQ (a, b);
    EXPECT_NE (a, c);
}

TEST (BlockFrame, ChannelsBeyondTwoAreSilencedAndTheFirstTwoProcessed)
{
    TarnelTubeProcessor four, two;
    for (auto* p : { &four, &two })
        p->prepareToPlay (44100.0, 256);

    const auto left = noise (256, 0.5f, 1), right = noise (256, 0.5f, 2), extra = noise (256, 0.5f, 9);
    juce::AudioBuffer<float> b4 (4, 256), b2 (2, 256);
    b4.copyFrom (0, 0, left.data(), 256);
    b4.copyFrom (1, 0, right.data(), 256);
    // Extra channels carry noise, so zeros there can only come from the processor.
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
    // Sample 200 must differ from the input, so the equality above cannot come from both
    // processors passing audio through.
    EXPECT_NE (b2.getSample (0, 200), left[200]);  // processed, not passed
}

TEST (BlockFrame, MonoRunsTheChainOnOneChannel)
{
    TarnelTubeProcessor mono, stereo;
    for (auto* p : { &mono, &stereo })
    {
        setPlainChain (*p);
        p->prepareToPlay (48000.0, 128);
    }
    const auto input = noise (1024, 0.4f);
    const auto m = run (mono, input, 128, 1);
    const auto s = run (stereo, input, 128, 2);
    ASSERT_EQ (m[0], s[0]);
}

TEST (BlockFrame, UnpreparedProcessorPassesEveryBlockBitForBit)
{
    TarnelTubeProcessor processor;
    auto input = noise (300, 1.0f);
    // NaN, a huge value and a denormal must all come through unchanged; memcmp compares bits,
    // where == would fail on NaN.
    input[7] = std::numeric_limits<float>::quiet_NaN();
    input[8] = 1.0e30f;
    input[9] = std::numeric_limits<float>::denorm_min();
    juce::AudioBuffer<float> buffer (3, 300);
    for (int c = 0; c < 3; ++c)
        buffer.copyFrom (c, 0, input.data(), 300);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // A reset before any prepare must not raise the meters either.
    processor.reset();
    for (int c = 0; c < 3; ++c)
        ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), input.data(), 300 * sizeof (float)), 0) << c;
    EXPECT_EQ (processor.inputLevel.load(), 0.0f);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
    EXPECT_EQ (processor.gainReduction.load(), 0.0f);
}

TEST (BlockFrame, ARateOfZeroPreparesForFortyEightKilohertz)
{
    // The tube crossfade lasts 20 ms of the prepared rate, so a tube change
    // tells the rates apart.
    auto render = [] (double rate) {
        TarnelTubeProcessor p;
        setPlainChain (p);
        p.prepareToPlay (rate, 256);
        // The tube change comes after prepareToPlay, so its crossfade is timed at the prepared
        // rate.
        setParameter (p, "tube", 4.0f);
        return run (p, noise (2048, 0.5f), 256)[0];
    };
    const auto atZero = render (0.0);
    EXPECT_EQ (atZero, render (48000.0));
    EXPECT_NE (atZero, render (44100.0));
    // A negative rate is treated like zero.
    EXPECT_EQ (render (-1.0), atZero);
}

TEST (BlockFrame, LevelMetersHoldPeaksAndFallWithAThreeTenthsSecondConstant)
{
    constexpr double fs = 48000.0;
    TarnelTubeProcessor processor;
    setParameter (processor, "power", 0.0f);  // output = delayed input: a clean output peak
    processor.prepareToPlay (fs, 480);

    Signal impulse (480, 0.0f);
    impulse[100] = 1.0f;
    // One block of 480 with the impulse at sample 100.
    run (processor, impulse, 480);
    EXPECT_FLOAT_EQ (processor.inputLevel.load(), 1.0f);  // raised at once
    EXPECT_FLOAT_EQ (processor.outputLevel.load(), 1.0f);

    for (const int blockSize : { 480, 64 })
    {
        // 0.3 s of silence in blocks of either size.
        TarnelTubeProcessor p;
        setParameter (p, "power", 0.0f);
        p.prepareToPlay (fs, blockSize);
        run (p, impulse, 480);
        // 14400 samples is 0.3 s at 48 kHz, one time constant, so the meters must fall to e^-1 ≈
        // 0.3679 whether the silence comes as 30 blocks of 480 or 225 blocks of 64.
        run (p, Signal (14400, 0.0f), blockSize);
        EXPECT_NEAR (p.inputLevel.load(), 0.3679f, 2.0e-3f) << blockSize;
        EXPECT_NEAR (p.outputLevel.load(), 0.3679f, 2.0e-3f) << blockSize;
    }
    // With power at 0 no gain reduction is reported.
    EXPECT_EQ (processor.gainReduction.load(), 0.0f);

    processor.reset();
    EXPECT_EQ (processor.inputLevel.load(), 0.0f);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
}
} // namespace
