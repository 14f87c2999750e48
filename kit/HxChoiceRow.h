#pragma once

#include "kit/HxPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A centred row of buttons, one per choice of a choice parameter, with a
// tooltip per choice. A click sends one complete gesture.
class HxChoiceRow : public juce::Component, public juce::SettableTooltipClient
{
public:
    // Without labels a choice parameter's own names are used.
    HxChoiceRow (juce::RangedAudioParameter& parameter, const juce::StringArray& labels,
                 juce::Colour accent = HxColours::accentColour);
    ~HxChoiceRow() override;

    // The button under a point, or -1; each button reaches half the gap to its neighbours.
    int indexAt (juce::Point<int> position) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }
    int getPressedIndex() const noexcept { return pressedIndex; }
    const juce::Array<juce::Rectangle<int>>& getButtons() const noexcept { return buttons; }

    juce::StringArray labels;
    juce::StringArray choiceTooltips;
    juce::Colour accent;
    int alertIndex = -1;

private:
    int selectedIndex = -1;
    int hoveredIndex = -1;
    int pressedIndex = -1;

public:
    int maxButtonWidth = 72;
    int gap = 4;

private:
    juce::Array<juce::Rectangle<int>> buttons;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HxChoiceRow)
};
