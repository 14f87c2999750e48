/*
 * Draws a vertical fader over an invisible slider that does the mouse work and, through a
 * SliderParameterAttachment, the parameter sync. Slider callbacks wake a 16 ms timer that eases
 * displayedValue toward the slider's value and repaints. The timer stops once the cap is still, no
 * drag is held and the linger count has run out. paint derives the cap position from
 * displayedValue, not from the slider, so the cap lags and settles smoothly.
 */
#include "kit/HxFader.h"

#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxPalette.h"
#include "kit/HxPrimitives.h"
#include "kit/RackPanel.h"
#include "kit/SliderGesture.h"

#include <cmath>

namespace
{
// The slider gets the height above this band, so the caption and readout are never covered by the
// mouse area.
constexpr int bottomBand = 26; // caption and readout under the slot
constexpr int tickInterval = 16;
// At 16 ms a tick, the bubble stays up for about 384 ms after a drag ends.
constexpr int lingerTicks = 24;
} // namespace

HxFader::HxFader (juce::RangedAudioParameter& param, const juce::String& caption, juce::Colour lineColour)
    : parameter (&param), name (caption), capLineColour (lineColour)
{
    setOpaque (false);

    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The default is stored normalised, so it is converted to the slider's real range.
    slider.setDoubleClickReturnValue (true, param.convertFrom0to1 (param.getDefaultValue()));
    // The fader draws everything itself; the slider is there for the mouse only.
    slider.setAlpha (0.0f);
    addAndMakeVisible (slider);

    slider.onValueChange = [this] { wake(); };
    slider.onDragStart = [this] {
        dragging = true;
        wake();
        repaint();
    };
    slider.onDragEnd = [this] {
        dragging = false;
        lingerFrames = lingerTicks;
        wake();
    };

    // Created after the callbacks are in place, so its first sync already calls onValueChange and
    // wakes the timer.
    attachment = std::make_unique<juce::SliderParameterAttachment> (param, slider, nullptr);
    // Starts the cap at the real value, so it does not ease in from 0 on first show.
    displayedValue = sliderValue0to1();
    // The attachment's first sync is not a move; nothing to animate yet.
    stopTimer();
}

HxFader::~HxFader()
{
    stopTimer();
    // Runs in the body, while the slider and attachment still exist.
    endGestureOfHeldSlider (slider, attachment, *parameter);
}

void HxFader::setTextColour (juce::Colour colour)
{
    textColour = colour;
    hasTextColour = true;
    repaint();
}

float HxFader::sliderValue0to1() const
{
    // Clamped, because a slider value outside the range would put the cap past the slot.
    return juce::jlimit (0.0f, 1.0f, parameter->getNormalisableRange().convertTo0to1 ((float) slider.getValue()));
}

juce::String HxFader::getValueText() const { return formatParameterValue (*parameter, sliderValue0to1(), {}); }

// jmax keeps the slider height at zero, not negative, on faders shorter than the band.
void HxFader::resized() { slider.setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - bottomBand)); }

void HxFader::wake()
{
    // A running timer's countdown would start over: a drag or automation faster
    // than a frame would hold the cap still.
    if (! isTimerRunning())
        startTimer (tickInterval);
}

void HxFader::timerCallback()
{
    bool moving = false;
    const float t = sliderValue0to1();

    // A true result from easeTowards counts as still moving.
    if (easeTowards (displayedValue, t, 0.45f, 0.0005f))
        moving = true;

    if (lingerFrames > 0)
    {
        --lingerFrames;
        moving = true;
    }

    // Repaints on every tick, including the last one, so the settled state is what stays drawn.
    repaint();

    // While a drag is held the timer keeps running even when nothing moves, so the bubble stays
    // shown.
    if (! moving && ! dragging)
        stopTimer();
}

void HxFader::paint (juce::Graphics& g)
{
    const auto s = slider.getBounds().toFloat();

    // Below 30 px of slot nothing is drawn at all.
    if (s.getHeight() < 30.0f)
        return;

    const float width = (float) getWidth(), height = (float) getHeight();
    const float opacity = isEnabled() ? 1.0f : 0.45f;
    const bool active = dragging || slider.isMouseOver (false);

    const auto* rack = findParentRackPanel (*this);
    // A fader outside a rack panel uses the default palette.
    const auto palette = rack != nullptr ? rack->palette : HxPalette::makeDefault();
    const bool light = isPaletteLight (palette);
    // An explicit text colour wins. Otherwise raised modules use their own text colour.
    const auto tc = hasTextColour ? textColour : (palette.raisedModules ? palette.raisedText : palette.labelColour);

    // The cap is two thirds of the slider width, held between 18 and 34: a 40 px slider gives
    // 26.4.
    const float cw = juce::jlimit (18.0f, 34.0f, s.getWidth() * 0.66f);
    const float cx = s.getX() + s.getWidth() / 2.0f;
    const float top = (float) slider.getPositionOfValue (slider.getMaximum()) + s.getY();
    const float bottom = (float) slider.getPositionOfValue (slider.getMinimum()) + s.getY();
    const float length = juce::jmax (1.0f, bottom - top);
    // Slot ends at 40 and 200 give length 160; displayedValue 0.25 puts the cap centre at 200 - 40
    // = 160.
    const float thumbY = bottom - juce::jlimit (0.0f, 1.0f, displayedValue) * length;
    const float cl = cx - cw / 2.0f;

    // Nine ticks at every eighth of the travel; even ones are long and stronger. Both kinds of
    // left tick end 2 px left of the cap.
    for (int i = 0; i <= 8; ++i)
    {
        const float y = bottom - (float) i * 0.125f * length - 0.5f;
        const bool major = i % 2 == 0;
        const float tickLength = major ? 6.0f : 3.0f;

        g.setColour (tc.withAlpha ((major ? 0.9f : 0.5f) * opacity));
        g.fillRect (cl - (major ? 8.0f : 5.0f), y, tickLength, 1.0f);
        g.fillRect (cx + cw / 2.0f + 2.0f, y, tickLength, 1.0f);
    }

    const juce::Rectangle<float> slot (cx - 2.5f, top - 4.0f, 5.0f, length + 8.0f);
    g.setColour (juce::Colour (0xff050505).withAlpha (opacity));
    g.fillRoundedRectangle (slot, 2.5f);
    // The recess keeps its full depth when disabled, as the knob's well does; only the fill fades.
    drawInnerShadow (g, slot, 2.5f, 0.8f, 3, 1);

    g.setColour (juce::Colours::white.withAlpha ((light ? 140.0f : 20.0f) / 255.0f * opacity));
    g.drawLine (cx + 3.0f, top - 2.0f, cx + 3.0f, bottom + 2.0f, 0.8f);

    // The cap is 22 px tall and centred on thumbY.
    const juce::Rectangle<float> cap (cl, thumbY - 11.0f, cw, 22.0f);
    drawSoftShadow (g, cap, 3.0f, 0.55f * opacity, 4.0f, 3.0f);
    g.setGradientFill (juce::ColourGradient::vertical (
        (active ? juce::Colour (0xff4a4a4e) : HxColours::darkMetalLit).withAlpha (opacity), cap.getY(),
        juce::Colour (0xff0d0d0e).withAlpha (opacity), cap.getBottom()));
    g.fillRoundedRectangle (cap, 3.0f);

    // Each groove is a faint light line over a dark one.
    for (const float groove : { 5.5f, 16.5f })
    {
        const float y = cap.getY() + groove;
        g.setColour (juce::Colours::white.withAlpha (0.1f * opacity));
        g.fillRect (cl + 2.0f, y, cw - 4.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.5f * opacity));
        g.fillRect (cl + 2.0f, y + 1.0f, cw - 4.0f, 1.0f);
    }

    g.setColour (capLineColour.withMultipliedAlpha (opacity));
    // The 3 px coloured line runs from 9.5 to 12.5 px, centred in the cap's 22 px height.
    g.fillRect (cl + 1.5f, cap.getY() + 9.5f, cw - 3.0f, 3.0f);

    g.setColour (juce::Colours::black.withAlpha (0.8f * opacity));
    g.drawRoundedRectangle (cap, 3.0f, 1.0f);

    const float band = juce::jmin ((float) bottomBand, height);
    const float bandTop = height - band;
    // The caption takes up to 14 px of the band, and the readout gets the rest: 12 px with the
    // full 26 px band.
    const float ch = juce::jmin (14.0f, band);

    // Repaired before upper-casing, which would change a misread text's bytes.
    drawEngravedText (g, repairMisdecodedUtf8 (name).toUpperCase(), { 0.0f, bandTop, width, ch },
                      tc.withMultipliedAlpha (opacity), makeOswaldFont (11.0f), juce::Justification::centred, light,
                      0.08f);

    const auto valueText = getValueText();
    g.setColour (palette.accent.withMultipliedAlpha (opacity));
    g.setFont (makeSpaceMonoBoldFont (8.0f));
    g.drawText (repairMisdecodedUtf8 (valueText), juce::Rectangle<float> (0.0f, bandTop + ch, width, band - ch),
                juce::Justification::centred, false);

    if (isBubbleShown())
        drawValueBubble (g, valueText, { cx, juce::jmax (thumbY - 26.0f, s.getY() + 9.0f) }, width + 40.0f);
}
