#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The kit's vertical fader for one parameter: a recessed slot with a scale,
// a grooved cap that eases toward the value, a caption and a readout, and
// the value bubble while dragged. An invisible slider takes the mouse; the
// cap moves on a 16 ms timer that runs only while something moves.
class HxFader : public juce::Component, public juce::Timer
{
public:
    HxFader (juce::RangedAudioParameter& parameter, const juce::String& name,
             juce::Colour capLineColour = juce::Colour (0xffe8e4da));
    ~HxFader() override;

    // Ticks and caption in this colour instead of the palette's.
    void setTextColour (juce::Colour colour);

    // The parameter's own text for the slider's current value.
    juce::String getValueText() const;

    // Normalised position of the cap as drawn.
    float getDisplayedValue() const noexcept { return displayedValue; }
    bool isDragging() const noexcept { return dragging; }
    bool isBubbleShown() const noexcept { return dragging || lingerFrames > 0; }

    // The invisible slider that takes the mouse over the slot.
    juce::Slider& getSlider() noexcept { return slider; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    juce::RangedAudioParameter* parameter;
    juce::String name;
    juce::Colour textColour;
    juce::Colour capLineColour;
    bool dragging = false;
    bool hasTextColour = false;
    juce::Slider slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    float displayedValue = 0.0f;
    int lingerFrames = 0;

    float sliderValue0to1() const;
    // Starts the frame timer unless it runs already.
    void wake();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HxFader)
};
