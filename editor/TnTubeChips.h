#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tnui
{
// A row of chips naming the tube models; pressing one selects that tube.
class TnTubeChips : public juce::Component
{
public:
    TnTubeChips (juce::StringArray captions, juce::RangedAudioParameter& parameter);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Index of the chip containing the point (right and bottom edges excluded), else -1.
    int chipAt (juce::Point<float> point) const;

    // Each repaints the strip when its look changes.
    void setChipBounds (const juce::Array<juce::Rectangle<float>>& bounds);
    void setLabelHeight (float height);
    void setPowered (bool isPowered);

    juce::StringArray labels;
    juce::Array<juce::Rectangle<float>> chipBounds; // written through setChipBounds, by the editor's layout
    juce::AudioParameterChoice* choice = nullptr;
    juce::ParameterAttachment attachment;
    int hoverIndex = -1;
    float labelHeight = 10.0f; // written through setLabelHeight
    bool powered = true;       // written through setPowered

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnTubeChips)
};
} // namespace tnui
