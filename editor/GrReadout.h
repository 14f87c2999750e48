#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The compressor's gain reduction as text ("-3.2 dB"). The value is read
// while painting; the 50 ms timer only repaints.
class GrReadout : public juce::Component, public juce::Timer
{
public:
    explicit GrReadout (std::function<float()> gainReductionGetter);
    ~GrReadout() override;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    // No repaint here: the timer repaints when the look differs from the painted one.
    void setPowered (bool isPowered) noexcept { powered = isPowered; }

    // Text for a gain reduction in dB (positive): "-12.3 dB", or "0.0 dB"
    // for anything up to 0.05 dB and for a NaN.
    static juce::String formatReduction (float gainReductionDb);

private:
    juce::String currentText() const;

    std::function<float()> getGainReduction;
    juce::String paintedText;
    bool paintedPowered = true;

public:
    bool powered = true; // written through setPowered

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrReadout)
};
