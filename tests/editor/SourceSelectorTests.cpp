#include "editor/TnSource.h"
#include "engine/TarnelTubeProcessor.h"
#include "tests/common/ComponentTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// A panel at the product's size with counters on its callbacks.
struct Panel
{
    explicit Panel (float source = 0.0f, float option = 0.0f)
    {
        setParameterPlain (sourceParameter, source);
        setParameterPlain (optionParameter, option);
        panel.setSize (198, 184);
        panel.onPick = [this] { ++picks; };
        panel.onOpenChanged = [this] { ++openChanges; };
    }

    void click (float x, float y) { panel.mouseUp (mouseEventAt (panel, x, y)); }

    void openIt()
    {
        click (5.0f, 5.0f);
        picks = openChanges = 0;
    }

    TarnelTubeProcessor processor;
    juce::RangedAudioParameter& sourceParameter = *processor.apvts.getParameter ("source");
    juce::RangedAudioParameter& optionParameter = *processor.apvts.getParameter ("subsource");
    tnui::TnSource panel { processor.apvts };
    int picks = 0, openChanges = 0;
};

juce::StringArray names (std::initializer_list<const char*> list)
{
    juce::StringArray result;

    for (auto* s : list)
        result.add (s);

    return result;
}

TEST (TnSource, AnyClickOpensAndTheTitleCloses)
{
    // Closed, the position does not matter: even where a source name or a chip would be.
    for (auto p : { juce::Point<float> (5.0f, 5.0f), { 99.0f, 27.0f }, { 99.0f, 164.0f }, { 190.0f, 180.0f } })
    {
        SCOPED_TRACE (p.toString());
        Panel t (1.0f);
        HostLog log (t.processor);

        EXPECT_FALSE (t.panel.open);
        EXPECT_FALSE (t.panel.knob.isVisible());
        t.click (p.x, p.y);

        EXPECT_TRUE (t.panel.open);
        EXPECT_TRUE (t.panel.knob.isVisible());
        EXPECT_EQ (t.openChanges, 1);
        EXPECT_EQ (t.picks, 0);
        EXPECT_TRUE (log.events.empty());
    }

    Panel t (1.0f);
    t.openIt();

    // The title box (49, -4, 100, 14) closes; just below it is an empty spot.
    t.click (99.0f, 10.0f);
    EXPECT_TRUE (t.panel.open);
    EXPECT_EQ (t.openChanges, 0);

    t.click (148.5f, 9.5f);
    EXPECT_FALSE (t.panel.open);
    EXPECT_FALSE (t.panel.knob.isVisible());
    EXPECT_EQ (t.openChanges, 1);
}

TEST (TnSource, ClickingASourceNameSetsOnlyTheSource)
{
    Panel t (1.0f, 2.0f); // GUITAR, MIC
    t.openIt();
    EXPECT_EQ (t.panel.optionNames, names ({ "DI", "AMP", "MIC" }));
    HostLog log (t.processor);

    t.click (99.0f, 27.0f); // PIANO

    EXPECT_EQ (log.events, Events ({ "set source 3" }));
    EXPECT_EQ (t.picks, 1);
    EXPECT_EQ (t.panel.optionNames, names ({ "ACOUSTIC", "ELECTRIC", "RHODES" }));
    EXPECT_EQ (t.panel.optionBounds.size(), 3);
    EXPECT_EQ (plainValue (t.optionParameter), 2.0f);
    EXPECT_EQ (t.panel.knob.slider.getValue(), 3.0);
    EXPECT_TRUE (t.panel.open);
}

TEST (TnSource, NameHitBoxesAreCentredOnTheAnchors)
{
    struct Case
    {
        float x, y;
        float expected;
    };

    // Boxes are 72 x 20 around each anchor whatever the text's alignment.
    const Case cases[] = {
        { 89.0f, 123.0f, 0.0f },  // right of INPUT's anchor, where no text is
        { 23.0f, 113.0f, 0.0f },  // INPUT's top-left corner
        { 7.0f, 92.9f, 1.0f },    // GUITAR
        { 59.0f, 43.0f, 2.0f },   // BASS
        { 134.9f, 17.0f, 3.0f },  // PIANO
        { 104.0f, 50.0f, 4.0f },  // VOCALS, left of its anchor
        { 190.0f, 90.0f, 5.0f },  // DRUMS
        { 139.0f, 132.0f, 6.0f }, // MIX
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y));
        Panel t (c.expected == 1.0f ? 2.0f : 1.0f);
        t.openIt();
        t.click (c.x, c.y);
        EXPECT_EQ (plainValue (t.sourceParameter), c.expected);
        EXPECT_EQ (t.picks, 1);
    }
}

TEST (TnSource, ClickingAnOptionSetsOnlyTheOption)
{
    Panel t (4.0f); // VOCALS
    t.openIt();
    ASSERT_EQ (t.panel.optionBounds.size(), 4);
    HostLog log (t.processor);

    const auto chip = t.panel.optionBounds[2];
    t.click (chip.getCentreX(), chip.getCentreY());

    EXPECT_EQ (log.events, Events ({ "set subsource 2" }));
    EXPECT_EQ (plainValue (t.sourceParameter), 4.0f);
    EXPECT_EQ (t.picks, 1);
}

TEST (TnSource, AClickOnNothingDoesNothing)
{
    Panel t (6.0f, 1.0f);
    t.openIt();
    HostLog log (t.processor);

    // Left of GUITAR's box, between INPUT's and GUITAR's, and below the chips.
    for (auto p : { juce::Point<float> (3.0f, 83.0f), { 10.0f, 100.0f }, { 99.0f, 178.0f } })
        t.click (p.x, p.y);

    EXPECT_TRUE (log.events.empty());
    EXPECT_TRUE (t.panel.open);
    EXPECT_EQ (t.picks, 0);
    EXPECT_EQ (t.openChanges, 0);
}

TEST (TnSource, TurningTheKnobRebuildsOptionsAndPicksOnRelease)
{
    Panel t (1.0f, 1.0f); // GUITAR, AMP
    t.openIt();
    HostLog log (t.processor);

    auto& slider = t.panel.knob.slider;
    slider.mouseDown (mouseEventAt (slider, 44.0f, 44.0f));
    // 250 px turn the whole way; 125 px up is half of it, three sources on.
    slider.mouseDrag (mouseEventAt (slider, 44.0f, 20.0f));
    slider.mouseDrag (mouseEventAt (slider, 44.0f, -81.0f));

    EXPECT_EQ (plainValue (t.sourceParameter), 4.0f);
    EXPECT_EQ (t.panel.optionNames, names ({ "SINGLE", "MALE", "FEMALE", "BV" }));
    EXPECT_EQ (t.picks, 0);

    slider.mouseUp (mouseEventAt (slider, 44.0f, -81.0f));
    EXPECT_EQ (t.picks, 1);
    EXPECT_EQ (plainValue (t.optionParameter), 1.0f);

    // The knob's turn is one gesture on "source".
    ASSERT_GE (log.events.size(), 3u);
    EXPECT_EQ (log.events.front(), "begin source");
    EXPECT_EQ (log.events.back(), "end source");
}

// The slider ends a drag on every release, moved or not; only a press that
// turned the knob is a pick, even when it came back to where it started. The
// host moving "source" under a held knob is no turn of the user's.
TEST (TnSource, OnlyAPressThatTurnsTheKnobIsAPick)
{
    using Slider = juce::Slider;
    using Host = std::function<void (float)>; // moves "source" as automation does

    struct Case
    {
        const char* what;
        void (*press) (Slider&, const Host&);
        float source;
        int picks;
    };

    // From GUITAR; 250 px turn the whole way, about 42 px a source.
    const Case cases[] = {
        { "a click",
          [] (Slider& s, const Host&) {
              s.mouseDown (mouseEventAt (s, 44.0f, 44.0f));
              s.mouseUp (mouseEventAt (s, 44.0f, 44.0f));
          },
          1.0f, 0 },
        { "a move too short to reach the next source",
          [] (Slider& s, const Host&) {
              s.mouseDown (mouseEventAt (s, 44.0f, 44.0f));
              s.mouseDrag (mouseEventAt (s, 44.0f, 30.0f));
              s.mouseUp (mouseEventAt (s, 44.0f, 30.0f));
          },
          1.0f, 0 },
        { "a turn away and back",
          [] (Slider& s, const Host&) {
              s.mouseDown (mouseEventAt (s, 44.0f, 44.0f));
              s.mouseDrag (mouseEventAt (s, 44.0f, -81.0f));
              s.mouseDrag (mouseEventAt (s, 44.0f, 44.0f));
              s.mouseUp (mouseEventAt (s, 44.0f, 44.0f));
          },
          1.0f, 1 },
        { "a double-click, back to INPUT",
          [] (Slider& s, const Host&) {
              s.mouseDown (mouseEventAt (s, 44.0f, 44.0f));
              s.mouseUp (mouseEventAt (s, 44.0f, 44.0f));
              s.mouseDown (mouseEventAt (s, 44.0f, 44.0f, {}, 2));
              s.mouseUp (mouseEventAt (s, 44.0f, 44.0f, {}, 2));
              s.mouseDoubleClick (mouseEventAt (s, 44.0f, 44.0f, {}, 2));
          },
          0.0f, 1 },
        { "a turn of the wheel",
          [] (Slider& s, const Host&) {
              s.mouseWheelMove (mouseEventAt (s, 44.0f, 44.0f), { 0.0f, 0.1f, false, false, false });
          },
          2.0f, 1 },
        { "a press held still while the host moves the source",
          [] (Slider& s, const Host& host) {
              s.mouseDown (mouseEventAt (s, 44.0f, 44.0f));
              host (5.0f);
              s.mouseUp (mouseEventAt (s, 44.0f, 44.0f));
          },
          5.0f, 0 },
        { "a turn while the host moves the source",
          [] (Slider& s, const Host& host) {
              s.mouseDown (mouseEventAt (s, 44.0f, 44.0f));
              s.mouseDrag (mouseEventAt (s, 44.0f, -81.0f));
              host (5.0f);
              s.mouseUp (mouseEventAt (s, 44.0f, -81.0f));
          },
          5.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Panel t (1.0f, 1.0f);
        t.openIt();

        c.press (t.panel.knob.slider, [&t] (float source) { setPlainValue (t.sourceParameter, source); });

        EXPECT_EQ (plainValue (t.sourceParameter), c.source);
        EXPECT_EQ (t.picks, c.picks);
    }

    // A click after a turn is still no pick: nothing of the turn is left over.
    Panel t (1.0f, 1.0f);
    t.openIt();
    auto& slider = t.panel.knob.slider;
    cases[2].press (slider, {});
    cases[0].press (slider, {});
    EXPECT_EQ (t.picks, 1);
}

TEST (TnSource, OptionsFollowTheSourceWhoeverChangesIt)
{
    struct Case
    {
        float source;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { 0.0f, {} },
        { 2.0f, names ({ "DI", "AMP", "MIC" }) },
        { 5.0f, names ({ "OH", "DRUM BUSS", "FULL DRUMS" }) },
        { 6.0f, names ({ "BUS", "MASTER" }) },
    };

    Panel t;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        setParameterPlain (t.sourceParameter, c.source); // the host, while the panel is closed
        EXPECT_EQ (t.panel.optionNames, c.expected);
        ASSERT_EQ (t.panel.optionBounds.size(), c.expected.size());

        if (c.expected.isEmpty())
            continue;

        // One row at y 156, 16 high, gaps of 6, centred in the panel.
        const auto& b = t.panel.optionBounds;

        for (int i = 0; i < b.size(); ++i)
        {
            EXPECT_FLOAT_EQ (b[i].getY(), 156.0f);
            EXPECT_FLOAT_EQ (b[i].getHeight(), 16.0f);
            EXPECT_GT (b[i].getWidth(), 12.0f);

            if (i > 0)
            {
                EXPECT_NEAR (b[i].getX() - b[i - 1].getRight(), 6.0f, 1e-4);
            }
        }

        EXPECT_NEAR (b.getFirst().getX(), 198.0f - b.getLast().getRight(), 1e-3);
    }
}

TEST (TnSource, LayoutScalesWithTheWidth)
{
    Panel t (4.0f);
    EXPECT_EQ (t.panel.knob.getBounds(), juce::Rectangle<int> (55, 39, 88, 88));
    const auto narrowRow = t.panel.optionBounds;

    t.panel.setSize (396, 368);
    EXPECT_EQ (t.panel.knob.getBounds(), juce::Rectangle<int> (110, 78, 176, 176));
    ASSERT_EQ (t.panel.optionBounds.size(), 4);
    EXPECT_FLOAT_EQ (t.panel.optionBounds[0].getY(), 312.0f);
    EXPECT_FLOAT_EQ (t.panel.optionBounds[0].getHeight(), 32.0f);
    EXPECT_NEAR (t.panel.optionBounds[1].getX() - t.panel.optionBounds[0].getRight(), 12.0f, 1e-4);
    // Text measured at twice the height: the chips are about twice as wide.
    EXPECT_NEAR (t.panel.optionBounds[0].getWidth(), 2.0f * narrowRow[0].getWidth(), 2.0f);

    // The title box scales too, to (98, -8, 200, 28): inside the unscaled box is not enough.
    t.openIt();
    t.panel.mouseUp (mouseEventAt (t.panel, 60.0f, 5.0f));
    EXPECT_TRUE (t.panel.open);
    t.panel.mouseUp (mouseEventAt (t.panel, 297.0f, 19.0f));
    EXPECT_FALSE (t.panel.open);
}

// Is the left padding of option chip i amber (a selected, powered chip)?
bool chipLit (Panel& t, int i)
{
    const auto b = t.panel.optionBounds[i];
    const auto c = paintComponent (t.panel).getPixelAt ((int) b.getX() + 3, (int) b.getCentreY());
    return c.getRed() > 0xc0 && c.getRed() > c.getBlue() + 0x60;
}

TEST (TnSource, SelectedChipFollowsTheOptionAndPower)
{
    Panel t (6.0f, 1.0f); // MIX, MASTER
    t.openIt();
    ASSERT_EQ (t.panel.optionBounds.size(), 2);
    EXPECT_FALSE (chipLit (t, 0));
    EXPECT_TRUE (chipLit (t, 1));

    // Unpowered the selection is hidden, yet picking still works.
    t.panel.setPowered (false);
    EXPECT_FALSE (chipLit (t, 1));
    const auto first = t.panel.optionBounds[0];
    t.click (first.getCentreX(), first.getCentreY());
    EXPECT_EQ (plainValue (t.optionParameter), 0.0f);
    EXPECT_EQ (t.picks, 1);
    t.panel.setPowered (true);
    EXPECT_TRUE (chipLit (t, 0));

    // An option beyond what MIX offers selects no chip.
    setParameterPlain (t.optionParameter, 3.0f);
    EXPECT_FALSE (chipLit (t, 0));
    EXPECT_FALSE (chipLit (t, 1));
}

TEST (TnSource, InputHasNoChipsAndNoHint)
{
    // Compare the bottom strip (chips and hint, y 150..184) of INPUT with that of an
    // empty panel: the open backing alone.
    auto bottomStripInked = [] (float source) {
        Panel t (source);
        t.openIt();
        t.panel.knob.setVisible (false);
        const auto image = paintComponent (t.panel);
        const auto backing = image.getPixelAt (20, 140);
        int differing = 0;

        for (int y = 150; y < 182; ++y)
            for (int x = 12; x < 186; ++x)
                differing += image.getPixelAt (x, y) != backing ? 1 : 0;

        return differing;
    };

    EXPECT_EQ (bottomStripInked (0.0f), 0);
    EXPECT_GT (bottomStripInked (6.0f), 0);
}

TEST (TnSource, HoverOnlyWhileOpen)
{
    Panel t (1.0f);
    const auto chip = t.panel.optionBounds[1];

    t.panel.mouseMove (mouseEventAt (t.panel, chip.getCentreX(), chip.getCentreY()));
    EXPECT_EQ (t.panel.hoverOption, -1);

    t.openIt();
    t.panel.mouseMove (mouseEventAt (t.panel, chip.getCentreX(), chip.getCentreY()));
    EXPECT_EQ (t.panel.hoverOption, 1);
    t.panel.mouseMove (mouseEventAt (t.panel, 5.0f, 100.0f));
    EXPECT_EQ (t.panel.hoverOption, -1);
    t.panel.mouseMove (mouseEventAt (t.panel, chip.getCentreX(), chip.getCentreY()));
    t.panel.mouseExit (mouseEventAt (t.panel, 300.0f, 100.0f));
    EXPECT_EQ (t.panel.hoverOption, -1);
}

TEST (TnSource, ClosedPanelLooksTheSameForEverySource)
{
    Panel input (0.0f);
    const auto reference = paintComponent (input.panel);

    Panel vocals (4.0f, 3.0f);
    const auto other = paintComponent (vocals.panel);

    int differing = 0;

    for (int y = 0; y < 184; ++y)
        for (int x = 0; x < 198; ++x)
            differing += reference.getPixelAt (x, y) != other.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}
} // namespace
