/*
 * A click-driven on/off button whose shown state comes only from its parameter. The attachment
 * callback is the one place that writes isOn, so a click in mouseUp only asks for a change, and
 * the look updates when the parameter reports back. Hover and press flags are kept by the mouse
 * handlers and only affect painting. The constructor pulls the current value at once, so a new
 * button matches its parameter.
 */
#include "kit/HxToggle.h"

#include "kit/HxPrimitives.h"

HxToggle::HxToggle (juce::RangedAudioParameter& parameter, const juce::String& onText, const juce::String& offText,
                    juce::Colour accentColour)
    : onLabel (onText), offLabel (offText), attachment (
                                                  parameter,
                                                  [this] (float value) {
                                                      // Any value above 0.5 counts as on, so a normalised
                                                      // boolean parameter maps 0 to off and 1 to on.
                                                      const bool on = value > 0.5f;

                                                      // Repaints only on a real change, so repeated
                                                      // reports of the same value cost nothing.
                                                      if (on != isOn)
                                                      {
                                                          isOn = on;
                                                          repaint();
                                                      }
                                                  },
                                                  nullptr),
      accent (accentColour)
{
    // Without this call isOn would stay false until the parameter next changed, even when the
    // parameter is already on.
    attachment.sendInitialUpdate();
}

HxToggle::~HxToggle() = default;

void HxToggle::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void HxToggle::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    // Leaving clears the press, so dragging out, coming back in and releasing does not count as a
    // click.
    isPressed = false;
    repaint();
}

void HxToggle::mouseDown (const juce::MouseEvent&)
{
    isPressed = true;
    repaint();
}

void HxToggle::mouseUp (const juce::MouseEvent& e)
{
    // The check is in local coordinates. A release on the right or bottom edge pixel counts as
    // outside.
    const bool inside = e.position.x >= 0.0f && e.position.y >= 0.0f && e.position.x < (float) getWidth()
                        && e.position.y < (float) getHeight();
    const bool clicked = isPressed && inside;
    isPressed = false;

    // Shown once the parameter answers, not here.
    if (clicked && isEnabled())
        attachment.setValueAsCompleteGesture (isOn ? 0.0f : 1.0f);

    repaint();
}

void HxToggle::paint (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    const bool dimmed = ! isEnabled();

    // Graphics::setOpacity would be undone by the first colour set inside, so dim through a layer.
    if (dimmed)
        g.beginTransparencyLayer (0.45f);

    // The button is inset 1 px on every side, and the size is clamped at zero so a tiny component
    // never yields a negative rectangle.
    drawKitButton (g, { 1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2), (float) juce::jmax (0, getHeight() - 2) },
                   accent, isOn, isHovered, isPressed, isOn ? onLabel : offLabel);

    if (dimmed)
        g.endTransparencyLayer();
}
