#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The kit's rotary knob for one parameter: title, optional scale, the knob in
// one of several finishes, a hover ring and a value bubble while dragged. An
// invisible slider on top takes the mouse; the pointer eases toward its value
// on a 16 ms timer that runs only while something moves.
class HxKnob : public juce::Component, public juce::Timer
{
public:
    // Styles: 0 and 4 silver with an accent dot, 1 and 3 cream, 2 dark with
    // capColour, 5 white with capColour.
    HxKnob (juce::RangedAudioParameter& parameter, const juce::String& name, int style = 0, int diameter = 48);
    ~HxKnob() override;

    float getScaleFontHeight() const;
    float getCentreDepth() const;
    juce::Point<float> getKnobCentre() const;
    juce::String getValueText() const;
    juce::StringArray getScaleLabels() const;

    // Pointer angle for the value shown now: 5pi/4 at the minimum, 11pi/4 at the maximum.
    float getPointerAngle() const;

    // Eases the hover ring and pointer again; with showBubble the value shows for 45 ticks.
    void flashValue (bool showBubble);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    float getDisplayedValue() const noexcept { return displayedValue; }
    float getTargetValue() const noexcept { return targetValue; }
    float getHoverAmount() const noexcept { return hoverAmount; }
    bool isDragging() const noexcept { return dragging; }
    int getLingerFrames() const noexcept { return lingerFrames; }

    juce::RangedAudioParameter* parameter;
    juce::String name;
    juce::String unitSuffix;
    int style = 0;
    juce::Colour capColour { 0xffc7342a };
    int diameter = 48;
    int tickCount = 5;
    juce::Colour textColour;
    bool hasTextColour = false;
    bool showScale = false;
    bool autoScaleLabels = false;
    juce::StringArray scaleLabels;
    juce::Slider slider;

private:
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

public:
    // Gets normalised values (0..1), for the bubble and for generated labels.
    std::function<juce::String (float)> textFromValue;

private:
    // Starts the frame timer unless it runs already.
    void wake();

    float displayedValue = -1.0f;
    float targetValue = -1.0f;
    float hoverAmount = 0.0f;
    bool dragging = false;
    int lingerFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HxKnob)
};
