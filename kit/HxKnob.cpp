/*
 * Draws a rotary knob for one parameter and animates it. An invisible slider, bound to the
 * parameter through a SliderParameterAttachment, takes drags and double-clicks, and its changes
 * land in targetValue as a 0..1 value. A 16 ms timer, started by wake, eases displayedValue and
 * hoverAmount and counts down lingerFrames, then stops once nothing moves and no drag is held.
 * paint takes its colours from the nearest rack panel's palette or from the default one. Layout
 * follows diameter: getCentreDepth places the knob centre, and resized puts the slider square over
 * it.
 */
#include "kit/HxKnob.h"

#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxPalette.h"
#include "kit/HxPrimitives.h"
#include "kit/KnobDrawing.h"
#include "kit/RackPanel.h"
#include "kit/SliderGesture.h"

#include <cmath>

namespace
{
// Angles follow JUCE's rotary convention, where zero is at twelve o'clock and angles grow
// clockwise, so the sweep covers 270 degrees from lower left to lower right.
constexpr float startAngle = 1.25f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.75f * juce::MathConstants<float>::pi;
constexpr int frameMs = 16;

// Look of one style code: the finish number handed to drawKnob, whether capColour is passed on
// (otherwise transparent black), and whether the palette accent is passed as the dot colour.
struct StyleLook
{
    int finish;
    bool passesCap;
    bool accentDot;
};

// By style code; codes outside the table look like style 0.
constexpr StyleLook styleLooks[] = {
    { HxKnobFinish::silver, false, true }, { HxKnobFinish::cream, false, false },
    { HxKnobFinish::dark, true, false },   { HxKnobFinish::cream, false, false },
    { HxKnobFinish::silver, false, true }, { HxKnobFinish::white, true, false },
};

const StyleLook& lookOf (int style)
{
    return juce::isPositiveAndBelow (style, (int) std::size (styleLooks)) ? styleLooks[style] : styleLooks[0];
}

// "-12.0 dB" -> "-12", "2.50 kHz" -> "2.5k", "Vintage Mode" -> "VINT".
juce::String shortScaleLabel (const juce::String& text)
{
    const auto raw = repairMisdecodedUtf8 (text).trim();
    const bool kilo = raw.containsIgnoreCase ("khz");
    // Keeps every sign, digit and dot wherever it sits, so "-12.0 dB" gives "-12.0", while
    // "Vintage Mode" gives an empty string and takes the word path below.
    const auto num = raw.retainCharacters ("+-.0123456789");

    if (num.isNotEmpty() && num != "." && num != "-" && num != "+")
    {
        const double w = num.getDoubleValue();
        // Any magnitude of 10 or more, and anything within 0.05 of a whole number, rounds to an
        // integer; the rest keep one decimal: 2.50 -> "2.5", 0.97 -> "1", 10.4 -> "10".
        auto result = (std::abs (w) >= 10.0 || std::abs (w - std::round (w)) < 0.05) ? juce::String (juce::roundToInt (w))
                                                                                    : juce::String (w, 1);
        // Parsing drops a written plus sign, so it is put back for positive values: "+3 dB" ->
        // "+3", while "+0.0" stays "0".
        if (num.startsWithChar ('+') && w > 0.0)
            result = "+" + result;

        return kilo ? result + "k" : result;
    }

    return raw.upToFirstOccurrenceOf (" ", false, false).substring (0, 4).toUpperCase();
}
} // namespace

HxKnob::HxKnob (juce::RangedAudioParameter& parameterToShow, const juce::String& title, int styleCode, int size)
    : parameter (&parameterToShow), name (title), style (styleCode), diameter (size)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRotaryParameters (startAngle, endAngle, true);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setDoubleClickReturnValue (true, parameterToShow.convertFrom0to1 (parameterToShow.getDefaultValue()));
    // The knob draws everything; the slider only takes the mouse and is never painted.
    slider.setAlpha (0.0f);

    slider.onValueChange = [this] {
        targetValue = parameter->convertTo0to1 ((float) slider.getValue());

        // Both values start at -1 as a not-yet-set mark, so on the first value the pointer jumps
        // there instead of sweeping up from the start.
        if (displayedValue < 0.0f)
            displayedValue = targetValue;

        wake();
    };
    slider.onDragStart = [this] {
        dragging = true;
        wake();
        repaint();
    };
    slider.onDragEnd = [this] {
        dragging = false;
        lingerFrames = 24;
        wake();
    };

    addAndMakeVisible (slider);
    // Enter and exit over the slider wake the hover ring.
    slider.addMouseListener (this, false);
    // Made after the callbacks are set, so a value it pushes into the slider reaches
    // onValueChange; with a null undo manager, changes are not undoable.
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameterToShow, slider, nullptr);

    // The attachment reports no change when the slider already held the value.
    if (targetValue < 0.0f)
        targetValue = parameter->convertTo0to1 ((float) slider.getValue());
}

HxKnob::~HxKnob()
{
    stopTimer();
    endGestureOfHeldSlider (slider, attachment, *parameter);
    slider.removeMouseListener (this);
}

float HxKnob::getScaleFontHeight() const { return juce::jlimit (7.5f, 10.5f, (float) diameter * 0.13f); }

float HxKnob::getCentreDepth() const
{
    // Headroom above the knob (room for scale labels, or 2 px) plus 1.24 radii: diameter 48 with
    // the scale gives 13.125 + 29.76 = 42.9, and without it 31.76.
    return (showScale ? 1.75f * getScaleFontHeight() : 2.0f) + (float) diameter * 0.5f * 1.24f;
}

juce::Point<float> HxKnob::getKnobCentre() const { return { (float) getWidth() * 0.5f, getCentreDepth() + 16.0f }; }

juce::String HxKnob::getValueText() const
{
    if (textFromValue)
        return textFromValue (targetValue);

    return formatParameterValue (*parameter, targetValue, unitSuffix);
}

juce::StringArray HxKnob::getScaleLabels() const
{
    if (! autoScaleLabels)
        return scaleLabels;

    // Knobs of 41 px or less get three labels (minimum, middle, maximum) whatever tickCount says;
    // a tickCount of zero or less yields no labels.
    const int count = diameter > 41 ? tickCount : 3;
    juce::StringArray labels;

    for (int i = 0; i < count; ++i)
    {
        const float v = count == 1 ? 0.5f : (float) i / (float) (count - 1);
        labels.add (shortScaleLabel (textFromValue ? textFromValue (v) : parameter->getText (v, 0)));
    }

    return labels;
}

float HxKnob::getPointerAngle() const
{
    // Prefers the eased value, then the target, then 0 while neither has been set yet; 0.5 gives
    // 1.25pi + 0.75pi = 2pi, straight up.
    const float v = displayedValue >= 0.0f ? displayedValue : (targetValue >= 0.0f ? targetValue : 0.0f);
    return startAngle + juce::jmin (v, 1.0f) * (endAngle - startAngle);
}

void HxKnob::flashValue (bool showBubble)
{
    if (showBubble)
        lingerFrames = 45;

    wake();
}

void HxKnob::wake()
{
    // A running timer's countdown would start over: events that come faster
    // than a frame (a drag, automation, the pointer crossing the edge) would hold
    // the animation still.
    if (! isTimerRunning())
        startTimer (frameMs);
}

void HxKnob::resized()
{
    // The mouse area is a square 12% wider than the knob and centred on it: diameter 48 gives a 54
    // px square.
    const float s = (float) diameter * 1.12f;
    const auto c = getKnobCentre();
    slider.setBounds (juce::roundToInt ((float) getWidth() * 0.5f - s / 2.0f), juce::roundToInt (c.y - s / 2.0f),
                      juce::roundToInt (s), juce::roundToInt (s));
}

void HxKnob::timerCallback()
{
    bool moving = false;
    const float d = targetValue - displayedValue;

    // Each tick closes 45% of the gap and snaps once the gap is under 0.0005; a full-range jump
    // settles after 13 ticks, about 0.2 s.
    if (std::abs (d) > 0.0005f)
    {
        displayedValue += 0.45f * d;
        moving = true;
    }
    else
    {
        displayedValue = targetValue;
    }

    const float goal = (dragging || slider.isMouseOver (false)) ? 1.0f : 0.0f;

    if (easeTowards (hoverAmount, goal, 0.25f, 0.01f))
        moving = true;

    if (lingerFrames > 0)
    {
        --lingerFrames;
        moving = true;
    }

    repaint();

    if (! dragging && ! moving)
        stopTimer();
}

void HxKnob::mouseEnter (const juce::MouseEvent&) { wake(); }

void HxKnob::mouseExit (const juce::MouseEvent&) { wake(); }

void HxKnob::paint (juce::Graphics& g)
{
    const auto* rack = findParentRackPanel (*this);
    const auto palette = rack != nullptr ? rack->palette : HxPalette::makeDefault();
    const bool light = isPaletteLight (palette);
    // An explicit textColour wins; otherwise raised modules use their raised text and flat ones
    // use the palette label colour.
    const auto tc = hasTextColour ? textColour : (palette.raisedModules ? palette.raisedText : palette.labelColour);

    // Disabled, the whole knob fades as one layer: the scale marks keep fixed alphas
    // and the engraving its own shadow, so dimming colour by colour would leave them bright.
    juce::Graphics::ScopedSaveState state (g);
    const bool dimmed = ! isEnabled();

    if (dimmed)
        g.beginTransparencyLayer (0.45f);

    drawEngravedText (g, repairMisdecodedUtf8 (name).toUpperCase(), { 0.0f, 0.0f, (float) getWidth(), 15.0f }, tc, makeOswaldFont (11.0f),
                      juce::Justification::centred, light, 0.12f);

    const auto c = getKnobCentre();
    const float r = (float) diameter * 0.5f;

    if (showScale)
    {
        const int ticks = autoScaleLabels && diameter < 42 ? 5 : tickCount;
        drawKnobScale (g, c, r, startAngle, endAngle, ticks, getScaleLabels(), tc, light, getScaleFontHeight());
    }

    const auto& look = lookOf (style);
    drawKnob (g, c, r, getPointerAngle(), look.finish, look.passesCap ? capColour : juce::Colours::transparentBlack,
              look.accentDot ? palette.accent : juce::Colours::transparentBlack, 1.0f);

    if (hoverAmount > 0.01f)
    {
        g.setColour ((light ? juce::Colours::black : juce::Colours::white).withAlpha (hoverAmount * 0.07f));
        g.drawEllipse (circleBounds (c, 1.15f * r), 1.5f);
    }

    // Hover alone shows the bubble only once the ring is past 0.6 and the pointer is still over
    // the slider, so a pointer passing across does not flash it.
    if (dragging || lingerFrames > 0 || (hoverAmount > 0.6f && slider.isMouseOver (false)))
        drawValueBubble (g, getValueText(), { c.x, c.y - r - 6.0f }, (float) getWidth() + 30.0f);

    if (dimmed)
        g.endTransparencyLayer();
}
