/*
 * An LED level meter with instant rise, slow fall and peak hold. setValue lifts the displayed
 * level and the peak at once. A 16 ms timer then lowers the displayed level by range/60 per tick
 * and, once holdTicks runs out, lowers the peak by range/22 per tick, never below the displayed
 * level. paint turns both into lit LEDs and one peak LED, and drawLed paints a single LED at any
 * brightness.
 */
#include "kit/LedRow.h"

#include "kit/HxPalette.h"

#include <cmath>

namespace
{
struct LedZone
{
    // The zones are checked in order, highest threshold first, and the first one exceeded wins.
    float above; // index fraction along the row beyond which this colour starts
    juce::Colour colour;
};

juce::Colour ledColourAt (int k, int n)
{
    // Checked from the far end down; made on first use, after the kit colours.
    static const LedZone zones[] = {
        { 0.78f, juce::Colour (0xffff3b30) },
        { 0.5f, HxColours::ledAmber },
    };

    // fraction runs from 0 at the first LED to 1 at the last. With n = 10: k = 5 gives 0.556
    // (amber), k = 7 gives 0.778 (still amber, since the test is strictly greater than 0.78) and k
    // = 8 gives 0.889 (red). paint calls this only when n > 1, which avoids dividing by zero.
    const float fraction = (float) k / (float) (n - 1);

    for (const auto& zone : zones)
        if (fraction > zone.above)
            return zone.colour;

    return HxColours::ledGreen;
}
} // namespace

// A full scale that is non-positive or not finite falls back to 1, and a negative LED count
// becomes 0.
LedRow::LedRow (int ledCount, float fullScale, bool isVertical, bool growsFromStart)
    : range (fullScale > 0.0f && std::isfinite (fullScale) ? fullScale : 1.0f),
      count (juce::jmax (0, ledCount)),
      vertical (isVertical),
      fillFromStart (growsFromStart)
{
    setOpaque (false);
}

LedRow::~LedRow() { stopTimer(); }

void LedRow::setValue (float newValue)
{
    // NaN or infinite values read as silence.
    target = std::isfinite (newValue) ? newValue : 0.0f;
    bool changed = false;

    if (target > displayed)
    {
        displayed = target;
        changed = true;
    }

    if (target > peak)
    {
        peak = target;
        holdTicks = holdLength;
        changed = true;
    }

    if (changed)
        repaint();

    // The timer starts only when there is something to fall or a hold to count down.
    if ((displayed > target || holdTicks > 0 || peak > displayed) && ! isTimerRunning())
        startTimer (16);
}

void LedRow::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const int n = count;
    const float length = vertical ? h : w;
    const float thickness = vertical ? w : h;

    // Each LED is followed by a gap of 22 % of the per-LED length, never under 1.5 px. With a
    // length of 100 and 10 LEDs: gap = 2.2 and e = (100 − 9 × 2.2)/10 = 8.02.
    const float gap = n > 0 ? juce::jmax (1.5f, 0.22f * length / (float) n) : 0.0f;
    const float e = n > 0 ? (length - (float) (n - 1) * gap) / (float) n : 0.0f;
    // In a horizontal row the LED thickness is capped at 9 px and centred.
    const float t = vertical ? thickness : juce::jmin (9.0f, thickness);
    const float step = e + gap;

    const bool dimmed = ! isEnabled();

    if (dimmed)
        g.beginTransparencyLayer (0.45f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xd9));
    if (vertical)
        g.fillRoundedRectangle (w / 2 - t / 2 - 2, -2, t + 4, h + 4, 2.5f);
    else
        g.fillRoundedRectangle (-2, h / 2 - t / 2 - 2, w + 4, t + 4, 2.5f);

    // lit and q are in LED units. With displayed at half the range and n = 10, lit = 5, so LEDs k
    // = 0..4 are on.
    const float lit = displayed / range * (float) n;
    const float q = peak / range * (float) n;

    for (int i = 0; i < n; ++i)
    {
        const int k = fillFromStart ? i : n - 1 - i;
        const bool on = lit > (float) k;
        // The peak LED is the one whose span (k, k+1] holds q. It shows at 0.55 brightness, and
        // only when that LED is not already lit.
        const bool peakLed = ! on && q > (float) k && q <= (float) (k + 1);
        const float level = on ? 1.0f : (peakLed ? 0.55f : 0.0f);

        // i is the drawing position, with vertical rows counted from the bottom. k is the level
        // index, reversed when the row fills from the far end.
        const auto r = vertical ? juce::Rectangle<float> (w / 2 - t / 2, h - (float) i * step - e, t, e)
                                : juce::Rectangle<float> ((float) i * step, h / 2 - t / 2, e, t);
        // A lone LED has no place along the row and stays green.
        drawLed (g, r, n > 1 ? ledColourAt (k, n) : HxColours::ledGreen, level);
    }

    if (dimmed)
        g.endTransparencyLayer();
}

void LedRow::timerCallback()
{
    bool moved = false;

    if (displayed > target)
    {
        // The fall speed is fixed: a fall across the full range takes 60 ticks.
        displayed = juce::jmax (target, displayed - range / 60.0f);
        moved = true;
    }

    if (holdTicks > 0)
    {
        --holdTicks;
        moved = true;
    }
    else if (peak > displayed)
    {
        // The peak falls at range/22 per tick and stops at the displayed level.
        peak = juce::jmax (displayed, peak - range / 22.0f);
        moved = true;
    }

    // A repaint happens on every tick, including ticks that only count down the hold.
    repaint();

    if (! moved)
        stopTimer();
}

void drawLed (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c, float level)
{
    const float v = juce::jlimit (0.0f, 1.0f, level);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.fillRoundedRectangle (r.getX() - 0.8f, r.getY() - 0.8f, juce::jmax (0.0f, r.getWidth() + 1.6f),
                            juce::jmax (0.0f, r.getHeight() + 1.6f), 1.5f);

    const auto dark = c.withMultipliedSaturation (0.5f).darker (2.2f);
    const auto bright = c.brighter (0.3f);
    const auto body = dark.interpolatedWith (bright, v);

    // The outer glow is added only for an LED that is clearly lit (level above 0.05).
    if (v > 0.05f)
    {
        g.setColour (c.withAlpha (v * 0.25f));
        g.fillRoundedRectangle (r.getX() - 2.0f, r.getY() - 2.0f, juce::jmax (0.0f, r.getWidth() + 4.0f),
                                juce::jmax (0.0f, r.getHeight() + 4.0f), 2.5f);
    }

    g.setGradientFill (juce::ColourGradient::vertical (body.brighter (0.3f), r.getY(), body.darker (0.2f), r.getBottom()));
    g.fillRoundedRectangle (r, 1.0f);

    // The top highlight is at least 1 px tall, and its strength grows with the level from 0.12 to
    // 0.37.
    g.setColour (juce::Colours::white.withAlpha (juce::jmin (1.0f, v * 0.25f + 0.12f)));
    g.fillRect (r.getX() + 1.0f, r.getY(), juce::jmax (0.0f, r.getWidth() - 2.0f), juce::jmax (1.0f, 0.3f * r.getHeight()));
}
