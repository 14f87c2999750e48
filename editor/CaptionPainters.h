#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tnui
{
// An engraved-looking caption: bold Oswald with extra letter spacing over a
// dark copy one pixel lower. Text read as Latin-1 from UTF-8 is repaired first.
void drawCaptionText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                      float fontHeight, juce::Justification justification, float extraKerning);

// One small selectable chip (tube chips, source options). Unpowered, a chip
// never shows its selection or hover border and its text is dimmed.
void drawChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected, bool hovered,
               float fontHeight, bool powered);
// Index of the first chip whose rectangle holds the point (right and bottom
// edges excluded), else -1.
int chipIndexAt (const juce::Array<juce::Rectangle<float>>& chips, juce::Point<float> point);
} // namespace tnui
