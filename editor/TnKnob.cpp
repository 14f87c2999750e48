/*
 * Draws and drives a rotary knob bound to one plugin parameter. TnKnobLnF paints the knob in
 * layers: a shadow, a dark rim, a cap in the colour stored in the slider's "cap" property,
 * highlights, and a pointer at the slider's angle. TnKnobSlider runs each user input handler, and
 * each value set through the accessibility interface, with handlingUserInput raised, so
 * isChangingForUser tells user changes from attachment or host changes. TnKnob sets up the slider,
 * installs its own look-and-feel and attaches the slider to the parameter; its destructor undoes
 * both before the members go.
 */
#include "editor/TnKnob.h"

#include "editor/TnColours.h"
#include "kit/SliderGesture.h"

#include <cmath>

namespace tnui
{
void TnKnobLnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A tiny or empty knob collapses to its centre rather than going negative.
    const float w = (float) juce::jmax (width - 2, 0);
    const float h = (float) juce::jmax (height - 2, 0);
    // Centring on the shrunk box keeps the one-pixel margin on both sides: a width of 50 gives w =
    // 48 and cx = x + 25, the true centre.
    const float cx = (float) x + 1.0f + w * 0.5f;
    const float cy = (float) y + 1.0f + h * 0.5f;
    const float r = juce::jmin (w, h) * 0.5f;
    // The cap covers 82% of the radius, and the rest shows as the dark rim.
    const float rc = 0.82f * r;

    // With TnKnob's angles, 1.25π to 2.75π, a sliderPos of 0.5 gives 2π, so the pointer stands
    // straight up.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto cap =
        juce::Colour ((juce::uint32) (int) slider.getProperties().getWithDefault ("cap", (int) TnColours::knobGrey));

    auto circle = [] (float centreX, float centreY, float radius) {
        return juce::Rectangle<float> (centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius);
    };

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
    // The shadow is the full knob shifted down and to the right.
    g.fillEllipse (circle (cx + 1.2f, cy + 2.4f, r));

    g.setColour (juce::Colour (0xff17130f));
    g.fillEllipse (circle (cx, cy, r));

    // The final true makes the gradient radial, bright near the cap's upper left and darkening
    // toward its lower right.
    g.setGradientFill (juce::ColourGradient (cap.brighter (0.35f), cx - 0.4f * rc, cy - 0.5f * rc,
                                             cap.darker (0.55f), cx + 0.45f * rc, cy + 0.6f * rc, true));
    g.fillEllipse (circle (cx, cy, rc));

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 31));
    // The ring is inset by 0.6 on each side so the 1.1-wide stroke stays inside the cap.
    g.drawEllipse (juce::Rectangle<float> (cx - rc + 0.6f, cy - rc + 0.6f, 2.0f * rc - 1.2f, 2.0f * rc - 1.2f), 1.1f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
    g.fillEllipse (cx - 0.42f * rc, cy - 0.62f * rc, 0.5f * rc, 0.3f * rc);

    const float sinA = std::sin (angle), cosA = std::cos (angle);
    juce::Path pointer;
    // Screen y grows downward, so y uses minus cosine: at 1.25π, sin ≈ -0.71 and -cos ≈ +0.71,
    // which puts the start at the lower left. The line runs from 30% to 92% of the cap radius.
    pointer.startNewSubPath (cx + 0.3f * rc * sinA, cy - 0.3f * rc * cosA);
    pointer.lineTo (cx + 0.92f * rc * sinA, cy - 0.92f * rc * cosA);
    g.setColour (juce::Colour (TnColours::captionCream));
    // The stroke width is 11% of r but never below 2 pixels, so small knobs keep a visible
    // pointer.
    g.strokePath (pointer, juce::PathStrokeType (juce::jmax (2.0f, 0.11f * r), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

void TnKnobSlider::mouseDown (const juce::MouseEvent& e)
{
    // The setter restores the previous flag on exit, so value changes reported during the base
    // handler see true and later changes do not.
    const juce::ScopedValueSetter<bool> user (handlingUserInput, true);
    Slider::mouseDown (e);
}

void TnKnobSlider::mouseDrag (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<bool> user (handlingUserInput, true);
    Slider::mouseDrag (e);
}

void TnKnobSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<bool> user (handlingUserInput, true);
    Slider::mouseDoubleClick (e);
}

void TnKnobSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const juce::ScopedValueSetter<bool> user (handlingUserInput, true);
    Slider::mouseWheelMove (e, wheel);
}

bool TnKnobSlider::keyPressed (const juce::KeyPress& key)
{
    const juce::ScopedValueSetter<bool> user (handlingUserInput, true);
    return Slider::keyPressed (key);
}

// The slider's own accessibility handler, as JUCE builds it for a one-value
// slider, except that a value set through it is the user's own.
class TnKnobSlider::AccessibleValue : public juce::AccessibilityValueInterface
{
public:
    explicit AccessibleValue (TnKnobSlider& s) : slider (s) {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return slider.getValue(); }

    // Values set through here count as the user's own, like mouse input.
    void setValue (double newValue) override
    {
        // No number is no position: the slider would clamp it to an end.
        if (! std::isfinite (newValue))
            return;

        // The scope brackets the change with drag start and drag end, so the attachment sees one
        // whole gesture and onDragStart and onDragEnd listeners fire.
        const juce::Slider::ScopedDragNotification drag (slider);
        const juce::ScopedValueSetter<bool> user (slider.handlingUserInput, true);
        slider.setValue (newValue, juce::sendNotificationSync);
    }

    juce::String getCurrentValueAsString() const override { return slider.getTextFromValue (getCurrentValue()); }
    void setValueAsString (const juce::String& newValue) override
    {
        // Without choice names, the text is parsed as a number through the slider's own
        // conversion.
        if (slider.choiceNames.isEmpty())
            return setValue (slider.getValueFromText (newValue));

        // The parameter would read a text that names no choice as the first one.
        if (const auto index = slider.choiceNames.indexOf (newValue.trim(), true); index >= 0)
            setValue ((double) index);
    }

    // The step is the slider's interval or, when the range is continuous, 1% of the range: 0 to
    // 100 gives a step of 1.
    AccessibleValueRange getRange() const override
    {
        const auto interval = slider.getInterval();
        return { { slider.getMinimum(), slider.getMaximum() },
                 interval != 0.0 ? interval : slider.getRange().getLength() * 0.01 };
    }

private:
    TnKnobSlider& slider;
};

std::unique_ptr<juce::AccessibilityHandler> TnKnobSlider::createAccessibilityHandler()
{
    // The handler has the slider role, no actions, the value interface above and help taken from
    // the tooltip.
    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (TnKnobSlider& s)
            : AccessibilityHandler (s, juce::AccessibilityRole::slider, juce::AccessibilityActions {},
                                    Interfaces { std::make_unique<AccessibleValue> (s) }),
              slider (s)
        {
        }

        juce::String getHelp() const override { return slider.getTooltip(); }

        TnKnobSlider& slider;
    };

    return std::make_unique<Handler> (*this);
}

TnKnob::TnKnob (juce::RangedAudioParameter& parameterToControl, juce::Colour capColour, double doubleClickValue)
    : parameter (parameterToControl)
{
    addAndMakeVisible (slider);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // 270 degrees clockwise, lower left to lower right.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setDoubleClickReturnValue (true, doubleClickValue);
    slider.getProperties().set ("cap", (int) capColour.getARGB());

    // The check skips setting a look-and-feel the slider already has.
    if (&slider.getLookAndFeel() != &knobLookAndFeel)
        slider.setLookAndFeel (&knobLookAndFeel);

    // The attachment gives the slider the parameter's range and units, which is why
    // doubleClickValue is in plain parameter units.
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider, nullptr);

    // For a choice parameter, accessibility text then matches choice names instead of being
    // parsed.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        slider.setChoiceNames (choice->choices);
}

TnKnob::~TnKnob()
{
    // This runs in the destructor body, while the attachment and parameter are still alive.
    endGestureOfHeldSlider (slider, attachment, parameter);

    // The look-and-feel member dies before the slider does.
    slider.setLookAndFeel (nullptr);
}

void TnKnob::resized() { slider.setBounds (getLocalBounds()); }
} // namespace tnui
