#include "KitTestEditor.h"
#include "WidgetAnimation.h"
#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxKnob.h"
#include "kit/KnobDrawing.h"
#include "kit/RackPanel.h"
#include "tests/common/ComponentTestSupport.h"
#include "tests/common/HostLog.h"
#include "tests/common/ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// A processor with the parameters the knob tests turn.
struct KnobProcessor : KitTestProcessor
{
    KnobProcessor()
    {
        addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", { -24.0f, 24.0f, 0.1f }, 0.0f));
        addParameter (mix = new juce::AudioParameterFloat ({ "mix", 1 }, "Mix", { 0.0f, 100.0f, 1.0f }, 50.0f));
    }

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterFloat* mix = nullptr;
};

// A parameter that shows the same text for every value.
std::unique_ptr<juce::AudioParameterFloat> parameterShowing (const juce::String& text)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "shown", 1 }, "Shown", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([text] (float, int) { return text; }));
}

juce::Image drawn (int w, int h, juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), background);
    juce::Graphics g (image);
    draw (g);
    return image;
}

bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

void tick (HxKnob& knob, int times = 1)
{
    for (int i = 0; i < times; ++i)
        knob.timerCallback();
}

// Ticks until the timer stops itself; the count, or -1 when it keeps running.
int ticksUntilIdle (HxKnob& knob, int limit = 200)
{
    for (int i = 1; i <= limit; ++i)
    {
        knob.timerCallback();
        if (! knob.isTimerRunning())
            return i;
    }
    return -1;
}

TEST (KnobDrawing, EachFinishPaintsItsCap)
{
    struct Case
    {
        const char* what;
        int finish;
        juce::uint32 cap;
        juce::uint32 expected; // on the cap, right of and below the centre
    };

    const Case cases[] = {
        { "dark, red cap", HxKnobFinish::dark, 0xffc7342a, 0xff9b3a34 },
        { "white, blue cap", HxKnobFinish::white, 0xff2f7fd0, 0xff376ba1 },
        { "dark, no cap: the black body shows", HxKnobFinish::dark, 0x00000000, 0xff0f0f0f },
        { "white, no cap: the grey body shows", HxKnobFinish::white, 0x00000000, 0xff5c5e5e },
        { "silver: black cap whatever is passed", HxKnobFinish::silver, 0xffc7342a, 0xff1b1b1d },
        { "unknown code draws silver", 7, 0x00000000, 0xff1b1b1d },
        { "cream, fixed pair", HxKnobFinish::cream, 0x00000000, 0xffe4e0d7 },
        { "cream tinted from a blue cap", HxKnobFinish::cream, 0xff2050e0, 0xff4569d4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto image = drawn (120, 120, juce::Colour (0xff808080), [&c] (juce::Graphics& g) {
            drawKnob (g, { 60.0f, 60.0f }, 40.0f, 1.25f * pi, c.finish, juce::Colour (c.cap), {}, 1.0f);
        });
        const auto pixel = image.getPixelAt (69, 69);
        EXPECT_TRUE (near (pixel, juce::Colour (c.expected), 12)) << pixel.toDisplayString (true);
    }
}

TEST (KnobDrawing, ScaleHasTwoMarksPerTickLessOne)
{
    struct Case
    {
        int ticks;
        int marks;
        int majors;
    };

    const Case cases[] = { { 0, 3, 2 }, { 1, 3, 2 }, { 2, 3, 2 }, { 3, 5, 3 }, { 5, 9, 5 } };

    // Marks run from 1.1r out to 1.17r (minor) or 1.24r (major): count the lit runs on a
    // circle through both kinds, and on one that only the major marks reach.
    auto countRuns = [] (const juce::Image& image, float radius) {
        int runs = 0;
        bool lit = false;

        for (int step = 0; step <= 3600; ++step)
        {
            const auto p = pointOnDial ({ 100.0f, 100.0f }, 1.25f * pi + 1.5f * pi * (float) step / 3600.0f, radius);
            const bool now = image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)).getBrightness() > 0.1f;
            runs += (now && ! lit) ? 1 : 0;
            lit = now;
        }

        return runs;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ticks);
        // A faint colour: the marks keep their own alphas, 0.95 and 0.55.
        const auto image = drawn (200, 200, juce::Colours::black, [&c] (juce::Graphics& g) {
            drawKnobScale (g, { 100.0f, 100.0f }, 50.0f, 1.25f * pi, 2.75f * pi, c.ticks, {},
                           juce::Colours::white.withAlpha (0.1f), false, 10.0f);
        });

        EXPECT_EQ (countRuns (image, 56.5f), c.marks);
        EXPECT_EQ (countRuns (image, 60.5f), c.majors);
    }
}

TEST (KnobDrawing, LabelsSpreadEvenlyOverTheArc)
{
    struct Case
    {
        int index, count;
        float centreX, centreY; // worked: R = 0.95 x 10 + 1.24 x 40 = 59.1
    };

    const Case cases[] = {
        { 0, 3, 58.21f, 141.79f },  // lower left
        { 1, 3, 100.0f, 40.9f },    // top
        { 2, 3, 141.79f, 141.79f }, // lower right
        { 0, 1, 100.0f, 40.9f },    // a single label sits in the middle
        { 1, 4, 58.21f, 58.21f },   // a third of the way: upper left
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " of " + juce::String (c.count));
        const auto box = getKnobScaleLabelBox ({ 100.0f, 100.0f }, 40.0f, 1.25f * pi, 2.75f * pi, c.index, c.count, 10.0f);
        EXPECT_NEAR (box.getCentreX(), c.centreX, 0.02f);
        EXPECT_NEAR (box.getCentreY(), c.centreY, 0.02f);
        EXPECT_FLOAT_EQ (box.getWidth(), 32.0f);
        EXPECT_FLOAT_EQ (box.getHeight(), 12.0f);
    }

    // The labels are drawn there: ink in each box, none at the unlabelled right side.
    const auto image = drawn (200, 200, juce::Colours::black, [] (juce::Graphics& g) {
        drawKnobScale (g, { 100.0f, 100.0f }, 40.0f, 1.25f * pi, 2.75f * pi, 0, { "8", "8", "8" },
                       juce::Colours::white, false, 10.0f);
    });

    auto inkIn = [&image] (juce::Rectangle<int> area) {
        float most = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());
        return most;
    };

    EXPECT_GT (inkIn ({ 52, 136, 12, 12 }), 0.6f);
    EXPECT_GT (inkIn ({ 94, 35, 12, 12 }), 0.6f);
    EXPECT_GT (inkIn ({ 136, 136, 12, 12 }), 0.6f);
    EXPECT_LT (inkIn ({ 150, 80, 20, 30 }), 0.05f);
}

TEST (KnobDrawing, OpacityDimsEveryLayerOfTheKnob)
{
    for (const int finish : { HxKnobFinish::dark, HxKnobFinish::cream, HxKnobFinish::silver, HxKnobFinish::white })
    {
        SCOPED_TRACE (finish);
        auto knob = [finish] (float opacity) {
            return drawn (120, 120, juce::Colours::transparentBlack, [finish, opacity] (juce::Graphics& g) {
                drawKnob (g, { 60.0f, 60.0f }, 40.0f, 2.0f * pi, finish, juce::Colour (0xffc7342a),
                          juce::Colour (0xff00ff00), opacity);
            });
        };

        const auto full = knob (1.0f), dimmed = knob (0.45f);
        // Cap and rim are opaque at full opacity; dimmed, the stacked layers still let some through.
        for (const int y : { 75, 98 })
        {
            EXPECT_EQ (full.getPixelAt (60, y).getAlpha(), 255);
            EXPECT_LT (dimmed.getPixelAt (60, y).getAlpha(), 235);
        }

        // The shadow under the knob is dimmed too.
        EXPECT_LT (dimmed.getPixelAt (60, 106).getAlpha(), full.getPixelAt (60, 106).getAlpha());
        EXPECT_GT (full.getPixelAt (60, 106).getAlpha(), 0);
    }
}

TEST (HxKnob, GeometryFollowsDiameterAndScale)
{
    struct Case
    {
        int diameter;
        bool scale;
        float fontHeight, centreY;
        juce::Rectangle<int> slider;
    };

    // Width 100 throughout; slider side 1.12 x diameter around the centre.
    const Case cases[] = {
        { 50, false, 7.5f, 49.0f, { 22, 21, 56, 56 } },        // 6.5 raised to 7.5; 2 + 31 + 16
        { 50, true, 7.5f, 60.125f, { 22, 32, 56, 56 } },       // 1.75 x 7.5 + 31 + 16
        { 70, true, 9.1f, 75.325f, { 11, 36, 78, 78 } },
        { 100, true, 10.5f, 96.375f, { -6, 40, 112, 112 } },   // 13 lowered to 10.5
    };

    KnobProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.diameter) + (c.scale ? " scale" : ""));
        HxKnob knob (*processor.mix, "Mix", 0, c.diameter);
        knob.showScale = c.scale;
        knob.setSize (100, 160);

        EXPECT_FLOAT_EQ (knob.getScaleFontHeight(), c.fontHeight);
        EXPECT_FLOAT_EQ (knob.getKnobCentre().x, 50.0f);
        EXPECT_NEAR (knob.getKnobCentre().y, c.centreY, 1e-4);
        EXPECT_EQ (knob.slider.getBounds(), c.slider);
    }
}

TEST (HxKnob, PointerSweepsFromLowerLeftToLowerRight)
{
    struct Case
    {
        float mix;
        float angle;
        float along; // bearing of a lit pointer pixel; the opposite side stays dark
    };

    const Case cases[] = {
        { 0.0f, 3.926991f, 1.25f * pi },
        { 50.0f, 6.283185f, 0.0f },
        { 100.0f, 8.639380f, 0.75f * pi },
        { 75.0f, 7.461283f, 0.375f * pi },
    };

    KnobProcessor processor;
    HxKnob knob (*processor.mix, "Mix", 0, 60);
    knob.setSize (100, 120);
    const auto c0 = knob.getKnobCentre();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        setPlainValue (*processor.mix, c.mix);
        tick (knob, 40);
        EXPECT_NEAR (knob.getPointerAngle(), c.angle, 1e-4);

        // Silver: black cap, white pointer from 0.3rc to 0.95rc (rc = 24).
        const auto image = paintComponent (knob);
        const auto lit = pointOnDial (c0, c.along, 13.0f);
        const auto off = pointOnDial (c0, c.along + pi, 13.0f);
        EXPECT_GT (image.getPixelAt ((int) lit.x, (int) lit.y).getBrightness(), 0.8f);
        EXPECT_LT (image.getPixelAt ((int) off.x, (int) off.y).getBrightness(), 0.3f);
    }
}

TEST (HxKnob, ShowsTheParameterBeforeAnyChange)
{
    // The slider starts at 0, which is already this parameter's value: no change is
    // reported, yet the pointer must stand at the middle of a -24..24 range.
    KnobProcessor processor;
    ASSERT_FLOAT_EQ (plainValue (*processor.gain), 0.0f);
    HxKnob knob (*processor.gain, "Gain");
    EXPECT_LT (knob.getDisplayedValue(), 0.0f);
    EXPECT_NEAR (knob.getPointerAngle(), 2.0f * pi, 1e-4);

    // The first change jumps there; later ones ease at 0.45 per tick.
    setPlainValue (*processor.gain, 12.0f);
    EXPECT_FLOAT_EQ (knob.getDisplayedValue(), 0.75f);
    setPlainValue (*processor.gain, -24.0f);
    tick (knob);
    EXPECT_NEAR (knob.getDisplayedValue(), 0.4125f, 1e-5);
}

TEST (HxKnob, GeneratedScaleLabelsShortenTheParameterText)
{
    struct Case
    {
        const char* text;
        const char* label;
    };

    const Case cases[] = {
        { "-12.0 dB", "-12" }, { "+3.0 dB", "+3" },    { "0.50", "0.5" },       { "2.50 kHz", "2.5k" },
        { "10.4", "10" },      { "Off", "OFF" },        { "Vintage Mode", "VINT" }, { "-inf dB", "-INF" },
        { "12AX7", "127" },    { "  +0.04 ", "+0" },     { "+-0", "0" },           { "9.96", "10" },
        { "1.26", "1.3" },     { "15 KHZ", "15k" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto parameter = parameterShowing (c.text);
        HxKnob knob (*parameter, "Shown", 0, 50);
        knob.autoScaleLabels = true;
        knob.tickCount = 1; // one label, at the middle
        EXPECT_EQ (knob.getScaleLabels(), juce::StringArray (c.label));
    }
}

TEST (HxKnob, LabelAndTickCountsFollowTheDiameter)
{
    struct Case
    {
        int diameter, tickCount;
        bool autoLabels;
        int labels, marks;
    };

    const Case cases[] = {
        { 41, 7, true, 3, 9 },   // small: start, middle, end, and 5 major ticks
        { 42, 7, true, 7, 13 },  // large: tickCount of each
        { 60, 0, true, 0, 3 },   // no labels, yet marks at start, middle and end
        { 40, 7, false, 2, 13 }, // explicit labels: tickCount even on a small knob
    };

    KnobProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.diameter);
        HxKnob knob (*processor.mix, "Mix", 0, c.diameter);
        knob.showScale = true;
        knob.autoScaleLabels = c.autoLabels;
        knob.tickCount = c.tickCount;
        knob.scaleLabels = { "LO", "HI" };
        knob.setSize (120, 140);
        EXPECT_EQ (knob.getScaleLabels().size(), c.labels);

        if (c.autoLabels && c.labels == 3)
        {
            EXPECT_EQ (knob.getScaleLabels(), juce::StringArray ("0", "50", "100"));
        }

        // Count the marks on the knob itself, just outside the body.
        const auto image = paintComponent (knob);
        const auto centre = knob.getKnobCentre();
        const float r = (float) c.diameter * 0.5f;
        int runs = 0;
        bool lit = false;

        for (int step = 0; step <= 3600; ++step)
        {
            const auto p = pointOnDial (centre, 1.25f * pi + 1.5f * pi * (float) step / 3600.0f, 1.14f * r);
            const auto pixel = image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
            const bool now = pixel.getBrightness() * pixel.getFloatAlpha() > 0.1f; // not the black shadow
            runs += (now && ! lit) ? 1 : 0;
            lit = now;
        }

        EXPECT_EQ (runs, c.marks);
    }
}

TEST (HxKnob, TextFunctionsGetNormalisedValues)
{
    KnobProcessor processor;
    HxKnob knob (*processor.gain, "Gain", 0, 50);
    knob.unitSuffix = "dB";
    setPlainValue (*processor.gain, 6.0f);
    EXPECT_EQ (knob.getValueText(), "6.0 dB");

    std::vector<float> asked;
    knob.textFromValue = [&asked] (float v) {
        asked.push_back (v);
        return juce::String (v, 3);
    };
    EXPECT_EQ (knob.getValueText(), "0.625");

    knob.autoScaleLabels = true;
    knob.tickCount = 3;
    EXPECT_EQ (knob.getScaleLabels(), juce::StringArray ("0", "0.5", "1"));
    EXPECT_EQ (asked, (std::vector<float> { 0.625f, 0.0f, 0.5f, 1.0f }));
}
TEST (HxKnob, TimerRunsOnlyWhileSomethingMoves)
{
    KnobProcessor processor;
    HxKnob knob (*processor.mix, "Mix", 0, 50);
    knob.setSize (100, 120);
    EXPECT_EQ (ticksUntilIdle (knob), 1);

    // Host automation from 50 to 100: the gap 0.5 x 0.55^k stays above 0.0005 for k up to 11,
    // so twelve ticks move and the 13th lands and stops.
    setPlainValue (*processor.mix, 100.0f);
    EXPECT_TRUE (knob.isTimerRunning());
    tick (knob);
    EXPECT_NEAR (knob.getDisplayedValue(), 0.725f, 1e-5);
    EXPECT_EQ (ticksUntilIdle (knob), 12);
    EXPECT_FLOAT_EQ (knob.getDisplayedValue(), 1.0f);

    // A disabled knob still follows the host; a gap of 1 moves for 13 ticks.
    knob.setEnabled (false);
    setPlainValue (*processor.mix, 0.0f);
    EXPECT_TRUE (knob.isTimerRunning());
    EXPECT_EQ (ticksUntilIdle (knob), 14);
    EXPECT_FLOAT_EQ (knob.getDisplayedValue(), 0.0f);

    // flashValue: one tick when only asked to ease; with the bubble 45 ticks count it down.
    knob.flashValue (false);
    EXPECT_EQ (ticksUntilIdle (knob), 1);
    knob.flashValue (true);
    EXPECT_EQ (knob.getLingerFrames(), 45);
    EXPECT_EQ (ticksUntilIdle (knob), 46);
}

TEST (HxKnob, ADragIsOneGestureWithABubbleThatLingers)
{
    KnobProcessor processor;
    HxKnob knob (*processor.mix, "Mix", 0, 50);
    knob.setSize (100, 120);
    tick (knob, 2);
    HostLog log (processor);

    // The bubble's body (0xff191613) under its text, centred 6 px above the knob's top.
    const auto c = knob.getKnobCentre();
    const juce::Point<int> bubble ((int) c.x, (int) (c.y - 25.0f - 6.0f + 5.5f));
    auto bubbleShown = [&knob, bubble] { return near (paintComponent (knob).getPixelAt (bubble.x, bubble.y), juce::Colour (0xff191613), 6); };
    EXPECT_FALSE (bubbleShown());

    auto& slider = knob.slider;
    const float sx = (float) slider.getWidth() / 2;
    slider.mouseDown (mouseEventAt (slider, sx, 28.0f));
    EXPECT_TRUE (knob.isDragging());
    EXPECT_TRUE (bubbleShown());

    for (float y : { 20.0f, 0.0f, -60.0f, -400.0f })
        slider.mouseDrag (mouseEventAt (slider, sx, y));

    // Held still, the timer keeps running while the drag lasts.
    EXPECT_EQ (ticksUntilIdle (knob, 100), -1);
    EXPECT_FLOAT_EQ (knob.getHoverAmount(), 1.0f);
    EXPECT_TRUE (bubbleShown());
    EXPECT_EQ (knob.getValueText(), "100");

    slider.mouseUp (mouseEventAt (slider, sx, -400.0f));
    EXPECT_EQ (log.count ("begin"), 1);
    EXPECT_EQ (log.count ("end"), 1);
    EXPECT_EQ (log.events.front(), "begin mix");
    EXPECT_EQ (log.events.back(), "end mix");
    EXPECT_FLOAT_EQ (plainValue (*processor.mix), 100.0f);

    // 24 more ticks of bubble while the hover ring fades; the next tick finds nothing moving.
    tick (knob, 23);
    EXPECT_TRUE (bubbleShown());
    tick (knob);
    EXPECT_FALSE (bubbleShown());
    EXPECT_TRUE (knob.isTimerRunning());
    tick (knob);
    EXPECT_FALSE (knob.isTimerRunning());
    EXPECT_FLOAT_EQ (knob.getHoverAmount(), 0.0f);
    EXPECT_FALSE (bubbleShown());
}

TEST (HxKnob, HostAutomationMovesTheKnobWithoutAGesture)
{
    KnobProcessor processor;
    HxKnob knob (*processor.gain, "Gain", 2, 50);
    knob.setSize (100, 120);
    HostLog log (processor);

    for (const float value : { 12.0f, -6.0f, 24.0f })
        setPlainValue (*processor.gain, value);

    EXPECT_EQ (log.gestures(), 0);
    EXPECT_EQ (log.count ("set"), 3);
    EXPECT_FLOAT_EQ ((float) knob.slider.getValue(), 24.0f);
    EXPECT_FLOAT_EQ (knob.getTargetValue(), 1.0f);
    tick (knob, 30);
    EXPECT_FLOAT_EQ (knob.getDisplayedValue(), 1.0f);
}

TEST (HxKnob, DeletedMidDragClosesTheGestureAndLetsGoOfTheParameter)
{
    KnobProcessor processor;
    juce::LookAndFeel_V4 lookAndFeel;
    HostLog log (processor);

    {
        juce::Component parent;
        parent.setLookAndFeel (&lookAndFeel);
        auto knob = std::make_unique<HxKnob> (*processor.gain, "Gain", 0, 50);
        parent.addAndMakeVisible (*knob);
        knob->setBounds (0, 0, 100, 120);

        auto& slider = knob->slider;
        slider.mouseDown (mouseEventAt (slider, 28.0f, 28.0f));
        slider.mouseDrag (mouseEventAt (slider, 28.0f, 10.0f));
        ASSERT_TRUE (knob->isTimerRunning());
        knob.reset();
        parent.setLookAndFeel (nullptr);
    }

    EXPECT_EQ (log.count ("begin"), 1);
    EXPECT_EQ (log.count ("end"), 1);
    EXPECT_EQ (log.events.back(), "end gain");

    // Nothing of the knob listens any more: host changes reach no freed slider or attachment.
    setPlainValue (*processor.gain, 3.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FLOAT_EQ (plainValue (*processor.gain), 3.0f);
}

TEST (HxKnob, TakesItsPaletteFromTheNearestRack)
{
    // Style 0 marks the value with a dot in the rack's accent; the title is in its label colour.
    auto inner = KitTestEditor::darkPalette();
    inner.accent = juce::Colour (0xff20c0f0);
    const auto outer = KitTestEditor::lightPalette();
    auto raised = KitTestEditor::darkPalette();
    raised.raisedModules = true;
    raised.raisedText = juce::Colour (0xff30e030);

    struct Case
    {
        const char* where;
        const HxPalette* palette; // null: no rack
        bool nested;
        juce::uint32 dot;
        juce::uint32 title;
    };

    const Case cases[] = {
        { "no rack: default palette", nullptr, false, 0xffe0452f, 0xffd4d6da },
        { "light rack", &outer, false, HxColours::accentColour.getARGB(), 0xff2a2724 },
        { "dark rack inside a light one", &inner, true, 0xff20c0f0, 0xfff4ecdc },
        { "raised modules", &raised, false, 0xffff9636, 0xff30e030 },
    };

    KnobProcessor processor;
    setPlainValue (*processor.mix, 50.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        RackPanel outerRack ("OUTER", {}, outer);
        std::unique_ptr<RackPanel> rack;
        juce::Component holder; // between rack and knob: the search goes on past it
        HxKnob knob (*processor.mix, "Mix", 0, 60);
        holder.addAndMakeVisible (knob);

        if (c.palette != nullptr)
        {
            rack = std::make_unique<RackPanel> ("RACK", juce::String(), *c.palette);
            rack->addAndMakeVisible (holder);

            if (c.nested)
                outerRack.addAndMakeVisible (*rack);
        }

        holder.setBounds (0, 0, 100, 120);
        knob.setBounds (0, 0, 100, 120);

        const auto image = paintComponent (knob);
        const auto dot = pointOnDial (knob.getKnobCentre(), 2.0f * pi, 0.62f * 30.0f);
        EXPECT_TRUE (near (image.getPixelAt ((int) dot.x, (int) dot.y), juce::Colour (c.dot), 4))
            << image.getPixelAt ((int) dot.x, (int) dot.y).toDisplayString (true);

        // The title as drawEngravedText draws it in the expected colour on the expected kind of plate.
        const auto palette = c.palette != nullptr ? *c.palette : HxPalette::makeDefault();
        const auto title = drawn (100, 15, juce::Colours::transparentBlack, [&] (juce::Graphics& g) {
            drawEngravedText (g, "MIX", { 0.0f, 0.0f, 100.0f, 15.0f }, juce::Colour (c.title), makeOswaldFont (11.0f),
                              juce::Justification::centred, isPaletteLight (palette), 0.12f);
        });
        EXPECT_TRUE (sameImage (image.getClippedImage ({ 0, 0, 100, 15 }).createCopy(), title));
    }
}

TEST (HxKnob, DisabledKnobDrawsAtReducedOpacity)
{
    KnobProcessor processor;
    juce::Component parent;
    HxKnob knob (*processor.mix, "Mix", 2, 60);
    knob.capColour = juce::Colour (0xff2f7fd0);
    knob.showScale = true;
    parent.addAndMakeVisible (knob);
    parent.setBounds (0, 0, 100, 140);
    knob.setBounds (0, 0, 100, 140);

    const auto enabled = paintComponent (knob);
    parent.setEnabled (false); // an ancestor's flag counts
    const auto disabled = paintComponent (knob);

    // Everything fades alike, scale marks and the title's engraving included.
    int compared = 0;

    for (int y = 0; y < enabled.getHeight(); ++y)
        for (int x = 0; x < enabled.getWidth(); ++x)
        {
            const int full = enabled.getPixelAt (x, y).getAlpha();
            ASSERT_NEAR (disabled.getPixelAt (x, y).getAlpha(), 0.45f * (float) full, 2.0f) << x << ", " << y;
            compared += full > 200 ? 1 : 0;
        }

    EXPECT_GT (compared, 2000);
    EXPECT_FALSE (sameImage (enabled, disabled));
}

// The pointer's events come from the display; the ring's frames are then driven
// here, so that a busy machine's late timer cannot cut the animation short.
TEST (HxKnob, HoverWakesTheRingWhichSettlesAndFades)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "hovering needs a display";

    KnobProcessor processor;
    juce::Component window;
    HxKnob knob (*processor.mix, "Mix", 0, 50);
    window.addAndMakeVisible (knob);
    window.setSize (200, 200);
    knob.setBounds (50, 40, 100, 120);
    EXPECT_EQ (ticksUntilIdle (knob), 1);

    window.addToDesktop (0);
    window.setVisible (true);

    // The window manager may still move the window: aim again until the pointer is over the knob.
    ASSERT_TRUE (pumpUntil (
        [&knob] {
            if (knob.slider.isMouseOver())
                return true;
            juce::Desktop::setMousePosition (knob.slider.getScreenBounds().getCentre());
            return false;
        },
        eventWaitMs))
        << "the pointer never came over the knob";

    // Coming over woke the ring, which settles and stops the timer.
    EXPECT_TRUE (knob.isTimerRunning());
    EXPECT_GT (ticksUntilIdle (knob), 0);
    EXPECT_FLOAT_EQ (knob.getHoverAmount(), 1.0f);

    // Resting over the idle knob: the timer has stopped, the value shows.
    const auto c = knob.getKnobCentre();
    const auto resting = paintComponent (knob);
    EXPECT_TRUE (near (resting.getPixelAt ((int) c.x, (int) (c.y - 25.0f - 6.0f + 5.5f)), juce::Colour (0xff191613), 6));

    // Leaving wakes the timer again; the ring fades out and the timer stops. A virtual
    // display may not report a warped pointer leaving, so the knob gets the exit the
    // slider passes on to it.
    const auto away = window.localPointToGlobal (juce::Point<int> (10, 190));
    ASSERT_TRUE (pumpUntil (
        [&] {
            juce::Desktop::setMousePosition (away);
            return ! knob.slider.isMouseOver();
        },
        eventWaitMs));
    knob.mouseExit (mouseEventAt (knob.slider, -40.0f, 100.0f));
    EXPECT_TRUE (knob.isTimerRunning());
    EXPECT_GT (ticksUntilIdle (knob), 0);
    EXPECT_FLOAT_EQ (knob.getHoverAmount(), 0.0f);
    window.removeFromDesktop();
}

// A drag at the mouse's rate, automation and the pointer crossing the edge to
// and fro all come faster than a frame; none may hold the animation still.
TEST (HxKnob, EventsFasterThanAFrameLeaveTheAnimationRunning)
{
    struct Case
    {
        const char* what;
        std::function<void (KnobProcessor&, HxKnob&, int)> event;
    };

    const Case cases[] = {
        { "a drag", [] (KnobProcessor&, HxKnob& k, int i) { k.slider.setValue (i % 2 == 0 ? 99.0 : 100.0, juce::sendNotificationSync); } },
        { "host automation", [] (KnobProcessor& p, HxKnob&, int i) { setPlainValue (*p.mix, i % 2 == 0 ? 99.0f : 100.0f); } },
        { "the pointer crossing the edge",
          [] (KnobProcessor&, HxKnob& k, int i) {
              const auto e = mouseEventAt (k.slider, 1.0f, 1.0f);
              if (i % 2 == 0)
                  k.mouseEnter (e);
              else
                  k.mouseExit (e);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobProcessor processor;
        HxKnob knob (*processor.mix, "Mix", 0, 50);
        knob.setSize (100, 120);
        ASSERT_EQ (ticksUntilIdle (knob), 1);

        setPlainValue (*processor.mix, 100.0f);
        const int sent = kittest::eventsUntilItMoves (knob, 0.5f, [&] (int i) { c.event (processor, knob, i); });
        EXPECT_GT (knob.getDisplayedValue(), 0.5f) << "the pointer stood still through " << sent << " events";
    }
}
} // namespace
