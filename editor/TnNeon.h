#pragma once

#include "editor/TnBoolSwitch.h"

namespace tnui
{
// The "TUBE HYPE" neon switch; a click toggles its parameter, glowing only while powered.
class TnNeon : public TnBoolSwitch
{
public:
    explicit TnNeon (juce::RangedAudioParameter& parameter);

    void paint (juce::Graphics& g) override;

    // Repaints when the look changes; unpowered, it never glows.
    void setPowered (bool isPowered);

    bool powered = true; // written through setPowered

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnNeon)
};
} // namespace tnui
