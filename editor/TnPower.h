#pragma once

#include "editor/TnBoolSwitch.h"

namespace tnui
{
// The power lamp; a click toggles its parameter. It shows that parameter
// itself, so it has no powered look of its own.
class TnPower : public TnBoolSwitch
{
public:
    explicit TnPower (juce::RangedAudioParameter& parameter);

    void paint (juce::Graphics& g) override;

    // The lamp's ellipse in the widget's own coordinates; repaints on a change.
    void setLampBounds (juce::Rectangle<float> bounds);

    juce::Rectangle<float> lampBounds { 0.0f, 0.0f, 10.0f, 10.0f }; // written through setLampBounds

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnPower)
};
} // namespace tnui
