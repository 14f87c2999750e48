#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tnui
{
// The power lamp; a click toggles its parameter. It shows that parameter
// itself, so it has no powered look of its own.
class TnPower : public juce::Component
{
public:
    explicit TnPower (juce::RangedAudioParameter& parameter);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::AudioParameterBool* boolParameter = nullptr;
    juce::ParameterAttachment attachment;
    juce::Rectangle<float> lampBounds { 0.0f, 0.0f, 10.0f, 10.0f };
    bool on = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnPower)
};
} // namespace tnui
