#pragma once

#include "editor/TnKnob.h"
#include "engine/SourceList.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iterator>

namespace tnui
{
enum class LabelAlign
{
    rightEnd,
    centred,
    leftEnd
};

// Where each source name sits around the knob, in the panel's 198-unit design
// width: one per pointer position of the seven choices.
struct SourceLabelAnchor
{
    float x;
    float y;
    LabelAlign align;
};

inline constexpr SourceLabelAnchor sourceLabelAnchors[] = {
    { 59.0f, 123.0f, LabelAlign::rightEnd },  // INPUT
    { 43.0f, 83.0f, LabelAlign::rightEnd },   // GUITAR
    { 59.0f, 43.0f, LabelAlign::rightEnd },   // BASS
    { 99.0f, 27.0f, LabelAlign::centred },    // PIANO
    { 139.0f, 43.0f, LabelAlign::leftEnd },   // VOCALS
    { 155.0f, 83.0f, LabelAlign::leftEnd },   // DRUMS
    { 139.0f, 123.0f, LabelAlign::leftEnd },  // MIX
};

static_assert ((int) std::size (sourceLabelAnchors) == numSources, "one anchor per source");

// The source panel: closed, a screwed plate with a title; open, a source
// knob ringed by the source names, with option chips for the current source.
// Picks set only "source" or only "subsource", then call onPick.
class TnSource : public juce::Component
{
public:
    explicit TnSource (juce::AudioProcessorValueTreeState& parameters);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buildSourceOptions();
    void layoutSourceOptions();
    // Index of the option chip containing the point (right and bottom edges excluded), else -1.
    int optionAt (juce::Point<float> point) const;

    // Opens (the knob shows, the chips are laid out) or closes the panel,
    // then calls onOpenChanged; nothing happens when it already is so.
    void setOpen (bool shouldBeOpen);
    // Repaints when the look changes; picks work either way.
    void setPowered (bool isPowered);

    std::function<void()> onPick;
    std::function<void()> onOpenChanged;

    juce::AudioProcessorValueTreeState& state;
    TnKnob knob;
    juce::ParameterAttachment sourceAttachment;
    juce::AudioParameterChoice* sourceParameter = nullptr;
    juce::AudioParameterInt* subsourceParameter = nullptr;
    juce::StringArray optionNames;
    juce::Array<juce::Rectangle<float>> optionBounds;
    int hoverOption = -1;
    bool open = false;   // written through setOpen
    bool powered = true; // written through setPowered

private:
    // The user moved the knob's value since the press began.
    bool knobTurned = false;

    float scale() const;
    void paintClosed (juce::Graphics& g, float s);
    void paintOpen (juce::Graphics& g, float s);
    void drawPanelScrew (juce::Graphics& g, float cx, float cy, float s) const;
    void drawSourceLabel (juce::Graphics& g, int index, const SourceLabelAnchor& anchor, int current, float s) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TnSource)
};
} // namespace tnui
