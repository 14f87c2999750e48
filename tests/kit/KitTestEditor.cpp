/*
 * Builds the processors and editor the kit tests attach to. KitTestProcessor gives an editor a
 * stereo-in, stereo-out processor that does no audio work. KitControlsProcessor adds eight
 * parameters through two local factories for decibel and percent controls plus a switch and a
 * choice. KitTestEditor sets up the kit editor base with a palette, a minimum scale and a 1200 by
 * 560 design size. openDetailsCardForPreview fills a sample update offer, hands it to the update
 * panel factory and returns the card to the caller.
 */
#include "KitTestEditor.h"

#include "update/DetailsPanel.h"

#include <cmath>

namespace
{
std::unique_ptr<juce::AudioParameterFloat> decibels (const char* id, const char* name)
{
    // The maximum-length argument is ignored, and one decimal place is always printed.
    auto text = [] (float value, int) { return juce::String (value, 1) + " dB"; };
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (text));
}

std::unique_ptr<juce::AudioParameterFloat> percent (const char* id, const char* name, float defaultValue)
{
    // std::lround rounds halves away from zero, so a stored 12.5 shows as 13 while the value
    // itself keeps its 0.1 step.
    auto text = [] (float value, int) { return juce::String ((int) std::lround (value)) + " %"; };
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f), defaultValue,
        juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (text));
}
} // namespace

KitTestProcessor::KitTestProcessor()
    : BareProcessor (BusesProperties()
                         .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

KitControlsProcessor::KitControlsProcessor()
{
    // The processor owns what it is given; the members only point.
    const auto add = [this] (auto parameter)
    {
        // addParameter takes ownership of the released pointer, and the raw copy taken first is
        // what the member keeps.
        auto* raw = parameter.get();
        addParameter (parameter.release());
        return raw;
    };

    // addParameter appends, so the calling order sets each parameter's index: input is first and
    // tube is last.
    input = add (decibels ("input", "Input"));
    output = add (decibels ("output", "Output"));
    drive = add (percent ("drive", "Drive", 25.0f));
    air = add (percent ("air", "Air", 20.0f));
    body = add (percent ("body", "Body", 20.0f));
    mix = add (percent ("mix", "Mix", 100.0f));
    hype = add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "hype", 1 }, "Hype", false));
    // The default index 0 selects the first name in the list.
    tube = add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "tube", 1 }, "Tube", juce::StringArray { "12AX7", "12AU7", "12AT7", "6SN7", "EL84", "6V6" },
        0));
}

HxPalette KitTestEditor::darkPalette()
{
    HxPalette palette (juce::Colour (0xff1d1614), juce::Colour (0xff120e0c), juce::Colour (0xff1a1310),
                       juce::Colour (0xff8e7f72), HxColours::shadow, juce::Colour (0xfff4ecdc),
                       juce::Colour (0xff9d9587), juce::Colour (0xffc8892f), juce::Colour (0xffff9636), 0.05f);
    // Only the dark palette sets slotLabelOverride. The light palette leaves it as the HxPalette
    // constructor does.
    palette.slotLabelOverride = juce::Colour (0xff9e2436);
    return palette;
}

HxPalette KitTestEditor::lightPalette()
{
    return { juce::Colour (0xffd9d4c7), juce::Colour (0xffb9b3a4), juce::Colour (0xff6a6660),
             juce::Colour (0xff24211e), HxColours::shadow,       juce::Colour (0xff2a2724),
             juce::Colour (0xff5e5850), juce::Colour (0xff24211e), HxColours::accentColour, 0.05f };
}

// The header's default arguments give the dark palette and a minimum scale of 0.6.
KitTestEditor::KitTestEditor (juce::AudioProcessor& owner, const HxPalette& palette, float minScale)
    : HxEditorBase (owner, "TARNEL TUBE", "TUBE SATURATION", palette)
{
    setMinimumScale (minScale);
    setDesignSize (1200, 560);
}

std::unique_ptr<juce::Component> openDetailsCardForPreview (juce::Component& editor)
{
    hvupdate::UpdateInfo offer;
    offer.product = "tarneltube";
    offer.name = "Tarnel Tube";
    offer.version = "1.2.0";
    offer.url = "https://halvern.example/dl/tarneltube-1.2.0.zip";
    offer.date = "2026-11-02";
    offer.notes = juce::StringArray ("Warmer 12AU7 model with a softer knee",
                                     "Lower CPU use at 96 kHz",
                                     "Fixes a click when Tube Hype is switched during playback");

    // The installed version passed in is lower than the offer's, so the card has a newer release
    // to present. The two empty braces take default values for the factory's last two parameters.
    return hvupdate::createDetailsPanel (editor, offer, "1.0.0", HxEditorBase::makePillStyle(), {}, {});
}
