#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tnui
{
// A switch on a bool parameter: `on` mirrors the parameter, and a click
// released on the switch toggles it as one complete gesture.
class TnBoolSwitch : public juce::Component
{
public:
    TnBoolSwitch (juce::RangedAudioParameter& parameter, bool initiallyOn);

    void mouseUp (const juce::MouseEvent& e) override;

    juce::AudioParameterBool* boolParameter = nullptr;
    juce::ParameterAttachment attachment;
    bool on;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnBoolSwitch)
};
} // namespace tnui
