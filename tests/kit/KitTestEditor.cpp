#include "KitTestEditor.h"

#include "update/DetailsPanel.h"

KitTestProcessor::KitTestProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

HxPalette KitTestEditor::darkPalette()
{
    HxPalette palette (juce::Colour (0xff1d1614), juce::Colour (0xff120e0c), juce::Colour (0xff1a1310),
                       juce::Colour (0xff8e7f72), HxColours::shadow, juce::Colour (0xfff4ecdc),
                       juce::Colour (0xff9d9587), juce::Colour (0xffc8892f), juce::Colour (0xffff9636), 0.05f);
    palette.slotLabelOverride = juce::Colour (0xff9e2436);
    return palette;
}

HxPalette KitTestEditor::lightPalette()
{
    return { juce::Colour (0xffd9d4c7), juce::Colour (0xffb9b3a4), juce::Colour (0xff6a6660),
             juce::Colour (0xff24211e), HxColours::shadow,       juce::Colour (0xff2a2724),
             juce::Colour (0xff5e5850), juce::Colour (0xff24211e), HxColours::accentColour, 0.05f };
}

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

    return hvupdate::createDetailsPanel (editor, offer, "1.0.0", HxEditorBase::makePillStyle(), {}, {});
}
