#pragma once

#include <juce_graphics/juce_graphics.h>

// Finish codes of drawKnob; any other code draws silver.
namespace HxKnobFinish
{
enum : int
{
    dark = 0,
    cream = 1,
    silver = 2,
    white = 3
};
} // namespace HxKnobFinish

// A hardware-looking rotary knob at `angle` (radians clockwise from 12 o'clock):
// shadow, body, knurling, cap, pointer and, when dotColour is not transparent,
// a value dot. Every layer is dimmed by `opacity`.
void drawKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, int finish,
               juce::Colour capColour, juce::Colour dotColour, float opacity);

// Tick marks (major and minor alternating) and labels on an arc around a knob.
void drawKnobScale (juce::Graphics& g, juce::Point<float> centre, float radius, float startAngle, float endAngle,
                    int tickCount, const juce::StringArray& labels, juce::Colour colour, bool light,
                    float fontHeight);

// The box label `index` of `count` sits in, spread evenly over the arc.
juce::Rectangle<float> getKnobScaleLabelBox (juce::Point<float> centre, float radius, float startAngle,
                                             float endAngle, int index, int count, float fontHeight);
