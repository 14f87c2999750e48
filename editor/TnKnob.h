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

// A rotary knob bound to one parameter; a drag is one change gesture.
class TnKnob : public juce::Component
{
public:
    // doubleClickValue is in the parameter's own units (mix: 100, not 1).
    TnKnob (juce::RangedAudioParameter& parameter, juce::Colour capColour, double doubleClickValue);
    ~TnKnob() override;

    void resized() override;

    juce::Slider slider;

private:
    juce::RangedAudioParameter& parameter;
    TnKnobLnF knobLookAndFeel;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnKnob)
};
} // namespace tnui
