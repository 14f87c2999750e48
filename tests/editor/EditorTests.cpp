/*
 * Tests for the plug-in editor's behaviour, judged from the outside. They check where each widget
 * sits at three window sizes and the resize limits, and how the power look follows the tick while
 * the lamp follows its parameter. They also cover source picks by mouse, screen reader and
 * automation, the snapshot start, gesture ending on close, the about box, meter sharpness, and
 * meters moving with audio. Each test builds its own processor and opens the editor through
 * openEditor. It drives the editor with mouse events, accessibility calls or setPlain, then reads
 * the results back through raw parameter values and a HostLog attached after setup. Editors are
 * always destroyed before their processor.
 */
#include "editor/TarnelEditor.h"
#include "kit/RackPanel.h"
#include "targets/ProductIdentity.h"
#include "tests/common/ComponentTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Reads the atomic the APVTS keeps for id, which holds the plain (unnormalised) value; the pointer
// is dereferenced unchecked, so id must name an existing parameter.
float plainValue (TarnelTubeProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Writes through the parameter object, via the shared test helper, rather than through the raw
// atomic that plainValue reads.
void setPlain (TarnelTubeProcessor& processor, const char* id, float plain)
{
    setParameterPlain (*processor.apvts.getParameter (id), plain);
}

// dynamic_cast gives null if createEditor returns some other editor type; the EXPECT then records
// the failure and callers stop on their own ASSERT_NE. The unique_ptr owns the editor, so it is
// deleted when the test's variable goes out of scope or is reset.
std::unique_ptr<TarnelEditor> openEditor (TarnelTubeProcessor& processor)
{
    auto* editor = dynamic_cast<TarnelEditor*> (processor.createEditor());
    EXPECT_NE (editor, nullptr) << "createEditor must give the product editor";
    return std::unique_ptr<TarnelEditor> (editor);
}

// Maps the names used in designPlaces to the editor's members, so that the layout test can loop
// over a table; an unknown name throws, and gtest reports that as a failure of the running test.
juce::Component& widgetOf (TarnelEditor& editor, const char* name)
{
    const std::pair<const char*, juce::Component*> widgets[] = {
        { "input", &editor.inputKnob },     { "saturation", &editor.saturationKnob },
        { "air", &editor.airKnob },         { "fatter", &editor.fatterKnob },
        { "mix", &editor.mixKnob },         { "output", &editor.outputKnob },
        { "inputVu", &editor.inputVu },     { "outputVu", &editor.outputVu },
        { "grLeds", &editor.grLeds },       { "grReadout", &editor.grReadout },
        { "hypeNeon", &editor.hypeNeon },   { "powerLamp", &editor.powerLamp },
        { "sourcePanel", &editor.sourcePanel }, { "tubeChips", &editor.tubeChips },
    };

    // Comparing through juce::String compares the characters, not the pointers, so any equal
    // string finds its widget.
    for (const auto& [widgetName, component] : widgets)
        if (juce::String (widgetName) == name)
            return *component;

    throw std::runtime_error (std::string ("no widget ") + name);
}

// One widget's expected bounds in the face's design coordinates, where the face is 1200 by 560.
struct DesignPlace
{
    const char* name;
    juce::Rectangle<int> bounds;
};

// These bounds are expected unchanged at every window size: the face keeps its 1200 by 560 bounds
// and only the editor's scale varies.
const DesignPlace designPlaces[] = {
    { "input", { 168, 450, 56, 56 } },      { "saturation", { 431, 438, 62, 62 } },
    { "air", { 569, 438, 62, 62 } },        { "fatter", { 713, 434, 62, 62 } },
    { "mix", { 930, 304, 52, 52 } },        { "output", { 1021, 284, 94, 94 } },
    { "inputVu", { 117, 139, 153, 90 } },   { "outputVu", { 931, 139, 153, 90 } },
    { "grLeds", { 969, 248, 86, 10 } },     { "grReadout", { 1072, 244, 64, 13 } },
    { "hypeNeon", { 534, 364, 132, 24 } },  { "powerLamp", { 112, 64, 92, 54 } },
    { "sourcePanel", { 94, 254, 198, 184 } }, { "tubeChips", { 497, 311, 206, 40 } },
};

TEST (TarnelEditor, EveryWidgetKeepsItsFacePlaceAtEveryWindowSize)
{
    TarnelTubeProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    for (int width : { 720, 1200, 1800 })
    {
        SCOPED_TRACE (width);
        // Keeps the 1200:560 aspect, so 720 gives 336 and 1800 gives 840, the same pairs the
        // constrainer's limits use.
        editor->setSize (width, width * 560 / 1200);
        EXPECT_EQ (editor->getWidth(), width);
        // The scale is width over design width, e.g. 720 / 1200 = 0.6 and 1800 / 1200 = 1.5.
        EXPECT_FLOAT_EQ (editor->getCurrentScale(), (float) width / 1200.0f);

        EXPECT_EQ (editor->face.getBounds(), juce::Rectangle<int> (0, 0, 1200, 560));
        // The face and the update pill must share one parent, which the next test uses to check
        // their stacking order.
        EXPECT_EQ (editor->face.getParentComponent(), editor->getUpdatePill()->getParentComponent());

        for (const auto& place : designPlaces)
        {
            SCOPED_TRACE (place.name);
            auto& widget = widgetOf (*editor, place.name);
            EXPECT_EQ (widget.getParentComponent(), &editor->face);
            EXPECT_EQ (widget.getBounds(), place.bounds);
            EXPECT_TRUE (widget.isVisible());
        }

        // Six chips in two rows of three, each 66 by 18 with 4-pixel gaps (x 0, 70, 140; y 0, 22),
        // filling exactly the 206 by 40 that tubeChips has on the face.
        const juce::Rectangle<float> chips[] = { { 0, 0, 66, 18 },  { 70, 0, 66, 18 },  { 140, 0, 66, 18 },
                                                 { 0, 22, 66, 18 }, { 70, 22, 66, 18 }, { 140, 22, 66, 18 } };
        ASSERT_EQ (editor->tubeChips.chipBounds.size(), 6);

        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (editor->tubeChips.chipBounds[i], chips[i]) << "chip " << i;

        // In powerLamp's own coordinates, so it is also the same at every window size.
        EXPECT_EQ (editor->powerLamp.lampBounds, juce::Rectangle<float> (61, 26, 12, 12));
    }
}

TEST (TarnelEditor, WindowResizesWithinItsLimitsAtAFixedAspect)
{
    TarnelTubeProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    // Opens at the design size.
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 560);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Limits are 0.6 and 1.5 times the design size: 1200 × 0.6 = 720, 560 × 0.6 = 336, 1200 × 1.5
    // = 1800, 560 × 1.5 = 840.
    EXPECT_EQ (constrainer->getMinimumWidth(), 720);
    EXPECT_EQ (constrainer->getMinimumHeight(), 336);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 840);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 560.0);

    // The pill lies above the face, in the header.
    auto* pill = editor->getUpdatePill();
    ASSERT_NE (pill, nullptr);
    auto& rackChildren = editor->face.getParentComponent()->getChildren();
    // JUCE paints later children over earlier ones, so a higher index means the pill is drawn on
    // top of the face.
    EXPECT_GT (rackChildren.indexOf (pill), rackChildren.indexOf (&editor->face));
}

// Checks every powered flag the editor drives and the knobs' dimming: full alpha when powered,
// half when not.
void expectPowerLook (TarnelEditor& editor, bool powered)
{
    EXPECT_EQ (editor.face.powered, powered);
    EXPECT_EQ (editor.inputVu.powered, powered);
    EXPECT_EQ (editor.outputVu.powered, powered);
    EXPECT_EQ (editor.grLeds.powered, powered);
    EXPECT_EQ (editor.grReadout.powered, powered);
    EXPECT_EQ (editor.tubeChips.powered, powered);
    EXPECT_EQ (editor.hypeNeon.powered, powered);
    EXPECT_EQ (editor.sourcePanel.powered, powered);

    for (auto* knob : { &editor.inputKnob, &editor.saturationKnob, &editor.airKnob, &editor.fatterKnob,
                        &editor.mixKnob, &editor.outputKnob })
        EXPECT_NEAR (knob->slider.getAlpha(), powered ? 1.0f : 0.5f, 1.0f / 255.0f); // stored as a byte
}

struct PowerCase
{
    const char* what;
    // Stored straight into the raw atomic before the editor opens.
    float rawWhenOpened;
    std::vector<float> rawBetweenTicks; // stored, in order, after the first tick
    // Expected look after each tick; values above 0.5 read as on, 0.5 and below as off.
    bool lookAfterFirstTick;
    bool lookAfterSecondTick;
};

// "Power" as the editor's tick sees it: the raw value, read once per tick.
const PowerCase powerCases[] = {
    { "opened while off", 0.0f, {}, false, false },
    { "switched on again", 0.0f, { 1.0f }, false, true },
    { "exactly half counts as off", 1.0f, { 0.5f }, true, false },
    { "just above half is on", 0.0f, { 0.51f }, false, true },
    { "off and on again between two ticks", 1.0f, { 0.0f, 1.0f }, true, true },
};

// A fresh processor per case keeps the cases apart. The raw value is stored directly, so only the
// editor's tick can see it. In the last case the tick reads only the final 1, so the brief off
// between ticks never shows.
TEST (TarnelEditor, PowerLookFollowsTheRawPowerValueOnTheTick)
{
    for (const auto& c : powerCases)
    {
        SCOPED_TRACE (c.what);
        TarnelTubeProcessor processor;
        // A reference to the atomic itself, so later stores go straight to what the tick reads.
        auto& raw = *processor.apvts.getRawParameterValue ("power");
        raw.store (c.rawWhenOpened);

        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        expectPowerLook (*editor, true); // nothing changes before the first tick

        editor->tick();
        expectPowerLook (*editor, c.lookAfterFirstTick);

        // All stores land before the second tick; only the last one is visible to it.
        for (float value : c.rawBetweenTicks)
            raw.store (value);

        editor->tick();
        expectPowerLook (*editor, c.lookAfterSecondTick);
    }
}

// The lamp is set from the parameter when the editor is built and again on each change, with no
// tick in between.
TEST (TarnelEditor, PowerLampFollowsItsParameterNotTheTick)
{
    TarnelTubeProcessor processor;
    setPlain (processor, "power", 0.0f);
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_FALSE (editor->powerLamp.on); // before any tick

    setPlain (processor, "power", 1.0f);
    EXPECT_TRUE (editor->powerLamp.on);
}

// The first release opens the panel. The HostLog is made only after that, so it records just the
// pick: "source" first, then the six suggested parameters, all written without a begin or end
// gesture.
TEST (TarnelEditor, APickInTheSourcePanelWritesTheSixSuggestionsInOrderWithoutAGesture)
{
    TarnelTubeProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    auto& panel = editor->sourcePanel;
    panel.mouseUp (mouseEventAt (panel, 10, 100)); // a closed panel opens on any release
    ASSERT_TRUE (panel.open);

    HostLog log (processor);
    panel.mouseUp (mouseEventAt (panel, 155, 83)); // "DRUMS" on the ring

    EXPECT_EQ (log.valueChanges(),
               Events ({ "source", "tube", "saturation", "air", "fatter", "hype", "mix" }));
    EXPECT_EQ (log.gestures(), 0);

    // DRUMS with the first option: 6V6, no hype.
    EXPECT_EQ (plainValue (processor, "source"), 5.0f);
    // DRUMS is source 5; with its first option the suggestion sets tube 5, hype 0 and mix 100.
    EXPECT_EQ (plainValue (processor, "tube"), 5.0f);
    EXPECT_EQ (plainValue (processor, "saturation"), 25.0f);
    EXPECT_EQ (plainValue (processor, "air"), 20.0f);
    EXPECT_EQ (plainValue (processor, "fatter"), 15.0f);
    EXPECT_EQ (plainValue (processor, "hype"), 0.0f);
    EXPECT_EQ (plainValue (processor, "mix"), 100.0f);

    // An option chip: only "subsource" changes, then the suggestion for DRUM BUSS.
    ASSERT_GE (panel.optionBounds.size(), 2);
    // Clears the pick's events so that only the chip's writes are compared below.
    log.events.clear();
    // optionBounds[1] is the second option, DRUM BUSS per the option names checked in the snapshot
    // test; its centre is rounded to whole pixels for the mouse event.
    const auto chip = panel.optionBounds[1].getCentre().toInt();
    panel.mouseUp (mouseEventAt (panel, chip.x, chip.y));

    EXPECT_EQ (log.valueChanges(),
               Events ({ "subsource", "tube", "saturation", "air", "fatter", "hype", "mix" }));
    EXPECT_EQ (log.gestures(), 0);
    // This option's suggestion differs from the first one's: tube 4, more saturation and fatter,
    // hype on, mix 85.
    EXPECT_EQ (plainValue (processor, "tube"), 4.0f);
    EXPECT_EQ (plainValue (processor, "saturation"), 35.0f);
    EXPECT_EQ (plainValue (processor, "fatter"), 30.0f);
    EXPECT_EQ (plainValue (processor, "hype"), 1.0f);
    EXPECT_EQ (plainValue (processor, "mix"), 85.0f);
}

// The host changing "source" is not a user's pick, so no suggestion follows. Running the dispatch
// loop for 50 ms gives any queued reaction time to happen before the values are checked.
TEST (TarnelEditor, AutomatedSourceChangesLeaveTheSoundAlone)
{
    TarnelTubeProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    setPlain (processor, "saturation", 60.0f);
    setPlain (processor, "source", 2.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (plainValue (processor, "saturation"), 60.0f);
    // Tube stays at its default 0; a DRUMS-style suggestion would have moved it.
    EXPECT_EQ (plainValue (processor, "tube"), 0.0f);
}

// Opens the source panel, so that its knob shows, and gives the knob's value
// as the platform's accessibility interface (a screen reader) reaches it.
juce::AccessibilityValueInterface* openSourceKnobsValueInterface (TarnelEditor& editor)
{
    auto& panel = editor.sourcePanel;
    panel.mouseUp (mouseEventAt (panel, 10, 100));
    // A null handler, or one without a value interface, yields null, and each caller asserts on
    // that.
    auto* handler = panel.knob.slider.getAccessibilityHandler();
    return handler != nullptr ? handler->getValueInterface() : nullptr;
}

// VOCALS, SINGLE's suggestion.
void expectVocalsSuggestion (TarnelTubeProcessor& processor)
{
    EXPECT_EQ (plainValue (processor, "tube"), 1.0f);
    EXPECT_EQ (plainValue (processor, "saturation"), 20.0f);
    EXPECT_EQ (plainValue (processor, "air"), 35.0f);
    EXPECT_EQ (plainValue (processor, "fatter"), 15.0f);
    EXPECT_EQ (plainValue (processor, "mix"), 100.0f);
}

// A screen reader sets the source knob through the platform's accessibility
// interface, by value or by name: that is the user's own pick, with its
// suggestion once. The host moving "source" under the same knob is none.
TEST (TarnelEditor, AScreenReadersPickOfTheSourceAppliesItsSuggestionOnce)
{
    // Skipped on machines without a display, such as headless runners.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "the accessibility handler needs a window";

    using Value = juce::AccessibilityValueInterface;

    // The setter is a plain function pointer, which the capture-free lambdas below convert to.
    struct Case
    {
        const char* what;
        void (*set) (TarnelTubeProcessor&, Value&);
        Events expected;
    };

    // The user's pick: "source" followed by the six suggested parameters.
    const Events picked { "source", "tube", "saturation", "air", "fatter", "hype", "mix" };
    const Case cases[] = {
        { "a screen reader sets the value", [] (TarnelTubeProcessor&, Value& v) { v.setValue (4.0); }, picked },
        { "a screen reader sets the name", [] (TarnelTubeProcessor&, Value& v) { v.setValueAsString ("VOCALS"); },
          picked },
        { "the host automates", [] (TarnelTubeProcessor& p, Value&) { setPlain (p, "source", 4.0f); }, { "source" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarnelTubeProcessor processor;
        setPlain (processor, "saturation", 60.0f);
        setPlain (processor, "mix", 70.0f);
        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        // Puts the editor on the desktop with no style flags, so that it has the window the
        // accessibility handler needs.
        editor->addToDesktop (0);

        auto* value = openSourceKnobsValueInterface (*editor);
        ASSERT_NE (value, nullptr);
        // The default source 0 reads as INPUT.
        EXPECT_EQ (value->getCurrentValueAsString(), "INPUT");

        // Attached after opening the panel, so the opening's own writes are not counted.
        HostLog log (processor);
        c.set (processor, *value);

        EXPECT_EQ (plainValue (processor, "source"), 4.0f);
        EXPECT_EQ (value->getCurrentValueAsString(), "VOCALS");
        EXPECT_EQ (log.valueChanges(), c.expected);

        // Only the picked cases apply the VOCALS suggestion; the automated case must leave
        // saturation and mix as set above.
        if (c.expected == picked)
            expectVocalsSuggestion (processor);
        else
        {
            EXPECT_EQ (plainValue (processor, "saturation"), 60.0f);
            EXPECT_EQ (plainValue (processor, "mix"), 70.0f);
        }

        // Taken off the desktop before the editor is destroyed at the end of the iteration.
        editor->removeFromDesktop();
    }
}

// What a screen reader hands the source knob picks a source only when it names
// one, letter case and surrounding spaces aside, or is a number; a text that
// names none, or a value that is no number, changes nothing at all. A number
// outside the range is clamped, as the slider always has.
TEST (TarnelEditor, AScreenReaderChangesTheSourceOnlyWithANameOrANumber)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "the accessibility handler needs a window";

    using Value = juce::AccessibilityValueInterface;

    struct Case
    {
        const char* what;
        // std::function here, because the setters below capture their argument.
        std::function<void (Value&)> set;
        int pickedSource; // -1: nothing changes
    };

    // Each builder captures its argument by value, so each case owns its own text or number.
    const auto text = [] (juce::String t) { return [t] (Value& v) { v.setValueAsString (t); }; };
    const auto value = [] (double x) { return [x] (Value& v) { v.setValue (x); }; };
    const char notUtf8[] = "\xff\xfe\xc3\x28V\xc0\x80";

    const Case cases[] = {
        { "an empty text", text (""), -1 },
        { "a text that names nothing", text ("abc"), -1 },
        { "a number as text", text (" 4 "), -1 },
        { "a text that is not UTF-8", text (juce::String (juce::CharPointer_UTF8 (notUtf8))), -1 },
        { "a megabyte of text", text (juce::String::repeatedString ("VOCALS", (1 << 20) / 6)), -1 },
        { "NaN", value (std::numeric_limits<double>::quiet_NaN()), -1 },
        { "infinity", value (std::numeric_limits<double>::infinity()), -1 },
        { "a name in lower case", text ("vocals"), 4 },
        { "a name between spaces", text (" VOCALS "), 4 },
        { "a number past the end", value (99.0), 6 },
    };

    const Events picked { "source", "tube", "saturation", "air", "fatter", "hype", "mix" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The user's own settings, on a source other than INPUT.
        TarnelTubeProcessor processor;
        // Source 1, which reads as GUITAR, so a refused input shows up as the source staying there
        // rather than going back to INPUT.
        setPlain (processor, "source", 1.0f);
        setPlain (processor, "saturation", 60.0f);
        setPlain (processor, "mix", 70.0f);
        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);

        auto* valueInterface = openSourceKnobsValueInterface (*editor);
        ASSERT_NE (valueInterface, nullptr);

        // Normalised values of every parameter before the input, to prove that a refused input
        // writes nothing at all.
        std::vector<float> before;
        for (auto* parameter : processor.getParameters())
            before.push_back (parameter->getValue());

        HostLog log (processor);
        c.set (*valueInterface);

        if (c.pickedSource < 0)
        {
            // No events whatsoever: no value changes and no gestures.
            EXPECT_EQ (log.events, Events {});
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ (processor.getParameters()[(int) i]->getValue(), before[i])
                    << processor.getParameters()[(int) i]->getName (64);
            EXPECT_EQ (valueInterface->getCurrentValueAsString(), juce::String ("GUITAR"));
        }
        else
        {
            EXPECT_EQ (plainValue (processor, "source"), (float) c.pickedSource);
            EXPECT_EQ (log.valueChanges(), picked);
            // A changed mix shows that a suggestion was applied; for 99 it is source 6's, whose
            // values are not checked here.
            EXPECT_NE (plainValue (processor, "mix"), 70.0f);
        }

        // Only VOCALS has its suggestion values checked, through the shared helper.
        if (c.pickedSource == 4)
            expectVocalsSuggestion (processor);

        editor->removeFromDesktop();
    }
}

// The other knobs read a screen reader's text as a number, as they always
// have; a value that is no number leaves them where they are.
TEST (TarnelEditor, AScreenReaderSetsAKnobByNumberAndNeverByNaN)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "the accessibility handler needs a window";

    // Sets saturation away from its default, so a NaN that moved it would be noticed.
    TarnelTubeProcessor processor;
    setPlain (processor, "saturation", 60.0f);
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);

    auto* handler = editor->saturationKnob.slider.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);

    // NaN is ignored and the value stays at 60.
    value->setValue (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (plainValue (processor, "saturation"), 60.0f);

    // On this knob text is parsed as a number, unlike the source knob.
    value->setValueAsString ("42");
    EXPECT_EQ (plainValue (processor, "saturation"), 42.0f);

    value->setValue (30.0);
    EXPECT_EQ (plainValue (processor, "saturation"), 30.0f);

    editor->removeFromDesktop();
}

// Sets an environment variable, overwriting any current value, and unsets it on destruction
// whatever it held before. Only the pointer is kept, so the name must outlive the object; string
// literals do.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* n, const char* value) : name (n) { ::setenv (name, value, 1); }
    ~ScopedEnvironmentVariable() { ::unsetenv (name); }

private:
    const char* name;
};

TEST (TarnelEditor, SnapshotStartOpensTheSourcePanelOnDrumsWithoutThePreset)
{
    TarnelTubeProcessor processor;
    setPlain (processor, "saturation", 60.0f);
    setPlain (processor, "mix", 70.0f);
    HostLog log (processor);
    // Drops anything recorded so far, so only the editor's opening writes are compared.
    log.events.clear();

    ScopedEnvironmentVariable snapshot ("TN_SNAPSHOT_OPEN", ""); // present, whatever its value
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    // With the variable present the editor opens the panel on DRUMS (source 5) and writes only
    // "source": saturation, mix and tube keep their values and no gesture is sent.
    EXPECT_TRUE (editor->sourcePanel.open);
    EXPECT_TRUE (editor->sourcePanel.knob.isVisible());
    EXPECT_EQ (plainValue (processor, "source"), 5.0f);
    EXPECT_EQ (editor->sourcePanel.optionNames, juce::StringArray ({ "OH", "DRUM BUSS", "FULL DRUMS" }));

    EXPECT_EQ (log.valueChanges(), Events ({ "source" }));
    EXPECT_EQ (log.gestures(), 0);
    EXPECT_EQ (plainValue (processor, "saturation"), 60.0f);
    EXPECT_EQ (plainValue (processor, "mix"), 70.0f);
    EXPECT_EQ (plainValue (processor, "tube"), 0.0f);
}

TEST (TarnelEditor, WithoutTheSnapshotVariableThePanelStartsClosed)
{
    ::unsetenv ("TN_SNAPSHOT_OPEN");
    TarnelTubeProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_FALSE (editor->sourcePanel.open);
    EXPECT_FALSE (editor->sourcePanel.knob.isVisible());
    EXPECT_EQ (plainValue (processor, "source"), 0.0f);
}

TEST (TarnelEditor, TheFaceCarriesItsArtworkAndTheBadgeIsBound)
{
    TarnelTubeProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    // 2400 by 1120 is twice the 1200 by 560 design size.
    ASSERT_TRUE (editor->face.faceImage.isValid());
    EXPECT_EQ (editor->face.faceImage.getWidth(), 2400);
    EXPECT_EQ (editor->face.faceImage.getHeight(), 1120);
    EXPECT_TRUE (static_cast<bool> (editor->face.onBadgeClicked));

    // Fully opaque: nothing of the rack behind it shows through.
    const auto& image = editor->face.faceImage;
    // Samples every 37th row and 41st column rather than every pixel; the ASSERT stops at the
    // first pixel that is not fully opaque.
    for (int y = 0; y < image.getHeight(); y += 37)
        for (int x = 0; x < image.getWidth(); x += 41)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}

TEST (TarnelEditor, ClosedWhileAKnobIsHeldTheHostSeesTheGestureEnd)
{
    struct Case
    {
        const char* id;
        tnui::TnKnob& (*knobOf) (TarnelEditor&);
    };

    const Case cases[] = {
        { "input", [] (TarnelEditor& e) -> tnui::TnKnob& { return e.inputKnob; } },
        { "saturation", [] (TarnelEditor& e) -> tnui::TnKnob& { return e.saturationKnob; } },
        { "air", [] (TarnelEditor& e) -> tnui::TnKnob& { return e.airKnob; } },
        { "fatter", [] (TarnelEditor& e) -> tnui::TnKnob& { return e.fatterKnob; } },
        { "mix", [] (TarnelEditor& e) -> tnui::TnKnob& { return e.mixKnob; } },
        { "output", [] (TarnelEditor& e) -> tnui::TnKnob& { return e.outputKnob; } },
        { "source", [] (TarnelEditor& e) -> tnui::TnKnob& { return e.sourcePanel.knob; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Held in a unique_ptr so that it can be destroyed explicitly after the editor, inside
        // each iteration.
        auto processor = std::make_unique<TarnelTubeProcessor>();

        {
            HostLog log (*processor);
            auto editor = openEditor (*processor);
            ASSERT_NE (editor, nullptr);

            auto& panel = editor->sourcePanel;
            panel.mouseUp (mouseEventAt (panel, 10, 100)); // shows the source knob; the face knobs are always shown

            auto& slider = c.knobOf (*editor).slider;
            // Pressing at the knob's centre and dragging 60 pixels up starts a gesture, which must
            // be the first logged event.
            const auto centre = slider.getLocalBounds().getCentre().toFloat();
            slider.mouseDown (mouseEventAt (slider, centre.x, centre.y));
            slider.mouseDrag (mouseEventAt (slider, centre.x, centre.y - 60.0f));
            ASSERT_EQ (log.events.front(), "begin " + std::string (c.id));
            ASSERT_EQ (log.count ("end"), 0);

            editor.reset(); // the host closes the window before the button comes up

            // Destroying the editor mid-drag must close the gesture exactly once, as the last
            // event.
            EXPECT_EQ (log.count ("begin"), 1);
            EXPECT_EQ (log.count ("end"), 1);
            EXPECT_EQ (log.events.back(), "end " + std::string (c.id));

            // Nothing else is written on the way out (no source preset either).
            for (const auto& id : log.valueChanges())
                EXPECT_EQ (id, c.id);
        }

        // The framework asserts if the processor goes with a gesture still open.
        processor.reset();
    }
}

// Looks only at top-level desktop components that are AlertWindows.
std::vector<juce::AlertWindow*> alertsOnDesktop()
{
    std::vector<juce::AlertWindow*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            found.push_back (alert);

    return found;
}

// Scans every pixel for an exact match, alpha included; returns false for an empty image.
bool holdsColour (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;

    return false;
}

TEST (TarnelEditor, TheAboutBoxWearsTheKitsLookAndGoesWithTheEditor)
{
    auto& desktop = juce::Desktop::getInstance();
    // Desktop count before anything opens, so the end of the test can check that every window it
    // added is gone.
    const int desktopBefore = desktop.getNumComponents();
    auto processor = std::make_unique<TarnelTubeProcessor>();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);

    auto clickBadge = [&editor]
    {
        // badgeArea is in face coordinates, so its centre can be used as the mouse position on the
        // face directly.
        const auto badge = TarnelFace::badgeArea().getCentre();
        editor->face.mouseUp (mouseEventAt (editor->face, badge.x, badge.y));
    };

    // The click returns with the box up, waiting for its button.
    clickBadge();
    auto boxes = alertsOnDesktop();
    // mouseUp returns with the box already on the desktop, not closed, so it does not run modally
    // inside the click.
    ASSERT_EQ (boxes.size(), 1u);
    auto* box = boxes.front();
    EXPECT_TRUE (box->isShowing());
    EXPECT_EQ (box->getName(), "Tarnel Tube");
    EXPECT_TRUE (box->getDescription().contains (juce::String::fromUTF8 (
        "Tarnel Tube \xe2\x80\x94 tube saturation, air and weight for every track, bus and master.\nMODEL TN-1\n\n")));
    // The version comes from productVersion, so the text follows the build's version.
    EXPECT_TRUE (box->getDescription().endsWith ("\n\nVersion " + juce::String (productVersion) + " by Halvern."));
    EXPECT_EQ (box->getNumButtons(), 1);

    // Wide enough for the first line in the message font: no word of it wraps alone.
    const auto firstLine = juce::String::fromUTF8 (
        "Tarnel Tube \xe2\x80\x94 tube saturation, air and weight for every track, bus and master.");
    // Must exceed the first line's width in the look-and-feel's message font by more than 20
    // pixels.
    EXPECT_GT ((float) box->getWidth(), box->getLookAndFeel().getAlertWindowMessageFont().getStringWidthFloat (firstLine) + 20.0f);

    // The kit's alert colours: outline at the edge, background inside, the text's colour in the words.
    const auto image = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
    // The leftmost column at half height must be the outline colour, and 4 pixels in, the
    // background colour.
    EXPECT_EQ (image.getPixelAt (0, image.getHeight() / 2), juce::Colour (0xff3e3a36));
    EXPECT_EQ (image.getPixelAt (4, image.getHeight() / 2), juce::Colour (0xff2a2622));
    EXPECT_TRUE (holdsColour (image, juce::Colour (0xffe9e8e6)));

    // One box at a time.
    clickBadge();
    // A second click while the box is up must not add another.
    EXPECT_EQ (alertsOnDesktop().size(), 1u);

    // Its button closes it; the badge then opens a new one.
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->triggerClick();

    // Closing happens asynchronously, so the message loop is pumped until no alert is left, up to
    // eventWaitMs.
    EXPECT_TRUE (pumpUntil ([] { return alertsOnDesktop().empty(); }, eventWaitMs));
    clickBadge();
    EXPECT_EQ (alertsOnDesktop().size(), 1u);

    // Closing the editor takes the box with it, here on the message thread:
    // nothing is left for the framework to delete when the plug-in goes.
    editor.reset();
    EXPECT_TRUE (alertsOnDesktop().empty());
    // No modal component may remain once the editor is gone.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    processor.reset();
    // Once the processor is gone too, the desktop must be back to its starting count.
    EXPECT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() == desktopBefore; }, eventWaitMs));
}

struct SharpnessCase
{
    float windowScale;
    float pixelDensity;
};

// The meters' dial and legend come from cached images. Wherever a meter lands
// on the pixel grid (window scales put it at fractional pixels), the cached
// picture must be as sharp as drawing it straight there: a resampled image
// loses a quarter or more of its edge energy, while two sharp drawings of the
// same dial a fraction of a pixel apart differ by a few percent. Laid on the
// pixel grid as drawn, the cached picture is the direct one but for rounding.
TEST (TarnelEditor, VuDialsAreAsSharpAsDrawingThemDirectlyAtEveryScale)
{
    // Window scales and pixel densities, including fractional ones such as 1.25 and 1.5, that put
    // the meters at fractional pixel positions.
    const SharpnessCase cases[] = {
        { 0.6f, 1.0f }, { 1.0f, 1.0f }, { 1.25f, 1.0f }, { 1.5f, 1.0f },
        { 1.0f, 2.0f }, { 0.6f, 2.0f }, { 1.25f, 2.0f }, { 1.25f, 1.5f },
    };

    TarnelTubeProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.windowScale) + " x" + juce::String (c.pixelDensity));
        // Rounded to whole pixels, e.g. 1.25 gives 1500 by 700 and 0.6 gives 720 by 336.
        editor->setSize (juce::roundToInt (1200.0f * c.windowScale), juce::roundToInt (560.0f * c.windowScale));

        // Renders the whole editor at the case's pixel density; the same call is made with and
        // without the cached images.
        auto render = [&] { return editor->createComponentSnapshot (editor->getLocalBounds(), true, c.pixelDensity); };
        const auto cached = render();
        juce::Image direct;
        {
            const ScopedUncachedDrawing uncached;
            direct = render();
        }

        for (auto* vu : { &editor->inputVu, &editor->outputVu })
        {
            // The meter's area in editor coordinates, scaled to snapshot pixels and widened to
            // whole pixels, so a fractional edge such as 146.25 starts the area at 146.
            const auto area = (editor->getLocalArea (vu, vu->getLocalBounds().toFloat()) * c.pixelDensity)
                                  .getSmallestIntegerContainer();
            const double sharp = edgeEnergy (direct, area);
            // A floor of 100 makes sure the dial is actually present in the direct picture before
            // any ratios are taken.
            ASSERT_GT (sharp, 100.0) << "the dial is drawn";
            // The cached picture must keep at least 95% of the direct picture's edge energy.
            EXPECT_GE (edgeEnergy (cached, area) / sharp, 0.95) << vu->getName() << " " << area.toString();
            EXPECT_LT (meanDifference (cached, direct, area), 0.5) << "in the same place (a pixel off is 2.5 or more)";
        }
    }
}

TEST (TarnelEditor, MetersMoveWhenAudioFlows)
{
    TarnelTubeProcessor processor;
    // Hype on and 12 on the input, so that the audio below gives enough level and gain reduction
    // for every meter to move.
    setPlain (processor, "hype", 1.0f);
    setPlain (processor, "input", 12.0f);
    // Two inputs, two outputs, 48 kHz, 512-sample blocks, matching the buffer below.
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    // Needles rest at zero before any audio.
    EXPECT_EQ (editor->inputVu.getNeedlePosition(), 0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;

    for (int block = 0; block < 60; ++block)
    {
        // A 220 Hz sine at 0.7 amplitude; the phase steps by 2π·220/48000 ≈ 0.0288 rad per sample
        // and carries over between blocks. 60 blocks × 512 = 30720 samples, 0.64 s. The buffer is
        // refilled each block because processBlock works on it in place.
        for (int i = 0; i < 512; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.7f * (float) std::sin (phase));

        processor.processBlock (buffer, midi);
    }

    // The needles ease at the editor's pace, which a busy machine slows.
    EXPECT_TRUE (pumpUntil (
        [&editor] {
            // Both needles must pass half scale and the eased gain-reduction level must pass 0.1
            // before the wait runs out.
            return editor->inputVu.getNeedlePosition() > 0.5f && editor->outputVu.getNeedlePosition() > 0.5f
                   && editor->grLeds.getEasedLevel() > 0.1f;
        },
        eventWaitMs))
        << "needles " << editor->inputVu.getNeedlePosition() << ", " << editor->outputVu.getNeedlePosition()
        << ", leds " << editor->grLeds.getEasedLevel();
    // Called after the editor has seen the audio, matching the prepareToPlay above.
    processor.releaseResources();
}
} // namespace
