/*
 * Tests the top-level processor's fixed identity and stereo bus setup, the channel layouts it
 * accepts, and that processing blocks allocates no heap memory. The allocation test prepares a
 * processor and then drives parameter changes and blocks of varying size through processBlock. It
 * counts allocations only around each processBlock call, so listener work done by setParameter on
 * the same thread is left out. A final probe checks that the counter registers allocations at all,
 * so a zero count means something.
 */
#include "engine/TarnelTubeProcessor.h"

#include "AllocationCounter.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace enginetest;

namespace
{
TEST (Processor, IsTheStereoTarnelTubeEffectWithAnEditorNoMidiAndNoTail)
{
    TarnelTubeProcessor processor;
    EXPECT_EQ (processor.getName(), "Tarnel Tube");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());

    // ASSERT rather than EXPECT, because the getBus calls below index bus 0 and would dereference
    // null if that bus were missing.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.apvts.state.getType().toString(), "TarnelTube");

    // The plugin entry point must create this same processor type, checked by dynamic_cast; the
    // unique_ptr owns and deletes the result.
    std::unique_ptr<juce::AudioProcessor> fromEntryPoint (createPluginFilter());
    EXPECT_NE (dynamic_cast<TarnelTubeProcessor*> (fromEntryPoint.get()), nullptr);
}

// One layout to try: a single input and a single output bus, and whether checkBusesLayoutSupported
// should accept them.
struct LayoutCase
{
    juce::AudioChannelSet input, output;
    bool accepted;
};

TEST (Processor, AcceptsMonoAndStereoWithMatchingInputOnly)
{
    using Set = juce::AudioChannelSet;
    // Only mono to mono and stereo to stereo pass; mismatched counts, surround sets and any
    // disabled bus are rejected.
    const LayoutCase cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::stereo(), false },
    };
    TarnelTubeProcessor processor;
    for (const auto& c : cases)
    {
        // A fresh layout with one bus per direction for each case; the streamed descriptions name
        // the failing case.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

// Allocations made by processing blocks of several sizes after prepare, while
// parameters move, tubes switch (also during a crossfade), the load changes,
// power toggles and a non-finite chain or mixer output is recovered from.
std::size_t allocationsWhileProcessing (int numChannels)
{
    TarnelTubeProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    // Fixed seed 11 keeps the random samples, and so the processing path, the same on every run.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> d (-0.9f, 0.9f);
    juce::AudioBuffer<float> buffer (numChannels, 512);
    juce::MidiBuffer midi;
    // Lengths of 1 and odd sizes sit beside the prepared maximum of 512, so partial chunks inside
    // processBlock are exercised.
    const int sizes[] = { 512, 64, 65, 1, 333, 128, 7 };

    struct Change { const char* id; float value; };
    const Change changes[] = {
        { "saturation", 90.0f }, { "tube", 4.0f }, { "tube", 2.0f }, { "load", 1.0f }, { "power", 0.0f },
        { "hype", 1.0f }, { "input", 24.0f }, { "load", 2.0f }, { "power", 1.0f }, { "mix", 30.0f },
        { "source", 4.0f }, { "subsource", 2.0f }, { "air", 80.0f }, { "fatter", 70.0f }, { "load", 0.0f },
        { "tube", 5.0f }, { "output", -12.0f }, { "hype", 0.0f }, { "saturation", 0.0f }, { "air", 0.0f },
    };

    // Parameter writes notify listeners on this thread, which may allocate;
    // only the processing is counted.
    std::size_t allocated = 0;
    // 3 rounds of 20 changes and 4 blocks give 240 processBlock calls; the block for change k and
    // repetition rep is sizes[(k + rep) % 7], e.g. k = 7, rep = 0 gives 512.
    for (int round = 0; round < 3; ++round)
        for (size_t k = 0; k < std::size (changes); ++k)
        {
            setParameter (processor, changes[k].id, changes[k].value);
            for (int rep = 0; rep < 4; ++rep)
            {
                const int n = sizes[(k + (size_t) rep) % std::size (sizes)];
                // avoidReallocating is true, so the storage of 512 samples made in the constructor
                // is kept and resizing here allocates nothing.
                buffer.setSize (numChannels, n, false, false, true);
                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, d (rng));
                // At k = 7 the input is still at the +24 dB set by change 6, so this sample meets
                // that gain.
                if (k == 7 && rep == 0)
                    buffer.setSample (0, 0, 3.0e38f);  // overflows at +24 dB: the fault path
                // Mix was set to 30 at k = 9, so the dry path carries signal when these two huge
                // samples of opposite sign, two apart, arrive.
                if (k == 12 && rep == 0)
                {
                    // overflows the mixer's dry delay: its fault path
                    buffer.setSample (0, 10, 3.0e38f);
                    buffer.setSample (0, 12, -3.0e38f);
                }
                allocations::startCounting();
                processor.processBlock (buffer, midi);
                allocated += allocations::stopCounting();
            }
        }
    return allocated;
}

TEST (Processor, ProcessingAllocatesNothing)
{
    // Stereo, and mono, which runs the chain on one channel.
    for (const int numChannels : { 2, 1 })
        EXPECT_EQ (allocationsWhileProcessing (numChannels), 0u) << numChannels << " channels";

    // The counter does see allocations.
    allocations::startCounting();
    // A raw new and a HeapBlock each allocate once, so at least 2 must be counted; otherwise the
    // zero results above would prove nothing.
    auto* probe = new int (3);
    juce::HeapBlock<float> block (100);
    delete probe;
    EXPECT_GE (allocations::stopCounting(), 2u);
}
} // namespace
