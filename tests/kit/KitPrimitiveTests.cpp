/*
 * Renders the kit's drawing helpers and look-and-feel into small offscreen images and checks the
 * pixels: shadows, engraved text, label and button text, kit buttons, tooltips and the corner
 * resizer. Most tests compare whole images with sameImage against a blank drawn the same way, or
 * read single pixels at points inside, outside or at the edge of the drawn shape. Text tests
 * require a misdecoded spelling to draw exactly like the correct one. One test checks value
 * formatting with units, without drawing.
 */
#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxLookAndFeel.h"
#include "kit/HxPrimitives.h"
#include "tests/common/ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Each image starts as an opaque fill of the given colour, so a draw call that paints nothing
// yields an image identical to a blank made the same way.
juce::Image drawn (int w, int h, juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), background);
    juce::Graphics g (image);
    draw (g);
    return image;
}

TEST (KitPrimitives, InnerShadowAlphaIsClampedToOpaque)
{
    auto shadow = [] (float alpha) {
        return drawn (100, 100, juce::Colours::white, [alpha] (juce::Graphics& g) {
            drawInnerShadow (g, { 10.0f, 10.0f, 80.0f, 80.0f }, 4.0f, alpha, 6, 2);
        });
    };

    // Alpha 1.5 must draw exactly like 1.0, and alpha 0 like nothing at all.
    const auto none = shadow (0.0f), half = shadow (0.5f), full = shadow (1.0f), over = shadow (1.5f);
    const auto white = drawn (100, 100, juce::Colours::white, [] (juce::Graphics&) {});

    EXPECT_TRUE (sameImage (none, white));
    EXPECT_TRUE (sameImage (over, full));
    // Strongest at the top edge inside the area, nothing outside it.
    EXPECT_LT (full.getPixelAt (50, 11).getBrightness(), half.getPixelAt (50, 11).getBrightness());
    // Row 11 lies just inside the area's top edge at 10 and row 88 near its bottom edge at 90; row
    // 5 is outside the area and must stay pure white.
    EXPECT_LT (half.getPixelAt (50, 11).getBrightness(), half.getPixelAt (50, 88).getBrightness());
    EXPECT_EQ (full.getPixelAt (50, 5).getARGB(), 0xffffffffu);
}

TEST (KitPrimitives, EngravedTextRepairsItsTextAndSkipsEmptyText)
{
    const auto font = makeOswaldFont (20.0f);
    auto engrave = [&font] (const juce::String& text) {
        return drawn (160, 40, juce::Colour (0xff303030), [&] (juce::Graphics& g) {
            drawEngravedText (g, text, { 4.0f, 4.0f, 150.0f, 30.0f }, juce::Colours::white, font,
                              juce::Justification::centredLeft, false, 0.1f);
        });
    };

    const auto blank = drawn (160, 40, juce::Colour (0xff303030), [] (juce::Graphics&) {});
    EXPECT_TRUE (sameImage (engrave ({}), blank));

    const auto repaired = engrave (juce::String::fromUTF8 ("gr\xc3\xbcn"));
    const auto misread = engrave (juce::String::fromUTF8 ("gr\xc3\x83\xc2\xbcn"));
    EXPECT_FALSE (sameImage (repaired, blank));
    // Comparing with the blank first shows the text drew something; equal images for both
    // spellings then show the misread one was turned into the same text before drawing.
    EXPECT_TRUE (sameImage (repaired, misread));
}

TEST (KitPrimitives, LabelsAndButtonsShowMisdecodedTextRepaired)
{
    HxLookAndFeel lnf;
    const auto right = juce::String::fromUTF8 ("Caf\xc3\xa9 gr\xc3\xbcn");
    const auto misread = juce::String::fromUTF8 ("Caf\xc3\x83\xc2\xa9 gr\xc3\x83\xc2\xbcn");

    auto paintLabel = [&lnf] (const juce::String& text) {
        juce::Label label ({}, text);
        label.setLookAndFeel (&lnf);
        label.setFont (makeOswaldFont (18.0f));
        label.setSize (160, 30);
        auto image = drawn (160, 30, juce::Colours::black, [&label] (juce::Graphics& g) { label.paintEntireComponent (g, true); });
        // The look-and-feel is detached again before the label goes out of scope, while lnf itself
        // lives on.
        label.setLookAndFeel (nullptr);
        return image;
    };

    auto paintButton = [&lnf] (const juce::String& text) {
        juce::TextButton button (text);
        button.setLookAndFeel (&lnf);
        button.setSize (160, 30);
        auto image = drawn (160, 30, juce::Colours::black, [&button] (juce::Graphics& g) { button.paintEntireComponent (g, true); });
        button.setLookAndFeel (nullptr);
        return image;
    };

    EXPECT_TRUE (sameImage (paintLabel (right), paintLabel (misread)));
    // Different letters must draw differently, so the equality above cannot come from the label
    // drawing nothing.
    EXPECT_FALSE (sameImage (paintLabel (right), paintLabel ("Cafe grun")));
    EXPECT_TRUE (sameImage (paintButton (right), paintButton (misread)));
}

TEST (KitPrimitives, SoftShadowOfZeroStrengthIsInvisible)
{
    const auto blank = drawn (60, 60, juce::Colours::white, [] (juce::Graphics&) {});
    EXPECT_TRUE (sameImage (blank, drawn (60, 60, juce::Colours::white, [] (juce::Graphics& g) {
        // Only the fourth argument differs from the call below: 0 must leave the white background
        // untouched, 0.6 must darken it.
        drawSoftShadow (g, { 10.0f, 10.0f, 40.0f, 40.0f }, 3.0f, 0.0f, 5.0f, 2.0f);
    })));

    // The y offset moves the shadow down: the bottom edge is darker than the top.
    const auto shadow = drawn (60, 60, juce::Colours::white, [] (juce::Graphics& g) {
        drawSoftShadow (g, { 10.0f, 10.0f, 40.0f, 40.0f }, 3.0f, 0.6f, 5.0f, 2.0f);
    });
    // Row 52 lies 2 below the rectangle's bottom at 50, row 7 lies 3 above its top at 10.
    EXPECT_LT (shadow.getPixelAt (30, 52).getBrightness(), shadow.getPixelAt (30, 7).getBrightness());
}

TEST (KitPrimitives, KitButtonLabelContrastsWithItsAccent)
{
    struct LabelCase
    {
        juce::uint32 accent;
        bool darkLabel;
    };

    // A yellow accent needs a dark label, a dark blue accent a bright one.
    const LabelCase cases[] = { { 0xffffff00, true }, { 0xff2040a0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.accent).toStdString());
        const auto image = drawn (120, 40, juce::Colours::black, [&c] (juce::Graphics& g) {
            drawKitButton (g, { 10.0f, 5.0f, 100.0f, 30.0f }, juce::Colour (c.accent), true, false, false, "MMMM");
        });

        float darkest = 1.0f, brightest = 0.0f;
        // The scan covers x 40 to 79 and y 14 to 25, the middle of the button drawn at 10 to 110
        // by 5 to 35; only the extremes in that patch are tested.
        for (int y = 14; y < 26; ++y)
            for (int x = 40; x < 80; ++x)
            {
                darkest = juce::jmin (darkest, image.getPixelAt (x, y).getBrightness());
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
            }

        if (c.darkLabel)
            EXPECT_LT (darkest, 0.3f);
        else
            EXPECT_GT (brightest, 0.9f);
    }
}

TEST (KitPrimitives, FormatParameterValueAppendsMissingUnits)
{
    juce::AudioParameterFloat parameter (
        { "freq", 1 }, "Freq", { 0.0f, 1000.0f }, 440.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) {
            return juce::String (juce::roundToInt (v)) + (v > 500.0f ? " hz" : "");
        }));

    struct FormatCase
    {
        float value;
        const char* suffix;
        const char* expected;
    };

    // Values are normalised: 0.44 of the 0 to 1000 range is 440, whose text has no unit, so the
    // suffix is added; 0.8 gives 800 hz, already with a unit; 1.7 and -0.5 are held to 1000 and 0
    // before formatting.
    const FormatCase cases[] = {
        { 0.44f, "Hz", "440 Hz" },
        { 0.8f, "Hz", "800 hz" },   // the text already names the unit, in any case
        { 1.7f, "Hz", "1000 hz" },  // the value is limited to 0..1 first
        { -0.5f, "Hz", "0 Hz" },
        { 0.44f, "", "440" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (formatParameterValue (parameter, c.value, c.suffix), juce::String (c.expected));
    }
}

TEST (KitPrimitives, TooltipOpensAwayFromTheNearestCorner)
{
    HxLookAndFeel lnf;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    struct TipCase
    {
        juce::Point<int> mouse;
        bool leftOfMouse, aboveMouse;
    };

    // Mouse points near each corner of the 1000 by 800 parent: near the right side the tip opens
    // left, its width plus 12 away, otherwise 24 to the right; near the bottom it opens above, its
    // height plus 6 away, otherwise 6 below.
    const TipCase cases[] = {
        { { 900, 700 }, true, true },
        { { 100, 100 }, false, false },
        { { 900, 100 }, true, false },
        { { 100, 700 }, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouse.toString());
        const auto r = lnf.getTooltipBounds ("Tarnel Tube 1.2.0 is available", c.mouse, parent);

        EXPECT_GT (r.getWidth(), 14);
        EXPECT_GT (r.getHeight(), 10);
        EXPECT_EQ (r.getX(), c.leftOfMouse ? c.mouse.x - r.getWidth() - 12 : c.mouse.x + 24);
        EXPECT_EQ (r.getY(), c.aboveMouse ? c.mouse.y - r.getHeight() - 6 : c.mouse.y + 6);
    }

    // Near an edge the box is moved back inside the parent area.
    const auto edge = lnf.getTooltipBounds ("tip", { 990, 10 }, { 0, 0, 1000, 800 });
    EXPECT_TRUE (parent.contains (edge));
}

TEST (KitPrimitives, CornerResizerShowsOnlyUnderTheMouse)
{
    HxLookAndFeel lnf;
    const auto blank = drawn (20, 20, juce::Colours::black, [] (juce::Graphics&) {});

    struct ResizerCase
    {
        bool over, dragging, visible;
    };

    for (const auto& c : { ResizerCase { false, false, false }, ResizerCase { true, false, true },
                           ResizerCase { false, true, true } })
    {
        const auto image = drawn (20, 20, juce::Colours::black, [&] (juce::Graphics& g) {
            lnf.drawCornerResizer (g, 20, 20, c.over, c.dragging);
        });
        EXPECT_EQ (! sameImage (image, blank), c.visible);

        if (c.visible) // dots only in the bottom-right triangle
        {
            // The dots have x + y of 24 or more, the gaps 20 or less, and the gaps must stay the
            // pure black background.
            for (const auto dot : { juce::Point<int> (16, 16), { 16, 8 }, { 8, 16 }, { 12, 12 } })
                EXPECT_GT (image.getPixelAt (dot.x, dot.y).getBrightness(), 0.1f) << dot.toString();

            for (const auto gap : { juce::Point<int> (8, 8), { 12, 8 }, { 8, 12 } })
                EXPECT_EQ (image.getPixelAt (gap.x, gap.y).getARGB(), 0xff000000u) << gap.toString();
        }
    }
}
} // namespace
