// Renders every kit widget on a rack, for looking at the kit without a host:
//   tt_kit_gallery <folder>
// writes kit-<skin>-1x.png and kit-<skin>-2x.png for the kit's default palette
// and the test editor's dark one (the product's colours) and light one, at one
// and two physical pixels per logical pixel.
#include "kit/HxButton.h"
#include "kit/HxChoiceRow.h"
#include "kit/HxFader.h"
#include "kit/HxKnob.h"
#include "kit/HxLabel.h"
#include "kit/HxLookAndFeel.h"
#include "kit/HxToggle.h"
#include "kit/HxTube.h"
#include "kit/LedRow.h"
#include "kit/RackPanel.h"
#include "kit/VuMeter.h"
#include "tests/common/ParameterTestSupport.h"
#include "tests/kit/KitTestEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
// The module slots fit inside this size: 44 + 812 = 856 across and 244 + 206 = 450 down.
constexpr int galleryWidth = 900, galleryHeight = 470;

// Runs a widget's own timer steps until it rests (or for `limit` steps), so the
// picture shows where the animation ends.
void runTimer (juce::Timer& timer, int limit = 2000)
{
    // Calling the callback directly steps the animation without a running message loop; the loop
    // ends as soon as the widget stops its own timer.
    for (int i = 0; i < limit && timer.isTimerRunning(); ++i)
        timer.timerCallback();
}

// Every widget of the kit, placed on one rack.
class Gallery
{
public:
    // Builds every widget, sets its values and settles its animation in the constructor, so
    // render() needs no further steps and can be called at any scale.
    Gallery (KitControlsProcessor& controls, const HxPalette& palette)
        : rack ("KIT GALLERY", "WIDGET SET", palette),
          vuIn ("Input"), vuOut ("Output"), vuDim ("Off"),
          ledsAcross (16, 1.0f), ledsUp (12, 1.0f, true, true), ledsDown (12, 1.0f, true, false),
          tubeLit (0.0f), tubeHalf (0.0f), tubeCold (0.0f),
          faderMix (*controls.mix, "Mix"),
          faderOut (*controls.output, "Output", juce::Colour (0xfff56b0f)),
          faderDim (*controls.input, "Input"),
          knobSilver (*controls.drive, "Drive", 0, 48),
          knobCream (*controls.air, "Air", 1, 48),
          knobDark (*controls.body, "Body", 2, 48),
          knobWhite (*controls.input, "Trim", 5, 48),
          toggle (*controls.hype, "HYPE ON", "HYPE OFF"),
          choices (*controls.tube, controls.tube->choices),
          button ("About"),
          label ("Kit widgets")
    {
        // Set on the rack before any widget is added, so every child placed on it draws with this
        // look and feel.
        rack.setLookAndFeel (&lookAndFeel);
        rack.setSize (galleryWidth, galleryHeight);
        rack.addModuleSlot ({ { 44, 64, 812, 170 }, "Meters and tubes", true });
        rack.addModuleSlot ({ { 44, 244, 812, 206 }, "Controls", true });

        // The parameters are set before the timers run, so each knob and fader animates onto these
        // values.
        setPlainValue (*controls.mix, 70.0f);
        setPlainValue (*controls.output, -6.0f);
        setPlainValue (*controls.input, 3.0f);
        setPlainValue (*controls.drive, 60.0f);
        setPlainValue (*controls.air, 35.0f);
        setPlainValue (*controls.body, 80.0f);
        setPlainValue (*controls.hype, 1.0f);
        setPlainValue (*controls.tube, 2.0f);

        place (vuIn, 64, 88, 170, 120);
        place (vuOut, 244, 88, 170, 120);
        place (vuDim, 424, 88, 120, 90);
        place (ledsAcross, 424, 190, 120, 10);
        place (ledsUp, 562, 90, 12, 120);
        place (ledsDown, 586, 90, 12, 120);
        place (tubeLit, 620, 84, 60, 130);
        place (tubeHalf, 690, 84, 60, 130);
        place (tubeCold, 760, 84, 60, 130);

        place (faderMix, 64, 268, 56, 170);
        place (faderOut, 128, 268, 56, 170);
        place (faderDim, 192, 268, 56, 170);
        place (knobSilver, 262, 270, 80, 100);
        place (knobCream, 346, 270, 80, 100);
        place (knobDark, 430, 270, 80, 100);
        place (knobWhite, 514, 270, 80, 100);
        place (toggle, 610, 276, 110, 28);
        place (button, 730, 276, 100, 28);
        place (choices, 610, 320, 220, 28);
        place (label, 610, 364, 220, 16);

        // The disabled meter shows how an unlit needle looks.
        vuIn.setTarget (0.62f);
        vuOut.setTarget (0.9f);
        vuDim.setTarget (0.3f);
        vuDim.setEnabled (false);
        for (auto* meter : { &vuIn, &vuOut, &vuDim })
            runTimer (*meter);

        // The bars have fallen from a louder moment; their peaks still hold.
        ledsAcross.setValue (0.95f);
        ledsAcross.setValue (0.55f);
        ledsUp.setValue (0.8f);
        ledsUp.setValue (0.4f);
        ledsDown.setValue (0.5f);
        // These rows get at most 30 steps rather than running until they rest.
        for (auto* row : { &ledsAcross, &ledsUp, &ledsDown })
            runTimer (*row, 30);

        tubeLit.setGlow (1.0f);
        tubeHalf.setGlow (0.45f);
        // The cold tube gets no glow and no timer steps.
        for (auto* tube : { &tubeLit, &tubeHalf })
            runTimer (*tube, 80);

        faderDim.setEnabled (false);
        knobWhite.setEnabled (false);

        for (auto* knob : { &knobSilver, &knobCream, &knobDark, &knobWhite })
        {
            knob->showScale = true;
            knob->autoScaleLabels = true;
            // place() has already set the bounds, so resized() is called by hand to lay the knob
            // out again with its scale shown.
            knob->resized();
            runTimer (*knob);
        }

        for (auto* fader : { &faderMix, &faderOut, &faderDim })
            runTimer (*fader);

        // One fader mid-drag, so its value bubble shows.
        auto& slider = faderOut.getSlider();
        // A press at (28, 80) in the slider's own coordinates with no release leaves the slider in
        // its dragging state.
        const auto press = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 28.0f, 80.0f }, {},
                                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, juce::Time::getCurrentTime(),
                                             { 28.0f, 80.0f }, juce::Time::getCurrentTime(), 1, false);
        slider.mouseDown (press);
        runTimer (faderOut, 40);
        // Stopping the timer freezes the bubble in its current state for every render.
        faderOut.stopTimer();
    }

    // The look and feel is detached before the members are destroyed; it is declared first, so it
    // is destroyed last.
    ~Gallery() { rack.setLookAndFeel (nullptr); }

    juce::Image render (float pixelScale)
    {
        // At pixelScale 2 the 900 by 470 rack becomes an 1800 by 940 image.
        return rack.createComponentSnapshot (rack.getLocalBounds(), true, pixelScale);
    }

private:
    void place (juce::Component& c, int x, int y, int w, int h)
    {
        rack.addAndMakeVisible (c);
        c.setBounds (x, y, w, h);
    }

    HxLookAndFeel lookAndFeel;
    RackPanel rack;
    VuMeter vuIn, vuOut, vuDim;
    LedRow ledsAcross, ledsUp, ledsDown;
    HxTube tubeLit, tubeHalf, tubeCold;
    HxFader faderMix, faderOut, faderDim;
    HxKnob knobSilver, knobCream, knobDark, knobWhite;
    HxToggle toggle;
    HxChoiceRow choices;
    HxButton button;
    HxLabel label;
};

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream writes onto the end of an existing file, so the old file is removed first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

int run (const juce::String& folderPath)
{
    // A relative folder is taken from the working directory; an absolute one is used as given.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderPath);

    // The Result is true when the folder already exists, so an existing folder is reused.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    struct Skin
    {
        const char* name;
        HxPalette palette;
    };

    // A light plate as well, so the light engraving and the widgets on it can be looked at.
    const Skin skins[] = {
        { "default", HxPalette::makeDefault() },
        { "product", KitTestEditor::darkPalette() },
        { "light", KitTestEditor::lightPalette() },
    };

    for (const auto& skin : skins)
    {
        // controls is declared before gallery, so the parameters outlive the widgets bound to
        // them.
        KitControlsProcessor controls;
        Gallery gallery (controls, skin.palette);

        for (const int scale : { 1, 2 })
        {
            // For example kit-light-2x.png.
            const auto file = folder.getChildFile ("kit-" + juce::String (skin.name) + "-" + juce::String (scale) + "x.png");

            if (! writePng (gallery.render ((float) scale), file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }

            std::cout << file.getFullPathName() << "\n";
        }
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 means wrong usage; run() returns 1 when a file cannot be created or written.
    if (argc < 2)
    {
        std::cerr << "usage: tt_kit_gallery <folder>\n";
        return 2;
    }

    // The GUI initialiser sets up the message manager and desktop that the widgets need before any
    // of them is built.
    juce::ScopedJuceInitialiser_GUI gui;
    return run (argv[1]);
}
