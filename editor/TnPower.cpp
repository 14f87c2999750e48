/*
 * Paints the power switch as a lamp inside lampBounds, not inside the whole widget. Off, the lamp
 * is a dark red ellipse. On, it is an amber halo, a radial gradient and a highlight.
 */
#include "editor/TnPower.h"

#include "editor/RepaintOnChange.h"
#include "editor/TnColours.h"

namespace tnui
{
TnPower::TnPower (juce::RangedAudioParameter& parameter) : TnBoolSwitch (parameter, true)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TnPower::setLampBounds (juce::Rectangle<float> bounds)
{
    repaintOnChange (*this, lampBounds, bounds);
}

void TnPower::paint (juce::Graphics& g)
{
    const auto lamp = lampBounds;
    const float x = lamp.getX(), y = lamp.getY(), w = lamp.getWidth(), h = lamp.getHeight();

    // The unlit lamp gets no halo or highlight.
    if (! on)
    {
        g.setColour (juce::Colour (0xff6b1512));
        g.fillEllipse (lamp);
        g.setColour (juce::Colour (0xff3a0e0c));
        g.drawEllipse (lamp, 1.0f);
        return;
    }

    g.setColour (juce::Colour (TnColours::amber).withAlpha ((juce::uint8) 0x66));
    // The halo is twice the lamp's width, centred on it, and reaches w/2 above and below the lamp.
    g.fillEllipse (x - 0.5f * w, y - 0.5f * w, 2.0f * w, h + w);

    g.setGradientFill (juce::ColourGradient (juce::Colour (TnColours::lampCore), lamp.getCentreX(), lamp.getCentreY(),
                                             juce::Colour (0xffb2742c), x + w, y + h, true));
    g.fillEllipse (lamp);

    g.setColour (juce::Colour (0x99ffffff));
    // The highlight's height is clamped at zero, so wide, flat lamps do not get a negative size.
    g.fillEllipse (x + 0.2f * w, y + 0.32f * w - 0.12f * h, 0.36f * w, juce::jmax (h - 0.64f * w, 0.0f));
}
} // namespace tnui
