#pragma once

#include "kit/HxPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One line of engraved upper-case text. The muted text colour follows the
// rack: its secondary text, or its raised-module text on raised slots.
class HxLabel : public juce::Component
{
public:
    explicit HxLabel (const juce::String& text, juce::Colour colour = HxColours::mutedText,
                      float fontHeight = 10.0f, float kerning = 0.12f);

    void paint (juce::Graphics& g) override;

    // "S O U R C E" -> "SOURCE"; letter-spaced words split by wider gaps keep their spaces.
    static juce::String collapseSpacedLetters (const juce::String& text);

    juce::String text;
    juce::Colour colour;
    float fontHeight;
    float kerning;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HxLabel)
};
