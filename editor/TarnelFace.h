#pragma once

#include "kit/RackPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The front panel: the face artwork, the badge and name plates, the control
// captions and, while switched off, a veil with an unlit tube window. Every
// product widget is a child of it.
class TarnelFace : public juce::Component
{
public:
    TarnelFace();

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Design rectangles of the 1200 x 560 face.
    static constexpr float designWidth = 1200.0f;
    static constexpr float designHeight = 560.0f;
    static juce::Rectangle<float> badgeArea() { return { 80.0f, 27.0f, 140.0f, 34.0f }; }
    static juce::Rectangle<float> namePlateArea() { return { 886.0f, 438.0f, 252.0f, 80.0f }; }
    static juce::Rectangle<float> tubeWindowArea() { return { 524.0f, 92.0f, 156.0f, 170.0f }; }

    // Each repaints the face when its look changes.
    void setFaceImage (const juce::Image& image);
    void setPowered (bool isPowered);

    std::function<void()> onBadgeClicked;
    juce::Image faceImage; // written through setFaceImage
    bool powered = true;   // written through setPowered

private:
    void paintFace (juce::Graphics& g);
    static void drawPlate (juce::Graphics& g, juce::Rectangle<float> plate, float d);
    static void drawPlateScrew (juce::Graphics& g, juce::Point<float> centre, float radius);

    // The face only changes with its size, its artwork and the power look, so
    // it is drawn into an image of device pixels, again only when one of those
    // or its place on the device pixels changes; the meters' thirty repaints a
    // second then only blit it.
    CachedDrawing cache;
    juce::Image cacheSource;
    bool cachePowered = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnelFace)
};
