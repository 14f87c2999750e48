/*
 * Paints the "TUBE HYPE" switch as a rounded tube with a caption. It glows only when its parameter
 * is on and the panel is powered. Unlit, it shows a dim outline and dim text.
 */
#include "editor/TnNeon.h"

#include "editor/RepaintOnChange.h"
#include "editor/TnColours.h"

#include "kit/HxFonts.h"
#include "platform/Compat.h"

namespace tnui
{
TnNeon::TnNeon (juce::RangedAudioParameter& parameter) : TnBoolSwitch (parameter, false)
{
}

void TnNeon::setPowered (bool isPowered)
{
    // Per the header, this stores the flag and repaints only when it changes.
    repaintOnChange (*this, powered, isPowered);
}

void TnNeon::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (getWidth() - 2, 0);
    const float h = (float) juce::jmax (getHeight() - 2, 0);
    // A corner radius of half the height makes the tube's ends fully round.
    const float q = h * 0.5f;
    const bool glow = on && powered;
    const juce::Rectangle<float> tube (1.0f, 1.0f, w, h);

    if (glow)
    {
        g.setColour (juce::Colour (0x40ffae4d));
        // The halo reaches 4 pixels past the tube on every side: the tube spans 1 to w+1 and the
        // halo spans -3 to w+5. Its corner radius grows by the same 4.
        g.fillRoundedRectangle (juce::Rectangle<float> (-3.0f, -3.0f, juce::jmax (w + 8.0f, 0.0f), juce::jmax (h + 8.0f, 0.0f)),
                                q + 4.0f);
    }

    // Translucent, so the glow shows through.
    g.setColour (juce::Colour (0x59201208));
    g.fillRoundedRectangle (tube, q);

    g.setColour (juce::Colour (glow ? 0xe6ffaa46 : 0xff2a251f));
    g.drawRoundedRectangle (tube, q, 1.6f);

    g.setFont (compat::withStyle (makeOswaldFont (0.46f * h).withExtraKerningFactor (0.22f), juce::Font::bold));

    if (glow)
    {
        g.setColour (juce::Colour (0x99ff8a2a));
        // A darker orange copy sits half a pixel lower beneath the bright text and acts as its
        // glow.
        g.drawText ("TUBE HYPE", tube.translated (0.0f, 0.5f), juce::Justification::centred, false);
        g.setColour (juce::Colour (TnColours::lampCore));
    }
    else
    {
        g.setColour (juce::Colour (0xff5f5648));
    }

    g.drawText ("TUBE HYPE", tube, juce::Justification::centred, false);
}
} // namespace tnui
