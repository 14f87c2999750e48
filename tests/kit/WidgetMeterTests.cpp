#include "KitTestEditor.h"
#include "kit/LedRow.h"
#include "kit/RackPanel.h"
#include "kit/VuMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
int luminance (juce::Colour c) { return (c.getRed() * 3 + c.getGreen() * 6 + c.getBlue()) / 10; }

int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
           + std::abs (a.getBlue() - b.getBlue());
}

// The darkest opaque pixel in the 3 x 3 block around a point.
int darkestAround (const juce::Image& image, juce::Point<float> p)
{
    int darkest = 255;

    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = juce::jmin (darkest, luminance (image.getPixelAt (juce::roundToInt (p.x) + dx,
                                                                          juce::roundToInt (p.y) + dy)));

    return darkest;
}

void settle (VuMeter& meter)
{
    for (int i = 0; i < 1000 && meter.isTimerRunning(); ++i)
        meter.timerCallback();
}

void settle (LedRow& row)
{
    for (int i = 0; i < 1000 && row.isTimerRunning(); ++i)
        row.timerCallback();
}

HxPalette paletteWithText (bool light, juce::Colour labelColour, juce::Colour accent)
{
    auto palette = light ? KitTestEditor::lightPalette() : KitTestEditor::darkPalette();
    palette.labelColour = labelColour;
    palette.accent = accent;
    return palette;
}

// Every pixel of `dimmed` carries 0.45 of the alpha it has in `full`.
void expectDimmedCopy (const juce::Image& full, const juce::Image& dimmed)
{
    ASSERT_EQ (full.getBounds(), dimmed.getBounds());
    int opaque = 0, worst = 0;

    for (int y = 0; y < full.getHeight(); ++y)
        for (int x = 0; x < full.getWidth(); ++x)
        {
            const int a = full.getPixelAt (x, y).getAlpha();
            opaque += a == 255 ? 1 : 0;
            worst = juce::jmax (worst, std::abs (dimmed.getPixelAt (x, y).getAlpha() - juce::roundToInt (0.45f * (float) a)));
        }

    EXPECT_GT (opaque, 0);
    EXPECT_LE (worst, 2);
}

// ---------------------------------------------------------------------------------------------------------------
// VuMeter

TEST (KitVuMeter, NeedleRisesFasterThanItFallsAndSnapsAtRest)
{
    struct Step
    {
        float target;   // set before the tick (NAN: keep)
        float expected; // displayed after the tick
    };

    const Step steps[] = {
        { 1.0f, 0.24f },      // 24 % of the way up
        { NAN, 0.4224f },
        { 0.0f, 0.354816f },  // 16 % of the way down
        { NAN, 0.29804544f },
        { 0.2985f, 0.2985f }, // a step of 0.0004 or less snaps onto the target
    };

    VuMeter meter;
    meter.setSize (200, 120);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.expected);
        if (! std::isnan (step.target))
            meter.setTarget (step.target);

        meter.timerCallback();
        EXPECT_NEAR (meter.getDisplayed(), step.expected, 1e-6);
    }

    EXPECT_TRUE (meter.isTimerRunning());
    meter.timerCallback(); // at rest: the tick stops the timer
    EXPECT_FALSE (meter.isTimerRunning());
}

TEST (KitVuMeter, TimerRunsOnlyWhileTheNeedleMoves)
{
    VuMeter meter ("In");
    meter.setSize (200, 134);
    EXPECT_FALSE (meter.isTimerRunning());

    meter.setTarget (0.0f); // where it already rests
    EXPECT_FALSE (meter.isTimerRunning());

    meter.setTarget (0.77f);
    EXPECT_TRUE (meter.isTimerRunning());

    int ticks = 0;
    while (meter.isTimerRunning() && ticks < 1000)
    {
        meter.timerCallback();
        ++ticks;
    }

    EXPECT_FALSE (meter.isTimerRunning());
    EXPECT_EQ (meter.getDisplayed(), 0.77f);
    EXPECT_LT (ticks, 40); // about half a second at 16 ms

    meter.setTarget (0.77f);
    EXPECT_FALSE (meter.isTimerRunning());
    meter.setTarget (0.5f);
    EXPECT_TRUE (meter.isTimerRunning());

    // A level the caller could not map is no reason to move.
    settle (meter);
    meter.setTarget (NAN);
    settle (meter);
    EXPECT_EQ (meter.getDisplayed(), 0.0f);
}

TEST (KitVuMeter, NeedlePointsAlongTheScaleAndRestsJustBeyondItsEnds)
{
    // 200 x 120 without label: face (11.62, 11.62, 176.76, 96.76), pivot (100, 160.02) below the face, scale radius 115.5.
    const juce::Point<float> pivot (100.0f, 160.016f);

    struct Case
    {
        float target;
        float degrees;   // screen angle the needle should point at
        float notThere;  // an angle it must not point at
    };

    const Case cases[] = {
        { 0.0f, -130.0f, -122.0f }, // -20: 40 degrees left of vertical
        { 0.77f, -68.4f, -60.0f },  // the 0 mark
        { 1.0f, -50.0f, -58.0f },   // +3
        { -1.0f, -134.8f, -126.0f }, // pinned at -0.06
        { 3.0f, -46.8f, -55.0f },   // pinned at 1.04
    };

    VuMeter meter ("", "");
    meter.setSize (200, 120);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        meter.setTarget (c.target);
        settle (meter);
        const auto image = paintComponent (meter);

        auto along = [&pivot] (float degrees) {
            const float a = juce::degreesToRadians (degrees);
            return pivot + juce::Point<float> (std::cos (a), std::sin (a)) * 95.0f;
        };

        EXPECT_LT (darkestAround (image, along (c.degrees)), 60);
        EXPECT_GT (darkestAround (image, along (c.notThere)), 150);
    }
}

TEST (KitVuMeter, FaceTooSmallForTenPixelsPaintsNothing)
{
    struct Case
    {
        int size;
        bool drawn;
    };

    for (const auto& c : { Case { 18, false }, Case { 20, true }, Case { 120, true } })
    {
        SCOPED_TRACE (c.size);
        VuMeter meter;
        meter.setSize (c.size, c.size);
        const auto image = paintComponent (meter);

        EXPECT_EQ (meter.getFaceCache().isValid(), c.drawn);
        EXPECT_EQ (sameImage (image, juce::Image (juce::Image::ARGB, c.size, c.size, true)), ! c.drawn);
    }
}

TEST (KitVuMeter, FaceIsDrawnOncePerSizeAndScale)
{
    struct Step
    {
        int width;
        float scale;
        float needle; // target set and settled before painting
        bool redraws;
    };

    const Step steps[] = {
        { 200, 1.0f, 0.0f, true },
        { 200, 1.0f, 0.0f, false },
        { 200, 1.0f, 0.9f, false }, // the needle moves over the same face
        { 200, 2.0f, 0.9f, true },
        { 200, 2.0f, 0.3f, false },
        { 240, 2.0f, 0.3f, true },
        { 240, 1.0f, 0.3f, true },
        { 240, 1.0f, 0.6f, false },
    };

    VuMeter meter ("Out");
    std::vector<juce::Image> faces; // kept, so a new face cannot reuse an old one's memory
    std::set<juce::ImagePixelData*> seen;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.width) + " x" + juce::String (step.scale) + " " + juce::String (step.needle));
        meter.setSize (step.width, 134);
        meter.setTarget (step.needle);
        settle (meter);

        const auto image = paintComponent (meter, step.scale);
        const auto& face = meter.getFaceCache();
        ASSERT_TRUE (face.isValid());
        EXPECT_EQ (face.getWidth(), juce::roundToInt ((float) step.width * step.scale));

        const bool isNew = seen.insert (face.getPixelData()).second;
        EXPECT_EQ (isNew, step.redraws);
        faces.push_back (face);
    }

    EXPECT_EQ (seen.size(), 4u);
}

TEST (KitVuMeter, LabelStripTakesTheNearestRacksPalette)
{
    const auto darkText = juce::Colour (0xff5fc4e8);  // light blue on the dark rack
    const auto lightText = juce::Colour (0xff8a2f1c); // rust on the light rack
    const auto raised = juce::Colour (0xff40c060);

    struct Case
    {
        const char* name;
        bool outerLight, innerLight; // two racks, the meter in the inner one
        bool raisedModules;
        juce::Colour text;
        bool light;
    };

    const Case cases[] = {
        { "dark inside light", true, false, false, darkText, false },
        { "light inside dark", false, true, false, lightText, true },
        { "raised modules", false, false, true, raised, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RackPanel outer ("OUTER", "", paletteWithText (c.outerLight, c.outerLight ? lightText : darkText, {}));
        auto innerPalette = paletteWithText (c.innerLight, c.innerLight ? lightText : darkText, {});
        innerPalette.raisedModules = c.raisedModules;
        innerPalette.raisedText = raised;
        RackPanel inner ("INNER", "", innerPalette);
        juce::Component holder; // the rack need not be the direct parent
        VuMeter meter ("Input");

        outer.addAndMakeVisible (inner);
        inner.addAndMakeVisible (holder);
        holder.addAndMakeVisible (meter);
        meter.setSize (160, 114);

        const auto image = paintComponent (meter);
        int nearText = 0, embossLight = 0, embossDark = 0, nearOther = 0;
        const auto other = c.text == darkText ? lightText : darkText;

        for (int y = 100; y < 114; ++y)
            for (int x = 0; x < 160; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (p.getAlpha() < 60)
                    continue;

                nearText += colourDistance (p, c.text) < 30 ? 1 : 0;
                nearOther += colourDistance (p, other) < 30 ? 1 : 0;

                // The bezel's soft shadow reaches the strip's first rows; the emboss lies below.
                if (y < 105 || p.getAlpha() < 52)
                    continue;

                embossLight += juce::jmin (p.getRed(), p.getGreen(), p.getBlue()) > 225 ? 1 : 0;
                embossDark += juce::jmax (p.getRed(), p.getGreen(), p.getBlue()) < 25 ? 1 : 0;
            }

        EXPECT_GT (nearText, 5);
        EXPECT_EQ (nearOther, 0);
        EXPECT_EQ (embossLight > 0, c.light);
        EXPECT_EQ (embossDark > 0, ! c.light);
    }
}

TEST (KitVuMeter, NoRackMeansTheDefaultPaletteAndNoLabelMeansNoStrip)
{
    VuMeter labelled ("Input", "");
    labelled.setSize (160, 114);
    const auto image = paintComponent (labelled);
    int defaultText = 0;

    for (int y = 100; y < 114; ++y)
        for (int x = 0; x < 160; ++x)
            defaultText += colourDistance (image.getPixelAt (x, y), HxPalette::makeDefault().labelColour) < 30 ? 1 : 0;

    EXPECT_GT (defaultText, 5);

    // Without a label the face grows into the strip: the bezel reaches the last rows.
    VuMeter bare ("", "");
    bare.setSize (160, 114);
    const auto full = paintComponent (bare);
    EXPECT_EQ (full.getPixelAt (5, 111).getAlpha(), 255);
    EXPECT_LT (image.getPixelAt (5, 111).getAlpha(), 255);
}

TEST (KitVuMeter, DisabledMeterDrawsAtReducedOpacity)
{
    for (const bool ancestor : { false, true })
    {
        SCOPED_TRACE (ancestor ? "parent disabled" : "meter disabled");
        juce::Component parent;
        VuMeter meter ("Out");
        parent.addAndMakeVisible (meter);
        meter.setSize (180, 120);
        meter.setTarget (0.6f);
        settle (meter);

        const auto full = paintComponent (meter);
        (ancestor ? static_cast<juce::Component&> (parent) : meter).setEnabled (false);
        expectDimmedCopy (full, paintComponent (meter));
    }
}

struct PlacementCase
{
    float scale;   // the rack's transform inside the window
    float density; // physical pixels per logical pixel
};

// The meter's face and the rack behind it come from cached images. Wherever a
// scale puts them between device pixels, the cached pictures must be as sharp
// as drawing them there directly (a resampled image loses a quarter or more of
// its edge energy) and lie in the same place.
TEST (KitVuMeter, FaceAndRackAreAsSharpAsDrawingThemDirectlyWhereverTheyLand)
{
    const PlacementCase cases[] = { { 1.0f, 1.0f }, { 0.6f, 1.0f }, { 1.25f, 1.0f }, { 1.5f, 1.0f },
                                    { 1.25f, 2.0f }, { 1.0f, 1.5f }, { 0.6f, 1.25f } };

    juce::Component window;
    RackPanel rack ("KIT", "METERS", KitTestEditor::darkPalette());
    VuMeter meter ("Out");
    window.setSize (560, 420);
    window.addAndMakeVisible (rack);
    rack.addAndMakeVisible (meter);
    rack.setBounds (3, 5, 360, 260);
    meter.setBounds (47, 61, 181, 133);
    meter.setTarget (0.4f);
    settle (meter);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " x" + juce::String (c.density));
        rack.setTransform (juce::AffineTransform::scale (c.scale));

        auto render = [&] { return window.createComponentSnapshot (window.getLocalBounds(), true, c.density); };
        const auto cached = render();
        juce::Image direct;
        {
            const ScopedUncachedDrawing uncached;
            direct = render();
        }

        const std::pair<const char*, juce::Rectangle<float>> areas[] = {
            { "meter", window.getLocalArea (&meter, meter.getLocalBounds().toFloat()) },
            { "rack ear", window.getLocalArea (&rack, juce::Rectangle<float> (0.0f, 0.0f, 30.0f, 260.0f)) },
        };

        for (const auto& [what, logical] : areas)
        {
            SCOPED_TRACE (what);
            const auto area = (logical * c.density).getSmallestIntegerContainer();
            const double sharp = edgeEnergy (direct, area);
            ASSERT_GT (sharp, 50.0) << "something is drawn";
            EXPECT_GE (edgeEnergy (cached, area) / sharp, 0.95) << area.toString();
            EXPECT_LT (meanDifference (cached, direct, area), 0.5) << "in the same place (a pixel off is 2.5 or more)";

        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// LedRow

// 12 LEDs on 240 x 20: gap 4.4, LEDs 15.97 long and 9 thick, strip (-2, 3.5, 244, 13).
constexpr float ledStep = 20.3667f, ledLength = 15.9667f;

enum class Lit
{
    dark,
    peak,
    full
};

juce::Colour referenceLed (juce::Colour colour, float level)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    drawLed (g, { 10.0f, 5.5f, ledLength, 9.0f }, colour, level);
    return image.getPixelAt (18, 10);
}

// Which of the nine colour-and-level looks the pixel is closest to.
std::pair<char, Lit> classifyLed (juce::Colour pixel)
{
    const std::pair<char, juce::Colour> colours[] = {
        { 'g', HxColours::ledGreen }, { 'a', HxColours::ledAmber }, { 'r', juce::Colour (0xffff3b30) }
    };
    const std::pair<Lit, float> levels[] = { { Lit::dark, 0.0f }, { Lit::peak, 0.55f }, { Lit::full, 1.0f } };

    std::pair<char, Lit> best { '?', Lit::dark };
    int bestDistance = 1 << 30;

    for (const auto& [letter, colour] : colours)
        for (const auto& [lit, level] : levels)
            if (const int d = colourDistance (pixel, referenceLed (colour, level)); d < bestDistance)
            {
                bestDistance = d;
                best = { letter, lit };
            }

    EXPECT_LT (bestDistance, 12) << pixel.toDisplayString (true);
    return best;
}

TEST (KitLedRow, LedsLightAlongTheRowInGreenAmberAndRed)
{
    struct Case
    {
        const char* name;
        bool fillFromStart;
        bool vertical;
        float first, then; // values in LED units (range 12); `then` lets the bar fall under a held peak
        const char* levels;  // per position from the left (bottom): # lit, + peak, . dark
        const char* colours; // per position
    };

    const char* fromStart = "ggggggaaarrr";
    const char* fromEnd = "rrraaagggggg";

    const Case cases[] = {
        { "half from the left", true, false, 6, 6, "######......", fromStart },
        { "half from the right", false, false, 6, 6, "......######", fromEnd },
        { "full scale", true, false, 12, 12, "############", fromStart },
        { "silence", true, false, 0, 0, "............", fromStart },
        { "peak on a boundary lights the lower LED", true, false, 6, 3, "###..+......", fromStart },
        { "peak from the right", false, false, 9.5f, 2, "..+.......##", fromEnd },
        { "vertical, from the bottom", true, true, 4.5f, 4.5f, "#####.......", fromStart },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LedRow row (12, 12.0f, c.vertical, c.fillFromStart);
        row.setHoldLength (1000);
        c.vertical ? row.setSize (20, 240) : row.setSize (240, 20);
        row.setValue (c.first);
        row.setValue (c.then);

        for (int i = 0; i < 60 && row.getDisplayed() > c.then; ++i)
            row.timerCallback();

        const auto image = paintComponent (row);

        for (int i = 0; i < 12; ++i)
        {
            SCOPED_TRACE (i);
            const float along = (float) i * ledStep + ledLength / 2.0f;
            const auto pixel = c.vertical ? image.getPixelAt (10, juce::roundToInt (240.0f - along))
                                          : image.getPixelAt (juce::roundToInt (along), 10);
            const auto [colour, lit] = classifyLed (pixel);
            const auto expectedLit = c.levels[i] == '#' ? Lit::full : c.levels[i] == '+' ? Lit::peak : Lit::dark;

            EXPECT_EQ (colour, c.colours[i]);
            EXPECT_EQ (lit, expectedLit);
        }
    }
}

TEST (KitLedRow, StripAndLedsSitOnTheRowsMiddle)
{
    LedRow row (12, 1.0f);
    row.setSize (240, 20);
    row.setValue (1.0f);
    const auto image = paintComponent (row);

    struct Probe
    {
        int x, y;
        int minAlpha, maxAlpha;
    };

    const Probe probes[] = {
        { 18, 2, 0, 0 },      // above the strip (it starts at 3.5)
        { 18, 17, 0, 0 },     // below it (it ends at 16.5)
        { 18, 4, 0xd9 - 2, 255 }, // the strip in a gap between two LEDs, lit by their glow
        { 8, 6, 255, 255 },   // first LED body (5.5 .. 14.5)
        { 236, 13, 255, 255 }, // last LED body
    };

    for (const auto& p : probes)
    {
        SCOPED_TRACE (juce::String (p.x) + "," + juce::String (p.y));
        const int alpha = image.getPixelAt (p.x, p.y).getAlpha();
        EXPECT_GE (alpha, p.minAlpha);
        EXPECT_LE (alpha, p.maxAlpha);
    }

    // No LED at all: only the strip; a single LED is green even at the top of the scale.
    LedRow none (0, 1.0f);
    none.setSize (240, 20);
    none.setValue (1.0f);
    const auto strip = paintComponent (none);
    EXPECT_EQ (strip.getPixelAt (120, 10), juce::Colours::black.withAlpha ((juce::uint8) 0xd9));

    LedRow single (1, 1.0f);
    single.setSize (40, 20);
    single.setValue (1.0f);
    EXPECT_EQ (classifyLed (paintComponent (single).getPixelAt (20, 10)), std::make_pair ('g', Lit::full));
}

TEST (KitLedRow, DrawLedGlowsOnlyWhenLitAndClampsItsLevel)
{
    auto paintLed = [] (float level) {
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        drawLed (g, { 10.0f, 5.0f, 20.0f, 10.0f }, HxColours::ledGreen, level);
        return image;
    };

    // The glow reaches 2 px beyond the LED, the bezel only 0.8.
    EXPECT_EQ (paintLed (0.0f).getPixelAt (8, 10).getAlpha(), 0);
    EXPECT_EQ (paintLed (0.05f).getPixelAt (8, 10).getAlpha(), 0);
    EXPECT_NEAR (paintLed (1.0f).getPixelAt (8, 10).getAlpha(), 64, 2); // a quarter of full
    EXPECT_TRUE (sameImage (paintLed (3.0f), paintLed (1.0f)));
    EXPECT_TRUE (sameImage (paintLed (-1.0f), paintLed (0.0f)));

    // Lit is bright and green, dark is dim.
    const auto lit = paintLed (1.0f).getPixelAt (20, 11);
    const auto dark = paintLed (0.0f).getPixelAt (20, 11);
    EXPECT_GT (lit.getGreen(), 170);
    EXPECT_GT (lit.getGreen(), lit.getRed() + 60);
    EXPECT_LT (luminance (dark), 70);
}

TEST (KitLedRow, BarFallsAndPeakHoldsThenFallsToTheBar)
{
    LedRow row (12, 1.0f);
    row.setHoldLength (3);
    row.setSize (240, 20);
    row.setValue (0.9f);
    row.setValue (0.0f);

    struct Tick
    {
        float displayed, peak;
    };

    // Bar: 1/60 of full scale per tick. Peak: held three ticks, then 1/22 per tick, never below the bar.
    const Tick ticks[] = {
        { 0.883333f, 0.9f },      { 0.866667f, 0.9f },      { 0.85f, 0.9f },
        { 0.833333f, 0.854545f }, { 0.816667f, 0.816667f }, { 0.8f, 0.8f },
        { 0.783333f, 0.783333f },
    };

    for (const auto& t : ticks)
    {
        row.timerCallback();
        SCOPED_TRACE (t.displayed);
        EXPECT_NEAR (row.getDisplayed(), t.displayed, 1e-5);
        EXPECT_NEAR (row.getPeak(), t.peak, 1e-5);
    }

    // A new high restarts the hold; a lower value does not touch the peak.
    row.setValue (0.95f);
    EXPECT_FLOAT_EQ (row.getDisplayed(), 0.95f);
    row.setValue (0.5f);
    for (int i = 0; i < 3; ++i)
        row.timerCallback();
    EXPECT_FLOAT_EQ (row.getPeak(), 0.95f);
    row.timerCallback();
    EXPECT_LT (row.getPeak(), 0.95f);
}

TEST (KitLedRow, TimerRunsOnlyWhileTheBarOrPeakMoves)
{
    LedRow row (12, 1.0f);
    row.setHoldLength (5);
    row.setSize (240, 20);
    EXPECT_FALSE (row.isTimerRunning());

    row.setValue (0.0f);
    EXPECT_FALSE (row.isTimerRunning());

    row.setValue (0.5f); // the peak holds, so something still moves
    EXPECT_TRUE (row.isTimerRunning());

    int ticks = 0;
    while (row.isTimerRunning() && ticks < 1000)
    {
        row.timerCallback();
        ++ticks;
    }

    EXPECT_EQ (ticks, 6); // five ticks of hold, then one that finds nothing to do
    EXPECT_FLOAT_EQ (row.getPeak(), 0.5f);

    row.setValue (0.5f);
    EXPECT_FALSE (row.isTimerRunning());

    row.setValue (0.2f);
    EXPECT_TRUE (row.isTimerRunning());
    settle (row);
    EXPECT_FLOAT_EQ (row.getDisplayed(), 0.2f);
    EXPECT_FLOAT_EQ (row.getPeak(), 0.2f);
    EXPECT_FALSE (row.isTimerRunning());
}

TEST (KitLedRow, DisabledRowDrawsAtReducedOpacity)
{
    for (const bool ancestor : { false, true })
    {
        SCOPED_TRACE (ancestor ? "parent disabled" : "row disabled");
        juce::Component parent;
        LedRow row (10, 1.0f);
        parent.addAndMakeVisible (row);
        row.setSize (200, 16);
        row.setValue (0.7f);

        const auto full = paintComponent (row);
        (ancestor ? static_cast<juce::Component&> (parent) : row).setEnabled (false);
        expectDimmedCopy (full, paintComponent (row));
    }
}
} // namespace
