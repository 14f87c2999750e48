/*
 * Paints the rack backdrop as layered pieces: a face plate, two metal ears or wood side panels, an
 * engraved header and one slot per module. drawRack is the entry point. It reads a RackPanel's
 * palette, strings and modules and calls the piece painters from back to front. Two textures are
 * process-wide statics made on first use: a noise tile built from a fixed seed and tiled faintly
 * over most surfaces, and a wood image loaded from embedded data. Every random element is seeded,
 * so repeated drawings give the same pixels.
 */
#include "kit/RackDrawing.h"

#include "BinaryData.h"
#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxPrimitives.h"
#include "kit/RackPanel.h"
#include "platform/Compat.h"

#include <cmath>

namespace
{
// Byte overloads take alpha as 0 to 255 and float overloads take 0 to 1. Call sites cast literals
// to juce::uint8 because a plain int would convert equally well to both and be ambiguous.
juce::Colour whiteAt (juce::uint8 alpha) { return juce::Colours::white.withAlpha (alpha); }
juce::Colour blackAt (juce::uint8 alpha) { return juce::Colours::black.withAlpha (alpha); }
juce::Colour whiteAt (float alpha) { return juce::Colours::white.withAlpha (alpha); }
juce::Colour blackAt (float alpha) { return juce::Colours::black.withAlpha (alpha); }

// The tile is anchored at the context origin, not at the area, so specks line up across
// neighbouring surfaces. Callers clip first, because the fill covers the whole rectangle.
void tileNoise (juce::Graphics& g, juce::Rectangle<float> area, float opacity)
{
    g.setTiledImageFill (getNoiseTexture(), 0, 0, opacity);
    g.fillRect (area);
}
} // namespace

// Each pixel is white when the random value is above 0.5 and black otherwise, with alpha growing
// with the distance from 0.5. For example, 0.75 gives floor(0.25 * 2 * 255) = 127 on white, and
// exactly 0.5 gives alpha 0.
juce::Image makeNoiseTexture()
{
    juce::Image image (juce::Image::ARGB, 128, 128, true, juce::NativeImageType());
    juce::Random random (388829);

    for (int y = 0; y < 128; ++y)
    {
        for (int x = 0; x < 128; ++x)
        {
            const float v = random.nextFloat();
            const auto alpha = (juce::uint8) std::floor (std::abs (v - 0.5f) * 2.0f * 255.0f);
            image.setPixelAt (x, y, (v > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (alpha));
        }
    }

    return image;
}

// The static is initialised once, even under concurrent first calls. Returned images share the
// same pixel data.
juce::Image getNoiseTexture()
{
    static const juce::Image noise = makeNoiseTexture();
    return noise;
}

// If the embedded data fails to load, the image is invalid, and drawWoodSidePanel then falls back
// to a flat colour.
juce::Image getWoodTexture()
{
    // Not through juce::ImageCache: its timer would outlive a plug-in's message thread.
    static const juce::Image wood = juce::ImageFileFormat::loadFrom (BinaryData::fx_wood_png,
                                                                     BinaryData::fx_wood_pngSize);
    return wood;
}

// Draws in this order: a vertical gradient, clipped noise, optional hairlines, a sheen fading out
// by 40% of the height, bevel lines and an outline. The palette's faceTop decides the light or
// dark strengths throughout.
void drawFacePlate (juce::Graphics& g, juce::Rectangle<float> a, const HxPalette& palette, float c)
{
    const bool light = isLight (palette.faceTop);

    juce::Path p;
    p.addRoundedRectangle (a, c);

    g.setGradientFill (juce::ColourGradient::vertical (palette.faceTop, a.getY(), palette.faceBottom, a.getBottom()));
    g.fillPath (p);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (p);
        tileNoise (g, a, palette.textureStrength);

        if (palette.brushedLines)
        {
            // Seeded afresh for every drawing, so the hairlines never change.
            juce::Random random (725556);
            const float strength = light ? 0.05f : 0.035f;

            // Draws one hairline per unit row. Each starts within the first 30% of the width and
            // spans 40 to 100% of it, so it may run past the right edge; the clip set above trims
            // it to the rounded plate.
            for (float y = a.getY(); y < a.getBottom(); y += 1.0f)
            {
                const float f = random.nextFloat() * strength;
                const auto base = random.nextBool() ? juce::Colours::white : juce::Colours::black;
                const float x = a.getX() + random.nextFloat() * a.getWidth() * 0.3f;
                const float width = (random.nextFloat() * 0.6f + 0.4f) * a.getWidth();

                g.setColour (base.withAlpha (f));
                g.fillRect (x, y, width, 1.0f);
            }
        }

        g.setGradientFill (juce::ColourGradient::vertical (whiteAt (light ? 0.18f : 0.05f), a.getY(),
                                                           juce::Colour (0x00ffffff),
                                                           a.getY() + 0.4f * a.getHeight()));
        g.fillRect (a);
    }

    // The bevel lines stop at the corner radius. They are skipped when the plate is narrower than
    // two radii.
    const float left = a.getX() + c, right = a.getRight() - c;

    if (right > left)
    {
        g.setColour (whiteAt (light ? 0.55f : 0.14f));
        g.drawHorizontalLine (juce::roundToInt (a.getY() + 1.0f), left, right);
        g.setColour (blackAt ((juce::uint8) 0x73));
        g.drawHorizontalLine (juce::roundToInt (a.getBottom() - 1.0f), left, right);
    }

    g.setColour (blackAt ((juce::uint8) 0x99));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

// The gradient is brighter on the outer side of each ear. A dark 2-unit seam marks the edge facing
// the plate, and a 1-unit highlight marks the outer edge.
void drawRackEar (juce::Graphics& g, juce::Rectangle<float> a, const HxPalette& palette, bool left,
                  const juce::String& text, bool brandFont)
{
    const auto outer = palette.earColour.brighter (0.12f);
    const auto inner = palette.earColour.darker (0.25f);

    g.setGradientFill (juce::ColourGradient::horizontal (left ? outer : inner, a.getX(), left ? inner : outer,
                                                         a.getRight()));
    g.fillRect (a);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (a.toNearestInt());
        tileNoise (g, a, 0.06f);
    }

    g.setColour (blackAt ((juce::uint8) 0x8c));
    g.fillRect (left ? a.getRight() - 2.0f : a.getX(), a.getY(), 2.0f, a.getHeight());

    g.setColour (whiteAt ((juce::uint8) 0x1a));
    g.fillRect (left ? a.getX() : a.getRight() - 1.0f, a.getY(), 1.0f, a.getHeight());

    // Slots are 46% of the ear's width and 12% of its height, capped at 22. For an ear 30 wide and
    // 400 high: sw = 13.8 and sh = 22, so the slots centre at y = 25 and y = 375.
    const float sw = 0.46f * a.getWidth();
    const float sh = juce::jmin (0.12f * a.getHeight(), 22.0f);
    const float cx = a.getCentreX();

    for (const float cy : { a.getY() + 14.0f + sh / 2.0f, a.getBottom() - 14.0f - sh / 2.0f })
    {
        const juce::Rectangle<float> slot (cx - sw / 2.0f, cy - sh / 2.0f, sw, sh);

        g.setColour (blackAt ((juce::uint8) 0xd9));
        g.fillRoundedRectangle (slot, sw / 2.0f);
        g.setColour (whiteAt ((juce::uint8) 0x1f));
        g.drawRoundedRectangle (slot.translated (0.0f, 0.8f), sw / 2.0f, 0.8f);

        if (left)
            drawScrew (g, { cx, cy - 2.0f }, 0.42f * sw, 0.35f);
        else
            drawScrew (g, { cx, cy + 2.0f }, 0.42f * sw, 1.1f);
    }

    if (text.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    const float cy = a.getCentreY();
    // The text is turned a quarter turn about the ear's centre. The left ear turns against the
    // clock, so its text reads bottom to top, and the right ear turns the other way.
    g.addTransform (juce::AffineTransform::rotation ((left ? -1.0f : 1.0f) * juce::MathConstants<float>::halfPi, cx, cy));

    // The text box runs along the ear and keeps 30 units clear beyond each slot. For a height of
    // 400 and sh = 22, it is 400 - 2 * 52 = 296 long.
    const float length = a.getHeight() - 2.0f * (sh + 30.0f);
    const juce::Rectangle<float> box (cx - length / 2.0f, cy - a.getWidth() / 2.0f, length, a.getWidth());

    const auto font = brandFont ? makeRighteousFont (juce::jmin (sw, 13.0f))
                                : makeOswaldFont (juce::jmin (0.4f * a.getWidth(), 11.0f));
    drawEngravedText (g, text, box, palette.earText, font, juce::Justification::centred,
                      isBright (palette.earColour), brandFont ? 0.12f : 0.22f);
}

// Only the left panel's two left-hand corners are rounded. The tiled wood is anchored at the
// panel's own x, so the grain starts at each panel's edge.
void drawWoodSidePanel (juce::Graphics& g, juce::Rectangle<float> a, bool left)
{
    juce::Path p;

    if (left)
        p.addRoundedRectangle (a.getX(), a.getY(), a.getWidth(), a.getHeight(), 5.0f, 5.0f, true, false, true, false);
    else
        p.addRectangle (a);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (p);

        const auto wood = getWoodTexture();

        if (wood.isValid())
            g.setTiledImageFill (wood, juce::roundToInt (a.getX()), 0, 1.0f);
        else
            g.setColour (HxColours::woodFallback);

        g.fillRect (a);

        const float outerX = left ? a.getX() : a.getRight();
        const float innerX = left ? a.getRight() : a.getX();
        // A horizontal shade runs from light at the outer edge to dark at the inner edge, and a
        // vertical one darkens toward the bottom. Both are clipped to the panel shape.
        g.setGradientFill (juce::ColourGradient (whiteAt ((juce::uint8) 0x2e), outerX, a.getY(),
                                                 blackAt ((juce::uint8) 0x73), innerX, a.getY(), false));
        g.fillRect (a);

        g.setGradientFill (juce::ColourGradient::vertical (whiteAt ((juce::uint8) 0x1a), a.getY(),
                                                           blackAt ((juce::uint8) 0x40), a.getBottom()));
        g.fillRect (a);
    }

    g.setColour (blackAt ((juce::uint8) 0xb2));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

// Raised modules get a shadow, a gradient, noise, a top highlight inset 6 to stay off the rounded
// corners, and an outline. Otherwise the slot is drawn recessed, with an inner shadow, a dark rim
// and a light rim offset down-left.
void drawModuleSlot (juce::Graphics& g, juce::Rectangle<float> a, const HxPalette& palette,
                     const juce::String& label, bool screws)
{
    const bool light = isLight (palette.faceTop);

    if (palette.raisedModules)
    {
        drawSoftShadow (g, a, 4.0f, 0.35f, 5.0f, 2.0f);

        g.setGradientFill (juce::ColourGradient::vertical (palette.slotColour.brighter (0.1f), a.getY(),
                                                           palette.slotColour.darker (0.12f), a.getBottom()));
        g.fillRoundedRectangle (a, 6.0f);

        {
            juce::Graphics::ScopedSaveState state (g);
            juce::Path clip;
            clip.addRoundedRectangle (a, 6.0f);
            g.reduceClipRegion (clip);
            tileNoise (g, a, 0.05f);
        }

        g.setColour (whiteAt ((juce::uint8) 0x40));
        g.drawHorizontalLine (juce::roundToInt (a.getY() + 1.0f), a.getX() + 6.0f, a.getRight() - 6.0f);

        g.setColour (blackAt ((juce::uint8) 0x80));
        g.drawRoundedRectangle (a, 6.0f, 1.0f);
    }
    else
    {
        g.setColour (palette.slotColour);
        g.fillRoundedRectangle (a, 4.0f);

        drawInnerShadow (g, a, 4.0f, light ? 0.22f : 0.55f, 6, 2);

        g.setColour (blackAt (light ? 0.3f : 0.65f));
        g.drawRoundedRectangle (a, 4.0f, 1.0f);

        g.setColour (whiteAt (light ? 0.45f : 0.07f));
        g.drawRoundedRectangle (a.getX() - 0.5f, a.getY() + 0.5f, juce::jmax (0.0f, a.getWidth() + 1.0f),
                                juce::jmax (0.0f, a.getHeight() + 1.0f), 4.0f, 0.7f);
    }

    if (screws)
    {
        const juce::Point<float> corners[] = { { a.getX() + 7.0f, a.getY() + 7.0f },
                                               { a.getRight() - 7.0f, a.getY() + 7.0f },
                                               { a.getX() + 7.0f, a.getBottom() - 7.0f },
                                               { a.getRight() - 7.0f, a.getBottom() - 7.0f } };

        // Screws sit 7 in from each corner. Their last argument grows with x, so the left and
        // right columns differ.
        for (const auto& centre : corners)
            drawScrew (g, centre, 2.6f, 0.6f + 0.01f * centre.x);
    }

    if (label.isEmpty())
        return;

    // With screws, the margin of 14 keeps the label clear of screw heads that reach 9.6 in from
    // the edge. The box is at most 14 high and starts 4 below the top.
    const float m = screws ? 14.0f : 8.0f;
    const juce::Rectangle<float> box (a.getX() + m, a.getY() + 4.0f, juce::jmax (0.0f, a.getWidth() - 2.0f * m),
                                      juce::jmin (juce::jmax (0.0f, a.getHeight() - 8.0f), 14.0f));

    juce::Colour colour;

    // Raised modules always use raisedText. Recessed ones use slotLabelOverride only when its
    // alpha is nonzero, and otherwise use secondaryText.
    if (palette.raisedModules)
        colour = palette.raisedText;
    else
        colour = palette.slotLabelOverride.getAlpha() != 0 ? palette.slotLabelOverride : palette.secondaryText;

    const bool lightBackground = palette.raisedModules ? isBright (palette.slotColour) : light;
    drawEngravedText (g, repairMisdecodedUtf8 (label).toUpperCase(), box, colour, makeOswaldFont (9.5f),
                      juce::Justification::centredLeft, lightBackground, 0.18f);
}

// The near-black fill first covers everything, including what the plate's rounded corners leave
// open. Then come the plate between the ears, the ears or wood panels, the header, and the module
// slots last so they lie on top.
void drawRack (const RackPanel& rack, juce::Graphics& g)
{
    const auto& palette = rack.palette;
    const int width = rack.getWidth(), height = rack.getHeight();
    const float W = (float) width, H = (float) height;
    const float E = (float) RackPanel::earWidth (palette);
    const bool light = isLight (palette.faceTop);

    g.fillAll (juce::Colour (0xff0a0a0b));

    drawFacePlate (g, { E, 0.0f, juce::jmax (0.0f, W - 2.0f * E), juce::jmax (0.0f, H) }, palette, 2.0f);

    const juce::Rectangle<float> leftEar (0.0f, 0.0f, E, H), rightEar (W - E, 0.0f, E, H);

    if (palette.compact)
    {
        drawWoodSidePanel (g, leftEar, true);
        drawWoodSidePanel (g, rightEar, false);
    }
    else
    {
        drawRackEar (g, leftEar, palette, true, rack.brand, true);
        drawRackEar (g, rightEar, palette, false, rack.versionLabel, false);
    }

    // Header: title, then subtitle after a separator, then two hairlines.
    const float h = juce::jmin (40.0f, juce::jmax (0.0f, H - 10.0f));
    // These widths match RackPanel's title area. The 64 units held back on the right leave room
    // for the 54-wide header control.
    const float headerWidth = juce::jmax (0.0f, juce::jmax (0.0f, W - 2.0f * E) - 28.0f);
    const float titleWidth = juce::jmax (0.0f, headerWidth - 64.0f);
    const float x0 = E + 14.0f;

    const auto titleFont = makeBebasNeueFont (juce::jmin (0.78f * h, 30.0f)).withExtraKerningFactor (0.04f);
    const auto titleText = repairMisdecodedUtf8 (rack.title).toUpperCase();
    // The title box is capped at the measured text plus 4, so the subtitle follows the text
    // directly. For W = 600 and E = 30: headerWidth = 512 and titleWidth = 448; a 200-wide title
    // gives tw = 204 and r = 244.
    const float tw = juce::jmin (titleWidth, compat::stringWidth (titleFont, titleText) + 4.0f);

    g.setFont (titleFont);
    // A shadow copy is drawn 1 unit below the title: white on a light face, black on a dark one.
    g.setColour (light ? whiteAt ((juce::uint8) 0x80) : blackAt ((juce::uint8) 0x99));
    g.drawText (titleText, juce::Rectangle<float> (x0, 11.0f, tw, h), juce::Justification::centredLeft, false);
    g.setColour (palette.titleText);
    g.drawText (titleText, juce::Rectangle<float> (x0, 10.0f, tw, h), juce::Justification::centredLeft, false);

    float x = x0 + tw;
    float r = titleWidth - tw;

    if (rack.subtitle.isNotEmpty())
    {
        // Continuing the example, the gap of 12 puts x at 44 + 204 + 12 = 260. The separator sits
        // at x = 254, from 23 to 37 when h = 40, and the subtitle box starts at 262 with a width
        // of 230.
        const float gap = juce::jmin (r, 12.0f);
        x += gap;
        r -= gap;

        g.setColour (palette.secondaryText.withAlpha ((juce::uint8) 0x99));
        g.fillRect (x - 6.0f, 0.5f * h + 3.0f, 1.0f, 14.0f);

        // Repaired before upper-casing: upper-casing a misread text changes its bytes.
        drawEngravedText (g, repairMisdecodedUtf8 (rack.subtitle).toUpperCase(),
                          { x + 2.0f, 12.0f, juce::jmax (0.0f, r - 2.0f), h },
                          palette.secondaryText, makeOswaldFont (11.0f), juce::Justification::centredLeft, light,
                          0.14f);
    }

    const float lineWidth = juce::jmax (0.0f, W - 2.0f * E) - 28.0f;

    // A dark line with a light line just below it draws a groove under the header. It is skipped
    // when the face is 28 or less wide.
    if (lineWidth > 0.0f)
    {
        g.setColour (blackAt (light ? 0.18f : 0.5f));
        g.fillRect (x0, 53.0f, lineWidth, 1.0f);
        g.setColour (whiteAt (light ? 0.5f : 0.06f));
        g.fillRect (x0, 54.0f, lineWidth, 1.0f);
    }

    for (const auto& slot : rack.modules)
        drawModuleSlot (g, slot.area.toFloat(), palette, slot.label, slot.screws);
}
