#include "editor/GrReadout.h"

#include "editor/TnColours.h"

#include "kit/HxFonts.h"

GrReadout::GrReadout (std::function<float()> gainReductionGetter) : getGainReduction (std::move (gainReductionGetter))
{
    startTimer (50);
}

GrReadout::~GrReadout() { stopTimer(); }

void GrReadout::timerCallback()
{
    // Repaint only when what it would show differs from what it shows.
    if (currentText() != paintedText || powered != paintedPowered)
        repaint();
}

juce::String GrReadout::currentText() const
{
    return formatReduction (powered && getGainReduction ? getGainReduction() : 0.0f);
}

juce::String GrReadout::formatReduction (float gainReductionDb)
{
    // Compared as a float, so that 0.05 itself still reads as no reduction.
    if (gainReductionDb > 0.05f)
        return "-" + juce::String ((double) gainReductionDb, 1) + " dB";

    return "0.0 dB";
}

void GrReadout::paint (juce::Graphics& g)
{
    // The embedded Oswald has a single weight, and asking JUCE 7 for its bold
    // style looks the family up among system fonts and lands on another
    // family, so the embedded face is used as it is.
    g.setFont (makeOswaldFont (0.9f * (float) getHeight()));

    const juce::Colour colour (TnColours::warmGrey);
    g.setColour (powered ? colour : colour.withAlpha (0.5f));

    paintedText = currentText();
    paintedPowered = powered;
    g.drawText (paintedText, getLocalBounds().toFloat(), juce::Justification::centredLeft, false);
}
