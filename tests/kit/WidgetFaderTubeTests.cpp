#include "KitTestEditor.h"
#include "WidgetAnimation.h"
#include "kit/HxEngraving.h"
#include "kit/HxFader.h"
#include "kit/HxLookAndFeel.h"
#include "kit/HxTube.h"
#include "kit/RackPanel.h"
#include "tests/common/ComponentTestSupport.h"
#include "tests/common/HostLog.h"
#include "tests/common/ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

namespace
{
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
           + std::abs (a.getBlue() - b.getBlue());
}

const juce::Colour capLine { 0xff20d0f0 };

// A fader on a "mix" of 0 to 100 %, 60 x 200: slider (0, 0, 60, 174), slot from y 12 to 162.
struct FaderFixture
{
    explicit FaderFixture (float percent = 0.0f) : mix (withPlain (*processor.mix, percent))
    {
        fader.setSize (60, 200);
    }

    // The parameter already at the value when the fader is made.
    static juce::RangedAudioParameter& withPlain (juce::RangedAudioParameter& p, float percent)
    {
        setPlainValue (p, percent);
        return p;
    }

    void settle()
    {
        for (int i = 0; i < 1000 && fader.isTimerRunning(); ++i)
            fader.timerCallback();
    }

    // Row whose centre pixel is closest to the cap's centre line.
    int capRow()
    {
        const auto image = paintComponent (fader);
        int best = -1, bestDistance = 1 << 30;

        for (int y = 0; y < 174; ++y)
            if (const int d = colourDistance (image.getPixelAt (30, y), capLine); d < bestDistance)
                bestDistance = d, best = y;

        return bestDistance < 40 ? best : -1;
    }

    KitControlsProcessor processor;
    juce::RangedAudioParameter& mix;
    HxFader fader { mix, "Mix", capLine };
};

TEST (KitFader, CapSitsOnTheSlotAtTheValue)
{
    struct Case
    {
        float percent;
        int capCentre; // pixel row of the centre line
    };

    // The slot runs from 162 (0 %) up to 12 (100 %).
    const Case cases[] = { { 0.0f, 161 }, { 25.0f, 124 }, { 50.0f, 86 }, { 100.0f, 11 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        FaderFixture f (c.percent);
        EXPECT_NEAR (f.capRow(), c.capCentre, 1);
        EXPECT_NEAR (f.fader.getDisplayedValue(), c.percent / 100.0f, 1e-6);
    }
}

TEST (KitFader, CapEasesWhileTheReadoutShowsTheNewValueAtOnce)
{
    FaderFixture f (0.0f);
    setPlainValue (f.mix, 100.0f);
    EXPECT_EQ (f.fader.getValueText(), "100 %");
    EXPECT_NEAR (f.capRow(), 161, 1); // not moved before a tick

    // 45 % of the remaining distance per tick, snapping once within 0.0005.
    const float expected[] = { 0.45f, 0.6975f, 0.833625f, 0.90849375f };

    for (const float value : expected)
    {
        f.fader.timerCallback();
        EXPECT_NEAR (f.fader.getDisplayedValue(), value, 1e-5);
    }

    f.settle();
    EXPECT_EQ (f.fader.getDisplayedValue(), 1.0f);
    EXPECT_NEAR (f.capRow(), 11, 1);
}

TEST (KitFader, TimerRunsOnlyWhileSomethingMoves)
{
    FaderFixture f (30.0f);
    auto& slider = f.fader.getSlider();
    EXPECT_FALSE (f.fader.isTimerRunning()); // a new fader has nothing to move

    setPlainValue (f.mix, 60.0f);
    EXPECT_TRUE (f.fader.isTimerRunning());
    f.settle();
    EXPECT_FALSE (f.fader.isTimerRunning());

    // A drag keeps it running even while the value rests, and the bubble lingers 24 ticks after.
    slider.mouseDown (mouseEventAt (slider, 30, 80));
    EXPECT_TRUE (f.fader.isDragging());
    for (int i = 0; i < 100; ++i)
        f.fader.timerCallback();
    EXPECT_TRUE (f.fader.isTimerRunning());
    EXPECT_TRUE (f.fader.isBubbleShown());

    slider.mouseUp (mouseEventAt (slider, 30, 80));
    int ticks = 0;
    while (f.fader.isTimerRunning() && ticks < 1000)
    {
        EXPECT_EQ (f.fader.isBubbleShown(), ticks < 24);
        f.fader.timerCallback();
        ++ticks;
    }

    EXPECT_EQ (ticks, 25); // 24 of linger, then one that finds nothing to do
    EXPECT_FALSE (f.fader.isBubbleShown());
}

// A drag at the mouse's rate and automation come faster than a frame; neither
// may hold the cap still.
TEST (KitFader, EventsFasterThanAFrameLeaveTheCapMoving)
{
    struct Case
    {
        const char* what;
        std::function<void (FaderFixture&, int)> event;
    };

    const Case cases[] = {
        { "a drag", [] (FaderFixture& f, int i) { f.fader.getSlider().setValue (i % 2 == 0 ? 99.0 : 100.0, juce::sendNotificationSync); } },
        { "host automation", [] (FaderFixture& f, int i) { setPlainValue (f.mix, i % 2 == 0 ? 99.0f : 100.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FaderFixture f (50.0f);
        ASSERT_FLOAT_EQ (f.fader.getDisplayedValue(), 0.5f);

        setPlainValue (f.mix, 100.0f);
        const int sent = kittest::eventsUntilItMoves (f.fader, 0.5f, [&] (int i) { c.event (f, i); });
        EXPECT_GT (f.fader.getDisplayedValue(), 0.5f) << "the cap stood still through " << sent << " events";
    }
}

TEST (KitFader, ADragIsExactlyOneGesture)
{
    FaderFixture f (50.0f);
    auto& slider = f.fader.getSlider();
    HostLog log (f.processor);

    slider.mouseDown (mouseEventAt (slider, 30, 87));

    // Far beyond the ends the value stops at the end rather than wrapping or overshooting.
    for (const float y : { 70.0f, 40.0f, 0.0f, -300.0f })
    {
        slider.mouseDrag (mouseEventAt (slider, 30, y));
        EXPECT_EQ (log.count ("begin"), 1);
        EXPECT_EQ (log.count ("end"), 0);
    }

    EXPECT_FLOAT_EQ (plainValue (f.mix), 100.0f);
    slider.mouseUp (mouseEventAt (slider, 30, -300));

    EXPECT_EQ (log.count ("begin"), 1);
    EXPECT_EQ (log.count ("end"), 1);
    EXPECT_GE (log.count ("set"), 2);
    EXPECT_EQ (log.events.front(), "begin mix");
    EXPECT_EQ (log.events.back(), "end mix");
}

TEST (KitFader, HostAutomationMovesTheCapWithoutAGesture)
{
    FaderFixture f (20.0f);
    HostLog log (f.processor);

    setPlainValue (f.mix, 80.0f);
    EXPECT_NEAR (f.fader.getSlider().getValue(), 80.0, 1e-4);
    EXPECT_TRUE (f.fader.isTimerRunning());
    f.settle();
    EXPECT_NEAR (f.capRow(), 42, 1);

    // From the audio thread the fader follows once the message loop runs.
    std::thread host ([&f] { setPlainValue (f.mix, 35.0f); });
    host.join();
    EXPECT_TRUE (pumpUntil ([&f] { return std::abs (f.fader.getSlider().getValue() - 35.0) < 1e-4; }, eventWaitMs))
        << f.fader.getSlider().getValue();
    EXPECT_TRUE (f.fader.isTimerRunning());

    EXPECT_EQ (log.gestures(), 0);
    EXPECT_EQ (log.count ("set"), 2); // the host's own moves, not echoed back
    EXPECT_FALSE (f.fader.isBubbleShown());
}

TEST (KitFader, DestroyedMidDragClosesItsGestureAndLeavesNothingBehind)
{
    KitControlsProcessor processor;
    auto& mix = *processor.mix;
    HostLog log (processor);

    auto lookAndFeel = std::make_unique<HxLookAndFeel>();
    {
        juce::Component parent;
        parent.setLookAndFeel (lookAndFeel.get());
        parent.setSize (60, 200);

        auto fader = std::make_unique<HxFader> (mix, "Mix");
        parent.addAndMakeVisible (*fader);
        fader->setSize (60, 200);

        auto& slider = fader->getSlider();
        slider.mouseDown (mouseEventAt (slider, 30, 87));
        slider.mouseDrag (mouseEventAt (slider, 30, 40));
        fader.reset();

        EXPECT_EQ (log.count ("begin"), 1);
        EXPECT_EQ (log.count ("end"), 1);
        EXPECT_EQ (log.events.back(), "end mix");
        parent.setLookAndFeel (nullptr);
    }

    // Nobody listens any more: host moves reach no fader, now or through the message loop.
    std::thread host ([&mix] { mix.setValueNotifyingHost (0.1f); });
    host.join();
    mix.setValueNotifyingHost (0.9f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (log.gestures(), 2);

    lookAndFeel.reset(); // JUCE asserts here if a component still held it
}

TEST (KitFader, BubbleRidesAboveTheCapButNotOffTheTop)
{
    struct Case
    {
        float percent;
        float capCentre;
        int bubbleRow; // centre of the bubble: 26 above the cap, never above 9
    };

    for (const auto& c : { Case { 50.0f, 87.0f, 61 }, Case { 100.0f, 12.0f, 9 } })
    {
        SCOPED_TRACE (c.percent);
        FaderFixture f (c.percent);
        auto& slider = f.fader.getSlider();
        const auto before = paintComponent (f.fader);
        slider.mouseDown (mouseEventAt (slider, 30, c.capCentre)); // on the cap: the value stays
        const auto during = paintComponent (f.fader);

        // The bubble's dark card, 17 high, covers the rows around its centre, left of its text.
        for (int y = c.bubbleRow - 6; y <= c.bubbleRow + 6; ++y)
        {
            const auto card = during.getPixelAt (19, y);
            EXPECT_LT (colourDistance (card, HxColours::windowBackground), 24) << y << " " << card.toDisplayString (true);
        }

        if (c.bubbleRow > 10)
        {
            EXPECT_GT (colourDistance (during.getPixelAt (19, c.bubbleRow - 10), HxColours::windowBackground), 24);
        }

        EXPECT_FALSE (sameImage (before, during));
        EXPECT_NEAR (plainValue (f.mix), c.percent, 0.5f);
        slider.mouseUp (mouseEventAt (slider, 30, c.capCentre));
    }
}

TEST (KitFader, TooShortASlotDrawsNothing)
{
    struct Case
    {
        int height;
        bool drawn;
    };

    for (const auto& c : { Case { 55, false }, Case { 56, true } })
    {
        SCOPED_TRACE (c.height);
        FaderFixture f (40.0f);
        f.fader.setSize (60, c.height);
        EXPECT_EQ (sameImage (paintComponent (f.fader), juce::Image (juce::Image::ARGB, 60, c.height, true)),
                   ! c.drawn);
    }
}

TEST (KitFader, TextTakesTheNearestRacksPalette)
{
    const auto rackText = juce::Colour (0xff66d04a);
    const auto rackAccent = juce::Colour (0xffd040c0);
    const auto raisedText = juce::Colour (0xffe0c020);
    const auto ownText = juce::Colour (0xff4080ff);

    struct Case
    {
        const char* name;
        bool inRack, light, raised, ownColour;
        juce::Colour ticks, readout;
        bool brightSlotLight; // the slot's light line: strong on light plates
    };

    const auto defaults = HxPalette::makeDefault();
    const Case cases[] = {
        { "no rack", false, false, false, false, defaults.labelColour, defaults.accent, false },
        { "dark rack", true, false, false, false, rackText, rackAccent, false },
        { "light rack", true, true, false, false, rackText, rackAccent, true },
        { "raised modules", true, false, true, false, raisedText, rackAccent, false },
        { "own text colour", true, false, false, true, ownText, rackAccent, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto outerPalette = KitTestEditor::darkPalette(); // the farther rack must not count
        auto palette = c.light ? KitTestEditor::lightPalette() : KitTestEditor::darkPalette();
        palette.labelColour = rackText;
        palette.accent = rackAccent;
        palette.raisedModules = c.raised;
        palette.raisedText = raisedText;

        RackPanel outer ("OUTER", "", outerPalette);
        RackPanel inner ("INNER", "", palette);
        FaderFixture f (50.0f);
        outer.addAndMakeVisible (inner);
        if (c.inRack)
            inner.addAndMakeVisible (f.fader);
        if (c.ownColour)
            f.fader.setTextColour (ownText);

        const auto image = paintComponent (f.fader);

        // Major ticks every 18.75 px from the slot's bottom, left of the 34-wide cap.
        const auto tick = image.getPixelAt (10, 161);
        EXPECT_LT (colourDistance (tick, c.ticks), 8) << tick.toDisplayString (true);

        int readout = 0;
        for (int y = 188; y < 200; ++y)
            for (int x = 0; x < 60; ++x)
                readout += colourDistance (image.getPixelAt (x, y), c.readout) < 30 ? 1 : 0;
        EXPECT_GT (readout, 4);

        // The 0.8-wide line at x 33 covers 0.4 of pixel column 33; column 32 is the slot's.
        const int slotLight = image.getPixelAt (33, 140).getAlpha();
        EXPECT_EQ (slotLight > 30, c.brightSlotLight) << slotLight;
    }
}

TEST (KitFader, DisabledDrawsTicksAndReadoutAtReducedOpacity)
{
    for (const bool ancestor : { false, true })
    {
        SCOPED_TRACE (ancestor ? "parent disabled" : "fader disabled");
        juce::Component parent;
        FaderFixture f (50.0f);
        parent.addAndMakeVisible (f.fader);
        const auto full = paintComponent (f.fader);
        (ancestor ? static_cast<juce::Component&> (parent) : f.fader).setEnabled (false);
        const auto dimmed = paintComponent (f.fader);

        // Ticks (left of the cap) and the readout are single layers: exactly 0.45 of their alpha.
        int checked = 0;
        auto compare = [&] (int x0, int y0, int x1, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (const int a = full.getPixelAt (x, y).getAlpha(); a > 0)
                    {
                        ++checked;
                        EXPECT_NEAR (dimmed.getPixelAt (x, y).getAlpha(), 0.45f * (float) a, 2.0f) << x << "," << y;
                    }
        };

        compare (0, 0, 10, 174);
        compare (0, 188, 60, 200);
        EXPECT_GT (checked, 40);

        // The cap is drawn, dimmed, rather than left out.
        EXPECT_GT (dimmed.getPixelAt (30, 80).getAlpha(), 60);
        EXPECT_LT (dimmed.getPixelAt (30, 80).getAlpha(), full.getPixelAt (30, 80).getAlpha());
    }
}

// Only the slot's fill fades when the fader is disabled; its recess keeps the
// full inner shadow (0.8), as the disabled knob keeps its depth.
TEST (KitFader, DisabledSlotFadesButKeepsItsFullInnerShadow)
{
    FaderFixture f (50.0f); // cap from y 76 to 98, clear of the slot's upper part
    f.fader.setEnabled (false);
    const auto fader = paintComponent (f.fader);

    // The slot alone: (27.5, 8, 5, 158), its fill at the disabled opacity, then the full shadow.
    const juce::Rectangle<float> slot (27.5f, 8.0f, 5.0f, 158.0f);
    juce::Image reference (juce::Image::ARGB, 60, 200, true);
    {
        juce::Graphics g (reference);
        g.setColour (juce::Colour (0xff050505).withAlpha (0.45f));
        g.fillRoundedRectangle (slot, 2.5f);
        drawInnerShadow (g, slot, 2.5f, 0.8f, 3, 1);
    }

    // Columns 28 to 31 (the slot light lies on 32 and 33), from the slot's top to well above the cap.
    const juce::Rectangle<int> upperSlot (28, 8, 4, 50);
    EXPECT_GT (reference.getPixelAt (30, 9).getAlpha(), 170) << "the shadow darkens the top edge well beyond the fill (115)";
    EXPECT_LT (meanDifference (fader, reference, upperSlot), 1.0);

    for (int y = upperSlot.getY(); y < upperSlot.getBottom(); ++y)
        for (int x = upperSlot.getX(); x < upperSlot.getRight(); ++x)
            ASSERT_NEAR (fader.getPixelAt (x, y).getAlpha(), reference.getPixelAt (x, y).getAlpha(), 2) << x << "," << y;
}

// ---------------------------------------------------------------------------------------------------------------
// HxTube

void settle (HxTube& tube, int limit = 1000)
{
    for (int i = 0; i < limit && tube.isTimerRunning(); ++i)
        tube.timerCallback();
}

TEST (KitTube, GlowWarmsUpToAFlickerJustBelowItsTarget)
{
    HxTube tube;
    tube.setSize (60, 120);
    tube.setGlow (1.0f);

    // A fifth of the way per tick toward 92 % to 100 % of the target.
    tube.timerCallback();
    EXPECT_GE (tube.getDisplayedGlow(), 0.184f);
    EXPECT_LT (tube.getDisplayedGlow(), 0.2f);

    float lowest = 1.0f, highest = 0.0f;
    int changes = 0;
    for (int i = 0; i < 400; ++i)
    {
        const float before = tube.getDisplayedGlow();
        tube.timerCallback();
        changes += before != tube.getDisplayedGlow() ? 1 : 0;

        if (i >= 100)
        {
            lowest = juce::jmin (lowest, tube.getDisplayedGlow());
            highest = juce::jmax (highest, tube.getDisplayedGlow());
        }
    }

    EXPECT_GE (lowest, 0.92f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_GT (changes, 20);            // it does flicker
    EXPECT_TRUE (tube.isTimerRunning()); // and keeps flickering while lit
}

TEST (KitTube, TimerStopsOnceNoFlickerCanMoveTheGlow)
{
    HxTube tube;
    tube.setSize (60, 120);
    EXPECT_FALSE (tube.isTimerRunning()); // cold and asked for nothing

    // Every aim within 0.01 of the drawn glow: a step would be 0.002 or less, so nothing moves at all.
    tube.setGlow (0.009f);
    EXPECT_FALSE (tube.isTimerRunning());
    EXPECT_EQ (tube.getDisplayedGlow(), 0.0f);

    tube.setGlow (0.8f);
    EXPECT_TRUE (tube.isTimerRunning());
    settle (tube, 200);

    tube.setGlow (0.0f);
    settle (tube);
    EXPECT_FALSE (tube.isTimerRunning());
    EXPECT_LE (tube.getDisplayedGlow(), 0.01f);
    EXPECT_GT (tube.getDisplayedGlow(), 0.0f); // left where the last step above 0.002 put it

    tube.setGlow (0.5f);
    EXPECT_TRUE (tube.isTimerRunning());
}

TEST (KitTube, FilamentAndHaloShowOnlyWhileItGlows)
{
    // 60 x 120: the tube is 50.4 wide and 120 high from x 4.8; plates centred at y 55.
    struct Case
    {
        float glow;
        bool lit;
    };

    for (const auto& c : { Case { 0.0f, false }, Case { 1.0f, true } })
    {
        SCOPED_TRACE (c.glow);
        HxTube tube (c.glow);
        tube.setSize (60, 120);
        settle (tube, 200);
        const auto image = paintComponent (tube);

        const auto filament = image.getPixelAt (30, 55);
        const auto halo = image.getPixelAt (2, 55); // beside the glass
        EXPECT_EQ (filament.getRed() > 220 && filament.getGreen() > 170, c.lit) << filament.toDisplayString (true);
        EXPECT_EQ (halo.getAlpha() > 10, c.lit);
        if (c.lit)
        {
            EXPECT_GT (halo.getRed(), halo.getBlue() + 100); // orange, not grey
        }

        EXPECT_GT (image.getPixelAt (12, 55).getAlpha(), 40); // glass and plates stay when cold
    }
}

TEST (KitTube, KeepsItsProportionsInAnyBox)
{
    struct Case
    {
        int width, height;
        juce::Point<int> inside, outside;
    };

    const Case cases[] = {
        { 200, 100, { 100, 50 }, { 60, 50 } },  // wide: 42 wide at full height, centred across
        { 40, 200, { 20, 100 }, { 20, 40 } },   // tall and narrow: 95.2 high at full width, centred down
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        HxTube tube;
        tube.setSize (c.width, c.height);
        const auto image = paintComponent (tube);
        EXPECT_GT (image.getPixelAt (c.inside.x, c.inside.y).getAlpha(), 40);
        EXPECT_EQ (image.getPixelAt (c.outside.x, c.outside.y).getAlpha(), 0);
    }
}

TEST (KitTube, DisabledTubeDrawsAtReducedOpacity)
{
    for (const bool ancestor : { false, true })
    {
        SCOPED_TRACE (ancestor ? "parent disabled" : "tube disabled");
        juce::Component parent;
        HxTube tube (0.8f);
        parent.addAndMakeVisible (tube);
        tube.setSize (60, 120);
        settle (tube, 100);
        tube.stopTimer();

        const auto full = paintComponent (tube);
        (ancestor ? static_cast<juce::Component&> (parent) : tube).setEnabled (false);
        const auto dimmed = paintComponent (tube);

        int opaque = 0, worst = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 60; ++x)
            {
                const int a = full.getPixelAt (x, y).getAlpha();
                opaque += a > 200 ? 1 : 0;
                worst = juce::jmax (worst, std::abs (dimmed.getPixelAt (x, y).getAlpha() - juce::roundToInt (0.45f * (float) a)));
            }

        EXPECT_GT (opaque, 0);
        EXPECT_LE (worst, 2);
    }
}
} // namespace
