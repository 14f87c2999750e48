/*
 * Drives the kit's button widgets with synthetic mouse events and parameter changes, and checks
 * their layout, gestures, tooltips and painting. HxChoiceRow is bound to a four-way choice on
 * ButtonProcessor and HxToggle to its switch. Clicks call mouseDown and mouseUp directly, and
 * HostLog records the begin, set and end calls the host would see. The shown state must follow the
 * parameter alone, including changes from another thread that appear only after the message loop
 * runs. Disabled widgets are compared pixel by pixel with their enabled painting, and HxLabel's
 * letter collapse and muted colour come last.
 */
#include "KitTestEditor.h"
#include "kit/HxButton.h"
#include "kit/HxChoiceRow.h"
#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxLabel.h"
#include "kit/HxPrimitives.h"
#include "kit/HxToggle.h"
#include "kit/RackPanel.h"
#include "tests/common/ComponentTestSupport.h"
#include "tests/common/HostLog.h"
#include "tests/common/ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace
{
// A processor with a switch and a four-way choice.
struct ButtonProcessor : KitTestProcessor
{
    ButtonProcessor()
    {
        // addParameter takes ownership of each new parameter, and the members only point at them.
        addParameter (power = new juce::AudioParameterBool ({ "power", 1 }, "Power", false));
        addParameter (mode = new juce::AudioParameterChoice ({ "mode", 1 }, "Mode",
                                                             juce::StringArray { "Clean", "Warm", "Hot", "Fuzz" }, 0));
    }

    juce::AudioParameterBool* power = nullptr;
    juce::AudioParameterChoice* mode = nullptr;
};

// Draws into a fresh transparent image, giving reference images to compare widget painting with.
juce::Image drawn (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// The handlers are called directly, so no window or real mouse is needed. The down and up points
// may differ, to test releases elsewhere.
void click (juce::Component& c, juce::Point<float> down, juce::Point<float> up)
{
    c.mouseDown (mouseEventAt (c, down.x, down.y));
    c.mouseUp (mouseEventAt (c, up.x, up.y));
}

TEST (HxChoiceRow, ButtonsAreCentredAndSizedByTheRow)
{
    struct Case
    {
        const char* what;
        int labels, width, gap, maxWidth;
        int buttonWidth;
        std::vector<int> xs;
    };

    // In these cases the width is (row − gaps) / count, floored, capped at maxWidth and never
    // below 10, and the leftover is split to centre the row. Capped at 40, three buttons and two
    // gaps take 128 of 200, so the row starts at 72 / 2 = 36. In the odd case, (103 − 9) / 4
    // floors to 23, and the 2 px left over start the row at 1.
    const Case cases[] = {
        { "fills the row", 3, 200, 4, 100, 64, { 0, 68, 136 } },
        { "capped width, centred", 3, 200, 4, 40, 40, { 36, 80, 124 } },
        { "too narrow: 10 px overhanging both ends", 3, 20, 4, 100, 10, { -9, 5, 19 } },
        { "one choice", 1, 101, 4, 30, 30, { 35 } },
        { "odd leftover", 4, 103, 3, 100, 23, { 1, 27, 53, 79 } },
        { "no labels and no choices, no buttons", 0, 200, 4, 100, 0, {} },
    };

    ButtonProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::StringArray labels;
        for (int i = 0; i < c.labels; ++i)
            labels.add ("C" + juce::String (i));

        // With no labels the row is bound to the switch instead. The cast gives both branches of
        // the conditional the same base type.
        HxChoiceRow row (c.labels > 0 ? (juce::RangedAudioParameter&) *processor.mode : *processor.power, labels);
        row.gap = c.gap;
        row.maxButtonWidth = c.maxWidth;
        EXPECT_EQ (row.indexAt ({ 5, 5 }), -1); // nothing before the first layout
        row.setSize (c.width, 24);

        std::vector<int> xs;
        for (const auto& b : row.getButtons())
        {
            xs.push_back (b.getX());
            EXPECT_EQ (b.getWidth(), c.buttonWidth);
            EXPECT_EQ (b.getY(), 0);
            EXPECT_EQ (b.getHeight(), 24);
        }
        EXPECT_EQ (xs, c.xs);
    }
}

// A point in a gap goes to its nearer neighbour. With gap 4, the gap spans x 64 to 67: 64 and 65
// go to the first button and 66 and 67 to the second. Half a gap beyond the outer edges still
// counts, so x −2 hits and x −3 misses. Any y outside 0 to 23 misses.
TEST (HxChoiceRow, GapsAreSplitBetweenNeighbours)
{
    struct Case
    {
        int gap;
        int x, y;
        int index;
    };

    // Gap 4: buttons at 0, 68, 136, 64 wide. Gap 5: at 1, 69, 137, 63 wide.
    const Case cases[] = {
        { 4, 63, 10, 0 },  { 4, 65, 10, 0 },  { 4, 66, 10, 1 },  { 4, 67, 10, 1 },   { 4, -2, 10, 0 },
        { 4, -3, 10, -1 }, { 4, 201, 10, 2 }, { 4, 202, 10, -1 }, { 4, 100, -1, -1 }, { 4, 100, 24, -1 },
        { 5, 65, 10, 0 },  { 5, 66, 10, -1 }, { 5, 67, 10, 1 }, // the odd middle column is no one's
    };

    ButtonProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gap) + " at " + juce::String (c.x) + ", " + juce::String (c.y));
        HxChoiceRow row (*processor.mode, { "A", "B", "C" });
        row.gap = c.gap;
        row.maxButtonWidth = 100;
        row.setSize (200, 24);
        EXPECT_EQ (row.indexAt ({ c.x, c.y }), c.index);
    }
}

// The host sees one begin, set and end only when press and release land on the same button and
// that button is not already selected. A release over another button, or a disabled row, sends
// nothing, and the pressed index ends at −1 in every case.
TEST (HxChoiceRow, AClickIsOneCompleteGesture)
{
    struct Case
    {
        const char* what;
        int start;
        int pressOn, releaseOn;
        bool enabled;
        Events expected;
        int selected;
    };

    // Three buttons 64 wide at 0, 68, 136; centres 32, 100, 168.
    const float centre[] = { 32.0f, 100.0f, 168.0f };
    const Case cases[] = {
        { "click a choice", 0, 2, 2, true, { "begin mode", "set mode 2", "end mode" }, 2 },
        { "released over another", 0, 1, 2, true, {}, 0 },
        { "the selected one again", 1, 1, 1, true, {}, 1 },
        { "disabled", 0, 2, 2, false, {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ButtonProcessor processor;
        setPlainValue (*processor.mode, (float) c.start);
        juce::Component parent;
        HxChoiceRow row (*processor.mode, { "A", "B", "C" });
        row.maxButtonWidth = 100;
        parent.addAndMakeVisible (row);
        // Disabling the parent instead of the row checks that an ancestor's disabled state stops
        // the click.
        parent.setEnabled (c.enabled);
        row.setBounds (0, 0, 200, 24);
        HostLog log (processor);

        click (row, { centre[c.pressOn], 12.0f }, { centre[c.releaseOn], 12.0f });
        EXPECT_EQ (log.events, c.expected);
        EXPECT_EQ (row.getSelectedIndex(), c.selected);
        EXPECT_EQ (row.getPressedIndex(), -1);
    }
}

// The press is at the centre of the 60 by 24 toggle. (59, 23) is its last pixel inside, while x 60
// and y −1 lie just outside.
TEST (HxToggle, AClickIsOneCompleteGestureAndWaitsForTheParameter)
{
    struct Case
    {
        const char* what;
        bool start;
        juce::Point<float> release;
        bool enabled;
        Events expected;
    };

    const Case cases[] = {
        { "off to on", false, { 30.0f, 12.0f }, true, { "begin power", "set power 1", "end power" } },
        { "on to off", true, { 59.0f, 23.0f }, true, { "begin power", "set power 0", "end power" } },
        { "released outside", false, { 60.0f, 12.0f }, true, {} },
        { "released above", false, { 30.0f, -1.0f }, true, {} },
        { "disabled", false, { 30.0f, 12.0f }, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ButtonProcessor processor;
        setPlainValue (*processor.power, c.start ? 1.0f : 0.0f);
        juce::Component parent;
        HxToggle toggle (*processor.power, "ON", "OFF");
        parent.addAndMakeVisible (toggle);
        parent.setEnabled (c.enabled);
        toggle.setBounds (0, 0, 60, 24);
        EXPECT_EQ (toggle.getIsOn(), c.start);
        HostLog log (processor);

        click (toggle, { 30.0f, 12.0f }, c.release);
        EXPECT_EQ (log.events, c.expected);
        // The toggle shows only what the parameter holds, so it flips exactly when a gesture went
        // through.
        EXPECT_EQ (toggle.getIsOn(), c.expected.empty() ? c.start : ! c.start);
        EXPECT_FALSE (toggle.getIsPressed());
    }
}

TEST (HxToggle, TheShownStateComesFromTheParameterOnly)
{
    ButtonProcessor processor;
    HxToggle toggle (*processor.power, "ON", "OFF");
    HxChoiceRow row (*processor.mode, {});
    toggle.setSize (60, 24);
    row.setSize (240, 24);
    HostLog log (processor);

    // Host automation moves both without a gesture of their own.
    setPlainValue (*processor.power, 1.0f);
    setPlainValue (*processor.mode, 3.0f);
    EXPECT_TRUE (toggle.getIsOn());
    EXPECT_EQ (row.getSelectedIndex(), 3);
    EXPECT_EQ (log.gestures(), 0);

    // Given no labels, the row takes the parameter's choice names and upper-cases them.
    EXPECT_EQ (row.labels, juce::StringArray ("CLEAN", "WARM", "HOT", "FUZZ"));

    // A change from another thread shows once the message thread has run.
    std::thread audio ([&processor] {
        setPlainValue (*processor.power, 0.0f);
        setPlainValue (*processor.mode, 1.0f);
    });
    audio.join();
    EXPECT_TRUE (toggle.getIsOn());
    EXPECT_EQ (row.getSelectedIndex(), 3);
    EXPECT_TRUE (pumpUntil ([&] { return ! toggle.getIsOn() && row.getSelectedIndex() == 1; }, eventWaitMs))
        << toggle.getIsOn() << ", " << row.getSelectedIndex();
}

// onClick runs only after a press followed by a release inside the button while it is enabled. The
// pressed flag is clear afterwards in every case.
TEST (HxButton, CallsOnClickOnlyForAReleaseInside)
{
    struct Case
    {
        const char* what;
        bool pressed;
        juce::Point<float> release;
        bool enabled;
        int clicks;
    };

    const Case cases[] = {
        { "click", true, { 10.0f, 10.0f }, true, 1 },
        { "released outside", true, { 80.0f, 10.0f }, true, 0 },
        { "no press first", false, { 10.0f, 10.0f }, true, 0 },
        { "disabled", true, { 10.0f, 10.0f }, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component parent;
        HxButton button ("RESET");
        parent.addAndMakeVisible (button);
        parent.setEnabled (c.enabled);
        button.setBounds (0, 0, 80, 24);
        int clicks = 0;
        button.onClick = [&clicks] { ++clicks; };

        if (c.pressed)
            button.mouseDown (mouseEventAt (button, 10.0f, 10.0f));
        button.mouseUp (mouseEventAt (button, c.release.x, c.release.y));
        EXPECT_EQ (clicks, c.clicks);
        EXPECT_FALSE (button.getIsPressed());
    }

    // A button may delete itself from its handler.
    auto owned = std::make_unique<HxButton> ("CLOSE");
    owned->setSize (80, 24);
    // The handler destroys the button inside its own mouseUp, so mouseUp must not touch the object
    // after calling onClick.
    owned->onClick = [&owned] { owned.reset(); };
    owned->mouseDown (mouseEventAt (*owned, 10.0f, 10.0f));
    owned->mouseUp (mouseEventAt (*owned, 10.0f, 10.0f));
    EXPECT_EQ (owned, nullptr);
}

TEST (HxChoiceRow, TooltipFollowsTheHoveredChoice)
{
    ButtonProcessor processor;
    HxChoiceRow row (*processor.mode, { "A", "B", "C" });
    row.maxButtonWidth = 100;
    row.setSize (200, 24);
    row.setTooltip ("Voicing");
    // Tooltips match choices by index. A choice with an entry shows it even when the entry is
    // empty, and a choice beyond the list falls back to the row's own tooltip.
    row.choiceTooltips = { "Clean and open", "" };

    struct Case
    {
        float x;
        const char* tooltip;
    };

    const Case cases[] = {
        { 32.0f, "Clean and open" },
        { 100.0f, "" },        // an empty tooltip is still that choice's
        { 168.0f, "Voicing" }, // more choices than tooltips
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        row.mouseMove (mouseEventAt (row, c.x, 12.0f));
        EXPECT_EQ (row.getTooltip(), c.tooltip);
    }

    // Leaving the row clears the hovered choice.
    row.mouseExit (mouseEventAt (row, 300.0f, 12.0f));
    EXPECT_EQ (row.getHoveredIndex(), -1);
}

TEST (HxChoiceRow, TheSelectedChoiceLightsUp)
{
    // Lower left of each face, clear of the sheen and the label.
    constexpr juce::uint32 lit = 0xffe17e3d, dark = 0xff5a4333, litAlert = 0xffd65b59, darkAlert = 0xff553737;

    struct Case
    {
        int selected;
        juce::uint32 faces[3];
    };

    const Case cases[] = {
        { 0, { lit, dark, darkAlert } },
        { 1, { dark, lit, darkAlert } },
        { 2, { dark, dark, litAlert } }, // the alert choice in red instead of the accent
    };

    ButtonProcessor processor;
    HxChoiceRow row (*processor.mode, { "A", "B", "C" });
    row.maxButtonWidth = 100;
    // The alert choice uses a red family whether lit or dark, as the darkAlert face in the table
    // shows.
    row.alertIndex = 2;
    row.setSize (200, 24);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        setPlainValue (*processor.mode, (float) c.selected);
        const auto image = paintComponent (row);

        for (int i = 0; i < 3; ++i)
        {
            // Each face is sampled 8 px in from its button's left edge at y 15, within 10 per
            // channel.
            const auto pixel = image.getPixelAt (row.getButtons()[i].getX() + 8, 15);
            EXPECT_NEAR (pixel.getRed(), juce::Colour (c.faces[i]).getRed(), 10) << i;
            EXPECT_NEAR (pixel.getGreen(), juce::Colour (c.faces[i]).getGreen(), 10) << i;
            EXPECT_NEAR (pixel.getBlue(), juce::Colour (c.faces[i]).getBlue(), 10) << i;
        }
    }
}

// Each widget is painted enabled and then with its parent disabled. Every pixel's alpha must be
// 0.45 of its enabled alpha within 2: a full 255 gives 114.75, so 113 to 116 pass. The count of
// nearly opaque pixels makes sure something was drawn at all.
TEST (KitButtons, DisabledWidgetsDrawAtReducedOpacity)
{
    ButtonProcessor processor;
    setPlainValue (*processor.power, 1.0f);
    HxToggle toggle (*processor.power, "ON", "OFF");
    HxChoiceRow row (*processor.mode, {});
    HxButton button ("RESET");
    HxLabel label ("S O U R C E", juce::Colour (0xffe0e0e0));

    struct Case
    {
        const char* what;
        juce::Component* widget;
        int width;
    };

    const Case cases[] = {
        { "toggle", &toggle, 60 }, { "choice row", &row, 240 }, { "button", &button, 80 }, { "label", &label, 120 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component parent;
        parent.addAndMakeVisible (c.widget);
        c.widget->setBounds (0, 0, c.width, 24);

        const auto enabled = paintComponent (*c.widget);
        parent.setEnabled (false); // an ancestor's flag counts
        const auto disabled = paintComponent (*c.widget);
        // The widget is taken out so it can join the next iteration's parent, and before this
        // parent is destroyed.
        parent.removeChildComponent (c.widget);

        int opaque = 0;

        for (int y = 0; y < enabled.getHeight(); ++y)
            for (int x = 0; x < enabled.getWidth(); ++x)
            {
                const int full = enabled.getPixelAt (x, y).getAlpha();
                ASSERT_NEAR (disabled.getPixelAt (x, y).getAlpha(), 0.45f * (float) full, 2.0f) << x << ", " << y;
                opaque += full > 200 ? 1 : 0;
            }

        EXPECT_GT (opaque, 20);
    }
}

// Unlike collapseLetterSpacing, this needs five or more tokens, and empty tokens from doubled
// spaces count. All but one token must be a single letter, so one empty token still joins while
// two do not.
TEST (HxLabel, LetterSpacedTextCollapses)
{
    struct Case
    {
        const char* text;
        const char* shown;
    };

    const Case cases[] = {
        { "S O U R C E", "SOURCE" },
        { "A B C D", "A B C D" },        // four tokens are too few
        { "A B C D E", "ABCDE" },
        { "A B C D EF", "ABCDEF" },      // one longer token is allowed
        { "A B C  D E", "ABCDE" },       // two spaces: one empty token
        { "A B C   D E", "A B C   D E" }, // three: two empty tokens
        { "AB C D E FG", "AB C D E FG" }, // two longer tokens
        { "Drive", "Drive" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HxLabel::collapseSpacedLetters (c.text), c.shown) << c.text;
}

// A label in the stock muted grey takes its colour from the nearest rack's palette, and any other
// colour is drawn as given.
TEST (HxLabel, MutedTextTakesTheRacksColour)
{
    auto raised = KitTestEditor::darkPalette();
    raised.raisedModules = true;
    raised.raisedText = juce::Colour (0xff30e030);
    const auto light = KitTestEditor::lightPalette();
    const auto dark = KitTestEditor::darkPalette();

    struct Case
    {
        const char* where;
        const HxPalette* palette; // null: no rack
        const HxPalette* outer;   // a rack around that rack
        juce::uint32 colour;
        juce::uint32 shown;
        bool lightPlate;
    };

    const Case cases[] = {
        { "no rack", nullptr, nullptr, 0xff8e8e93, 0xff868a91, false },
        { "light rack", &light, nullptr, 0xff8e8e93, 0xff5e5850, true },
        { "dark rack inside a light one", &dark, &light, 0xff8e8e93, 0xff9d9587, false },
        { "raised modules", &raised, nullptr, 0xff8e8e93, 0xcc30e030, false },
        { "any other colour stays", &light, nullptr, 0xffc03030, 0xffc03030, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // label is declared after both panels, so it is destroyed before its parents.
        std::unique_ptr<RackPanel> outer, rack;
        HxLabel label ("d r i v e r s", juce::Colour (c.colour), 10.0f, 0.5f);

        if (c.palette != nullptr)
        {
            rack = std::make_unique<RackPanel> ("RACK", juce::String(), *c.palette);
            rack->addAndMakeVisible (label);
        }

        if (c.outer != nullptr)
        {
            outer = std::make_unique<RackPanel> ("OUTER", juce::String(), *c.outer);
            // The label sits in the inner rack, so the inner palette's colour is the one expected.
            outer->addAndMakeVisible (*rack);
        }

        label.setBounds (0, 0, 120, 20);

        // Collapsed, upper-cased, Oswald at 10 + 2.5, kerning held to 0.2.
        const auto expected = drawn (120, 20, [&c] (juce::Graphics& g) {
            drawEngravedText (g, "DRIVERS", { 0.0f, 0.0f, 120.0f, 20.0f }, juce::Colour (c.shown), makeOswaldFont (12.5f),
                              juce::Justification::centred, c.lightPlate, 0.2f);
        });
        // The label's painting must match drawEngravedText with the expected colour pixel for
        // pixel.
        EXPECT_TRUE (sameImage (paintComponent (label), expected));
    }
}
} // namespace
