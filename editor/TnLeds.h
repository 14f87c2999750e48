#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tnui
{
// Row of twelve amber LEDs showing the compressor's gain reduction, one LED
// per 2/3 dB. It polls on a 33 ms timer and eases with a fast attack and a
// slow release.
class TnLeds : public juce::Component, public juce::Timer
{
public:
    explicit TnLeds (std::function<float()> gainReductionGetter);
    ~TnLeds() override;

    // One ballistics step, then a repaint. Public so that the step can be
    // driven without waiting on the real timer.
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    // No repaint here: the next timer step repaints if the lit count changes.
    void setPowered (bool isPowered) noexcept { powered = isPowered; }

    // The eased gain reduction in dB.
    float getEasedLevel() const noexcept { return level; }

    // LEDs lit for an eased level: none when unpowered.
    static int litCount (float easedLevel, bool isPowered);

    static constexpr int numLeds = 12;

private:
    std::function<float()> getGainReduction;
    float level = 0.0f;
    int paintedLit = -1;

public:
    bool powered = true; // written through setPowered

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnLeds)
};
} // namespace tnui
