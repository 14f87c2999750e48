/*
 * Drives TnKnob through the parameters of a real TarnelTubeProcessor and checks the results two
 * ways: by painting the knob and sampling pixels, and by counting the host notifications that
 * HostLog records. Each test builds the processor first, because the knob is bound to one of its
 * apvts parameters. setParameterPlain moves a parameter as a host would, and mouse events go
 * straight to the knob's inner slider. The cases cover pointer angle, return-to-value clicks, drag
 * gestures, automation from another thread, very small sizes and cap colour.
 */
#include "editor/TnKnob.h"
#include "engine/TarnelTubeProcessor.h"
#include "tests/common/ComponentTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
bool nearPointerColour (juce::Colour c)
{
    // Each channel may be up to 6 away from the pointer colour, so antialiased pixels still count
    // as lit.
    return std::abs (c.getRed() - 0xf2) <= 6 && std::abs (c.getGreen() - 0xe8) <= 6 && std::abs (c.getBlue() - 0xd5) <= 6;
}

TEST (TnKnob, PointerSweepsFromLowerLeftToLowerRight)
{
    TarnelTubeProcessor processor;
    auto& mix = *processor.apvts.getParameter ("mix");
    // The third argument is the value a double-click returns to, as the next test shows; here it
    // plays no part.
    tnui::TnKnob knob (mix, juce::Colour (0xff3a6ea5), 100.0);
    knob.setSize (100, 100);

    // Centre (50, 50), cap radius about 40: sample 24 px out along each diagonal and straight up.
    struct Case
    {
        float percent;
        juce::Point<int> lit, dark;
    };

    // 24 px along a diagonal is about 17 px on each axis, hence 33 and 67. Each dark point is
    // where the pointer must not be at that setting, so a pointer drawn mirrored or at the wrong
    // end fails.
    const Case cases[] = {
        { 0.0f, { 33, 67 }, { 67, 67 } },   // 225 degrees: lower left
        { 100.0f, { 67, 67 }, { 33, 67 } }, // 495 degrees: lower right
        { 50.0f, { 50, 26 }, { 33, 67 } },  // half way: straight up
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        // The knob is painted right after the move with no event pump, so the slider must follow a
        // change made on the message thread at once.
        setParameterPlain (mix, c.percent);
        const auto image = paintComponent (knob);
        EXPECT_TRUE (nearPointerColour (image.getPixelAt (c.lit.x, c.lit.y)));
        EXPECT_FALSE (nearPointerColour (image.getPixelAt (c.dark.x, c.dark.y)));
    }
}

TEST (TnKnob, DoubleClickOrAltClickReturnsToThePlainValue)
{
    struct Case
    {
        const char* id;
        float start;
        double doubleClickValue;
        bool altClick;
    };

    // Each return value differs from its start value, so a click that left the value alone fails.
    // Alt-click is also tried on input, which starts below zero.
    const Case cases[] = {
        { "mix", 30.0f, 100.0, false },
        { "saturation", 80.0f, 25.0, false },
        { "saturation", 3.0f, 25.0, true },
        { "input", -12.0f, 0.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.altClick ? " alt" : ""));
        TarnelTubeProcessor processor;
        auto& parameter = *processor.apvts.getParameter (c.id);
        setParameterPlain (parameter, c.start);

        tnui::TnKnob knob (parameter, juce::Colours::grey, c.doubleClickValue);
        knob.setSize (60, 60);
        // The slider holds the parameter's plain value, not a normalised 0..1 one.
        EXPECT_NEAR (knob.slider.getValue(), c.start, 1e-4);

        // The log is created after the start value is set, so it counts only what the click
        // causes.
        HostLog log (processor);

        if (c.altClick)
        {
            // Alt-click is a press and a release at one point; the two together must give exactly
            // one begin and one end.
            const auto press = mouseEventAt (knob.slider, 30, 30, juce::ModifierKeys::altModifier);
            knob.slider.mouseDown (press);
            knob.slider.mouseUp (press);
        }
        else
        {
            knob.slider.mouseDoubleClick (mouseEventAt (knob.slider, 30, 30, {}, 2));
        }

        EXPECT_NEAR (plainValue (parameter), c.doubleClickValue, 1e-4);
        // A return click counts as one host gesture: one begin and one end around the change.
        EXPECT_EQ (log.count ("begin"), 1);
        EXPECT_EQ (log.count ("end"), 1);
    }
}

TEST (TnKnob, ADragIsOneGestureAndStopsAtTheEnd)
{
    TarnelTubeProcessor processor;
    auto& saturation = *processor.apvts.getParameter ("saturation");
    tnui::TnKnob knob (saturation, juce::Colours::grey, 25.0);
    knob.setSize (60, 60);
    HostLog log (processor);

    auto& slider = knob.slider;
    // The drag starts at the centre, and each later drag point lies higher.
    slider.mouseDown (mouseEventAt (slider, 30, 30));

    // Up turns the knob up; far beyond the end it stays at the maximum rather than wrapping.
    for (float y : { 20.0f, 0.0f, -100.0f, -400.0f, -2000.0f })
    {
        slider.mouseDrag (mouseEventAt (slider, 30, y));
        EXPECT_EQ (log.count ("begin"), 1);
        EXPECT_EQ (log.count ("end"), 0);
    }

    // Dragged far past the top, saturation pins at its maximum of 100 before the release.
    EXPECT_FLOAT_EQ (plainValue (saturation), 100.0f);
    slider.mouseUp (mouseEventAt (slider, 30, -2000));

    EXPECT_EQ (log.count ("begin"), 1);
    EXPECT_EQ (log.count ("end"), 1);
    // At least two set notifications: the value changes over several drag steps.
    EXPECT_GE (log.count ("set"), 2);
    EXPECT_FLOAT_EQ (plainValue (saturation), 100.0f);
}

TEST (TnKnob, HostAutomationTurnsTheKnobWithoutAGesture)
{
    TarnelTubeProcessor processor;
    auto& air = *processor.apvts.getParameter ("air");
    tnui::TnKnob knob (air, juce::Colours::grey, 20.0);
    knob.setSize (60, 60);
    EXPECT_NEAR (knob.slider.getValue(), 20.0, 1e-4);
    HostLog log (processor);

    setParameterPlain (air, 70.0f);
    EXPECT_NEAR (knob.slider.getValue(), 70.0, 1e-4);

    // From the audio thread the knob follows once the message loop runs.
    std::thread host ([&air] { setParameterPlain (air, 45.0f); });
    host.join();
    // The change made on the other thread reaches the slider only through the message loop, so
    // pumpUntil runs the loop for up to eventWaitMs until the slider shows 45.
    EXPECT_TRUE (pumpUntil ([&knob] { return std::abs (knob.slider.getValue() - 45.0) < 1e-4; }, eventWaitMs))
        << knob.slider.getValue();

    // The host moved the value, so the knob opens no gesture.
    EXPECT_EQ (log.count ("begin"), 0);
    EXPECT_EQ (log.count ("end"), 0);
    EXPECT_EQ (log.count ("set"), 2); // only the host's own two moves; the knob does not echo them
}

TEST (TnKnob, TinyKnobsPaintAndKeepATwoPixelPointer)
{
    TarnelTubeProcessor processor;
    auto& mix = *processor.apvts.getParameter ("mix");
    setParameterPlain (mix, 50.0f); // pointer straight up

    // Sizes 0 to 3 only have to paint without failing; their images are not checked.
    for (int size : { 0, 1, 2, 3 })
    {
        tnui::TnKnob knob (mix, juce::Colours::grey, 100.0);
        knob.setSize (size, size);
        paintComponent (knob);
    }

    // 24 px: r = 11, 0.11 r would be 1.2 px; the pointer still covers the two
    // columns either side of x = 12 fully, from y = 3.7 down to 9.3.
    tnui::TnKnob knob (mix, juce::Colours::grey, 100.0);
    knob.setSize (24, 24);
    const auto image = paintComponent (knob);

    // Rows 5 to 7 lie inside the span 3.7 to 9.3, and columns 11 and 12 sit either side of x = 12,
    // so both must be the exact, unblended pointer colour.
    for (int y : { 5, 6, 7 })
    {
        SCOPED_TRACE (y);
        EXPECT_EQ (image.getPixelAt (11, y).getARGB(), 0xfff2e8d5u);
        EXPECT_EQ (image.getPixelAt (12, y).getARGB(), 0xfff2e8d5u);
    }
}

TEST (TnKnob, CapColourComesFromTheSliderProperty)
{
    TarnelTubeProcessor processor;
    tnui::TnKnob blue (*processor.apvts.getParameter ("mix"), juce::Colour (0xff2050c0), 100.0);
    blue.setSize (100, 100);
    const auto capBlue = paintComponent (blue).getPixelAt (50, 62);
    // Blue above red by more than 40 shows that the cap takes the colour passed to the knob.
    EXPECT_GT (capBlue.getBlue(), capBlue.getRed() + 40);

    // A slider that never got the property paints a grey cap.
    tnui::TnKnobLnF lnf;
    juce::Slider plain (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    // A plain juce::Slider with the knob's look-and-feel tests the fallback when no cap colour was
    // ever set.
    plain.setLookAndFeel (&lnf);
    plain.setSize (100, 100);
    const auto capGrey = paintComponent (plain).getPixelAt (50, 62);
    plain.setLookAndFeel (nullptr);

    EXPECT_GT (capGrey.getBrightness(), 0.2f);
    // Red and blue within 6 of each other, with brightness above 0.2, mean a visible neutral grey,
    // not a tint or black.
    EXPECT_LE (std::abs (capGrey.getRed() - capGrey.getBlue()), 6);
}
} // namespace
