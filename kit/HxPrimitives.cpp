/*
 * Shared paint helpers for the kit's widgets, plus two small value helpers. drawValueBubble and
 * drawKitButton each lay a drawSoftShadow down first and then paint fills and strokes over it, so
 * the order of the calls is what stacks the layers. formatParameterValue turns a normalised value
 * into display text, and easeTowards advances one animated value by one step. Nothing here keeps
 * state between calls; each function draws straight into the Graphics it is given.
 */
#include "kit/HxPrimitives.h"

#include <cmath>

#include "kit/HxFonts.h"
#include "kit/HxPalette.h"
#include "platform/Compat.h"

void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float strength,
                     float spread, float yOffset)
{
    // Layer i=1 is the widest and faintest: it grows by the full spread at alpha strength/21.
    // Layer 6 grows by only spread/6 at alpha 6·strength/21. Because 1+…+6 = 21, the alphas add up
    // to strength. For example, with strength 0.5 and spread 3, the outer layer grows 3 px at
    // about 0.024 alpha and the inner one grows 0.5 px at about 0.143.
    for (int i = 1; i <= 6; ++i)
    {
        const int j = 7 - i;
        const float grow = (float) j * spread / 6.0f;

        g.setColour (juce::Colours::black.withAlpha ((float) i * strength / 21.0f));
        g.fillRoundedRectangle (area.getX() - grow, area.getY() - grow + yOffset,
                                juce::jmax (0.0f, area.getWidth() + 2.0f * grow),
                                juce::jmax (0.0f, area.getHeight() + 2.0f * grow), cornerRadius + grow);
    }
}

void drawValueBubble (juce::Graphics& g, const juce::String& text, juce::Point<float> anchor, float maxWidth)
{
    const auto font = makeSpaceMonoBoldFont (9.5f);
    const auto t = repairMisdecodedUtf8 (text);

    // The bubble is the text width plus 7 px of padding on each side, capped at maxWidth. A 40 px
    // string gives a 54 px box, or 50 px when maxWidth is 50.
    const float w = juce::jmin (maxWidth, compat::stringWidth (font, t) + 14.0f);
    // The box is a fixed 17 px tall, centred on the anchor both ways (8.5 px above and below).
    const juce::Rectangle<float> box (anchor.x - w / 2.0f, anchor.y - 8.5f, w, 17.0f);

    drawSoftShadow (g, box, 5.0f, 0.35f, 3.0f, 1.5f);

    g.setColour (HxColours::windowBackground.withAlpha ((juce::uint8) 240));
    g.fillRoundedRectangle (box, 5.0f);

    g.setColour (HxColours::accentColour.withAlpha ((juce::uint8) 140));
    // The outline is inset by half a pixel, so the 1 px stroke sits inside the filled box. That is
    // why the height here is 16 rather than 17.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (0.0f, w - 1.0f), 16.0f, 5.0f, 1.0f);

    g.setColour (HxColours::accentColour);
    g.setFont (font);
    g.drawText (t,
                juce::Rectangle<int> (juce::roundToInt (box.getX()), juce::roundToInt (box.getY()),
                                      juce::roundToInt (w), 17),
                juce::Justification::centred, false);
}

void drawKitButton (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent, bool selected,
                    bool hovered, bool pressed, const juce::String& label)
{
    drawSoftShadow (g, area, 3.0f, 0.5f, 3.0f, 1.5f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3c3d40), area.getY(),
                                                       juce::Colour (0xff111112), area.getBottom()));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    // Inset margin between the dark bezel and the coloured face: 12 % of the height, never under 2
    // px. A 24 px button gets 2.88 px and a 10 px one gets 2 px. Pressing moves the face 0.8 px
    // down without resizing it.
    const float m = juce::jmax (2.0f, area.getHeight() * 0.12f);
    const juce::Rectangle<float> face (area.getX() + m, area.getY() + m + (pressed ? 0.8f : 0.0f),
                                       juce::jmax (0.0f, area.getWidth() - 2.0f * m),
                                       juce::jmax (0.0f, area.getHeight() - 2.0f * m));

    if (selected)
    {
        // The selected glow reaches 3 px beyond the face on every side and is drawn before the
        // face, so only the rim shows.
        g.setColour (accent.withAlpha ((juce::uint8) 89));
        g.fillRoundedRectangle (face.getX() - 3.0f, face.getY() - 3.0f, juce::jmax (0.0f, face.getWidth() + 6.0f),
                                juce::jmax (0.0f, face.getHeight() + 6.0f), 4.0f);
    }

    juce::Colour top, bottom;

    if (selected)
    {
        top = accent.brighter (0.5f);
        bottom = accent.darker (0.15f);
    }
    else
    {
        // An unselected face is a desaturated, much darker version of the accent, so unselected
        // buttons stay visibly tied to the accent colour.
        const auto base = accent.withMultipliedSaturation (0.55f).darker (1.4f);
        top = base.brighter (0.25f);
        bottom = base.darker (0.4f);
    }

    g.setGradientFill (juce::ColourGradient::vertical (top, face.getY(), bottom, face.getBottom()));
    g.fillRoundedRectangle (face, 2.0f);

    if (selected)
    {
        // A radial white highlight from the face centre, fading out by the bottom-right corner.
        // Only selected buttons get it.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 140), face.getCentre(),
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0),
                                                 face.getBottomRight(), true));
        g.fillRoundedRectangle (face, 2.0f);
    }

    // The top sheen covers the upper 42 % of the face, minus 1 px, and brightens on hover.
    g.setColour (juce::Colours::white.withAlpha (hovered ? 0.3f : 0.18f));
    g.fillRoundedRectangle (face.getX() + 1.0f, face.getY() + 0.5f, juce::jmax (0.0f, face.getWidth() - 2.0f),
                            juce::jmax (0.0f, juce::jmax (0.0f, face.getHeight() * 0.42f) - 1.0f), 1.5f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 153));
    g.drawRoundedRectangle (face, 2.0f, 0.8f);

    // With an empty label the button body is still drawn in full; only the text is skipped.
    if (label.isEmpty())
        return;

    // Selected text switches to near-black on a bright accent and white on a dark one, so it stays
    // readable on any accent.
    if (! selected)
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 140));
    else
        g.setColour (isBright (accent) ? juce::Colour (0xff1a1410) : juce::Colours::white);

    // The text height follows the face (58 % of it) but stops at 12 px.
    g.setFont (makeOswaldFont (juce::jmin (12.0f, face.getHeight() * 0.58f)).withExtraKerningFactor (0.1f));

    const juce::Rectangle<int> textArea (juce::roundToInt (face.getX()) + 2, juce::roundToInt (face.getY()),
                                         juce::jmax (0, juce::roundToInt (face.getWidth()) - 4),
                                         juce::jmax (0, juce::roundToInt (face.getHeight())));
    // One line only, and the font may be squeezed to 70 % width before the fitting gives up on the
    // full text.
    g.drawFittedText (repairMisdecodedUtf8 (label), textArea, juce::Justification::centred, 1, 0.7f);
}

juce::String formatParameterValue (const juce::RangedAudioParameter& parameter, float normalisedValue,
                                   const juce::String& unitSuffix)
{
    // Out-of-range input is clamped, so the parameter is only ever asked for text in 0..1.
    const float v = juce::jlimit (0.0f, 1.0f, normalisedValue);
    auto text = parameter.getText (v, 0);

    // The case-insensitive check stops a doubled unit. "-6.0 dB" with suffix "db" stays as it is,
    // while "50" with "%" becomes "50 %".
    if (unitSuffix.isNotEmpty() && ! text.containsIgnoreCase (unitSuffix))
        text << " " << unitSuffix;

    return text;
}

bool easeTowards (float& value, float goal, float factor, float snapWithin)
{
    // With value 0, goal 1, factor 0.25 and snapWithin 0.01, the steps run 0.25, 0.4375, … and
    // return true. Once the gap is 0.01 or less the value lands exactly on the goal and false is
    // returned. A value already at its goal returns false at once.
    if (std::abs (goal - value) > snapWithin)
    {
        value += factor * (goal - value);
        return true;
    }

    value = goal;
    return false;
}
