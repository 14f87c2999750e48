/*
 * Tests the tube chip row, the hype neon and the power lamp, each bound to a parameter of a real
 * TarnelTubeProcessor. HostLog records what reaches the host. A user action must arrive as one
 * begin, set and end gesture, while a host change made through setParameterPlain must show in the
 * widget with only a set. Being unpowered only hides the lit look and never stops a pick or a
 * toggle. paintComponent pixel probes stand in for looking at the drawn widget.
 */
#include "editor/TnNeon.h"
#include "editor/TnPower.h"
#include "editor/TnTubeChips.h"
#include "engine/Parameters.h"
#include "engine/TarnelTubeProcessor.h"
#include "tests/common/ComponentTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Six chips 40 x 16 in a row, 4 apart, starting at x = 2.
void layOutChips (tnui::TnTubeChips& chips)
{
    // A width of 300 holds the row, whose last chip ends at 2 + 44 * 5 + 40 = 262.
    chips.setSize (300, 20);
    juce::Array<juce::Rectangle<float>> bounds;

    // For example, chip 3 starts at 2 + 44 * 3 = 134 and spans x 134 to 174.
    for (int i = 0; i < 6; ++i)
        bounds.add ({ 2.0f + 44.0f * (float) i, 2.0f, 40.0f, 16.0f });

    chips.setChipBounds (bounds);
}

// A press on an unselected chip sets the tube inside one gesture. A press on the selected chip, or
// in a gap, logs nothing.
TEST (TubeChips, APressSelectsItsTubeAsOneGesture)
{
    struct Case
    {
        float x;
        bool powered;
        Events expected;
    };

    // Row 1 is chip 3's middle at 154. Row 2 is just inside chip 5's right edge at 262. Row 3 is
    // inside chip 0, which is selected on a fresh processor. Row 4 is in the gap from 42 to 46.
    // Row 5 is inside chip 4, which spans 178 to 218.
    const Case cases[] = {
        { 2.0f + 44.0f * 3 + 20.0f, true, { "begin tube", "set tube 3", "end tube" } },
        { 2.0f + 44.0f * 5 + 39.5f, true, { "begin tube", "set tube 5", "end tube" } },
        { 22.0f, true, {} },                                                    // already selected
        { 43.0f, true, {} },                                                    // in the gap
        { 2.0f + 44.0f * 4 + 1.0f, false, { "begin tube", "set tube 4", "end tube" } }, // unpowered still picks
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // Each case uses a fresh processor, so tube 0 is selected before the press.
        TarnelTubeProcessor processor;
        tnui::TnTubeChips chips (tubeNames, *processor.apvts.getParameter ("tube"));
        layOutChips (chips);
        chips.setPowered (c.powered);

        // The log starts after setup, so laying out the chips and setting power add no events.
        HostLog log (processor);
        chips.mouseDown (mouseEventAt (chips, c.x, 10.0f));
        EXPECT_EQ (log.events, c.expected);
    }
}

TEST (TubeChips, HostChangeMovesTheSelectionWithoutAGesture)
{
    TarnelTubeProcessor processor;
    auto& tube = *processor.apvts.getParameter ("tube");
    tnui::TnTubeChips chips (tubeNames, tube);
    layOutChips (chips);

    // Samples 3 px inside a chip's left edge at mid-height; amber means a strong red well above
    // blue.
    auto amberAt = [&chips] (int chip) {
        const auto c = paintComponent (chips).getPixelAt (2 + 44 * chip + 3, 10);
        return c.getRed() > 0xc0 && c.getRed() > c.getBlue() + 0x60;
    };

    EXPECT_TRUE (amberAt (0));
    HostLog log (processor);
    // Acting as the host, this logs a bare set with no begin or end.
    setParameterPlain (tube, 2.0f);
    EXPECT_EQ (log.events, Events ({ "set tube 2" }));
    EXPECT_FALSE (amberAt (0));
    EXPECT_TRUE (amberAt (2));

    // Unpowered, no chip looks selected; with power back the selection returns.
    chips.setPowered (false);
    // Power off hides the selection but leaves tube at 2, so turning power back on shows it again.
    EXPECT_FALSE (amberAt (2));
    chips.setPowered (true);
    EXPECT_TRUE (amberAt (2));
}

// Chip hit boxes are half-open: the left and top edges count as inside, the right and bottom edges
// do not.
TEST (TubeChips, ChipAtExcludesRightAndBottomEdges)
{
    TarnelTubeProcessor processor;
    tnui::TnTubeChips chips (tubeNames, *processor.apvts.getParameter ("tube"));
    // Two touching chips, spanning x 10 to 30 and x 30 to 50, both with y from 0 to 10.
    const juce::Rectangle<float> bounds[] = { { 10.0f, 0.0f, 20.0f, 10.0f }, { 30.0f, 0.0f, 20.0f, 10.0f } };
    chips.setChipBounds (juce::Array<juce::Rectangle<float>> (bounds, 2));

    struct Case
    {
        float x, y;
        int expected;
    };

    const Case cases[] = {
        { 10.0f, 0.0f, 0 },   // top-left corner is inside
        { 29.99f, 9.99f, 0 },
        { 30.0f, 5.0f, 1 },   // the shared edge belongs to the right-hand chip
        { 50.0f, 5.0f, -1 },  // right edge
        { 20.0f, 10.0f, -1 }, // bottom edge
        { 9.99f, 5.0f, -1 },
        { 20.0f, -0.01f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (chips.chipAt ({ c.x, c.y }), c.expected) << c.x << "," << c.y;

    // With no chip bounds, every point misses.
    chips.chipBounds.clear();
    EXPECT_EQ (chips.chipAt ({ 20.0f, 5.0f }), -1);
}

// Only two captions are given for six laid-out chips, so chips 2 to 5 must stay fully transparent.
TEST (TubeChips, OnlyChipsWithACaptionAreDrawn)
{
    TarnelTubeProcessor processor;
    tnui::TnTubeChips chips (juce::StringArray { "A", "B" }, *processor.apvts.getParameter ("tube"));
    layOutChips (chips);
    const auto image = paintComponent (chips);

    // Chip 1 is sampled at 2 + 44 + 3 = 49.
    EXPECT_GT (image.getPixelAt (2 + 44 + 3, 10).getAlpha(), 0);

    for (int chip = 2; chip < 6; ++chip)
        EXPECT_EQ (image.getPixelAt (2 + 44 * chip + 3, 10).getAlpha(), 0) << chip;
}

TEST (TubeChips, HoverFollowsTheMouseAndClearsOnExit)
{
    TarnelTubeProcessor processor;
    tnui::TnTubeChips chips (tubeNames, *processor.apvts.getParameter ("tube"));
    layOutChips (chips);

    // x 95 lies inside chip 2, which spans 90 to 130.
    chips.mouseMove (mouseEventAt (chips, 2.0f + 44.0f * 2 + 5.0f, 8.0f));
    EXPECT_EQ (chips.hoverIndex, 2);
    // x 43 is in the gap between chips 0 and 1, which clears the hover.
    chips.mouseMove (mouseEventAt (chips, 43.0f, 8.0f));
    EXPECT_EQ (chips.hoverIndex, -1);
    chips.mouseMove (mouseEventAt (chips, 50.0f, 8.0f));
    // Leaving the widget clears a hover that was on chip 1.
    chips.mouseExit (mouseEventAt (chips, 50.0f, 30.0f));
    EXPECT_EQ (chips.hoverIndex, -1);
}

// The neon and the lamp toggle their parameter on a release inside them.
template <typename Switch>
void checkReleaseToggles (const char* id)
{
    SCOPED_TRACE (id);
    TarnelTubeProcessor processor;
    auto& parameter = *processor.apvts.getParameter (id);
    // A normalised value above one half counts as on.
    const bool startsOn = parameter.getValue() > 0.5f;
    const std::string name (id);
    const std::string set = "set " + name + " ";

    Switch widget (parameter);
    widget.setSize (60, 30);
    // The widget's state mirrors the parameter from the start.
    EXPECT_EQ (widget.on, startsOn);

    HostLog log (processor);

    // Releases outside: the right and bottom edges and beyond the top-left.
    for (auto p : { juce::Point<float> (60.0f, 10.0f), { 10.0f, 30.0f }, { -0.5f, 10.0f }, { 10.0f, -1.0f } })
        widget.mouseUp (mouseEventAt (widget, p.x, p.y));

    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (widget.on, startsOn);

    // (59.5, 29.5) is the last inside point, because x 60 and y 30 are the excluded right and
    // bottom edges.
    widget.mouseUp (mouseEventAt (widget, 59.5f, 29.5f));
    // One release flips the value once, logged as begin, set to the opposite value, then end.
    EXPECT_EQ (log.events, Events ({ "begin " + name, set + (startsOn ? "0" : "1"), "end " + name }));
    EXPECT_EQ (widget.on, ! startsOn);

    log.events.clear();
    // The top-left corner is inside, and releasing there flips the value back.
    widget.mouseUp (mouseEventAt (widget, 0.0f, 0.0f));
    EXPECT_EQ (log.events, Events ({ "begin " + name, set + (startsOn ? "1" : "0"), "end " + name }));
    EXPECT_EQ (widget.on, startsOn);

    // The host's own changes show without a gesture.
    log.events.clear();
    // A host flip moves the widget's state and logs only the set.
    setParameterPlain (parameter, startsOn ? 0.0f : 1.0f);
    EXPECT_EQ (widget.on, ! startsOn);
    EXPECT_EQ (log.events, Events ({ set + (startsOn ? "0" : "1") }));
}

TEST (NeonAndPower, ReleaseInsideTogglesOnceAsOneGesture)
{
    checkReleaseToggles<tnui::TnNeon> ("hype");
    checkReleaseToggles<tnui::TnPower> ("power");
}

// The neon starts with hype off, as the toggle below turns it on.
TEST (Neon, UnpoweredNeonNeverGlows)
{
    TarnelTubeProcessor processor;
    auto& hype = *processor.apvts.getParameter ("hype");
    tnui::TnNeon neon (hype);
    neon.setSize (110, 28);
    const auto off = paintComponent (neon);

    // Hype can be switched while the effect is off; it just does not light.
    neon.setPowered (false);
    // Unpowered, the release still turns hype on, yet the image stays identical to the off one.
    neon.mouseUp (mouseEventAt (neon, 50.0f, 14.0f));
    EXPECT_TRUE (neon.on);
    EXPECT_TRUE (sameImage (paintComponent (neon), off));

    neon.setPowered (true);
    const auto lit = paintComponent (neon);
    EXPECT_FALSE (sameImage (lit, off));
    // The border turns amber.
    const auto border = lit.getPixelAt (55, 1);
    EXPECT_GT (border.getRed(), 0xe0);
    EXPECT_LT (off.getPixelAt (55, 1).getRed(), 0x40);
}

TEST (Power, LampShowsThePowerParameter)
{
    TarnelTubeProcessor processor;
    auto& power = *processor.apvts.getParameter ("power");
    tnui::TnPower lamp (power);
    lamp.setSize (80, 50);
    // The lamp's centre is at (67, 32); (57, 32) is 4 px left of its left edge, where only the
    // halo reaches.
    lamp.setLampBounds ({ 61.0f, 26.0f, 12.0f, 12.0f });
    // The lamp shows a pointing hand to mark it as clickable.
    EXPECT_EQ (lamp.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // On: a bright centre and a translucent amber halo around the lamp.
    auto image = paintComponent (lamp);
    EXPECT_GT (image.getPixelAt (67, 32).getRed(), 0xf0);
    EXPECT_GT (image.getPixelAt (67, 32).getGreen(), 0xc0);
    EXPECT_GT (image.getPixelAt (57, 32).getAlpha(), 0x40);
    EXPECT_LT (image.getPixelAt (57, 32).getAlpha(), 0x80);

    setParameterPlain (power, 0.0f);
    image = paintComponent (lamp);
    // Off, the centre is one fixed opaque colour and the halo is gone.
    EXPECT_EQ (image.getPixelAt (67, 32).getARGB(), 0xff6b1512u);
    EXPECT_EQ (image.getPixelAt (57, 32).getAlpha(), 0);
}
} // namespace
