#pragma once

#include "kit/RackPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tnui
{
// One printed mark of the VU scale: its text and where it sits on the
// needle's 0..1 travel.
struct VuScaleMark
{
    const char* text;
    float position;
};

inline constexpr std::array<VuScaleMark, 7> vuScaleMarks { {
    { "-20", 0.0f },
    { "-10", 0.28f },
    { "-7", 0.42f },
    { "-5", 0.54f },
    { "-3", 0.66f },
    { "0", 0.82f },
    { "+3", 1.0f },
} };

// Scale position where the red zone begins (the "0" mark).
inline constexpr float vuRedZoneStart = 0.82f;

// Needle meter of the face plate. It polls its level on a 33 ms timer and
// eases the needle towards it: quick to rise, slower to fall.
class TnVu : public juce::Component, public juce::Timer
{
public:
    TnVu (std::function<float()> levelGetter, juce::String meterLabel);
    ~TnVu() override;

    // One ballistics step, then a repaint. Public so that the step can be
    // driven without waiting on the real timer.
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    float getNeedlePosition() const noexcept { return needlePosition; }

    // Repaints when the look changes; unpowered, the needle rests.
    void setPowered (bool isPowered);

private:
    void paintDial (juce::Graphics& g) const;
    // The needle from its pivot to its tip at a scale position (at rest when unpowered).
    juce::Line<float> needleLine (float position) const;
    void paintLegend (juce::Graphics& g) const;

    std::function<float()> getLevel;
    juce::String label;
    float needlePosition = 0.0f;
    float paintedPosition = 0.0f;

    CachedDrawing dialCache, legendCache;
    bool cachePowered = true;

public:
    bool powered = true; // written through setPowered

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnVu)
};
} // namespace tnui
