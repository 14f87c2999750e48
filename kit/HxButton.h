/*
 * Declares the push button. The public label, accent, isOn and onClick are set by the owner and
 * read on each paint or release. The hover and pressed flags are private, written only by the
 * mouse handlers, and exposed through read-only getters.
 */
#pragma once

#include "kit/HxPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A momentary push button in the kit's button look; calls onClick on release inside.
class HxButton : public juce::Component
{
public:
    explicit HxButton (const juce::String& label, juce::Colour accent = HxColours::accentColour);

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool getIsHovered() const noexcept { return isHovered; }
    bool getIsPressed() const noexcept { return isPressed; }

    // May stay empty: mouseUp checks it, and calls it only while the button is enabled.
    std::function<void()> onClick;
    juce::String label;
    juce::Colour accent;
    // Drawn as selected.
    bool isOn = false;

private:
    // Set by mouseEnter and cleared by mouseExit.
    bool isHovered = false;
    // Set by mouseDown; cleared by mouseExit and by every mouseUp, whether or not it clicked.
    bool isPressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HxButton)
};
