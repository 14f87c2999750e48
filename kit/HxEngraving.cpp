/*
 * Paints the kit's plate details with juce::Graphics: engraved captions, cross-head screws and
 * recessed inner shadows. Each function draws straight into the caller's context from its
 * arguments, and only drawInnerShadow saves and restores the graphics state.
 */
#include "kit/HxEngraving.h"

#include "kit/HxFonts.h"

#include <cmath>

void drawEngravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Colour colour, const juce::Font& font, juce::Justification justification,
                       bool lightBackground, float extraKerning)
{
    // The repaired text is used for both passes, so the under-line and the main text match.
    const auto t = repairMisdecodedUtf8 (text);
    g.setFont (font.withExtraKerningFactor (extraKerning));

    if (lightBackground)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
        // First a copy under the main text, offset slightly down: a light one on light plates, a
        // dark one on dark plates. Then the real colour on top.
        g.drawText (t, area.translated (0.0f, 0.8f), justification, false);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xa6));
        g.drawText (t, area.translated (0.0f, 0.9f), justification, false);
    }

    g.setColour (colour);
    g.drawText (t, area, justification, false);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
{
    const float cx = centre.x, cy = centre.y, r = radius;
    // The rim margin grows with the screw: r = 10 gives m = 1.2.
    const float m = 0.12f * r;
    const float w = juce::jmax (0.0f, 2.0f * r + 2.0f * m);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    // The drop shadow is the head widened by m on each side and centred 0.25r lower. With r = 10
    // it is 22.4 across and centred 2.5 below the head.
    g.fillEllipse (cx - r - m, cy - r + 0.25f * r - m, w, w);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe9e9e6), cx - 0.5f * r, cy - 0.6f * r,
                                             juce::Colour (0xff6f7074), cx + 0.6f * r, cy + 0.8f * r, false));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    // The rim stroke is never thinner than 0.6 px, so tiny screws keep an outline.
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, juce::jmax (m, 0.6f));

    // Each slot runs 0.62r from the centre in both directions, and the second slot is turned a
    // quarter turn from the first.
    const float t = 0.62f * r;
    const float w1 = juce::jmax (0.22f * r, 0.8f);
    // The highlight is about a third of the slot width: r = 10 gives a 2.2 px slot and a 0.77 px
    // highlight.
    const float w2 = juce::jmax (0.35f * w1, 0.4f);

    for (const float phi : { angle, angle + juce::MathConstants<float>::halfPi })
    {
        const float dx = t * std::cos (phi), dy = t * std::sin (phi);
        const juce::Line<float> slot (cx - dx, cy - dy, cx + dx, cy + dy);

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
        g.drawLine (slot, w1);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        // The highlight is shifted right and down, so it reads as the lit lower edge of the slot.
        g.drawLine (slot.getStart().x + 0.4f, slot.getStart().y + 0.5f, slot.getEnd().x + 0.4f,
                    slot.getEnd().y + 0.5f, w2);
    }
}

void drawInnerShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float alpha, int radius,
                      int verticalOffset)
{
    juce::Path inner;
    inner.addRoundedRectangle (area, cornerSize);

    juce::Path frame;
    // A large rectangle with the rounded area as a hole, under even-odd winding, makes a frame
    // around the area. It is expanded by three blur radii so the shadow's blur is not cut off at
    // the outer edge.
    frame.addRectangle (area.expanded (3.0f * (float) radius));
    frame.addRoundedRectangle (area, cornerSize);
    frame.setUsingNonZeroWinding (false);

    juce::Graphics::ScopedSaveState state (g);
    // Clipped to the inside, only the frame's shadow falling inward is visible. The vertical
    // offset pushes it toward one edge.
    g.reduceClipRegion (inner);

    juce::DropShadow (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)), radius,
                      { 0, verticalOffset })
        .drawForPath (g, frame);
}
