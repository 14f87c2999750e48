#pragma once

#include <juce_graphics/juce_graphics.h>

// Text that looks engraved: a light line under it on light plates, a dark
// shadow under it on dark ones.
void drawEngravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Colour colour, const juce::Font& font, juce::Justification justification,
                       bool lightBackground, float extraKerning);

// A cross-head screw; `angle` turns the cross (radians).
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);

// Makes a rounded rectangle look recessed: the shadow of its surroundings
// falls in from the edges.
void drawInnerShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float alpha, int radius,
                      int verticalOffset);
