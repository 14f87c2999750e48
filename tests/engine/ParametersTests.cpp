/*
 * Builds the processor and checks its parameter list against a table of twelve expected ids,
 * names, kinds, ranges, steps, defaults and default texts. It then checks the shared choice lists,
 * the value-to-text formatting and the index and switch helpers. Last, it checks
 * setParameterPlain, which snaps values to the range, reports each change through the host log
 * without a gesture, and ignores unknown ids.
 */
#include "engine/Parameters.h"
#include "engine/TarnelTubeProcessor.h"
#include "tests/common/HostLog.h"

#include <gtest/gtest.h>

namespace
{
enum class Kind { boolean, choice, integer, decimal };

struct ParameterCase
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum, maximum, step, defaultValue;
    const char* label;
    const char* defaultText;
};

// Rows are matched to getParameters() by index, so their order must follow the order in which the
// processor registers its parameters.
const ParameterCase expectedParameters[] = {
    { "power",      "Power",         Kind::boolean, 0, 1, 1, 1, "", "On" },
    { "source",     "Source",        Kind::choice,  0, 6, 1, 0, "", "INPUT" },
    { "subsource",  "Source Option", Kind::integer, 0, 3, 1, 0, "", "0" },
    { "input",      "Input",         Kind::decimal, -24, 24, 0.1f, 0, "dB", "0.0 dB" },
    { "load",       "Pickup Load",   Kind::choice,  0, 2, 1, 0, "", "DI" },
    { "tube",       "Tube",          Kind::choice,  0, 5, 1, 0, "", "12AX7" },
    { "saturation", "Saturation",    Kind::decimal, 0, 100, 0.1f, 25, "%", "25 %" },
    { "air",        "Air",           Kind::decimal, 0, 100, 0.1f, 20, "%", "20 %" },
    { "fatter",     "Fatter",        Kind::decimal, 0, 100, 0.1f, 20, "%", "20 %" },
    { "hype",       "Tube Hype",     Kind::boolean, 0, 1, 1, 0, "", "Off" },
    { "mix",        "Mix",           Kind::decimal, 0, 100, 0.1f, 100, "%", "100 %" },
    { "output",     "Output",        Kind::decimal, -24, 24, 0.1f, 0, "dB", "0.0 dB" },
};

TEST (Parameters, TwelveInOrderWithTheirIdsNamesRangesAndDefaults)
{
    TarnelTubeProcessor processor;
    const auto& list = processor.getParameters();
    // ASSERT so that the loop never indexes past either list.
    ASSERT_EQ (list.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        SCOPED_TRACE (e.id);
        // The range and default checks need the ranged interface; ASSERT_NE stops this trace on a
        // parameter that lacks it.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.minimum);
        EXPECT_FLOAT_EQ (range.end, e.maximum);
        EXPECT_FLOAT_EQ (range.interval, e.step);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is checked twice: as the normalised default mapped back to plain units, and
        // as the raw value the apvts holds.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (e.id)->load(), e.defaultValue);
        // For example, saturation at 25 must show "25 %", and input at 0 must show "0.0 dB".
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);

        switch (e.kind)
        {
            case Kind::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            case Kind::choice:  EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
            case Kind::integer: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr); break;
            case Kind::decimal: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
        }
    }
}

TEST (Parameters, ChoiceListsHoldTheirItemsInOrder)
{
    EXPECT_EQ (sourceNames, juce::StringArray ({ "INPUT", "GUITAR", "BASS", "PIANO", "VOCALS", "DRUMS", "MIX" }));
    EXPECT_EQ (loadNames, juce::StringArray ({ "DI", "AMP", "CABLE" }));
    EXPECT_EQ (tubeNames, juce::StringArray ({ "12AX7", "12AU7", "12AT7", "6SN7", "EL84", "6V6" }));

    TarnelTubeProcessor processor;
    auto* tube = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("tube"));
    ASSERT_NE (tube, nullptr);
    // The tube parameter's choices must equal tubeNames, so the parameter and the helper list
    // cannot drift apart.
    EXPECT_EQ (tube->choices, tubeNames);
}

struct TextCase
{
    const char* id;
    float plainValue;
    const char* text;
};

// Percentages round to whole numbers: 99.5 gives "100 %", 12.5 gives "13 %", 49.4 gives "49 %" and
// 0.4 gives "0 %".
const TextCase textCases[] = {
    { "input", 24.0f, "24.0 dB" },
    { "input", -24.0f, "-24.0 dB" },
    { "output", -6.5f, "-6.5 dB" },
    { "output", 0.0f, "0.0 dB" },
    { "output", 3.3f, "3.3 dB" },
    { "mix", 99.5f, "100 %" },
    { "saturation", 0.4f, "0 %" },
    { "air", 12.5f, "13 %" },
    { "fatter", 100.0f, "100 %" },
    { "fatter", 49.4f, "49 %" },
};

TEST (Parameters, DecibelsShowOneDecimalAndPercentagesWholeNumbersWhateverTheLengthLimit)
{
    TarnelTubeProcessor processor;
    for (const auto& c : textCases)
    {
        auto* p = processor.apvts.getParameter (c.id);
        const float normalised = p->convertTo0to1 (c.plainValue);
        EXPECT_EQ (p->getText (normalised, 1024), c.text) << c.id << " " << c.plainValue;
        // A limit of 2 characters is shorter than every expected text, yet the full text must come
        // back.
        EXPECT_EQ (p->getText (normalised, 2), c.text) << "the length limit is ignored";
    }
}

TEST (Parameters, ChoiceIndexRoundsHalfToEvenAndClampsMixClampsAndSwitchesAreOnAboveHalf)
{
    struct IndexCase { float raw; int maxIndex; int expected; };
    // 2.5 gives 2 and 3.5 gives 4 (half to even); -0.7 clamps to 0; 9 clamps to 6; 4.6 clamps to
    // maxIndex 3.
    const IndexCase indexCases[] = {
        { 2.5f, 6, 2 }, { 3.5f, 6, 4 }, { 1.49f, 3, 1 }, { -0.7f, 3, 0 }, { 9.0f, 6, 6 }, { 4.6f, 3, 3 },
    };
    for (const auto& c : indexCases)
        EXPECT_EQ (params::choiceIndex (c.raw, c.maxIndex), c.expected) << c.raw;

    // Percent becomes a 0..1 proportion, clamped at both ends, so 120 gives 1 and -3 gives 0.
    EXPECT_FLOAT_EQ (params::mixProportion (100.0f), 1.0f);
    EXPECT_FLOAT_EQ (params::mixProportion (120.0f), 1.0f);
    EXPECT_FLOAT_EQ (params::mixProportion (-3.0f), 0.0f);
    EXPECT_TRUE (params::isOn (0.51f));
    // The threshold is strict: exactly 0.5 counts as off.
    EXPECT_FALSE (params::isOn (0.5f));
}

TEST (Parameters, PlainWritesSnapToTheRangeTellTheHostWithoutAGestureAndPassOverUnknownIds)
{
    TarnelTubeProcessor processor;
    HostLog log (processor);

    // 61.34 snaps to the 0.1 step as 61.3.
    setParameterPlain (processor.apvts, "saturation", 61.34f);
    // 9 lies past the last tube index and clamps to 5.
    setParameterPlain (processor.apvts, "tube", 9.0f);
    setParameterPlain (processor.apvts, "no such parameter", 1.0f);

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("saturation")->load(), 61.3f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("tube")->load(), 5.0f);
    // Only the two known ids are reported; the unknown id leaves no event.
    EXPECT_EQ (log.valueChanges(), (Events { "saturation", "tube" }));
    EXPECT_EQ (log.gestures(), 0);
}
} // namespace
