#include "tests/common/ComponentTestSupport.h"
#include "editor/CaptionPainters.h"
#include "kit/HxFonts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
juce::Image drawn (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// First row holding a pixel of at least the given alpha, or -1.
int topRowWithAlpha (const juce::Image& image, int minAlpha)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= minAlpha)
                return y;

    return -1;
}

// Painted pixels more than `distance` away (on either axis) from (cx, cy).
int paintedFartherThan (const juce::Image& image, int cx, int cy, int distance)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += (std::abs (x - cx) > distance || std::abs (y - cy) > distance) && image.getPixelAt (x, y).getAlpha() > 0
                         ? 1
                         : 0;

    return count;
}

juce::Image caption (const juce::String& text, juce::Colour colour)
{
    return drawn (200, 40, [&] (juce::Graphics& g) {
        tnui::drawCaptionText (g, text, { 10.0f, 8.0f, 180.0f, 24.0f }, colour, 16.0f, juce::Justification::centred,
                               0.1f);
    });
}

TEST (CaptionText, MisreadUtf8IsDrawnRepaired)
{
    // "A · B" as written, and with the middle dot's two UTF-8 bytes read as Latin-1.
    const auto right = fromCodePoints ({ 'A', ' ', 0xb7, ' ', 'B' });
    const auto misread = fromCodePoints ({ 'A', ' ', 0xc2, 0xb7, ' ', 'B' });

    const auto expected = caption (right, juce::Colours::white);
    EXPECT_FALSE (isBlank (expected));
    EXPECT_TRUE (sameImage (caption (misread, juce::Colours::white), expected));

    // The drop copy alone is repaired too.
    EXPECT_TRUE (sameImage (caption (misread, juce::Colours::transparentBlack),
                            caption (right, juce::Colours::transparentBlack)));
}

TEST (CaptionText, DropCopyIsTranslucentBlackOnePixelLower)
{
    const auto dropOnly = caption ("TUBE", juce::Colours::transparentBlack);
    const auto withText = caption ("TUBE", juce::Colours::white);

    int maxAlpha = 0, colouredPixels = 0;

    for (int y = 0; y < dropOnly.getHeight(); ++y)
        for (int x = 0; x < dropOnly.getWidth(); ++x)
        {
            const auto c = dropOnly.getPixelAt (x, y);
            maxAlpha = juce::jmax (maxAlpha, (int) c.getAlpha());
            colouredPixels += (c.getRed() + c.getGreen() + c.getBlue()) > 0 ? 1 : 0;
        }

    EXPECT_EQ (maxAlpha, 140);
    EXPECT_EQ (colouredPixels, 0);

    // The white text starts one row above its shadow (the shadow alone never reaches alpha 141).
    const int textTop = topRowWithAlpha (withText, 141);
    ASSERT_GE (textTop, 0);
    EXPECT_EQ (topRowWithAlpha (dropOnly, 1), topRowWithAlpha (withText, 1) + 1);
}

TEST (CaptionText, BoldCaptionStaysInTheEmbeddedFace)
{
    // Asking for bold must not swap Oswald for a system face: the inked width
    // of the caption matches Oswald's own width for the text.
    const auto image = drawn (300, 40, [] (juce::Graphics& g) {
        tnui::drawCaptionText (g, "SOURCE", { 0.0f, 0.0f, 300.0f, 40.0f }, juce::Colours::white, 20.0f,
                               juce::Justification::centredLeft, 0.0f);
    });

    int left = -1, right = -1;

    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = left < 0 ? x : left;
                right = x;
            }

    ASSERT_GE (left, 0);
    EXPECT_NEAR ((float) (right + 1 - left), makeOswaldFont (20.0f).getStringWidthFloat ("SOURCE"), 3.0f);
}

struct ChipLook
{
    bool selected, hovered, powered;
};

juce::Image chip (ChipLook look, juce::Rectangle<float> r = { 6.0f, 6.0f, 60.0f, 18.0f }, const char* text = "EL84")
{
    return drawn (72, 30, [&] (juce::Graphics& g) {
        tnui::drawChip (g, r, text, look.selected, look.hovered, 10.0f, look.powered);
    });
}

TEST (Chip, UnpoweredChipHidesSelectionAndHover)
{
    const auto plain = chip ({ false, false, false });

    const ChipLook sameAsPlain[] = { { true, false, false }, { false, true, false }, { true, true, false } };

    for (const auto& look : sameAsPlain)
    {
        SCOPED_TRACE (juce::String (look.selected ? "selected" : "") + (look.hovered ? " hovered" : ""));
        EXPECT_TRUE (sameImage (chip (look), plain));
    }

    // With power back the selection shows again: amber at the chip's left padding.
    const auto lit = chip ({ true, false, true });
    const auto amber = lit.getPixelAt (9, 15);
    EXPECT_GT (amber.getRed(), 0xd0);
    EXPECT_GT (amber.getRed(), amber.getBlue() + 0x60);
    EXPECT_LT (plain.getPixelAt (9, 15).getBrightness(), 0.15f);
}

TEST (Chip, UnpoweredTextIsDimmed)
{
    // A large chip, so the glyph strokes cover whole pixels; the brightest text pixel tells the text colour.
    auto brightestGreen = [] (bool powered) {
        const auto image = drawn (160, 60, [powered] (juce::Graphics& g) {
            tnui::drawChip (g, { 4.0f, 4.0f, 152.0f, 52.0f }, "EL84", false, false, 32.0f, powered);
        });

        int best = 0;

        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 150; ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getGreen());

        return best;
    };

    // 0xb4a890 in full; at half alpha over the dark fill (green 0x14 to 0x1d) it lands near 0x60.
    EXPECT_EQ (brightestGreen (true), 0xa8);
    EXPECT_NEAR (brightestGreen (false), 0x5f, 4);
}

TEST (Chip, HoverChangesOnlyTheBorder)
{
    const auto plain = chip ({ false, false, true });
    const auto hovered = chip ({ false, true, true });

    bool borderDiffers = false;

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 72; ++x)
        {
            // The outline runs along x = 6 / 66 and y = 6 / 24; everything else stays put.
            const bool nearBorder = (std::abs (x - 6) <= 1 || std::abs (x - 65) <= 1 || std::abs (y - 6) <= 1
                                     || std::abs (y - 23) <= 1);

            if (plain.getPixelAt (x, y) != hovered.getPixelAt (x, y))
            {
                EXPECT_TRUE (nearBorder) << x << "," << y;
                borderDiffers = true;
            }
        }

    EXPECT_TRUE (borderDiffers);
}

TEST (Chip, ZeroSizeSelectedChipKeepsItsGlowSmall)
{
    // The glow of an empty chip is a 3 x 3 ring around its point, nothing else.
    const auto image = chip ({ true, false, true }, { 36.0f, 15.0f, 0.0f, 0.0f }, "");

    EXPECT_GT (image.getPixelAt (36, 15).getAlpha(), 0);
    EXPECT_EQ (paintedFartherThan (image, 36, 15, 4), 0);
}
} // namespace
