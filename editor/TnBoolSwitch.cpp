/*
 * A clickable on/off switch bound to a parameter through a ParameterAttachment. Parameter changes
 * set on and repaint, and the initial update brings on into line before the first paint.
 */
#include "editor/TnBoolSwitch.h"

namespace tnui
{
TnBoolSwitch::TnBoolSwitch (juce::RangedAudioParameter& parameter, bool initiallyOn)
    : boolParameter (dynamic_cast<juce::AudioParameterBool*> (&parameter)),
      attachment (parameter,
                  [this] (float value) {
                      on = value > 0.5f;
                      repaint();
                  },
                  nullptr),
      on (initiallyOn)
{
    attachment.sendInitialUpdate();
}

void TnBoolSwitch::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged off the switch cancels the click. Works while unpowered too.
    const auto p = e.position;
    const bool inside = p.x >= 0.0f && p.y >= 0.0f && p.x < (float) getWidth() && p.y < (float) getHeight();

    // A parameter that is not a bool fails the cast, and its clicks do nothing; otherwise a click
    // writes the opposite of the current state.
    if (inside && boolParameter != nullptr)
        attachment.setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}
} // namespace tnui
