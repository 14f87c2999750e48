/*
 * Exercises the processor's factory programs. The tests check that each of the 14 rows writes nine
 * parameters, shown through their plain values, and leaves power, source and subsource alone; that
 * program 0 equals the defaults; that out-of-range indexes are ignored; and that names keep their
 * multibyte character. A program chosen off the message thread is recorded at once but applied
 * later on the message thread, and only the last choice is applied. A later message-thread write
 * wins over it, and destroying the processor drops it. ChangeCounter listens to every parameter to
 * count the notifications these hand-overs cause.
 */
#include "engine/FactoryPrograms.h"
#include "engine/TarnelTubeProcessor.h"

#include "EngineTestSupport.h"
#include "tests/common/ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace enginetest;

namespace
{
// The nine IDs a program writes. Their count is the expected number of distinct notified IDs once
// a hand-over lands.
const char* const programIds[] = { "input", "load", "tube", "saturation", "air", "fatter", "hype", "mix", "output" };

// The raw value is in plain units (dB, percent, choice index), so it can be compared with a
// program row directly.
float raw (TarnelTubeProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Counts value notifications per parameter ID.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    // The destructor walks the processor's parameters again, so the counter must be declared after
    // the processor and destroyed first.
    explicit ChangeCounter (TarnelTubeProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ChangeCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        // Keying the counts by ID lets tests look them up with the programIds strings, regardless
        // of parameter order.
        ++counts[parameter->getParameterID().toStdString()];
    }

    // Counting gestures shows whether applying a program brackets its writes in begin/end
    // gestures.
    void parameterGestureChanged (int, bool) override { ++gestures; }

    TarnelTubeProcessor& processor;
    std::map<std::string, int> counts;
    int gestures = 0;
};

void expectProgramValues (TarnelTubeProcessor& p, const FactoryProgram& row)
{
    EXPECT_FLOAT_EQ (raw (p, "input"), row.inputDb);
    // Choice and toggle values are compared exactly, and continuous ones with float tolerance.
    EXPECT_EQ (raw (p, "load"), (float) row.loadChoice);
    EXPECT_EQ (raw (p, "tube"), (float) row.tubeChoice);
    EXPECT_FLOAT_EQ (raw (p, "saturation"), row.saturationPercent);
    EXPECT_FLOAT_EQ (raw (p, "air"), row.airPercent);
    EXPECT_FLOAT_EQ (raw (p, "fatter"), row.fatterPercent);
    EXPECT_EQ (raw (p, "hype"), row.hypeOn ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ (raw (p, "mix"), row.mixPercent);
    EXPECT_FLOAT_EQ (raw (p, "output"), row.outputDb);
}

TEST (FactoryPrograms, EveryProgramWritesItsNineValuesAndLeavesPowerAndSourceAlone)
{
    TarnelTubeProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), 14);
    // These are non-default values, so finding them unchanged after every program shows that
    // programs never write these three.
    setParameter (processor, "power", 0.0f);
    setParameter (processor, "source", 4.0f);
    setParameter (processor, "subsource", 2.0f);

    for (int i = 0; i < 14; ++i)
    {
        SCOPED_TRACE (processor.getProgramName (i));
        processor.setCurrentProgram (i);  // on the message thread: applied at once
        EXPECT_EQ (processor.getCurrentProgram(), i);
        expectProgramValues (processor, factoryPrograms[i]);
        EXPECT_EQ (raw (processor, "power"), 0.0f);
        EXPECT_EQ (raw (processor, "source"), 4.0f);
        EXPECT_EQ (raw (processor, "subsource"), 2.0f);
    }

    // Program 12 is the only one on the "AMP" load.
    processor.setCurrentProgram (12);
    EXPECT_EQ (processor.apvts.getParameter ("load")->getCurrentValueAsText(), "AMP");
    EXPECT_EQ (processor.apvts.getParameter ("tube")->getCurrentValueAsText(), "12AX7");
}

TEST (FactoryPrograms, DefaultProgramEqualsTheParameterDefaults)
{
    TarnelTubeProcessor processor;
    for (const char* id : programIds)
    {
        auto* p = processor.apvts.getParameter (id);
        // getDefaultValue is normalized, so it is converted to plain units to match the raw value.
        const float defaultValue = p->convertFrom0to1 (p->getDefaultValue());
        processor.setCurrentProgram (0);
        EXPECT_FLOAT_EQ (raw (processor, id), defaultValue) << id;
    }
}

TEST (FactoryPrograms, OutOfRangeIndexesChangeNothingAndHaveNoName)
{
    TarnelTubeProcessor processor;
    // Program 5 plus a hand edit gives a known state that each invalid index must leave alone.
    processor.setCurrentProgram (5);
    setParameter (processor, "saturation", 77.0f);
    for (int index : { 14, -1, 100 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 5);
        EXPECT_FLOAT_EQ (raw (processor, "saturation"), 77.0f);
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;
    }
    EXPECT_TRUE (processor.getProgramName (-5).isEmpty());

    // Choosing the current program again overwrites hand edits.
    processor.setCurrentProgram (5);
    // Selecting the same index is not skipped, so the row's saturation replaces the edit of 77.
    EXPECT_FLOAT_EQ (raw (processor, "saturation"), factoryPrograms[5].saturationPercent);
}

TEST (FactoryPrograms, NamesKeepTheAngleQuotationMark)
{
    TarnelTubeProcessor processor;
    const auto name = processor.getProgramName (1);
    EXPECT_EQ (name, juce::String (juce::CharPointer_UTF8 ("Vocal \xe2\x80\xba Warm Chain")));
    EXPECT_EQ (name.length(), 18);
    // Index 6 is checked as the single code point 0x203A, so the name was decoded as UTF-8 rather
    // than byte by byte.
    EXPECT_EQ (name[6], (juce::juce_wchar) 0x203A);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (13), juce::String (juce::CharPointer_UTF8 ("Guitar \xe2\x80\xba Fat Lead")));
}

TEST (FactoryPrograms, HandOversFromAnotherThreadCollapseIntoTheLastOne)
{
    TarnelTubeProcessor processor;
    ChangeCounter counter (processor);

    std::thread audio ([&] {
        processor.setCurrentProgram (3);
        // Two choices are made from a non-message thread, and the join ensures both have been made
        // before checking.
        processor.setCurrentProgram (9);
    });
    audio.join();

    // Known at once, applied only on the message thread.
    EXPECT_EQ (processor.getCurrentProgram(), 9);
    // No parameter has been notified yet and mix is still at its default, so nothing has been
    // applied.
    EXPECT_TRUE (counter.counts.empty());
    EXPECT_FLOAT_EQ (raw (processor, "mix"), 100.0f);

    // The message loop is pumped until each of the nine IDs has been notified, or eventWaitMs
    // passes.
    EXPECT_TRUE (pumpUntil ([&counter] { return counter.counts.size() == std::size (programIds); }, eventWaitMs));

    expectProgramValues (processor, factoryPrograms[9]);
    for (const char* id : programIds)
        EXPECT_EQ (counter.counts[id], 1) << id;  // row 9 once, row 3 never
    EXPECT_EQ (counter.counts.size(), std::size (programIds));
    EXPECT_EQ (counter.gestures, 0);
}

// One case: a label, a write made on the message thread after a hand-over is queued, and the
// program that must end up current.
struct LaterMessageThreadWrite
{
    const char* what;
    void (*write) (TarnelTubeProcessor&);
    int expectedProgram;
};

TEST (FactoryPrograms, AHandOverStillQueuedNeverOverwritesALaterChoiceOrRestore)
{
    // A program chosen on another thread is queued for the message thread;
    // whatever the message thread writes after that is the newer request.
    const LaterMessageThreadWrite cases[] = {
        { "program chosen on the message thread",
          [] (TarnelTubeProcessor& p) { p.setCurrentProgram (5); }, 5 },
        { "state restored",
          [] (TarnelTubeProcessor& p) {
              // The saved state of a processor on program 11 is restored into the processor under
              // test; the restore must carry index 11 with it.
              TarnelTubeProcessor source;
              source.setCurrentProgram (11);
              juce::MemoryBlock blob;
              source.getStateInformation (blob);
              p.setStateInformation (blob.getData(), (int) blob.getSize());
          }, 11 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarnelTubeProcessor processor;
        std::thread audio ([&] { processor.setCurrentProgram (3); });
        audio.join();
        c.write (processor);
        // Running the loop delivers the queued hand-over for program 3, which must then be
        // discarded.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (processor.getCurrentProgram(), c.expectedProgram);
        expectProgramValues (processor, factoryPrograms[c.expectedProgram]);
    }
}

TEST (FactoryPrograms, DestroyingWithAHandOverPendingAppliesNothingAfterwards)
{
    int applied = 0;
    {
        auto processor = std::make_unique<TarnelTubeProcessor>();
        ChangeCounter counter (*processor);
        std::thread audio ([&] { processor->setCurrentProgram (4); });
        audio.join();
        // This count is taken before the processor is destroyed, so it shows only that nothing was
        // applied synchronously on the other thread.
        applied = (int) counter.counts.size();
    }
    // The queued hand-over must not reach the deleted processor.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (applied, 0);
}
} // namespace
