/*
 * A vacuum tube drawn with a flickering glow. setGlow stores a clamped target and starts a 16 ms
 * timer when movement is possible. Each tick picks a random aim between 92 % and 100 % of the
 * target, moves the drawn glow 20 % of the way there and repaints only when that step is larger
 * than smallestStep. The timer stops once canMove finds that no aim could move the glow any more.
 * paint reads only displayedGlow and fits the tube to a fixed width-to-height ratio.
 */
#include "kit/HxTube.h"

#include "kit/HxPalette.h"
#include "kit/HxPrimitives.h"

#include <cmath>

namespace
{
// The drawn glow moves only by steps above this; smaller flickers are dropped.
constexpr float smallestStep = 0.002f;
// The fraction of the gap to the aim covered in one tick.
constexpr float easing = 0.2f;
// The lowest flicker aim, as a share of the target glow.
constexpr float flickerFloor = 0.92f;
} // namespace

HxTube::HxTube (float glow)
{
    setOpaque (false);
    // A random seed gives each tube its own sequence, so separate tubes do not flicker in step.
    random.setSeedRandomly();
    // A new tube starts cold and warms up to its glow.
    setGlow (glow);
}

HxTube::~HxTube() { stopTimer(); }

void HxTube::setGlow (float glow)
{
    // NaN or infinite input gives a cold tube; anything else is clamped to 0..1.
    targetGlow = std::isfinite (glow) ? juce::jlimit (0.0f, 1.0f, glow) : 0.0f;

    // The timer is started only when a tick could change something, and never restarted while it
    // already runs.
    if (canMove() && ! isTimerRunning())
        startTimer (16);
}

bool HxTube::canMove() const noexcept
{
    // The flicker aims between 92 % and 100 % of the target; when every aim
    // lies within a step's reach of the drawn glow, no tick can change it.
    const float reach = smallestStep / easing;
    // A tick moves by 0.2 × (aim − shown), so to move by more than 0.002 the aim must be more than
    // reach = 0.01 away. The timer stops only when the shown glow lies in [T − 0.01, 0.92·T +
    // 0.01]. That window is empty once T > 0.25, so brighter tubes keep ticking for as long as
    // they exist. A cold target stops once the shown glow is 0.01 or less.
    return flickerFloor * targetGlow < displayedGlow - reach || targetGlow > displayedGlow + reach;
}

void HxTube::timerCallback()
{
    const float r = random.nextFloat();
    // The aim spreads r over [0.92·T, T). With T = 0.5 that is 0.46 to 0.5.
    const float flicker = (r * (1.0f - flickerFloor) + flickerFloor) * targetGlow;
    const float next = displayedGlow + (flicker - displayedGlow) * easing;

    // Steps too small to notice are dropped entirely: the stored value does not move and nothing
    // is repainted.
    if (std::abs (next - displayedGlow) > smallestStep)
    {
        displayedGlow = next;
        repaint();
    }

    if (! canMove())
        stopTimer();
}

void HxTube::paint (juce::Graphics& g)
{
    // The tube is 0.42 times as wide as it is tall, fitted into the component and centred. In a
    // 40×100 component w = min(40, 42) = 40, H = 95.2 and y0 = 2.4. The base takes the bottom 16 %
    // of H, and the glass fills the height G above it.
    const float W = (float) getWidth(), H0 = (float) getHeight();
    const float glow = displayedGlow;

    const float w = juce::jmin (W, 0.42f * H0);
    const float H = w / 0.42f;
    const float x0 = W / 2.0f - w / 2.0f;
    const float y0 = H0 / 2.0f - H / 2.0f;
    const float cx = x0 + w / 2.0f;
    const float b = 0.16f * H;
    const float baseTop = y0 + H - b;
    const float G = H - b;

    // A zero-width component draws nothing and never opens a transparency layer.
    if (w <= 0.0f)
        return;

    const bool dimmed = ! isEnabled();

    if (dimmed)
        g.beginTransparencyLayer (0.45f);

    // Below 0.02 the halo and filament glow are skipped, so a cold tube shows only glass and
    // plates.
    if (glow > 0.02f)
    {
        const juce::Colour halo (0xffff7a1a);
        g.setGradientFill (juce::ColourGradient (halo.withAlpha (0.45f * glow), cx, y0 + G / 2.0f + 0.1f * H,
                                                 halo.withAlpha (0.0f), cx + 1.2f * w, y0 + G / 2.0f, true));
        g.fillEllipse (x0 - 0.9f * w, y0 - 0.1f * H, juce::jmax (0.0f, 2.8f * w), juce::jmax (0.0f, G + 0.2f * H));
    }

    const juce::Rectangle<float> base (x0, baseTop, w, b);
    drawSoftShadow (g, base, 3.0f, 0.5f, 3.0f, 2.0f);
    g.setGradientFill (
        juce::ColourGradient::horizontal (juce::Colour (0xff3a3a3c), x0, HxColours::darkMetalShade, x0 + w));
    g.fillRoundedRectangle (base, 3.0f);
    g.setColour (juce::Colour (0xffb08d4a).withAlpha ((juce::uint8) 204));
    g.fillRect (x0 + 1.0f, baseTop + 1.0f, w - 2.0f, 2.0f);

    // The shoulder radii are 48 % of the width, with the vertical one also capped at half the
    // glass height, so a very short glass still closes correctly.
    const float rx = juce::jmin (w / 2.0f, 0.48f * w);
    const float ry = juce::jmin (G / 2.0f, 0.48f * w);
    juce::Path glass;
    // The glass outline has curved top shoulders and square bottom corners, where it sits on the
    // base.
    glass.startNewSubPath (x0, y0 + ry);
    glass.cubicTo (x0, y0 + 0.45f * ry, x0 + 0.45f * rx, y0, x0 + rx, y0);
    glass.lineTo (x0 + w - rx, y0);
    glass.cubicTo (x0 + w - 0.45f * rx, y0, x0 + w, y0 + 0.45f * ry, x0 + w, y0 + ry);
    glass.lineTo (x0 + w, y0 + G);
    glass.lineTo (x0, y0 + G);
    glass.closeSubPath();

    g.setColour (juce::Colour (0xff101012).withAlpha ((juce::uint8) 89));
    g.fillPath (glass);

    {
        juce::Graphics::ScopedSaveState state (g);
        // Everything drawn inside this block is clipped to the glass and restored at the end of
        // the block, so plates and glow never spill outside it.
        g.reduceClipRegion (glass);

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffd8d6d0).withAlpha ((juce::uint8) 217), y0,
                                                           juce::Colour (0x004a4844), y0 + 0.28f * H));
        g.fillRect (x0, y0, w, 0.28f * H);

        // Each of the two plates is 44 % of pw wide, and the second starts 56 % of the way along.
        // The plates therefore span cx ± 0.5·pw with a 0.12·pw gap centred on cx, which is where
        // the filament line is drawn.
        const float pw = 0.62f * w, ph = 0.36f * H, pwi = 0.44f * pw;
        // The plates are centred 60 % of the way down the glass.
        const float py = y0 + 0.6f * G - ph / 2.0f;

        for (const float px : { cx - pw / 2.0f, cx - pw / 2.0f + 0.56f * pw })
        {
            const juce::Rectangle<float> plate (px, py, pwi, ph);
            g.setGradientFill (juce::ColourGradient::horizontal (juce::Colour (0xff6a6a6e), px, juce::Colour (0xff2a2a2c),
                                                                 px + pwi));
            g.fillRect (plate);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
            g.drawRect (plate, 0.8f);
        }

        if (glow > 0.02f)
        {
            const float my = py + ph / 2.0f;
            // The inner glow's alpha equals the glow itself, so it fades in line with the flicker.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffd08a).withAlpha (glow), cx, my,
                                                     juce::Colour (0x00ff5a10), cx + 0.45f * w, my, true));
            g.fillEllipse (cx - 0.45f * w, my - 0.21f * H, 0.9f * w, 0.42f * H);

            g.setColour (juce::Colour (0xffffe2b0).withAlpha (glow));
            g.drawLine (cx, py + 3.0f, cx, py + ph - 3.0f, juce::jmax (1.0f, 0.04f * w));
        }

        g.setColour (juce::Colour (0xffbdb8ae).withAlpha ((juce::uint8) 89));
        g.drawLine (x0 + 0.15f * w, py - 3.0f, x0 + 0.85f * w, py - 3.0f, 1.0f);
        g.drawLine (x0 + 0.15f * w, py + ph + 3.0f, x0 + 0.85f * w, py + ph + 3.0f, 1.0f);

        // Two fixed reflection streaks, on the left and right of the glass.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
        g.fillRoundedRectangle (x0 + 0.14f * w, y0 + 0.12f * H, 0.1f * w, 0.62f * G, 0.05f * w);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 31));
        g.fillRoundedRectangle (x0 + 0.78f * w, y0 + 0.2f * H, 0.06f * w, 0.45f * G, 0.03f * w);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 71));
    // The outline is stroked after the clip is restored, so its outer half is not cut off.
    g.strokePath (glass, juce::PathStrokeType (1.0f));

    if (dimmed)
        g.endTransparencyLayer();
}
