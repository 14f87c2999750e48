/*
 * Checks the kit's drawing by painting into off-screen JUCE images and comparing pixels, checksums
 * or whole images. The noise texture and the rack panel must come out identical on every run.
 * renderCached is traced through a table of context transforms to see when its CachedDrawing
 * redraws, what size and format its image takes, and that the cached result matches drawing
 * without the cache. Other tests pin the engraved rack details, the repaired subtitle text and the
 * editor fill around the rack. The last ones cover the look-and-feel's text-button faces, shadow,
 * custom on colour and font height.
 */
#include "KitTestEditor.h"
#include "kit/HxLookAndFeel.h"
#include "kit/RackDrawing.h"
#include "tests/common/ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// FNV-1a over the pixels; unsigned, because the multiplication wraps by design.
juce::uint64 imageChecksum (const juce::Image& image)
{
    // Each pixel's 32-bit ARGB value is folded in row by row, left to right, with an XOR then a
    // multiply. The order counts, so the same pixels in different places give a different sum. An
    // empty image returns the starting value unchanged.
    juce::uint64 hash = 1469598103934665603ULL;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            hash = (hash ^ (juce::uint64) image.getPixelAt (x, y).getARGB()) * 1099511628211ULL;

    return hash;
}

// Only red, green and blue are compared, each within the tolerance, and alpha is ignored. A
// failing channel prints the actual colour with its alpha.
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString (true);
}

// The texture is built twice and also fetched through getNoiseTexture, and all three must match.
// The first pixel and the whole-image checksum are then pinned, so any change in how the texture
// is made shows up.
TEST (KitRender, NoiseTextureIsTheSameEveryRun)
{
    const auto noise = makeNoiseTexture();
    ASSERT_EQ (noise.getWidth(), 128);
    ASSERT_EQ (noise.getHeight(), 128);
    EXPECT_TRUE (noise.hasAlphaChannel());

    EXPECT_TRUE (sameImage (noise, makeNoiseTexture()));
    EXPECT_TRUE (sameImage (noise, getNoiseTexture()));

    // Recorded from the fixed seed; any change of seed, order or alpha rule moves it.
    const auto first = noise.getPixelAt (0, 0);
    EXPECT_EQ (first.getAlpha(), 0xa9);
    EXPECT_GE (first.getRed(), 0xfc); // a white speck
    EXPECT_EQ (imageChecksum (noise), 0xc939532b1a38d207ULL);
}

// One row of the renderCached table. It holds the context transform, the square's side in
// component units, whether the drawing callback must run, and the side and format expected of
// cache.image afterwards.
struct CacheStep
{
    const char* what;
    float scale, offset; // the context: scaled, then moved right and down by offset device pixels
    int width;
    bool redraws;
    int imageSize;
    // True expects an opaque RGB image and false an ARGB one. In the table, RGB goes with squares
    // whose edges land on whole device pixels.
    bool rgb;
};

TEST (KitRender, RenderCachedLaysItsImageOnTheDevicePixelsAndRedrawsWhenThePlaceOnThemChanges)
{
    // The image side is the count of device pixels the square touches. For "1.25 with a quarter
    // pixel", 50 units span 0.25 to 62.75, which touches pixels 0 to 62, so the image is 63 wide,
    // and the part-covered edges need alpha. A shift of 0.005 px keeps the old image, while one of
    // 0.05 px redraws it.
    const CacheStep steps[] = {
        { "first paint", 1.0f, 0.0f, 100, true, 100, true },
        { "same place", 1.0f, 0.0f, 100, false, 100, true },
        { "far corner moved by 0.005 px", 1.00005f, 0.0f, 100, false, 100, true },
        { "far corner moved by 0.05 px", 1.0005f, 0.0f, 100, true, 101, false },
        { "far corner moved by 0.2 px", 1.002f, 0.0f, 100, true, 101, false },
        { "101 whole pixels", 1.01f, 0.0f, 100, true, 101, true },
        { "half a pixel in", 1.0f, 0.5f, 100, true, 101, false },
        { "the same half pixel elsewhere", 1.0f, 3.5f, 100, false, 101, false },
        { "whole pixels elsewhere", 1.0f, 3.0f, 100, true, 100, true },
        { "new bounds", 1.0f, 3.0f, 50, true, 50, true },
        { "twice the pixels", 2.0f, 0.0f, 50, true, 100, true },
        { "1.25 with a quarter pixel", 1.25f, 0.25f, 50, true, 63, false },
        { "0.6 with a tenth of a pixel", 0.6f, 0.1f, 100, true, 61, false },
        { "one unit wider on the same pixels", 0.6f, 0.1f, 101, true, 61, false },
    };

    // One cache carries across every step, so each row's redraw expectation is relative to the row
    // before it.
    CachedDrawing cache;
    int renders = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const int w = step.width;
        // Each call paints one frame into a fresh 300 by 300 transparent image under the step's
        // transform. The uncached call is the reference that the cached call is compared with.
        auto paint = [&] (bool uncached) {
            juce::Image target (juce::Image::ARGB, 300, 300, true);
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (step.scale).translated (step.offset, step.offset));
            // The scope object exists only on the uncached path and lives until the lambda
            // returns, which is after renderCached.
            const auto direct = uncached ? std::make_unique<ScopedUncachedDrawing>() : nullptr;
            renderCached (g, { 0, 0, w, w }, true, cache, [&renders, w] (juce::Graphics& cg) {
                ++renders;
                cg.setColour (juce::Colours::red);
                // The red square fills the bounds, and the white diagonal keeps antialiased edges
                // in the comparison.
                cg.fillRect (juce::Rectangle<float> ((float) w, (float) w));
                cg.setColour (juce::Colours::white);
                cg.drawLine (2.0f, 2.0f, (float) w - 2.0f, (float) w - 2.0f, 1.5f);
            });
            return target;
        };

        // renders also counts the uncached paint's callbacks, so the redraw check uses only the
        // difference around the cached paint.
        const int before = renders;
        const auto cached = paint (false);
        EXPECT_EQ (renders - before, step.redraws ? 1 : 0);
        EXPECT_EQ (cache.image.getWidth(), step.imageSize);
        EXPECT_EQ (cache.image.getHeight(), step.imageSize);
        EXPECT_EQ (cache.image.getFormat(), step.rgb ? juce::Image::RGB : juce::Image::ARGB);

        // Copies of a juce::Image share their pixel data and compare equal only while they share
        // it. The check after the direct paint therefore catches the cache image being replaced.
        const auto image = cache.image;
        const auto direct = paint (true);
        EXPECT_EQ (cache.image, image) << "drawing directly leaves the cache alone";
        // Across the whole target, the cached and direct paints may differ by at most 1 per
        // channel.
        EXPECT_LE (largestDifference (cached, direct, cached.getBounds()), 1) << "shown as drawn directly";
        // This point is 10 px off the white diagonal, so it must read pure opaque red. Rounding
        // the offset keeps the probe inside the square when the offset is fractional.
        EXPECT_EQ (cached.getPixelAt (juce::roundToInt (step.offset) + 20, juce::roundToInt (step.offset) + 10)
                       .getARGB(),
                   0xffff0000u);
    }
}

// A rotation keeps any image off the device pixel grid, so both paints run the callback directly.
TEST (KitRender, RenderCachedDrawsDirectlyIntoARotatedContext)
{
    CachedDrawing cache;
    int renders = 0;
    juce::Image target (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::rotation (0.3f).translated (50.0f, 0.0f));

    for (int paint = 0; paint < 2; ++paint)
        renderCached (g, { 0, 0, 40, 40 }, true, cache, [&renders] (juce::Graphics& cg) {
            ++renders;
            cg.fillAll (juce::Colours::red);
        });

    EXPECT_EQ (renders, 2);
    EXPECT_TRUE (cache.image.isNull()) << "an image would be resampled on its way to the device";
    // Undoing the shift and the 0.3 rotation maps this point back to about (4, 30), which is
    // inside the 40 by 40 square.
    EXPECT_EQ (target.getPixelAt (45, 30).getARGB(), 0xffff0000u);
}

// The current colour is set to opaque, half-transparent and fully transparent black. Each time the
// cached layer must come out opaque red, so renderCached may not lend it the caller's opacity.
TEST (KitRender, CachedDrawingIsShownAsDrawnWhateverTheCurrentColour)
{
    CachedDrawing cache;

    for (const auto colourBefore : { juce::Colours::black, juce::Colours::black.withAlpha (0.5f),
                                     juce::Colours::transparentBlack })
    {
        SCOPED_TRACE (colourBefore.toDisplayString (true));
        juce::Image target (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (target);
        g.setColour (colourBefore); // a caller's last colour must not fade the cached layer
        renderCached (g, { 0, 0, 40, 40 }, false, cache, [] (juce::Graphics& cg) { cg.fillAll (juce::Colours::red); });
        EXPECT_EQ (target.getPixelAt (20, 20).getARGB(), 0xffff0000u);
    }
}

// A 1200 by 560 rack is painted twice and the two images must match. The test then probes the
// brightness of the ears and hairlines and counts pixels in the title colour.
TEST (KitRender, RackRenderingIsStableAndEngraved)
{
    auto render = [] {
        RackPanel rack ("TARNEL TUBE", "TUBE SATURATION", KitTestEditor::darkPalette());
        rack.setSize (1200, 560);
        return paintComponent (rack);
    };

    const auto image = render();
    EXPECT_TRUE (sameImage (image, render())); // noise and hairlines come from fixed seeds

    // The outer edge of each ear is the lighter one.
    EXPECT_GT (image.getPixelAt (2, 150).getBrightness(), image.getPixelAt (26, 150).getBrightness());
    // The right ear mirrors the left: its outer column at x 1197 is lighter than x 1172, further
    // in.
    EXPECT_GT (image.getPixelAt (1197, 150).getBrightness(), image.getPixelAt (1172, 150).getBrightness());

    // Header hairlines: a dark line at y 53 above a light one at y 54, from x 44 to 1156.
    for (const int x : { 44, 600, 1155 })
    {
        SCOPED_TRACE (x);
        // At the start, the middle and the end of the header, the hairline row must be darker than
        // the row above it, and the row below must be lighter again.
        EXPECT_LT (image.getPixelAt (x, 53).getBrightness(), image.getPixelAt (x, 52).getBrightness());
        EXPECT_GT (image.getPixelAt (x, 54).getBrightness(), image.getPixelAt (x, 53).getBrightness());
    }

    // The title is drawn in the palette's title colour inside the title box.
    int titlePixels = 0;
    // Only red and green are matched, each within 8, over x 44 to 399 and y 10 to 49. More than
    // 200 matching pixels count as the title being there.
    for (int y = 10; y < 50; ++y)
        for (int x = 44; x < 400; ++x)
            if (std::abs (image.getPixelAt (x, y).getRed() - 0xc8) < 8 && std::abs (image.getPixelAt (x, y).getGreen() - 0x89) < 8)
                ++titlePixels;
    EXPECT_GT (titlePixels, 200);
}

// The text goes into the subtitle and into one module slot label, and the rack is drawn flat and
// with raised modules. In both styles the misread form must draw exactly like the correct one.
TEST (KitRender, MisreadSubtitleAndSlotLabelAreDrawnRepaired)
{
    // "Tube — rõ" as written, and as its UTF-8 bytes read as Latin-1.
    const auto right = fromCodePoints ({ 'T', 'u', 'b', 'e', ' ', 0x2014, ' ', 'r', 0xf5 });
    const auto misread = fromCodePoints ({ 'T', 'u', 'b', 'e', ' ', 0xe2, 0x80, 0x94, ' ', 'r', 0xc3, 0xb5 });

    auto render = [] (const juce::String& text, bool raised) {
        auto palette = KitTestEditor::darkPalette();
        palette.raisedModules = raised;
        RackPanel rack ("TARNEL TUBE", text, palette);
        rack.setSize (600, 160);
        rack.addModuleSlot ({ { 60, 70, 300, 60 }, text, true });
        return paintComponent (rack);
    };

    // The locale guard is made before any render, so every render happens while it is alive.
    const ScopedUtf8Locale locale;

    for (const bool raised : { false, true })
    {
        SCOPED_TRACE (raised);
        const auto expected = render (right, raised);
        EXPECT_FALSE (sameImage (expected, render ("TUBE", raised))); // the texts do show
        EXPECT_TRUE (sameImage (render (misread, raised), expected));
    }
}

// Of the three probes, only the one near the middle may differ from the plain editor fill colour.
TEST (KitRender, EditorFillShowsBeyondTheLargestRack)
{
    KitTestProcessor processor;
    KitTestEditor editor (processor);
    editor.setSize (2400, 1120);

    const auto image = paintComponent (editor);
    EXPECT_EQ (image.getPixelAt (2000, 100).getARGB(), 0xff191613u);
    EXPECT_EQ (image.getPixelAt (100, 1000).getARGB(), 0xff191613u);
    EXPECT_NE (image.getPixelAt (1500, 600).getARGB(), 0xff191613u);
}

// A text button painted by the kit look-and-feel onto a plain background.
struct ButtonCase
{
    const char* what;
    bool on, enabled, down;
    juce::uint32 background;
    juce::uint32 top, bottom; // face colours near its top and bottom edges
};

// Each case paints a 120 by 200 button over opaque black and reads the face 5 px inside its top
// and bottom edges, within 1 per channel. In every case the two readings differ, so the face is a
// vertical gradient.
TEST (KitRender, TextButtonFaceIsGreyOffAccentOnFadedDisabledAndDarkerPressed)
{
    const ButtonCase cases[] = {
        { "off", false, true, false, 0xff000000, 0xff45454b, 0xff2c2c31 },
        { "on", true, true, false, 0xff000000, 0xfff67a28, 0xffcf5a0c },
        // disabled: the face at alpha 115 over black
        { "disabled off", false, false, false, 0xff000000, 0xff1f1f22, 0xff141416 },
        // pressed: both ends darkened by 0.15
        { "pressed off", false, true, true, 0xff000000, 0xff3c3c41, 0xff26262a },
    };

    HxLookAndFeel lnf;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::TextButton button;
        button.setLookAndFeel (&lnf);
        button.setSize (120, 200);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        if (c.down)
            button.setState (juce::Button::buttonDown);

        // The image is made ARGB without clearing and then filled with the opaque background. The
        // disabled face's partial alpha therefore blends onto a known colour.
        juce::Image image (juce::Image::ARGB, 120, 200, false);
        image.clear (image.getBounds(), juce::Colour (c.background));
        {
            juce::Graphics g (image);
            button.paintEntireComponent (g, true);
        }

        expectNear (image.getPixelAt (60, 5), juce::Colour (c.top), 1);
        expectNear (image.getPixelAt (60, 195), juce::Colour (c.bottom), 1);
        // This clears the button's pointer to lnf before the button is destroyed at the end of the
        // iteration.
        button.setLookAndFeel (nullptr);
    }
}

// Painted on white, an unpressed button shows its shadow in row 0 and its face from row 1.
// Pressed, it loses the shadow and its face moves down.
TEST (KitRender, PressedButtonDropsItsShadowAndSinks)
{
    HxLookAndFeel lnf;

    for (const bool down : { false, true })
    {
        SCOPED_TRACE (down);
        juce::TextButton button;
        button.setLookAndFeel (&lnf);
        button.setSize (120, 40);
        if (down)
            button.setState (juce::Button::buttonDown);

        juce::Image image (juce::Image::ARGB, 120, 40, false);
        image.clear (image.getBounds(), juce::Colours::white);
        {
            juce::Graphics g (image);
            button.paintEntireComponent (g, true);
        }

        // Row 0 shows only the shadow; row 1 is face unless the face sank to y 2,
        // where only the edge of its outline reaches row 1.
        EXPECT_EQ (image.getPixelAt (60, 0).getARGB() == 0xffffffffu, down);
        EXPECT_EQ (image.getPixelAt (60, 1).getBrightness() > 0.6f, down);
        // Row 5 lies in the face in both states, so the face is dark whether pressed or not.
        EXPECT_LT (image.getPixelAt (60, 5).getBrightness(), 0.5f);
        button.setLookAndFeel (nullptr);
    }
}

// The onColour property holds a hex colour string that takes the accent's place on a toggled-on
// button. The face runs from that colour brightened by 0.12 at the top to darkened by 0.18 at the
// bottom.
TEST (KitRender, OnColourPropertyReplacesTheAccent)
{
    HxLookAndFeel lnf;
    const juce::Colour custom (0xff2060c0);

    juce::TextButton button;
    button.setLookAndFeel (&lnf);
    button.setSize (120, 200);
    button.setToggleState (true, juce::dontSendNotification);
    button.getProperties().set ("onColour", "#ff2060c0");

    juce::Image image (juce::Image::ARGB, 120, 200, false);
    image.clear (image.getBounds(), juce::Colours::black);
    {
        juce::Graphics g (image);
        button.paintEntireComponent (g, true);
    }

    expectNear (image.getPixelAt (60, 5), custom.brighter (0.12f), 1);
    expectNear (image.getPixelAt (60, 195), custom.darker (0.18f), 1);
    button.setLookAndFeel (nullptr);
}

// The font is 0.42 of the height, held between 9 and 11. Height 24 gives 24 × 0.42 = 10.08. Height
// 18 gives 7.56, which is raised to 9, and 30 gives 12.6, which is capped at 11.
TEST (KitRender, TextButtonFontIs042OfTheHeightHeldBetween9And11)
{
    HxLookAndFeel lnf;
    juce::TextButton button;
    const float cases[][2] = { { 18, 9.0f }, { 24, 10.08f }, { 30, 11.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (lnf.getTextButtonFont (button, (int) c[0]).getHeight(), c[1], 1e-4);
}
} // namespace
