#include "editor/TnVu.h"

#include "editor/RepaintOnChange.h"
#include "kit/HxFonts.h"
#include "kit/RackPanel.h"

#include <cmath>

namespace tnui
{
namespace
{
constexpr float riseFactor = 0.4f;
constexpr float fallFactor = 0.16f;

const juce::Colour redZoneColour (0xffc21f12);

// Direction of a scale position from the pivot: the scale sweeps 92 degrees,
// centred on 12 o'clock.
juce::Point<float> scaleDirection (float position)
{
    const float theta = (92.0f * position - 46.0f) * 3.1415927f / 180.0f;
    return { std::sin (theta), -std::cos (theta) };
}

// Needle target for a linear peak level: -26 dBFS rests at the left end,
// +3 dBFS reaches the right end.
float targetPosition (float level)
{
    const float db = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -60.0f) : -60.0f;
    return juce::jlimit (0.0f, 1.0f, (db + 26.0f) / 29.0f);
}
} // namespace

TnVu::TnVu (std::function<float()> levelGetter, juce::String meterLabel)
    : getLevel (std::move (levelGetter)), label (std::move (meterLabel))
{
    startTimer (33);
}

TnVu::~TnVu() { stopTimer(); }

void TnVu::setPowered (bool isPowered)
{
    repaintOnChange (*this, powered, isPowered);
}

void TnVu::timerCallback()
{
    float target = 0.0f;

    if (powered)
        target = targetPosition (getLevel ? getLevel() : 0.0f);

    const float k = target > needlePosition ? riseFactor : fallFactor;
    needlePosition += (target - needlePosition) * k;

    // A needle at rest costs nothing: repaint only when it moves by more than
    // a tenth of a pixel at the largest window size, and only around the
    // needle's old and new places.
    if (std::abs (needlePosition - paintedPosition) > 0.0005f)
    {
        const float H = (float) getHeight();
        const float margin = juce::jmax (0.022f * H, 2.0f) + 2.0f;
        auto area = needleLine (paintedPosition);
        const auto oldBounds = juce::Rectangle<float> (area.getStart(), area.getEnd());
        area = needleLine (needlePosition);
        const auto newBounds = juce::Rectangle<float> (area.getStart(), area.getEnd());
        repaint (oldBounds.getUnion (newBounds).expanded (margin).getSmallestIntegerContainer());
    }
}

juce::Line<float> TnVu::needleLine (float position) const
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();
    const juce::Point<float> pivot (0.5f * W, 1.3f * H);
    const float shown = powered ? juce::jlimit (0.0f, 1.0f, position) : 0.0f;
    return { pivot, pivot + scaleDirection (shown) * (0.99f * H - 0.02f * H) };
}

void TnVu::paint (juce::Graphics& g)
{
    const float H = (float) getHeight();

    if (cachePowered != powered)
    {
        dialCache = {};
        legendCache = {};
        cachePowered = powered;
    }

    // Dial and legend only change with the size and the power look; the needle
    // runs between them, so it passes behind the legend.
    renderCached (g, getLocalBounds(), false, dialCache, [this] (juce::Graphics& cg) { paintDial (cg); });

    g.setColour (powered ? juce::Colours::black.withAlpha (0.9f) : juce::Colour (0xff46443e));
    g.drawLine (needleLine (needlePosition), juce::jmax (0.022f * H, 2.0f));
    paintedPosition = needlePosition;

    renderCached (g, getLocalBounds(), false, legendCache,
                  [this] (juce::Graphics& cg) { paintLegend (cg); });
}

void TnVu::paintDial (juce::Graphics& g) const
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();
    const float corner = 0.11f * H;

    g.setColour (juce::Colour (powered ? 0xfff2f0e3 : 0xff6f6d66));
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (W - 2.0f, 0.0f), juce::jmax (H - 2.0f, 0.0f), corner);

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (W - 3.0f, 0.0f), juce::jmax (H - 3.0f, 0.0f), corner,
                            juce::jmax (0.03f * H, 1.5f));

    // The pivot sits below the dial, so only the upper part of the arc shows.
    const juce::Point<float> pivot (0.5f * W, 1.3f * H);
    const float radius = 0.99f * H;

    if (powered)
    {
        juce::Path zone;

        for (int i = 0; i <= 12; ++i)
        {
            const auto p = pivot + scaleDirection (vuRedZoneStart + (float) i * (1.0f - vuRedZoneStart) / 12.0f)
                                       * (1.09f * H);

            if (i == 0)
                zone.startNewSubPath (p);
            else
                zone.lineTo (p);
        }

        g.setColour (redZoneColour);
        g.strokePath (zone, juce::PathStrokeType (juce::jmax (0.035f * H, 2.0f), juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
    }

    // The embedded Oswald has a single weight, and asking JUCE 7 for its bold
    // style looks the family up among system fonts and lands on another
    // family, so the embedded face is used as it is.
    g.setFont (makeOswaldFont (0.1f * H));

    for (size_t k = 0; k < vuScaleMarks.size(); ++k)
    {
        const auto& mark = vuScaleMarks[k];
        const bool red = mark.position >= vuRedZoneStart && powered;
        const auto dir = scaleDirection (mark.position);

        if (red)
            g.setColour (redZoneColour);
        else
            g.setColour (powered ? juce::Colours::black.withAlpha (0.82f) : juce::Colour (0xff57554e));

        g.drawLine ({ pivot + dir * radius, pivot + dir * (radius - 0.075f * H) },
                    (k % 2 == 0 || red) ? 2.2f : 1.6f);

        g.setColour (juce::Colour (red ? 0xffb51d10 : (powered ? 0xff4a443a : 0xff6d6a62)));
        const auto textCentre = pivot + dir * (radius - 0.17f * H);
        g.drawText (mark.text, juce::Rectangle<float> (0.2f * W, 0.16f * H).withCentre (textCentre),
                    juce::Justification::centred, false);
    }
}

void TnVu::paintLegend (juce::Graphics& g) const
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();

    g.setFont (makeOswaldFont (0.16f * H));
    g.setColour (juce::Colour (powered ? 0xff6a6358 : 0xb28f8c82));
    g.drawText ("VU", juce::Rectangle<float> (0.12f * W, 0.66f * H, 0.34f * W, 0.2f * H),
                juce::Justification::centredRight, false);
    g.setColour (juce::Colour (powered ? 0xff8a8172 : 0xb2807d75));
    g.drawText (label, juce::Rectangle<float> (0.54f * W, 0.66f * H, 0.34f * W, 0.2f * H),
                juce::Justification::centredLeft, false);
}
} // namespace tnui
