#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

// A soft drop shadow in six layers whose alphas add up to `strength`.
void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float strength,
                     float spread, float yOffset);

// The value bubble shown while a knob or fader is dragged, centred on `anchor`.
void drawValueBubble (juce::Graphics& g, const juce::String& text, juce::Point<float> anchor, float maxWidth);

// One push button of the kit's button-row look.
void drawKitButton (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent, bool selected,
                    bool hovered, bool pressed, const juce::String& label);

// The parameter's own text for a normalised value, with the unit appended
// when the text does not already carry it.
juce::String formatParameterValue (const juce::RangedAudioParameter& parameter, float normalisedValue,
                                   const juce::String& unitSuffix);

// One animation step of a widget value towards its goal: a `factor` of the
// way, or onto the goal once within `snapWithin`. True while it still moves.
bool easeTowards (float& value, float goal, float factor, float snapWithin);
