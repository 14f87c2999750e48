#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The kit's bar meter: a row of LEDs on a dark strip, green, amber and red
// along the row, with a falling bar and a held, then falling, peak LED.
class LedRow : public juce::Component, public juce::Timer
{
public:
    // `range` is the full-scale value; the bar grows from the left (bottom)
    // end when fillFromStart is set, else from the right (top) end.
    explicit LedRow (int count = 12, float range = 1.0f, bool vertical = false, bool fillFromStart = true);
    ~LedRow() override;

    // A higher value lifts the bar and the peak at once; a lower one lets
    // them fall on the timer.
    void setValue (float newValue);

    // Ticks the peak holds before it starts to fall (default about half a second).
    void setHoldLength (int ticks) { holdLength = juce::jmax (0, ticks); }

    float getTarget() const noexcept { return target; }
    float getDisplayed() const noexcept { return displayed; }
    float getPeak() const noexcept { return peak; }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    float target = 0.0f;
    float displayed = 0.0f;
    float peak = 0.0f;
    float range;
    int holdTicks = 0;
    int count;
    bool vertical;
    bool fillFromStart;
    int holdLength = 30;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedRow)
};

// One LED with bezel, glow and highlight; level 0 is dark, 1 fully lit.
void drawLed (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float level);
