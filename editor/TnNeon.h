#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tnui
{
// The "TUBE HYPE" neon switch; a click toggles its parameter, glowing only while powered.
class TnNeon : public juce::Component
{
public:
    explicit TnNeon (juce::RangedAudioParameter& parameter);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::AudioParameterBool* boolParameter = nullptr;
    juce::ParameterAttachment attachment;
    bool on = false;
    bool powered = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnNeon)
};
} // namespace tnui
