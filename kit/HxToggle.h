/*
 * Member order matters here, because members are built in declaration order. The labels exist
 * before the attachment, and the attachment's callback writes isOn only when the constructor body
 * calls sendInitialUpdate, after every member is built. onLabel, offLabel and accent are public
 * and paint reads them directly, so an owner that changes them must repaint the button itself.
 */
#pragma once

#include "kit/HxPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One on/off button bound to a boolean parameter. A click sends one complete
// gesture; the state shown changes only when the parameter answers.
class HxToggle : public juce::Component, public juce::SettableTooltipClient
{
public:
    HxToggle (juce::RangedAudioParameter& parameter, const juce::String& onLabel, const juce::String& offLabel,
              juce::Colour accent = HxColours::accentColour);
    ~HxToggle() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    bool getIsOn() const noexcept { return isOn; }
    bool getIsHovered() const noexcept { return isHovered; }
    bool getIsPressed() const noexcept { return isPressed; }

    juce::String onLabel;
    juce::String offLabel;

private:
    juce::ParameterAttachment attachment;

public:
    juce::Colour accent;

private:
    // Written only by the parameter callback, never by a click.
    bool isOn = false;
    bool isHovered = false;
    bool isPressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HxToggle)
};
