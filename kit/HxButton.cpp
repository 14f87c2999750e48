/*
 * Draws a momentary push button and turns mouse events into its hover, pressed and click states.
 * The mouse handlers set those flags and repaint, and paint reads them through drawKitButton. A
 * click needs a press on the button and a release inside its bounds.
 */
#include "kit/HxButton.h"

#include "kit/HxPrimitives.h"

HxButton::HxButton (const juce::String& text, juce::Colour accentColour) : label (text), accent (accentColour) {}

void HxButton::paint (juce::Graphics& g)
{
    // Restores the graphics state on exit, so a transparency layer left open by an early exit
    // cannot leak into the parent's drawing.
    juce::Graphics::ScopedSaveState state (g);
    const bool dimmed = ! isEnabled();

    // The whole button, face and label together, is drawn at 45% opacity while disabled.
    if (dimmed)
        g.beginTransparencyLayer (0.45f);

    // Inset by one pixel on each side; jmax keeps a button narrower than 2 px from getting a
    // negative size.
    drawKitButton (g, { 1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2), (float) juce::jmax (0, getHeight() - 2) },
                   accent, isOn, isHovered, isPressed, label);

    if (dimmed)
        g.endTransparencyLayer();
}

void HxButton::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void HxButton::mouseExit (const juce::MouseEvent&)
{
    // Leaving also clears the pressed look.
    isHovered = false;
    isPressed = false;
    repaint();
}

void HxButton::mouseDown (const juce::MouseEvent&)
{
    isPressed = true;
    repaint();
}

void HxButton::mouseUp (const juce::MouseEvent& e)
{
    // The same test as the component's own bounds: a release at x == getWidth() is already
    // outside.
    const bool inside = e.position.x >= 0.0f && e.position.y >= 0.0f && e.position.x < (float) getWidth()
                        && e.position.y < (float) getHeight();
    const bool clicked = isPressed && inside;
    // State is reset and repainted before onClick, so nothing touches members after the handler
    // has run.
    isPressed = false;
    repaint();

    // Last: the handler may delete this button.
    if (clicked && isEnabled() && onClick)
        onClick();
}
