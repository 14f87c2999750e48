#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tnui
{
// Paints the face's rotary knob; the cap colour comes from the slider's "cap" property.
class TnKnobLnF : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

// The knob's slider. It knows whether a change of its value is the user's own,
// made while it handles the mouse, the wheel, a key or the platform's
// accessibility interface (a screen reader), or one from outside, such as its
// attachment following the host's automation.
class TnKnobSlider : public juce::Slider
{
public:
    bool isChangingForUser() const noexcept { return handlingUserInput; }

    // A knob over named choices, its values their indices: a text from the
    // accessibility interface is then a pick only when it names one, letter
    // case and surrounding spaces aside.
    void setChoiceNames (const juce::StringArray& names) { choiceNames = names; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    class AccessibleValue;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    bool handlingUserInput = false;
    juce::StringArray choiceNames;
};

// A rotary knob bound to one parameter; a drag is one change gesture.
class TnKnob : public juce::Component
{
public:
    // doubleClickValue is in the parameter's own units (mix: 100, not 1).
    TnKnob (juce::RangedAudioParameter& parameter, juce::Colour capColour, double doubleClickValue);
    ~TnKnob() override;

    void resized() override;

    TnKnobSlider slider;

private:
    juce::RangedAudioParameter& parameter;
    TnKnobLnF knobLookAndFeel;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnKnob)
};
} // namespace tnui
