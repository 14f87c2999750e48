/*
 * Drawing helpers for the editor's text captions and selectable chips; they keep no state of their
 * own and draw only through the given Graphics. drawCaptionText paints the text twice, a dark
 * shadow and then the colour on top. drawChip shows a chip as lit only when it is both selected
 * and powered, and dims its text when unpowered. chipIndexAt hit-tests a list of chip rectangles.
 */
#include "editor/CaptionPainters.h"

#include "editor/TnColours.h"

#include "kit/HxFonts.h"
#include "platform/Compat.h"

namespace tnui
{
void drawCaptionText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                      float fontHeight, juce::Justification justification, float extraKerning)
{
    g.setFont (compat::withStyle (makeOswaldFont (fontHeight).withExtraKerningFactor (extraKerning), juce::Font::bold));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    // The shadow goes first, one pixel lower, so the coloured pass over the same area covers all
    // but its bottom edge.
    g.drawText (repairMisdecodedUtf8 (text), area.translated (0.0f, 1.0f), justification, false);

    g.setColour (colour);
    g.drawText (repairMisdecodedUtf8 (text), area, justification, false);
}

void drawChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected, bool hovered,
               float fontHeight, bool powered)
{
    juce::Path outline;
    outline.addRoundedRectangle (r, 4.0f);

    // An unpowered chip takes the dark branch even when selected, so selection shows only while
    // powered.
    if (selected && powered)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0a94a), r.getX(), r.getY(),
                                                 juce::Colour (0xffd9812b), r.getX(), r.getBottom(), false));
        g.fillPath (outline);
        g.setColour (juce::Colour (0xfff4c178));
        g.strokePath (outline, juce::PathStrokeType (1.0f));

        // The glow hugs the chip from outside; a zero-size chip still gets a valid rectangle.
        juce::Path glow;
        glow.addRoundedRectangle (juce::Rectangle<float> (r.getX() - 1.5f, r.getY() - 1.5f,
                                                          juce::jmax (r.getWidth() + 3.0f, 0.0f),
                                                          juce::jmax (r.getHeight() + 3.0f, 0.0f)),
                                  5.0f);
        g.setColour (juce::Colour (TnColours::amber).withAlpha ((juce::uint8) 89));
        g.strokePath (glow, juce::PathStrokeType (2.0f));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff211d18), r.getX(), r.getY(),
                                                 juce::Colour (0xff171410), r.getX(), r.getBottom(), false));
        g.fillPath (outline);
        // Hover brightens the outline only when powered.
        g.setColour (juce::Colour (hovered && powered ? 0xff4a4036 : 0xff39322a));
        g.strokePath (outline, juce::PathStrokeType (1.0f));
    }

    g.setFont (compat::withStyle (makeOswaldFont (fontHeight).withExtraKerningFactor (0.06f), juce::Font::bold));

    // Unpowered text is the unselected text colour at about half alpha, whether or not the chip is
    // selected.
    if (! powered)
        g.setColour (juce::Colour (0x80b4a890));
    else
        g.setColour (juce::Colour (selected ? 0xff1a1309 : 0xffb4a890));

    g.drawText (text, r, juce::Justification::centred, false);
}

int chipIndexAt (const juce::Array<juce::Rectangle<float>>& chips, juce::Point<float> point)
{
    // The first rectangle containing the point wins, so where chips overlap the lower index is
    // returned; an empty list or a miss gives -1.
    for (int i = 0; i < chips.size(); ++i)
        if (chips.getReference (i).contains (point))
            return i;

    return -1;
}
} // namespace tnui
