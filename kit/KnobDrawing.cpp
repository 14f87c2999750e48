/*
 * Paints hardware-style knobs and the tick scales around them. drawKnob lays a shadow, hands off
 * to one of three finish painters (dark/white, cream or silver, the last also taking unknown
 * codes) and then adds an optional value dot. Each finish paints body, knurling, rim and a pointer
 * at the given angle, and multiplies every alpha by opacity. drawKnobScale draws ticks and
 * engraved labels, and places the labels with getKnobScaleLabelBox, the same function callers can
 * use to find those boxes.
 */
#include "kit/KnobDrawing.h"

#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxPalette.h"
#include "kit/HxPrimitives.h"

#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// A radial stroke along `angle`, from radius `from` to radius `to` out from the centre.
void lineAlong (juce::Graphics& g, juce::Point<float> c, float angle, float from, float to, float thickness)
{
    g.drawLine ({ pointOnDial (c, angle, from), pointOnDial (c, angle, to) }, thickness);
}

// Replaces the colour's own alpha with alpha × opacity rather than scaling the existing alpha.
juce::Colour faded (juce::Colour colour, float alpha, float opacity)
{
    return colour.withAlpha (alpha * opacity);
}

// Knurling lines around the rim; the alpha may vary with the line's angle.
template <typename AlphaOf>
void drawKnurling (juce::Graphics& g, juce::Point<float> c, float r, int count, float from, float to,
                   float thickness, juce::Colour colour, float opacity, AlphaOf alphaOf)
{
    for (int i = 0; i < count; ++i)
    {
        // The lines are evenly spaced, starting at 12 o'clock. With 30 lines they sit 12° apart.
        const float a = (float) i * twoPi / (float) count;
        g.setColour (faded (colour, alphaOf (a), opacity));
        lineAlong (g, c, a, from * r, to * r, thickness);
    }
}

void drawDarkOrWhite (juce::Graphics& g, juce::Point<float> c, float r, float angle, bool dark, juce::Colour cap,
                      float opacity)
{
    const float cx = c.x, cy = c.y;
    const auto top = juce::Colour (dark ? 0xff3a3b3d : 0xffe4e5e6).withMultipliedAlpha (opacity);
    const auto bottom = juce::Colour (dark ? 0xff0c0c0d : 0xff6d6f72).withMultipliedAlpha (opacity);
    g.setGradientFill (juce::ColourGradient (top, cx - 0.6f * r, cy - r, bottom, cx + 0.5f * r, cy + r, false));
    g.fillEllipse (circleBounds (c, r));

    // The knurling line width grows with the knob, with a minimum of 0.8 px. At r = 20 it is 0.9
    // px.
    const float knurl = juce::jmax (0.8f, 0.045f * r);

    if (dark)
        drawKnurling (g, c, r, 30, 0.8f, 0.985f, knurl, juce::Colours::white, opacity,
                      [] (float a) { return (std::cos (a + 0.8f) * 0.5f + 0.5f) * 0.1f + 0.05f; });
    else
        drawKnurling (g, c, r, 30, 0.8f, 0.985f, knurl, juce::Colours::black, opacity, [] (float) { return 0.1f; });

    g.setColour (faded (juce::Colours::black, 0.7f, opacity));
    g.drawEllipse (circleBounds (c, r), 1.0f);

    g.setColour (faded (dark ? juce::Colours::white : juce::Colours::black, 0.9f, opacity));
    // The outer pointer runs across the knurled rim, in the colour opposite to the body.
    lineAlong (g, c, angle, 0.78f * r, 0.99f * r, juce::jmax (1.4f, 0.07f * r));

    // The cap is 66 % of the body radius and casts its own small shadow onto the body, shifted
    // slightly down.
    const float rc = 0.66f * r;
    drawSoftShadow (g, { cx - rc, cy + 0.06f * rc - rc, 2.0f * rc, 2.0f * rc }, rc, 0.45f * opacity, 0.12f * rc,
                    0.05f * rc);

    const auto capTop = cap.brighter (0.45f).withMultipliedAlpha (opacity);
    const auto capBottom = cap.darker (0.55f).withMultipliedAlpha (opacity);
    g.setGradientFill (juce::ColourGradient (capTop, cx - 0.6f * rc, cy - 0.8f * rc, capBottom, cx + 0.6f * rc,
                                             cy + rc, false));
    g.fillEllipse (circleBounds (c, rc));

    g.setColour (faded (juce::Colours::white, 0.3f, opacity));
    // A soft highlight ellipse on the cap's upper left.
    g.fillEllipse (cx - 0.18f * rc - 0.46f * rc, cy - 0.34f * rc - 0.46f * rc, 0.92f * rc, juce::jmax (0.0f, 0.38f * rc));

    g.setColour (faded (juce::Colours::black, 0.5f, opacity));
    g.drawEllipse (circleBounds (c, rc), 0.8f);

    // The cap pointer takes black or white against the cap's brightness, so any cap colour keeps a
    // visible pointer.
    g.setColour (faded (isBright (cap) ? juce::Colours::black : juce::Colours::white, 0.85f, opacity));
    lineAlong (g, c, angle, 0.25f * rc, 0.92f * rc, juce::jmax (1.2f, 0.09f * rc));
}

void drawCream (juce::Graphics& g, juce::Point<float> c, float r, float angle, juce::Colour cap, float opacity)
{
    const float cx = c.x, cy = c.y;
    // A fully transparent cap colour means no tint, and the default cream shades are used instead.
    const bool tinted = cap.getAlpha() != 0;
    const auto light = (tinted ? cap.brighter (0.2f) : juce::Colour (0xfff4f1e8)).withMultipliedAlpha (opacity);
    const auto dark = (tinted ? cap.darker (0.35f) : juce::Colour (0xffb9b4a8)).withMultipliedAlpha (opacity);

    g.setGradientFill (juce::ColourGradient (light, cx - 0.7f * r, cy - r, dark, cx + 0.5f * r, cy + r, false));
    g.fillEllipse (circleBounds (c, r));

    drawKnurling (g, c, r, 48, 0.84f, 0.99f, juce::jmax (0.7f, 0.028f * r), juce::Colours::black, opacity,
                  [] (float) { return 0.16f; });

    g.setColour (faded (juce::Colours::black, 0.45f, opacity));
    g.drawEllipse (circleBounds (c, r), 1.0f);

    // Dished: darker at the top, lit from below.
    const float rc = 0.78f * r;
    // Here the darker colour sits at the top and the lighter one at the bottom, the reverse of the
    // body gradient, which makes the top read as dished.
    g.setGradientFill (juce::ColourGradient (dark.brighter (0.25f), cx, cy - rc, light, cx, cy + rc, false));
    g.fillEllipse (circleBounds (c, rc));

    g.setColour (faded (juce::Colours::white, 0.55f, opacity));
    g.drawEllipse (circleBounds (c, rc).translated (0.0f, 0.6f), 0.8f);

    g.setColour (faded (juce::Colour (0xff171717), 1.0f, opacity));
    // A single pointer runs from near the centre to almost the outer rim, crossing the dish.
    lineAlong (g, c, angle, 0.18f * rc, 0.96f * r, juce::jmax (1.6f, 0.075f * r));
}

void drawSilver (juce::Graphics& g, juce::Point<float> c, float r, float angle, juce::Colour cap, float opacity)
{
    const float cx = c.x, cy = c.y;
    g.setGradientFill (juce::ColourGradient (faded (juce::Colour (0xffd8d9db), 1.0f, opacity), cx - r, cy - r,
                                             faded (juce::Colour (0xff5b5d61), 1.0f, opacity), cx + r, cy + r, false));
    g.fillEllipse (circleBounds (c, r));

    drawKnurling (g, c, r, 56, 0.86f, 0.99f, juce::jmax (0.6f, 0.022f * r), juce::Colours::black, opacity,
                  [] (float) { return 0.25f; });

    g.setColour (faded (juce::Colours::black, 0.6f, opacity));
    g.drawEllipse (circleBounds (c, r), 0.9f);

    const float rc = 0.8f * r;
    drawSoftShadow (g, { cx - rc, cy + 0.05f * rc - rc, 2.0f * rc, 2.0f * rc }, rc, 0.5f * opacity, 0.1f * rc,
                    0.05f * rc);

    g.setGradientFill (juce::ColourGradient (faded (juce::Colour (0xff4a4a4d), 1.0f, opacity), cx - 0.6f * rc,
                                             cy - 0.9f * rc, faded (juce::Colour (0xff060607), 1.0f, opacity),
                                             cx + 0.4f * rc, cy + rc, false));
    g.fillEllipse (circleBounds (c, rc));

    g.setColour (faded (juce::Colours::white, 0.22f, opacity));
    g.fillEllipse (cx - 0.22f * rc - 0.42f * rc, cy - 0.4f * rc - 0.42f * rc, 0.84f * rc, juce::jmax (0.0f, 0.3f * rc));

    g.setColour (faded (juce::Colours::black, 0.7f, opacity));
    g.drawEllipse (circleBounds (c, rc), 0.8f);

    // The pointer takes the cap colour when it has any alpha, and white otherwise.
    g.setColour ((cap.getAlpha() != 0 ? cap : juce::Colours::white).withMultipliedAlpha (0.95f * opacity));
    lineAlong (g, c, angle, 0.3f * rc, 0.95f * rc, juce::jmax (1.5f, 0.085f * rc));
}
} // namespace

void drawKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, int finish,
               juce::Colour capColour, juce::Colour dotColour, float opacity)
{
    const float r = radius;
    drawSoftShadow (g, { centre.x - 0.98f * r, centre.y + 0.1f * r - 0.98f * r, 1.96f * r, 1.96f * r }, r,
                    0.55f * opacity, 0.22f * r, 0.08f * r);

    // The value dot sits at 62 % of the radius, or 53 % on dark and white knobs. Both distances
    // lie inside the cap, whose radius is 0.66r on dark and white, 0.78r on cream and 0.8r on
    // silver.
    float dotDistance = 0.62f * r;

    if (finish == HxKnobFinish::dark || finish == HxKnobFinish::white)
    {
        drawDarkOrWhite (g, centre, r, angle, finish == HxKnobFinish::dark, capColour, opacity);
        dotDistance = 0.53f * r;
    }
    else if (finish == HxKnobFinish::cream)
    {
        drawCream (g, centre, r, angle, capColour, opacity);
    }
    else
    {
        drawSilver (g, centre, r, angle, capColour, opacity);
    }

    // A fully transparent dot colour means no dot at all.
    if (dotColour.getAlpha() != 0)
    {
        g.setColour (dotColour.withMultipliedAlpha (opacity));
        g.fillEllipse (circleBounds (pointOnDial (centre, angle, dotDistance), juce::jmax (1.4f, 0.07f * r)));
    }
}

juce::Rectangle<float> getKnobScaleLabelBox (juce::Point<float> centre, float radius, float startAngle,
                                             float endAngle, int index, int count, float fontHeight)
{
    // Labels are spread evenly from start to end, so three labels land at t = 0, 0.5 and 1. A
    // single label sits at the midpoint.
    const float t = count == 1 ? 0.5f : (float) index / (float) (count - 1);
    const float a = startAngle + (endAngle - startAngle) * t;
    // The label centre sits 0.95 font heights beyond the ends of the major ticks, at 1.24 ×
    // radius.
    const auto at = pointOnDial (centre, a, 0.95f * fontHeight + 1.24f * radius);
    return juce::Rectangle<float> (3.2f * fontHeight, 1.2f * fontHeight).withCentre (at);
}

void drawKnobScale (juce::Graphics& g, juce::Point<float> centre, float radius, float startAngle, float endAngle,
                    int tickCount, const juce::StringArray& labels, juce::Colour colour, bool light,
                    float fontHeight)
{
    // At least two major ticks are drawn, with one minor tick between each pair. A tickCount of 5
    // gives 9 marks, span/8 apart, with majors at the even indices, including both ends.
    const int n = juce::jmax (2, tickCount);
    const int marks = 2 * n - 1;
    const float span = endAngle - startAngle;

    for (int i = 0; i < marks; ++i)
    {
        const float a = startAngle + span * (float) i / (float) (marks - 1);
        const bool major = i % 2 == 0;
        g.setColour (colour.withAlpha (major ? 0.95f : 0.55f));
        lineAlong (g, centre, a, 1.1f * radius, (major ? 1.24f : 1.17f) * radius, major ? 1.1f : 0.8f);
    }

    if (labels.isEmpty())
        return;

    const auto font = makeOswaldFont (fontHeight);
    const int m = labels.size();

    // Labels are spaced by their own count. They line up with the major ticks only when the number
    // of labels equals the major-tick count n.
    for (int k = 0; k < m; ++k)
        drawEngravedText (g, labels[k], getKnobScaleLabelBox (centre, radius, startAngle, endAngle, k, m, fontHeight),
                          colour, font, juce::Justification::centred, light, 0.02f);
}
