#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A decorative vacuum tube whose filament glows with a slight flicker. It
// takes no input; the glow eases toward the amount asked for.
class HxTube : public juce::Component, public juce::Timer
{
public:
    explicit HxTube (float glow = 0.0f);
    ~HxTube() override;

    // 0 = cold, 1 = fully lit.
    void setGlow (float glow);

    float getTargetGlow() const noexcept { return targetGlow; }
    float getDisplayedGlow() const noexcept { return displayedGlow; }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    // Whether any flicker could still move the drawn glow.
    bool canMove() const noexcept;

    float targetGlow = 0.0f;
    float displayedGlow = 0.0f;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HxTube)
};
