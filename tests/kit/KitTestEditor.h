#pragma once

#include "kit/HxEditorBase.h"
#include "tests/common/BareProcessor.h"
#include "tests/common/ComponentTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A processor with no audio work: it only gives a kit editor something to attach to.
class KitTestProcessor : public BareProcessor
{
public:
    KitTestProcessor();

    const juce::String getName() const override { return "KitTest"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

// A processor with a control of each kind the kit's widgets bind to, ranged and
// worded as a product's: levels in decibels, amounts in percent, a switch and a
// six-way choice.
class KitControlsProcessor : public KitTestProcessor
{
public:
    KitControlsProcessor();

    // -24 to 24 dB in steps of 0.1, at 0: "-6.0 dB".
    juce::AudioParameterFloat* input = nullptr;
    juce::AudioParameterFloat* output = nullptr;
    // 0 to 100 % in steps of 0.1, shown whole: "13 %".
    juce::AudioParameterFloat* drive = nullptr;
    juce::AudioParameterFloat* air = nullptr;
    juce::AudioParameterFloat* body = nullptr;
    juce::AudioParameterFloat* mix = nullptr;
    juce::AudioParameterBool* hype = nullptr;
    // Tube names: "12AX7", "12AU7", "12AT7", "6SN7", "EL84", "6V6".
    juce::AudioParameterChoice* tube = nullptr;
};

// The kit frame as a product editor uses it, with nothing on the face.
class KitTestEditor : public HxEditorBase
{
public:
    explicit KitTestEditor (juce::AudioProcessor& owner, const HxPalette& palette = darkPalette(),
                            float minScale = 0.6f);

    static HxPalette darkPalette();
    static HxPalette lightPalette();

    void tick() override { ++ticks; }

    RackPanel& getRack() noexcept { return rack; }
    int ticks = 0;
};

// Opens the update details card over an editor with a sample offer, for
// looking at it; the caller keeps the card while it is shown.
std::unique_ptr<juce::Component> openDetailsCardForPreview (juce::Component& editor);

