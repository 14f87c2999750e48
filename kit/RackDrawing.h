#pragma once

#include "kit/HxPalette.h"

#include <juce_graphics/juce_graphics.h>

class RackPanel;

// The whole rack as RackPanel caches it.
void drawRack (const RackPanel& rack, juce::Graphics& g);

void drawFacePlate (juce::Graphics& g, juce::Rectangle<float> area, const HxPalette& palette, float cornerSize);
void drawRackEar (juce::Graphics& g, juce::Rectangle<float> area, const HxPalette& palette, bool left,
                  const juce::String& text, bool brandFont);
void drawWoodSidePanel (juce::Graphics& g, juce::Rectangle<float> area, bool left);
void drawModuleSlot (juce::Graphics& g, juce::Rectangle<float> area, const HxPalette& palette,
                     const juce::String& label, bool screws);

// Fine light and dark specks from a fixed seed, tiled at low opacity.
juce::Image makeNoiseTexture();
// Shared copies, made on first use and kept for the process.
juce::Image getNoiseTexture();
juce::Image getWoodTexture();
