// Renders an editor to a PNG at a given scale, for looking at the frame
// without a display: tt_render <what> <scale> <out.png> [options]
//   what:    tarnel (the product editor on a running engine)
//            kit-dark | kit-light | kit-compact | kit-slots | kit-raised (the kit's test editor)
//   scale:   window width / 1200, e.g. 0.6, 1.0, 1.5
//   options: --card          open the update details card over the editor first
//            --offer         cache a feed offering 1.2.0 first, so the update pill shows
//            --wordy         cache a wordy feed (long version, name, date and notes, 60 notes) and open
//                            the card from the pill
//            --resize S      resize the window to scale S after opening the card
//            --pixels N      render at N physical pixels per logical pixel (default 1)
//   tarnel:  --off           "Power" switched off
//            --source-open   the source panel opened on DRUMS
//            --audio         a loud signal through the engine first, so the meters move
//            --about         the about box, opened from the badge, instead of the editor
// Unless HALVERN_UPDATE_DIR and HALVERN_UPDATE_FEED are set, the update files go
// to a temporary folder and the feed points at a closed local port: a preview
// never touches the user's update files or the network.
#include "editor/TarnelEditor.h"
#include "engine/Parameters.h"
#include "engine/TarnelTubeProcessor.h"
#include "kit/HxEditorBase.h"
#include "tests/kit/KitTestEditor.h"
#include "update/FeedRules.h"
#include "update/Fetcher.h"
#include "update/UpdateFiles.h"
#include "update/UpdatePill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

namespace
{
std::unique_ptr<HxEditorBase> makeEditor (const juce::String& what, juce::AudioProcessor& processor)
{
    // run() makes the engine as the processor for "tarnel".
    if (what == "tarnel")
        return std::make_unique<TarnelEditor> (static_cast<TarnelTubeProcessor&> (processor));

    if (what == "kit-dark")
        return std::make_unique<KitTestEditor> (processor, KitTestEditor::darkPalette());

    if (what == "kit-light")
        return std::make_unique<KitTestEditor> (processor, KitTestEditor::lightPalette());

    if (what == "kit-compact")
    {
        auto palette = KitTestEditor::darkPalette();
        palette.compact = true;
        return std::make_unique<KitTestEditor> (processor, palette);
    }

    if (what == "kit-slots" || what == "kit-raised")
    {
        auto palette = KitTestEditor::darkPalette();
        palette.raisedModules = what == "kit-raised";
        auto editor = std::make_unique<KitTestEditor> (processor, palette);
        editor->getRack().addModuleSlot ({ { 60, 80, 520, 440 }, "Input stage", true });
        editor->getRack().addModuleSlot ({ { 620, 80, 520, 440 }, "Output", false });
        return editor;
    }

    return nullptr;
}

// A feed fetched just now, so the pill's service answers from it without a check.
void cacheSampleOffer (bool wordy = false)
{
    auto* block = new juce::DynamicObject();
    block->setProperty ("version", wordy ? "2026.11.12.4711-beta.1234567" : "1.2.0");
    block->setProperty ("url", "https://halvern.example/dl/tarneltube-1.2.0.zip");

    auto* entry = new juce::DynamicObject();
    entry->setProperty ("name", wordy ? "Tarnel Tube Studio Edition with the Vintage Tube Collection and Extras" : "Tarnel Tube");

    if (wordy)
    {
        entry->setProperty ("date", "Released on the twelfth of November 2026");
        juce::Array<juce::var> notes;
        notes.add ("A much warmer 12AU7 model with a softer knee, so bass and vocals keep their body when "
                   "Saturation is turned up past the middle and Tube Hype pumps the mix harder than before");
        notes.add ("Lower CPU use at 96 kHz");

        for (int i = 3; i <= 60; ++i)
            notes.add ("Note " + juce::String (i));

        entry->setProperty ("notes", notes);
    }

    entry->setProperty (juce::Identifier (hvupdate::getPlatformKey()), juce::var (block));

    auto* products = new juce::DynamicObject();
    products->setProperty ("tarneltube", juce::var (entry));

    auto* feed = new juce::DynamicObject();
    feed->setProperty ("schema", 1);
    feed->setProperty ("products", juce::var (products));

    auto* record = new juce::DynamicObject();
    const auto now = juce::Time::currentTimeMillis();
    record->setProperty ("fetchedAt", now);
    record->setProperty ("attemptedAt", now);
    record->setProperty ("feed", juce::var (feed));

    hvupdate::writeJsonFile (hvupdate::getFeedFile(), juce::var (record));
}

// A hot signal with "Tube Hype" on, so the needles and the reduction LEDs show.
void runLoudSignal (TarnelTubeProcessor& processor)
{
    setParameterPlain (processor.apvts, params::id::hype, 1.0f);
    setParameterPlain (processor.apvts, params::id::input, 9.0f);
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;

    for (int block = 0; block < 100; ++block)
    {
        for (int i = 0; i < 512; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / 48000.0)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (phase));

        processor.processBlock (buffer, midi);
    }
}

int run (const juce::StringArray& args)
{
    if (args.size() < 3)
    {
        std::cerr << "usage: tt_render <tarnel|kit-dark|kit-light|kit-compact|kit-slots|kit-raised> <scale> <out.png>"
                     " [--card] [--offer] [--wordy] [--resize S] [--pixels N] [--off] [--source-open] [--audio] [--about]\n";
        return 2;
    }

    if (args.contains ("--offer") || args.contains ("--wordy"))
        cacheSampleOffer (args.contains ("--wordy"));

    if (args.contains ("--source-open"))
        ::setenv ("TN_SNAPSHOT_OPEN", "1", 1);

    const bool product = args[0] == "tarnel";
    std::unique_ptr<juce::AudioProcessor> processor;

    if (product)
    {
        auto engine = std::make_unique<TarnelTubeProcessor>();

        if (args.contains ("--off"))
            setParameterPlain (engine->apvts, params::id::power, 0.0f);

        if (args.contains ("--audio"))
            runLoudSignal (*engine);

        processor = std::move (engine);
    }
    else
    {
        processor = std::make_unique<KitTestProcessor>();
    }

    auto editor = makeEditor (args[0], *processor);

    if (editor == nullptr)
    {
        std::cerr << "unknown component: " << args[0] << "\n";
        return 2;
    }

    const auto setScale = [&editor] (double scale) {
        editor->setSize (juce::roundToInt (TarnelFace::designWidth * scale), juce::roundToInt (TarnelFace::designHeight * scale));
    };

    setScale (args[1].getDoubleValue());

    std::unique_ptr<juce::Component> card;

    if (args.contains ("--card"))
        card = openDetailsCardForPreview (*editor);

    if (args.contains ("--wordy"))
        if (auto* pill = editor->getUpdatePill())
            pill->openDetails();

    if (const int resizeIndex = args.indexOf ("--resize"); resizeIndex > 0)
        setScale (args[resizeIndex + 1].getDoubleValue());

    // Long enough for the power look to follow and the needles to settle.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (product ? 700 : 50);

    const int pixelsIndex = args.indexOf ("--pixels");
    const float pixels = pixelsIndex > 0 ? juce::jlimit (1.0f, 4.0f, args[pixelsIndex + 1].getFloatValue()) : 1.0f;
    juce::Component* shown = editor.get();

    if (auto* tarnel = dynamic_cast<TarnelEditor*> (editor.get()); tarnel != nullptr && args.contains ("--about"))
    {
        tarnel->showAboutBox();
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                shown = box;
    }

    const auto image = shown->createComponentSnapshot (shown->getLocalBounds(), true, pixels);
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
    out.deleteFile();

    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    juce::TemporaryFile updateDir;

    if (juce::SystemStats::getEnvironmentVariable ("HALVERN_UPDATE_DIR", {}).isEmpty())
    {
        updateDir.getFile().createDirectory();
        ::setenv ("HALVERN_UPDATE_DIR", updateDir.getFile().getFullPathName().toRawUTF8(), 1);
    }

    if (juce::SystemStats::getEnvironmentVariable ("HALVERN_UPDATE_FEED", {}).isEmpty())
        ::setenv ("HALVERN_UPDATE_FEED", "http://127.0.0.1:1/updates.json", 1);

    const int result = run (args);
    juce::DeletedAtShutdown::deleteAll();
    hvupdate::waitForUpdateWork (hvupdate::shutdownWaitMs); // nothing writes into a removed folder
    updateDir.getFile().deleteRecursively();
    return result;
}
