/*
 * Draws an analogue needle meter. drawFace paints the static parts (bezel, screws, cream face,
 * scale, captions, glass and label strip) into faceCache through renderCached, and paint adds only
 * the needle and hub on top. computeGeometry turns the component's size into one layout that both
 * painters share, so the face and the needle line up. setTarget clamps a scale position and starts
 * a 16 ms timer. timerCallback then eases displayed toward target, repainting each step, and stops
 * the timer once the two meet.
 */
#include "kit/VuMeter.h"

#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxPalette.h"
#include "kit/HxPrimitives.h"
#include "kit/RackPanel.h"

#include <cmath>

namespace
{
// One printed mark: value is the dB reading and position is the fraction of the sweep where it
// sits. Major marks get the longer tick, and only marks with a label get a numeral.
struct VuScaleMark
{
    float value;
    float position;
    bool major;
    const char* label;
};

// The positions are not linear in dB: -20 sits at 0, 0 dB at 0.77 (the same as redZone) and +3 at
// 1, which matches the mapping setTarget's callers are told to use.
constexpr VuScaleMark vuScale[] = {
    { -20.0f, 0.00f, true, "20" }, { -10.0f, 0.20f, true, "10" }, { -7.0f, 0.32f, true, "7" },
    { -5.0f, 0.43f, true, "5" },   { -3.0f, 0.55f, true, "3" },   { -2.0f, 0.62f, false, nullptr },
    { -1.0f, 0.69f, false, nullptr }, { 0.0f, 0.77f, true, "0" }, { 1.0f, 0.85f, false, nullptr },
    { 2.0f, 0.93f, false, nullptr }, { 3.0f, 1.00f, true, "+3" },
};

constexpr float startAngle = -2.268928f; // -130 degrees, screen axes
constexpr float endAngle = -0.87266463f; // -50 degrees
constexpr float redZone = 0.77f;
constexpr float labelStripHeight = 14.0f;

// The needle may rest a little beyond both stops, never further.
constexpr float lowStop = -0.06f;
constexpr float highStop = 1.04f;

const juce::Colour ink { 0xd91a1612 };
const juce::Colour red { 0xffcf2a22 };

// Maps a scale fraction linearly onto the 80-degree sweep: 0 gives -130 degrees, 1 gives -50, and
// 0.77 gives about -68.4, a little right of straight up (-90).
float angleAt (float position) { return startAngle + (endAngle - startAngle) * position; }

juce::Point<float> pointAt (float cx, float cy, float angle, float distance)
{
    // Because y points down on screen, negative angles here lie above the pivot.
    return { cx + distance * std::cos (angle), cy + distance * std::sin (angle) };
}

// addCentredArc measures clockwise from 12 o'clock; our angles are screen angles.
juce::Path scaleArc (float cx, float cy, float radius, float from, float to)
{
    juce::Path arc;
    const float quarter = juce::MathConstants<float>::halfPi;
    // Adding a quarter turn converts the angle: screen -90 (straight up) becomes 0, which is the
    // arc's 12 o'clock.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, angleAt (from) + quarter, angleAt (to) + quarter, true);
    return arc;
}
} // namespace

VuMeter::VuMeter (const juce::String& labelText, const juce::String& captionText)
    : label (labelText), caption (captionText)
{
    // The bezel has rounded corners and a soft shadow, so the parent must show through around
    // them.
    setOpaque (false);
}

VuMeter::~VuMeter() { stopTimer(); }

void VuMeter::setTarget (float scalePosition)
{
    // NaN or infinite input parks the target at the scale's start. Any other value is held within
    // the stops, so 1.5 becomes 1.04.
    target = std::isfinite (scalePosition) ? juce::jlimit (lowStop, highStop, scalePosition) : 0.0f;

    // The timer runs only while there is motion to show; timerCallback stops it again.
    if (target != displayed && ! isTimerRunning())
        startTimer (16);
}

VuMeter::Geometry VuMeter::computeGeometry() const
{
    Geometry geo;
    const float w = (float) getWidth(), h = (float) getHeight();

    geo.labelStrip = label.isNotEmpty() ? labelStripHeight : 0.0f;
    // Leaves a one-pixel margin and excludes the label strip. Sizes are floored at zero, so a tiny
    // component gives empty rather than negative rectangles.
    geo.outer = { 1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, juce::jmax (0.0f, h - geo.labelStrip) - 2.0f) };
    geo.bezel = juce::jmax (4.0f, 0.09f * geo.outer.getHeight());

    const auto& o = geo.outer;
    const float b = geo.bezel;
    geo.inner = { o.getX() + b, o.getY() + b, juce::jmax (0.0f, o.getWidth() - 2.0f * b),
                  juce::jmax (0.0f, o.getHeight() - 2.0f * b) };

    const auto& i = geo.inner;
    // If the inner face is under 10 px in either direction, paint draws nothing.
    geo.visible = i.getWidth() >= 10.0f && i.getHeight() >= 10.0f;

    const float sin40 = std::sin (juce::degreesToRadians (40.0f));
    geo.cx = i.getX() + 0.5f * i.getWidth();
    // The scale spans 40 degrees either side of vertical, so its half-width is R times sin40.
    // Dividing 0.42 times the width by sin40 makes the arc span 84% of the inner width, and 1.25
    // times the height caps R. Example: an inner face of 200×100 gives R = min (125, 130.7) = 125.
    geo.radius = juce::jmin (1.25f * i.getHeight(), 0.42f * i.getWidth() / sin40);
    // Places the arc's top 34% of the way down the face, with the pivot R below that. In the
    // 200×100 example the pivot lands 159 px below the face's top, off the face.
    geo.cy = i.getY() + 0.34f * i.getHeight() + geo.radius;
    return geo;
}

void VuMeter::paint (juce::Graphics& g)
{
    const auto geo = computeGeometry();

    if (! geo.visible)
        return;

    const bool dimmed = ! isEnabled();

    // One layer around both face and needle fades the meter as a whole, instead of each piece
    // blending separately.
    if (dimmed)
        g.beginTransparencyLayer (0.45f);

    renderCached (g, getLocalBounds(), false, faceCache,
                  [this, &geo] (juce::Graphics& fg) { drawFace (fg, geo); });

    const auto& i = geo.inner;
    juce::Path face;
    face.addRoundedRectangle (i, 3.0f);

    {
        juce::Graphics::ScopedSaveState state (g);
        // The needle starts at the off-face pivot and would otherwise cross the bezel.
        g.reduceClipRegion (face);

        const float phi = angleAt (juce::jlimit (lowStop, highStop, displayed));
        juce::Path needle;
        needle.startNewSubPath (geo.cx, geo.cy);
        // The needle reaches 9% of the face height past the scale arc, so it runs over the ticks.
        needle.lineTo (pointAt (geo.cx, geo.cy, phi, 0.09f * i.getHeight() + geo.radius));

        const juce::PathStrokeType stroke (juce::jmax (1.3f, 0.014f * i.getWidth()), juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x38));
        // The shadow is drawn first, offset down and right, so the solid needle covers part of it.
        g.strokePath (needle, stroke, juce::AffineTransform::translation (1.5f, 2.2f));
        g.setColour (juce::Colour (0xff151210));
        g.strokePath (needle, stroke);

        const float hw = juce::jmin (0.3f * i.getHeight(), 0.16f * i.getWidth());
        const float hr = 0.42f * hw;
        juce::Path hub;
        // A dome sitting on the face's bottom edge, swept from 9 to 3 o'clock through 12, that
        // covers the needle's root.
        hub.addPieSegment (geo.cx - hw / 2.0f, i.getBottom() - hr, hw, 2.0f * hr, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi, 0.0f);
        g.setGradientFill (juce::ColourGradient::vertical (HxColours::darkMetalLit, i.getBottom() - hr,
                                                           HxColours::darkMetalShade, i.getBottom()));
        g.fillPath (hub);
    }

    if (dimmed)
        g.endTransparencyLayer();
}

void VuMeter::drawFace (juce::Graphics& g, const Geometry& geo) const
{
    const auto& o = geo.outer;
    const auto& i = geo.inner;
    const float b = geo.bezel, cx = geo.cx, cy = geo.cy, R = geo.radius;

    // Shadow, bezel body, highlight, outline and screws come before the face fill, which then
    // covers the bezel's centre.
    drawSoftShadow (g, o, 5.0f, 0.5f, 4.0f, 2.0f);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3b3b3e), o.getY(), juce::Colour (0xff0f0f10),
                                                       o.getBottom()));
    g.fillRoundedRectangle (o, 5.0f);

    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawLine (o.getX() + 5.0f, o.getY() + 1.0f, o.getRight() - 5.0f, o.getY() + 1.0f, 1.0f);

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (o, 5.0f, 1.0f);

    const float screwRadius = juce::jlimit (1.6f, 2.8f, 0.34f * b);
    // One screw centred in each corner of the bezel band.
    for (const auto& p : { juce::Point<float> (o.getX() + b / 2, o.getY() + b / 2),
                           juce::Point<float> (o.getRight() - b / 2, o.getY() + b / 2),
                           juce::Point<float> (o.getX() + b / 2, o.getBottom() - b / 2),
                           juce::Point<float> (o.getRight() - b / 2, o.getBottom() - b / 2) })
        drawScrew (g, p, screwRadius, 0.5f);

    juce::Path face;
    face.addRoundedRectangle (i, 3.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfff7edd0), i.getY(), juce::Colour (0xffe9d9ae),
                                                       i.getBottom()));
    g.fillPath (face);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (face);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x8cffc870), cx, i.getBottom(), juce::Colour (0x00ffc870),
                                                 cx, i.getY() + 0.15f * i.getHeight(), true));
        g.fillRect (i);

        const juce::PathStrokeType thin (juce::jmax (1.0f, 0.016f * i.getHeight()), juce::PathStrokeType::mitered,
                                         juce::PathStrokeType::butt);
        g.setColour (ink);
        // The scale line is thin and in ink up to 0 VU, then thick and red from there to +3.
        g.strokePath (scaleArc (cx, cy, R, 0.0f, redZone), thin);

        const juce::PathStrokeType thick (juce::jmax (2.2f, 0.055f * i.getHeight()), juce::PathStrokeType::mitered,
                                          juce::PathStrokeType::butt);
        g.setColour (red);
        g.strokePath (scaleArc (cx, cy, R, redZone, 1.0f), thick);

        g.setColour (juce::Colour (0x591a1612));
        // A faint second arc, 7% of the face height inside the scale, runs across the whole sweep.
        g.strokePath (scaleArc (cx, cy, R - 0.07f * i.getHeight(), 0.0f, 1.0f), juce::PathStrokeType (0.8f));

        // Faces under 36 px tall keep the ticks but drop the numerals.
        const bool withLabels = i.getHeight() >= 36.0f;
        const float d = juce::jlimit (7.0f, 12.0f, 0.14f * i.getHeight());
        const auto labelFont = makeOswaldFont (d);
        const auto labelRoom = i.reduced (2.0f);

        for (const auto& mark : vuScale)
        {
            // Only marks above 0 dB are red; the 0 mark itself stays in ink.
            const auto colour = mark.value > 0.0f ? red : ink;
            const float length = (mark.major ? 0.1f : 0.055f) * i.getHeight();
            const float angle = angleAt (mark.position);

            g.setColour (colour);
            g.drawLine ({ pointAt (cx, cy, angle, R), pointAt (cx, cy, angle, R + length) },
                        juce::jmax (1.1f, 0.025f * i.getHeight()));

            if (! withLabels || mark.label == nullptr)
                continue;

            // A numeral is centred beyond its tick's tip by three quarters of the font size.
            const auto centre = pointAt (cx, cy, angle, R + length + 0.75f * d);
            const float bw = juce::jmin (2.2f * d, juce::jmax (0.0f, i.getWidth() - 4.0f));
            const float bh = juce::jmin (1.1f * d, juce::jmax (0.0f, i.getHeight() - 4.0f));
            // Keeping each box inside the face pushes the end numerals near the corners inward
            // instead of clipping them.
            const auto box = juce::Rectangle<float> (bw, bh).withCentre (centre).constrainedWithin (labelRoom);

            g.setFont (labelFont);
            g.drawText (mark.label, box, juce::Justification::centred, false);
        }

        g.setColour (juce::Colour (0xcc1a1612));
        g.setFont (makeBebasNeueFont (0.24f * i.getHeight()).withExtraKerningFactor (0.06f));
        g.drawText (repairMisdecodedUtf8 (caption),
                    juce::Rectangle<float> (cx - i.getWidth() / 2.0f, i.getY() + 0.53f * i.getHeight(), i.getWidth(),
                                            0.26f * i.getHeight()),
                    juce::Justification::centred, false);

        g.setColour (juce::Colour (0x661a1612));
        g.setFont (makeRighteousFont (juce::jlimit (5.0f, 7.5f, 0.075f * i.getHeight())).withExtraKerningFactor (0.12f));
        g.drawText ("HALVERN",
                    juce::Rectangle<float> (i.getX() + 5.0f, i.getBottom() - 0.15f * i.getHeight(), 0.4f * i.getWidth(),
                                            0.12f * i.getHeight()),
                    juce::Justification::centredLeft, false);

        // The inner shadow and glass glint come last so they lie over the printed scale.
        drawInnerShadow (g, i, 3.0f, 0.55f, 6, 2);

        juce::Path glass;
        glass.startNewSubPath (i.getX(), i.getY());
        glass.lineTo (i.getRight(), i.getY());
        glass.lineTo (i.getRight(), i.getY() + 0.18f * i.getHeight());
        // The glint reaches 46% of the height on the left and 18% on the right, forming a slanted
        // band across the top.
        glass.lineTo (i.getX(), i.getY() + 0.46f * i.getHeight());
        glass.closeSubPath();
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x29));
        g.fillPath (glass);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xe6));
    // The outline is stroked after the clip is released, so it straddles the face's edge.
    g.strokePath (face, juce::PathStrokeType (1.2f));

    if (geo.labelStrip > 0.0f)
    {
        const auto* rack = findParentRackPanel (*this);
        // The palette comes from the enclosing rack panel when there is one, otherwise the
        // default, so the strip's text follows its rack.
        const auto palette = rack != nullptr ? rack->palette : HxPalette::makeDefault();
        const float h = (float) getHeight();

        // Repaired before upper-casing, which would change a misread text's bytes.
        drawEngravedText (g, repairMisdecodedUtf8 (label).toUpperCase(), { 0.0f, h - labelStripHeight, (float) getWidth(), labelStripHeight },
                          palette.raisedModules ? palette.raisedText : palette.labelColour, makeOswaldFont (10.0f),
                          juce::Justification::centred, isPaletteLight (palette), 0.14f);
    }
}

void VuMeter::timerCallback()
{
    // Rising steps cover 24% of the remaining gap and falling steps 16%, so the needle climbs
    // faster than it falls. From 0 toward 0.77, the first step lands at 0.1848.
    const float k = target > displayed ? 0.24f : 0.16f;
    const float next = displayed + (target - displayed) * k;

    if (std::abs (next - displayed) > 0.0004f)
    {
        displayed = next;
        repaint();
    }
    else if (displayed != target)
    {
        displayed = target;
        repaint();
    }
    else
    {
        stopTimer();
    }
}
