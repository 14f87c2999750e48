/*
 * Tests the VU needle, the gain-reduction LED row and the gain-reduction text readout by stepping
 * their timers by hand and checking both their state and their painted pixels. Each meter reads
 * its level through a getter. The helpers stop the meter's own timer, so tick() advances the
 * easing an exact number of steps. Pixel checks use positions worked out from the fixed sizes
 * below and from the VU geometry in vuPoint, so changing a size or the dial geometry means
 * changing these positions too.
 */
#include "tests/common/ComponentTestSupport.h"
#include "editor/GrReadout.h"
#include "editor/TnLeds.h"
#include "editor/TnVu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The sizes every meter is tested at; vuPoint, the LED sample spots and the text regions all
// depend on them.
constexpr int vuWidth = 153, vuHeight = 90;
constexpr int ledWidth = 86, ledHeight = 10;
constexpr int readoutWidth = 64, readoutHeight = 13;

// A reading the tests feed to each meter, which must read it as no signal.
const float nan = std::numeric_limits<float>::quiet_NaN();

// Calls the callback directly, so each call is one easing step, with no message loop and no real
// time passing.
void tick (juce::Timer& timer, int times)
{
    for (int i = 0; i < times; ++i)
        timer.timerCallback();
}

std::unique_ptr<tnui::TnVu> makeVu (std::function<float()> getter)
{
    auto vu = std::make_unique<tnui::TnVu> (std::move (getter), "OUT");
    vu->stopTimer(); // the tests step it themselves
    vu->setSize (vuWidth, vuHeight);
    return vu;
}

// A point of the VU face at scale position t and a distance from the pivot,
// both given in units of the meter's height.
juce::Point<int> vuPoint (float t, float distance)
{
    // The scale covers 92 degrees, from -46 at t = 0 to +46 at t = 1, measured from vertical about
    // a pivot at 1.3 heights, below the component. For t = 0.5 and distance 0.6, theta is 0, so
    // the point is (76, 117 - 54) = (76, 63).
    const float theta = (92.0f * t - 46.0f) * juce::MathConstants<float>::pi / 180.0f;
    const float x = 0.5f * vuWidth + distance * vuHeight * std::sin (theta);
    const float y = 1.3f * vuHeight - distance * vuHeight * std::cos (theta);
    return { (int) std::floor (x), (int) std::floor (y) };
}

juce::Colour pixel (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); }

// Compares red, green and blue only; alpha is not checked.
void expectColour (juce::Colour actual, juce::uint32 expected, int tolerance, const char* what)
{
    const juce::Colour e (expected);
    EXPECT_NEAR (actual.getRed(), e.getRed(), tolerance) << what << " " << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), e.getGreen(), tolerance) << what << " " << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), e.getBlue(), tolerance) << what << " " << actual.toDisplayString (true);
}

bool isReddish (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 120 && c.getBlue() < 110; }

//==============================================================================
struct VuTargetCase
{
    const char* what;
    bool hasGetter;
    float level;
    bool powered;
    // The expected needle position after 200 ticks: 0 is the left end and 1 the right end.
    float settles;
};

TEST (VuNeedle, NeedleSettlesWhereTheLevelPutsIt)
{
    // Position is linear in decibels, (dB + 26) / 29: 0 dBFS gives 26/29, -20 dBFS gives 6/29, +6
    // dBFS (level 2) clamps to 1 and -26 dBFS or less gives 0.
    const VuTargetCase cases[] = {
        { "full scale (0 dBFS)", true, 1.0f, true, 26.0f / 29.0f },
        { "-20 dBFS", true, 0.1f, true, 6.0f / 29.0f },
        { "+3 dBFS and above", true, 2.0f, true, 1.0f },
        { "-26 dBFS", true, 0.05f, true, 0.0f },
        { "silence", true, 0.0f, true, 0.0f },
        { "negative", true, -0.5f, true, 0.0f },
        { "not a number", true, nan, true, 0.0f },
        { "empty getter", false, 0.0f, true, 0.0f },
        { "unpowered at full scale", true, 1.0f, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        const float level = c.level;
        // A null std::function is a meter with no source, and it must read as silence.
        auto vu = makeVu (c.hasGetter ? std::function<float()> ([level] { return level; }) : nullptr);
        vu->setPowered (c.powered);
        // 200 ticks bring the needle within 1e-4 of its target in every case.
        tick (*vu, 200);
        EXPECT_NEAR (vu->getNeedlePosition(), c.settles, 1.0e-4f) << c.what;
    }
}

TEST (VuNeedle, RisesFortyPercentAndFallsSixteenPercentPerTick)
{
    float level = 2.0f; // above +3 dBFS: the target is the right end
    auto vu = makeVu ([&level] { return level; });

    // Each rising tick covers 40 % of the remaining distance, so after n ticks the position is 1 -
    // 0.6^n: 0.4 after one, 0.870 after four and 0.922 after five.
    tick (*vu, 1);
    EXPECT_NEAR (vu->getNeedlePosition(), 0.4f, 1.0e-6f);
    tick (*vu, 3);
    EXPECT_LT (vu->getNeedlePosition(), 0.9f) << "four ticks are not yet 90 %";
    tick (*vu, 1);
    EXPECT_GE (vu->getNeedlePosition(), 0.9f) << "five ticks (about 165 ms) are";

    tick (*vu, 200);
    ASSERT_NEAR (vu->getNeedlePosition(), 1.0f, 1.0e-5f);

    level = 0.0f;
    // Each falling tick covers 16 %, so after n ticks the position is 0.84^n: 0.84 after one,
    // about 0.104 after thirteen and 0.087 after fourteen.
    tick (*vu, 1);
    EXPECT_NEAR (vu->getNeedlePosition(), 0.84f, 1.0e-5f);
    tick (*vu, 12);
    EXPECT_GT (vu->getNeedlePosition(), 0.1f) << "thirteen ticks are not yet 90 % of the fall";
    tick (*vu, 1);
    EXPECT_LE (vu->getNeedlePosition(), 0.1f) << "fourteen ticks (about 460 ms) are";
}

TEST (VuNeedle, PowerOffEasesTheNeedleDownWithoutResettingIt)
{
    auto vu = makeVu ([] { return 2.0f; });
    tick (*vu, 200);

    // Power-off changes where the needle heads, not where it is; no tick has run yet.
    vu->setPowered (false);
    EXPECT_NEAR (vu->getNeedlePosition(), 1.0f, 1.0e-5f);
    tick (*vu, 1);
    EXPECT_NEAR (vu->getNeedlePosition(), 0.84f, 1.0e-5f) << "falls like silence, not to 0 at once";

    vu->setPowered (true);
    tick (*vu, 1);
    // One rising step from 0.84 covers 40 % of the 0.16 left: 0.84 + 0.064 = 0.904.
    EXPECT_NEAR (vu->getNeedlePosition(), 0.84f + 0.16f * 0.4f, 1.0e-5f) << "rises again from where it was";
}

TEST (VuNeedle, DialIsCreamWithARedZoneOnlyWhilePowered)
{
    auto vu = makeVu ([] { return 0.0f; });
    const auto dialSpot = juce::Point<int> (76, 12); // above the scale, clear of everything
    const auto zoneSpot = vuPoint (0.91f, 1.09f);   // on the red arc between "0" and "+3"

    const auto on = paintComponent (*vu);
    expectColour (pixel (on, dialSpot), 0xfff2f0e3, 0, "powered dial");
    // The wide tolerance allows for the sample landing near the arc's antialiased edge.
    expectColour (pixel (on, zoneSpot), 0xffc21f12, 40, "red zone");

    vu->setPowered (false);
    const auto off = paintComponent (*vu);
    // Unpowered, both spots are exactly the same grey, so the red zone is not drawn at all rather
    // than dimmed.
    expectColour (pixel (off, dialSpot), 0xff6f6d66, 0, "unpowered dial");
    expectColour (pixel (off, zoneSpot), 0xff6f6d66, 0, "no red zone");

    // The frame darkens the dial's edge (black at 0.8 over the cream).
    expectColour (on.getPixelAt (vuWidth / 2, 1), 0xff30302d, 2, "frame");
    // Row 1 at the centre lies under the frame. Black at 0.8 leaves a fifth of the dial: 0.2 ×
    // 0xf2 ≈ 0x30 over cream and 0.2 × 0x6f ≈ 0x16 over grey.
    expectColour (off.getPixelAt (vuWidth / 2, 1), 0xff161614, 2, "frame over grey");
}

TEST (VuNeedle, SevenTicksSitOnTheScaleAndTheTopTwoAreRedWhilePowered)
{
    struct Tick
    {
        float position;
        bool red;
    };

    // The positions of the seven scale marks; only the last two must show red while powered.
    const Tick ticks[] = { { 0.0f, false }, { 0.28f, false }, { 0.42f, false }, { 0.54f, false },
                           { 0.66f, false }, { 0.82f, true }, { 1.0f, true } };

    auto vu = makeVu ([] { return 0.0f; });
    const auto on = paintComponent (*vu);
    vu->setPowered (false);
    const auto off = paintComponent (*vu);

    for (const auto& t : ticks)
    {
        const auto spot = vuPoint (t.position, 0.99f - 0.0375f); // middle of the tick
        const auto lit = pixel (on, spot), dim = pixel (off, spot);

        if (t.red)
            EXPECT_TRUE (isReddish (lit)) << t.position << " " << lit.toDisplayString (true);
        else
            EXPECT_LT (lit.getBrightness(), 0.5f) << t.position << " " << lit.toDisplayString (true);

        // Unpowered, no mark is red, and each mark is darker than the grey dial.
        EXPECT_FALSE (isReddish (dim)) << t.position << " " << dim.toDisplayString (true);
        EXPECT_LT (dim.getBrightness(), juce::Colour (0xff6f6d66).getBrightness()) << t.position;
    }

    // Between two marks the scale is bare dial.
    expectColour (pixel (on, vuPoint (0.14f, 0.99f - 0.0375f)), 0xfff2f0e3, 0, "between -20 and -10");
    expectColour (pixel (on, vuPoint (0.74f, 0.99f - 0.0375f)), 0xfff2f0e3, 0, "between -3 and 0");
}

TEST (VuNeedle, UnpoweredNeedleRestsAtTheLeftEndWhateverItsPosition)
{
    auto vu = makeVu ([] { return 1.0f; });
    tick (*vu, 200); // settled at 0 dBFS
    // needleSpot lies on the settled needle 0.6 heights from the pivot; restSpot is the same
    // distance out at the left end of the scale.
    const auto needleSpot = vuPoint (26.0f / 29.0f, 0.6f);
    const auto restSpot = vuPoint (0.0f, 0.6f);

    const auto on = paintComponent (*vu);
    EXPECT_LT (pixel (on, needleSpot).getBrightness(), 0.3f);
    expectColour (pixel (on, restSpot), 0xfff2f0e3, 0, "no needle at rest while powered");

    vu->setPowered (false); // no tick: the eased position is still near the top
    const auto off = paintComponent (*vu);
    expectColour (pixel (off, needleSpot), 0xff6f6d66, 0, "needle gone from its eased position");
    // Unpowered, the needle is drawn grey at the left end whatever its eased position, which is
    // still about 26/29 here.
    expectColour (pixel (off, restSpot), 0xff46443e, 12, "grey needle at the left end");
}

// Pixels of a region that differ from a background colour, with the extremes
// of their extent and brightness.
struct Ink
{
    // left starts above any x and right below any x, so the first inked pixel sets both. Likewise
    // darkest starts white and brightest starts black. With no ink, count stays 0 and the extremes
    // keep these start values.
    int count = 0, left = 100000, right = -1;
    juce::Colour darkest { 0xffffffff }, brightest { 0xff000000 };
};

Ink inkIn (const juce::Image& image, juce::Rectangle<int> region, juce::uint32 background)
{
    Ink ink;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getARGB() != background)
            {
                ++ink.count;
                ink.left = juce::jmin (ink.left, x);
                ink.right = juce::jmax (ink.right, x);

                if (c.getPerceivedBrightness() < ink.darkest.getPerceivedBrightness())
                    ink.darkest = c;

                if (c.getPerceivedBrightness() > ink.brightest.getPerceivedBrightness())
                    ink.brightest = c;
            }

    return ink;
}

bool near (juce::Colour a, juce::uint32 b, int tolerance)
{
    const juce::Colour e (b);
    return std::abs (a.getRed() - e.getRed()) <= tolerance && std::abs (a.getGreen() - e.getGreen()) <= tolerance
           && std::abs (a.getBlue() - e.getBlue()) <= tolerance;
}

// Level (linear) that puts the needle at a scale position.
float levelFor (float position) { return std::pow (10.0f, (29.0f * position - 26.0f) / 20.0f); }

// Below the scale, clear of the "-20" and "+3" texts and of an upright needle:
// only the legend draws here.
const juce::Rectangle<int> vuTextRegion (32, 58, 42, 22), labelTextRegion (79, 58, 42, 22);

TEST (VuNeedle, LegendSitsEitherSideOfTheCentreBelowTheScale)
{
    // levelFor(0.5) is 10^(-11.5 / 20), about 0.266, which stands the needle upright between the
    // two text regions.
    auto vu = makeVu ([] { return levelFor (0.5f); }); // needle upright, between the two texts
    tick (*vu, 200);
    const auto image = paintComponent (*vu);

    const auto vuText = inkIn (image, vuTextRegion, 0xfff2f0e3);
    const auto label = inkIn (image, labelTextRegion, 0xfff2f0e3);
    ASSERT_GT (vuText.count, 10);
    ASSERT_GT (label.count, 10);

    // "VU" ends at x = 0.46 W (70.4), the label starts at 0.54 W (82.6).
    EXPECT_GE (vuText.left, 45);
    EXPECT_GE (vuText.right, 66);
    EXPECT_LE (vuText.right, 70);
    EXPECT_GE (label.left, 82);
    EXPECT_LE (label.left, 86);
    EXPECT_LE (label.right, 110);
    // The darkest pixel of each text shows its colour: the VU text is darker than the label.
    EXPECT_TRUE (near (vuText.darkest, 0xff6a6358, 16)) << vuText.darkest.toDisplayString (true);
    EXPECT_TRUE (near (label.darkest, 0xff8a8172, 16)) << label.darkest.toDisplayString (true);

    // Unpowered: grey dial, the legend lighter than it (alpha 0.7 over the grey).
    vu->setPowered (false);
    const auto off = paintComponent (*vu);
    const auto vuOff = inkIn (off, vuTextRegion, 0xff6f6d66);
    const auto labelOff = inkIn (off, labelTextRegion, 0xff6f6d66);
    ASSERT_GT (vuOff.count, 10);
    ASSERT_GT (labelOff.count, 10);
    EXPECT_TRUE (near (vuOff.brightest, 0xff85837a, 8)) << vuOff.brightest.toDisplayString (true);
    EXPECT_TRUE (near (labelOff.brightest, 0xff7e7b73, 8)) << labelOff.brightest.toDisplayString (true);
}

TEST (VuNeedle, NeedlePassesBehindTheLegend)
{
    float level = levelFor (0.5f);
    auto vu = makeVu ([&level] { return level; });
    tick (*vu, 200);
    const auto clear = paintComponent (*vu);

    level = levelFor (0.32f); // now the needle runs through "VU"
    tick (*vu, 200);
    const auto crossed = paintComponent (*vu);

    // The needle line is rebuilt from the eased position with the same angle and pivot as vuPoint,
    // 87 px long.
    const float t = vu->getNeedlePosition();
    const float theta = (92.0f * t - 46.0f) * juce::MathConstants<float>::pi / 180.0f;
    const juce::Point<float> pivot (0.5f * vuWidth, 1.3f * vuHeight);
    const juce::Line<float> needle (pivot, pivot + juce::Point<float> (std::sin (theta), -std::cos (theta)) * 87.0f);

    int underNeedle = 0, changed = 0;

    for (int y = vuTextRegion.getY(); y < vuTextRegion.getBottom(); ++y)
        for (int x = vuTextRegion.getX(); x < vuTextRegion.getRight(); ++x)
        {
            juce::Point<float> onLine;
            // A pixel counts as under the needle when its centre lies within half a pixel of the
            // line.
            const bool onNeedle = needle.getDistanceFromPoint ({ x + 0.5f, y + 0.5f }, onLine) < 0.5f;
            changed += clear.getPixelAt (x, y) != crossed.getPixelAt (x, y) ? 1 : 0;

            // Where the legend covers a pixel (nearly) fully, the needle does not show through.
            if (onNeedle && near (clear.getPixelAt (x, y), 0xff6a6358, 10))
            {
                ++underNeedle;
                EXPECT_TRUE (near (crossed.getPixelAt (x, y), 0xff6a6358, 20))
                    << x << "," << y << " " << crossed.getPixelAt (x, y).toDisplayString (true);
            }
        }

    EXPECT_GT (changed, 20) << "the needle does cross the region";
    EXPECT_GT (underNeedle, 0) << "and the letters";
}

//==============================================================================
std::unique_ptr<tnui::TnLeds> makeLeds (std::function<float()> getter)
{
    auto leds = std::make_unique<tnui::TnLeds> (std::move (getter));
    // Stops the LED row's own timer, as makeVu does, so that only tick() drives the easing.
    leds->stopTimer();
    leds->setSize (ledWidth, ledHeight);
    return leds;
}

// Lit LEDs counted from the pixels: an LED is lit when its top edge shows amber.
int litInImage (const juce::Image& image)
{
    int lit = 0;
    // Twelve LEDs share the width minus eleven 2 px gaps: w = (86 - 22) / 12 ≈ 5.33 px. LED i
    // therefore starts at i × 7.33, and the sample is its centre on row 1.
    const float w = (ledWidth - 22) / 12.0f;

    for (int i = 0; i < 12; ++i)
    {
        const auto c = image.getPixelAt ((int) (i * (w + 2.0f) + 0.5f * w), 1);

        // Red above 0xc0 marks the lit colour; the dark LED's red is far below it.
        if (c.getRed() > 0xc0)
            ++lit;
    }

    return lit;
}

struct LedCase
{
    const char* what;
    bool hasGetter;
    float reduction;
    bool powered;
    int lit;
};

TEST (LedGainRow, LightsOneLedPerTwoThirdsOfADecibel)
{
    // One LED per 2/3 dB, with halves rounded up: 4 dB gives 6, 1 dB gives 1.5 and so 2, 0.34 dB
    // gives 0.51 and so 1, and 0.3 dB gives 0.45 and so 0. From 8 dB up the row stays at 12.
    const LedCase cases[] = {
        { "4 dB", true, 4.0f, true, 6 },
        { "8 dB", true, 8.0f, true, 12 },
        { "20 dB", true, 20.0f, true, 12 },
        { "0.3 dB", true, 0.3f, true, 0 },
        { "0.34 dB", true, 0.34f, true, 1 },
        { "1 dB", true, 1.0f, true, 2 }, // 1.5 LEDs: the half goes up
        { "none", true, 0.0f, true, 0 },
        { "empty getter", false, 5.0f, true, 0 },
        { "unpowered at 8 dB", true, 8.0f, false, 0 },
    };

    for (const auto& c : cases)
    {
        const float reduction = c.reduction;
        auto leds = makeLeds (c.hasGetter ? std::function<float()> ([reduction] { return reduction; }) : nullptr);
        leds->setPowered (c.powered);
        tick (*leds, 100);
        EXPECT_EQ (litInImage (paintComponent (*leds)), c.lit) << c.what;
    }
}

TEST (LedGainRow, AttacksFastAndReleasesSlowly)
{
    float reduction = 6.0f;
    auto leds = makeLeds ([&reduction] { return reduction; });

    // An attack tick covers 60 % of the way: 0.6 × 6 = 3.6.
    tick (*leds, 1);
    EXPECT_NEAR (leds->getEasedLevel(), 3.6f, 1.0e-5f);
    tick (*leds, 100);
    ASSERT_NEAR (leds->getEasedLevel(), 6.0f, 1.0e-5f);

    reduction = 0.0f;
    // A release tick keeps 80 % of the level: 6 × 0.8 = 4.8, which lights 4.8 × 1.5 = 7.2, so 7
    // LEDs.
    tick (*leds, 1);
    EXPECT_NEAR (leds->getEasedLevel(), 4.8f, 1.0e-5f);
    EXPECT_EQ (litInImage (paintComponent (*leds)), 7);
}

TEST (LedGainRow, PowerOffDarkensTheRowAtOnceWhileTheLevelEasesDown)
{
    auto leds = makeLeds ([] { return 8.0f; });
    tick (*leds, 100);
    ASSERT_EQ (litInImage (paintComponent (*leds)), 12);

    // The row goes dark at once, but the eased level stays at 8 until the next tick.
    leds->setPowered (false); // no tick yet
    EXPECT_EQ (litInImage (paintComponent (*leds)), 0);
    EXPECT_NEAR (leds->getEasedLevel(), 8.0f, 1.0e-4f);

    // Although the getter still says 8, the release heads for 0: 8 × 0.8 = 6.4.
    tick (*leds, 1);
    EXPECT_NEAR (leds->getEasedLevel(), 6.4f, 1.0e-4f) << "released towards 0, whatever the engine reports";
}

TEST (LedGainRow, LitAndDarkLedColoursAndGaps)
{
    auto leds = makeLeds ([] { return 2.0f; }); // three lit
    tick (*leds, 100);
    const auto image = paintComponent (*leds);

    // LED 1 spans x 7.33 .. 12.67, LED 5 spans 36.67 .. 42.
    expectColour (image.getPixelAt (10, 1), 0xffe8973a, 0, "lit, outside the band");
    // Row 5 crosses a lighter band on each lit LED; rows 1 and 8, above and below it, keep the
    // plain lit colour.
    expectColour (image.getPixelAt (10, 5), 0xfff4b76a, 2, "lit, highlight band");
    expectColour (image.getPixelAt (10, 8), 0xffe8973a, 0, "lit, below the band");
    expectColour (image.getPixelAt (39, 1), 0xff2a241c, 0, "dark");
    expectColour (image.getPixelAt (39, 5), 0xff2a241c, 0, "dark, no band");
    // Dark LEDs are opaque, unlike the gaps between LEDs.
    EXPECT_EQ (image.getPixelAt (39, 5).getAlpha(), 255);

    // The 2 px gap between LEDs 0 and 1 (x 5.33 .. 7.33) stays empty; the last LED reaches the edge.
    EXPECT_EQ (image.getPixelAt (6, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (ledWidth - 1, 5).getAlpha(), 255);
}

TEST (LedGainRow, NonFiniteReadingsDoNotStickInTheLevel)
{
    // A NaN reading must show no LEDs and must still let the level follow later readings.
    float reduction = nan;
    auto leds = makeLeds ([&reduction] { return reduction; });
    tick (*leds, 3);
    EXPECT_EQ (litInImage (paintComponent (*leds)), 0);

    reduction = 4.0f;
    tick (*leds, 100);
    EXPECT_EQ (litInImage (paintComponent (*leds)), 6);

    // After an infinite reading, 200 ticks at zero must darken the row again, so the eased level
    // cannot stay infinite.
    reduction = std::numeric_limits<float>::infinity();
    tick (*leds, 3);
    reduction = 0.0f;
    tick (*leds, 200);
    EXPECT_EQ (litInImage (paintComponent (*leds)), 0);
}

//==============================================================================
struct ReadoutCase
{
    float reduction;
    const char* text;
};

TEST (GrReadoutText, TextHasOneDecimalAndSmallReductionsReadZero)
{
    // The reduction is shown negated with one decimal: 7.96 gives -8.0 and 0.06 gives -0.1. Inputs
    // of 0.05 or less, negatives and NaN read "0.0 dB" with no minus sign.
    const ReadoutCase cases[] = {
        { 0.0f, "0.0 dB" },     { 0.04f, "0.0 dB" },  { 0.05f, "0.0 dB" },    { nan, "0.0 dB" },
        { -3.0f, "0.0 dB" },    { 0.06f, "-0.1 dB" }, { 3.2f, "-3.2 dB" },    { 12.345f, "-12.3 dB" },
        { 7.96f, "-8.0 dB" },   { 24.0f, "-24.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GrReadout::formatReduction (c.reduction), c.text) << c.reduction;
}

// Rightmost column with any ink.
int inkRight (const juce::Image& image)
{
    // Stays -1 when no pixel has any alpha.
    int right = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                right = juce::jmax (right, x);

    return right;
}

TEST (GrReadoutText, ReadsTheEngineWhilePoweredAndShowsDimmedZeroWhenNot)
{
    float reduction = 12.345f;
    GrReadout readout ([&reduction] { return reduction; });
    readout.stopTimer();
    readout.setSize (readoutWidth, readoutHeight);

    // With a null getter the readout shows zero reduction, so this image is the "0.0 dB"
    // reference.
    GrReadout idle (nullptr); // no getter: no reduction
    idle.stopTimer();
    idle.setSize (readoutWidth, readoutHeight);

    const auto wide = paintComponent (readout);
    const auto zero = paintComponent (idle);

    EXPECT_GT (inkRight (wide), inkRight (zero) + 3) << "\"-12.3 dB\" is wider than \"0.0 dB\"";
    EXPECT_LT (inkRight (zero), readoutWidth / 2) << "left-aligned";

    // Every glyph pixel carries the text colour; coverage only changes its alpha.
    int strongest = 0;

    // Pixels above alpha 200 must carry the text colour within 3 per channel, and at least one
    // must pass 230, so the text is not drawn faint.
    for (int y = 0; y < readoutHeight; ++y)
        for (int x = 0; x < readoutWidth; ++x)
            if (const auto c = wide.getPixelAt (x, y); c.getAlpha() > 200)
            {
                strongest = juce::jmax (strongest, (int) c.getAlpha());
                expectColour (c, 0xff9a8f7c, 3, "text");
            }

    EXPECT_GT (strongest, 230);

    // Unpowered: the engine's reduction is ignored and the "0.0 dB" is half transparent.
    readout.setPowered (false);
    const auto off = paintComponent (readout);
    int inked = 0;

    for (int y = 0; y < readoutHeight; ++y)
        for (int x = 0; x < readoutWidth; ++x)
        {
            const auto full = zero.getPixelAt (x, y), dimmed = off.getPixelAt (x, y);
            // Unpowered, each pixel's alpha is the powered zero image's alpha times 128/255, so
            // 255 becomes 128; the tolerance of 2 covers rounding.
            EXPECT_NEAR (dimmed.getAlpha(), full.getAlpha() * 128 / 255, 2) << x << "," << y;

            if (full.getAlpha() > 200)
            {
                ++inked;
                expectColour (dimmed, 0xff9a8f7c, 6, "dimmed text");
            }
        }

    EXPECT_GT (inked, 5);
}
} // namespace
