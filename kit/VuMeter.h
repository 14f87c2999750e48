#pragma once

#include "kit/RackPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The kit's analogue needle meter: a cream VU face behind glass in a dark
// bezel, an easing needle and an optional engraved label strip. The face is
// static and is drawn once per pixel size; each paint adds only the needle.
class VuMeter : public juce::Component, public juce::Timer
{
public:
    explicit VuMeter (const juce::String& label = {}, const juce::String& caption = "VU");
    ~VuMeter() override;

    // Where the needle should go, as a position along the scale (0 = -20,
    // 0.77 = 0 VU, 1 = +3); the caller maps its level onto the scale.
    void setTarget (float scalePosition);

    float getTarget() const noexcept { return target; }
    float getDisplayed() const noexcept { return displayed; }

    // The cached face; a new image each time the face is drawn again.
    const juce::Image& getFaceCache() const noexcept { return faceCache.image; }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    struct Geometry
    {
        juce::Rectangle<float> outer, inner;
        float bezel = 0.0f, labelStrip = 0.0f, cx = 0.0f, cy = 0.0f, radius = 0.0f;
        bool visible = false;
    };

    Geometry computeGeometry() const;
    void drawFace (juce::Graphics& g, const Geometry& geo) const;

    float displayed = 0.0f;
    float target = 0.0f;
    juce::String label;
    juce::String caption;
    CachedDrawing faceCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeter)
};
