// The editor as a VST3 host meets it: made through the plug-in's view, shown
// in a window of the host's, resized through the host's frame, and looked at
// on the screen (the plug-in draws into its own window, embedded in the
// host's, so the pixels are read back from the screen).
#include "MessageThread.h"
#include "PluginFixture.h"
#include "ScreenReadback.h"
#include "tests/common/ComponentTestSupport.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace hosttest;

namespace
{
constexpr int designWidth = 1200;
constexpr int designHeight = 560;

// The input meter's dial on the face, at the design size.
const juce::Rectangle<int> inputMeterArea { 117, 139, 153, 90 };

// Places on the face, at the design size: the air knob's centre, a spot of the
// closed source panel well away from its knob, and the source knob's centre.
const juce::Point<int> airKnobCentre { 600, 469 };
const juce::Point<int> closedSourcePanel { 120, 420 };
const juce::Point<int> sourceKnobCentre { 193, 337 };

struct Size
{
    int width = 0, height = 0;

    Size() = default;
    Size (int w, int h) : width (w), height (h) {}
    explicit Size (juce::Rectangle<int> r) : width (r.getWidth()), height (r.getHeight()) {}

    bool operator== (const Size& other) const { return width == other.width && height == other.height; }
};

void PrintTo (const Size& s, std::ostream* os)
{
    *os << s.width << " x " << s.height;
}

const Size designSize { designWidth, designHeight };

void pause (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    drainMessages();
}

// A host's plug-in window: unmanaged, so no window manager moves, decorates
// or shrinks it to the screen; it follows the editor's size.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::Component& editorToShow) : editor (editorToShow)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~HostWindow() override { removeChildComponent (&editor); }

    void childBoundsChanged (juce::Component*) override { setSize (editor.getWidth(), editor.getHeight()); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    juce::Component& editor;
};

// Standard deviation of the grey level, 0..1.
double spread (const juce::Image& image)
{
    double sum = 0.0, squares = 0.0;
    const double n = (double) image.getWidth() * image.getHeight();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const double v = image.getPixelAt (x, y).getPerceivedBrightness();
            sum += v;
            squares += v * v;
        }
    const double mean = sum / n;
    return std::sqrt (juce::jmax (0.0, squares / n - mean * mean));
}

// Pixels whose colour differs by more than a trace in any channel.
int changedPixels (const juce::Image& a, const juce::Image& b)
{
    int changed = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 24 || std::abs (p.getGreen() - q.getGreen()) > 24
                || std::abs (p.getBlue() - q.getBlue()) > 24)
                ++changed;
        }
    return changed;
}

juce::File shotFile (const juce::String& name)
{
    const juce::File folder (TT_EDITOR_SHOTS);
    folder.createDirectory();
    return folder.getChildFile (name + ".png");
}

// Saves the picture for a person to look at, and says where.
void keep (const juce::Image& image, const juce::String& name)
{
    const auto file = shotFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (stream.openedOk() && png.writeImageToStream (image, stream))
        std::cout << "editor picture: " << file.getFullPathName() << std::endl;
    else
        ADD_FAILURE() << "could not write " << file.getFullPathName();
}

// The change gestures the plug-in reports to the host, counted by parameter as
// they end (and as they begin, for a press held down). The plug-in ends a
// knob's gesture before anything its release sets off, on the message thread,
// so what follows has run by the next message.
class GestureEnds : private juce::AudioProcessorListener
{
public:
    explicit GestureEnds (juce::AudioPluginInstance& p) : plugin (p) { plugin.addListener (this); }
    ~GestureEnds() override { plugin.removeListener (this); }

    int count (juce::AudioProcessorParameter& parameter) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = ends.find (parameter.getParameterIndex());
        return found != ends.end() ? found->second : 0;
    }

    int begun (juce::AudioProcessorParameter& parameter) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = begins.find (parameter.getParameterIndex());
        return found != begins.end() ? found->second : 0;
    }

private:
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++begins[index];
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++ends[index];
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioPluginInstance& plugin;
    mutable std::mutex mutex;
    std::map<int, int> begins, ends;
};

class HostedEditor : public PreparedPluginFixture<>
{
protected:
    void SetUp() override
    {
        // The editor's update check stays on this machine: its files in the
        // build folder, its feed on a closed local port.
        const auto updates = juce::File (TT_EDITOR_SHOTS).getSiblingFile ("editor-updates");
        ::setenv ("HALVERN_UPDATE_DIR", updates.getFullPathName().toRawUTF8(), 1);
        ::setenv ("HALVERN_UPDATE_FEED", "http://127.0.0.1:9/feed.json", 1);
        PreparedPluginFixture<>::SetUp();
    }

    void TearDown() override
    {
        gestures.reset();
        close();
        PreparedPluginFixture<>::TearDown();
    }

    // Asks the plug-in for its editor, as a host does when the user opens it.
    void open()
    {
        editor.reset (onMessageThread ([this] { return plugin->createEditorIfNeeded(); }));
    }

    // Puts the editor in a window on the screen and waits until the plug-in's own
    // window has followed it and shows the face whole.
    void show()
    {
        onMessageThread ([this] { window = std::make_unique<HostWindow> (*editor); });
        waitFor ([this] { return followed() && spread (face()) > 0.05; });
    }

    // The editor goes before the plug-in, as in any host.
    void close()
    {
        onMessageThread ([this] {
            window.reset();
            editor.reset();
        });
    }

    Size editorSize()
    {
        return Size (onMessageThread ([this] { return editor->getLocalBounds(); }));
    }

    // The host's embedding child of the editor, which holds the plug-in's own window.
    Size embeddingSize()
    {
        return Size (onMessageThread ([this] {
            auto* embedding = editor->getNumChildComponents() > 0 ? editor->getChildComponent (0) : nullptr;
            return embedding != nullptr ? embedding->getLocalBounds() : juce::Rectangle<int>();
        }));
    }

    Size pluginWindow()
    {
        return Size (pluginWindowBounds (onMessageThread ([this] {
            return embeddingHandle (editor->getNumChildComponents() > 0 ? editor->getChildComponent (0) : nullptr);
        })));
    }

    // The editor takes its size at once; the plug-in's own window follows through
    // its own connection to the X server, later on a loaded machine, so the wait
    // is for that window (a plug-in that never follows fails the checks after it).
    void request (int width, int height)
    {
        onMessageThread ([&] { editor->setSize (width, height); });
        waitFor ([this] { return followed(); });
    }

    bool followed()
    {
        const auto size = editorSize();
        return embeddingSize() == size && pluginWindow() == size;
    }

    juce::Image face (juce::Rectangle<int> area = { designWidth, designHeight })
    {
        drainMessages();
        const auto handle = onMessageThread ([this] { return readbackHandle (*window); });
        pause (100);
        return grab (handle, area);
    }

    // The face once `shows` holds for it (or as it is when the wait gives up).
    juce::Image faceOnceIt (const std::function<bool (const juce::Image&)>& shows,
                            juce::Rectangle<int> area = { designWidth, designHeight })
    {
        juce::Image shown;
        waitFor ([&] {
            shown = face (area);
            return shown.isValid() && shows (shown);
        });
        return shown;
    }

    // A loud sine at about the pace a playing host sends it, in blocks no
    // longer than the prepared 256.
    void play (int milliseconds)
    {
        const auto tenMilliseconds = sine (2, 480, 48000.0, 200.0, 0.5f);
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 10)
        {
            run (*plugin, tenMilliseconds, 240);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

#if ! JUCE_WINDOWS
    // Presses on the shown face along the path (a click for one point) with
    // the display's real pointer; `whileHeld` runs with the button down.
    void press (std::initializer_list<juce::Point<int>> path, const std::function<void()>& whileHeld = {})
    {
        ASSERT_TRUE (pressAlong (onMessageThread ([this] { return readbackHandle (*window); }), path, whileHeld))
            << "the display cannot fake pointer input";
    }

    // Waits for the plug-in's answer to a press. JUCE 7.0.5 reads its X
    // connection only when the connection has something new: events that one
    // of its own round trips (a paint) pulled in first wait there for the next
    // event to arrive. For a user that is the next move of the mouse; the wait
    // sends the plug-in's windows an event that means nothing meanwhile.
    bool waitForAnswer (const std::function<bool()>& answered)
    {
        const auto handle = onMessageThread ([this] { return readbackHandle (*window); });
        return waitFor (answered, [handle] { nudge (handle); });
    }

    // The same as press, then waits until the plug-in has ended the change
    // gesture on `parameter` that the press makes. `whileHeld` runs once the
    // plug-in has begun that gesture, before the pointer moves on or lets go.
    void pressAndWaitForGestureEnd (std::initializer_list<juce::Point<int>> path, juce::AudioProcessorParameter& parameter,
                                    const std::function<void()>& whileHeld = {})
    {
        const int before = gestures->count (parameter);
        const int begun = gestures->begun (parameter);
        std::function<void()> hold;
        if (whileHeld)
            hold = [&] {
                if (waitForAnswer ([&] { return gestures->begun (parameter) > begun; }))
                    whileHeld();
                else
                    ADD_FAILURE() << "the press did not begin a gesture on " << parameter.getName (64);
            };
        press (path, hold);
        ASSERT_FALSE (HasFatalFailure());

        waitForAnswer ([&] { return gestures->count (parameter) != before; });
        ASSERT_EQ (gestures->count (parameter), before + 1) << "the press did not reach " << parameter.getName (64);
    }

    // Opens the source panel with a click on it, and waits until its knob is on the screen.
    void openSourcePanel()
    {
        const auto knobArea = juce::Rectangle<int> (60, 60).withCentre (sourceKnobCentre);
        const auto closed = face (knobArea);
        press ({ closedSourcePanel });
        ASSERT_FALSE (HasFatalFailure());

        juce::Image open;
        waitForAnswer ([&] {
            open = face (knobArea);
            return open.isValid() && changedPixels (closed, open) > knobArea.getWidth() * knobArea.getHeight() / 2;
        });
        ASSERT_GT (changedPixels (closed, open), knobArea.getWidth() * knobArea.getHeight() / 2)
            << "the source panel did not open";
    }

    // Shows the editor and waits until the plug-in's window is on the screen whole.
    void showForPointer()
    {
        open();
        ASSERT_NE (editor, nullptr);
        show();
        ASSERT_TRUE (face().isValid()) << "the editor's window is not on the screen at its design size";
        gestures = std::make_unique<GestureEnds> (*plugin);
    }

    // Values that no source suggests, from the host, and air turned to 50 % on the face.
    void setWhatNoSourceSuggests()
    {
        setFromHost (parameter ("Tube"), 0.4f);
        setFromHost (parameter ("Saturation"), 0.6f);
        setFromHost (parameter ("Fatter"), 0.4f);
        setFromHost (parameter ("Tube Hype"), 1.0f);
        setFromHost (parameter ("Mix"), 0.7f);
        pressAndWaitForGestureEnd ({ airKnobCentre, airKnobCentre - juce::Point<int> (0, 75) }, parameter ("Air"));
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_EQ (shown ("Air"), "50 %");
    }

    // Every parameter's value as the host has it.
    std::vector<float> hostValues()
    {
        return onMessageThread ([this] {
            std::vector<float> values;
            for (auto* p : plugin->getParameters())
                values.push_back (p->getValue());
            return values;
        });
    }

    std::string shown (const char* name)
    {
        auto& p = parameter (name);
        return textOf (p, onMessageThread ([&p] { return p.getValue(); })).toStdString();
    }
#endif

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<GestureEnds> gestures;
};

TEST_F (HostedEditor, OpensAtTheDesignSizeBeforeAndAfterItIsShown)
{
    ASSERT_TRUE (onMessageThread ([this] { return plugin->hasEditor(); }));
    open();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editorSize(), designSize);

    show();
    EXPECT_EQ (editorSize(), designSize);
    EXPECT_EQ (embeddingSize(), designSize);
    EXPECT_EQ (pluginWindow(), designSize);
}

struct SizeCase
{
    const char* label;
    int requestWidth, requestHeight;
    int width, height;  // what the editor must take, within a pixel
};

// Each request starts from where the previous one left the editor.
const SizeCase sizeCases[] = {
    { "smallest", 720, 336, 720, 336 },
    { "largest", 1800, 840, 1800, 840 },
    { "design size again", 1200, 560, 1200, 560 },
    { "too large", 3000, 1400, 1800, 840 },
    { "too small", 400, 187, 720, 336 },
    { "too tall for its width", 1000, 800, 1000, 467 },
    { "too wide for its height", 1500, 400, 857, 400 },
    { "wide and tall beyond the limits", 2400, 300, 720, 336 },
};

TEST_F (HostedEditor, ResizeRequestsAreHeldToTheLimitsAtTheFixedRatio)
{
    open();
    ASSERT_NE (editor, nullptr);
    show();

    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE (c.label);
        request (c.requestWidth, c.requestHeight);

        const auto size = editorSize();
        EXPECT_NEAR (size.width, c.width, 1);
        EXPECT_NEAR (size.height, c.height, 1);
        // A plug-in that refused to resize would leave its own window at the old size.
        EXPECT_EQ (embeddingSize(), size);
        EXPECT_EQ (pluginWindow(), size);
    }
}

TEST_F (HostedEditor, ShowsAFaceThatChangesWithPowerAndComesBack)
{
    auto& power = parameter ("Power");
    open();
    ASSERT_NE (editor, nullptr);
    show();

    const auto on = face();
    ASSERT_TRUE (on.isValid()) << "the editor's window is smaller than its design size";
    keep (on, "hosted-power-on");
    EXPECT_GT (spread (on), 0.05) << "the face is one flat colour";

    // The plug-in repaints at its own pace, which a busy machine slows.
    const int pixels = designWidth * designHeight;
    setFromHost (power, 0.0f);
    const auto off = faceOnceIt ([&] (const juce::Image& shown) { return changedPixels (on, shown) > pixels / 50; });
    keep (off, "hosted-power-off");
    EXPECT_GT (spread (off), 0.05) << "the face is one flat colour";
    EXPECT_GT (changedPixels (on, off), pixels / 50) << "the face hardly shows that the power is off";

    setFromHost (power, 1.0f);
    const auto back = faceOnceIt ([&] (const juce::Image& shown) { return changedPixels (on, shown) < pixels / 500; });
    EXPECT_LT (changedPixels (on, back), pixels / 500) << "the face did not come back when the power came on";
}

TEST_F (HostedEditor, InputNeedleRestsInSilenceAndRisesWithTheAudioTheHostPlays)
{
    open();
    ASSERT_NE (editor, nullptr);
    show();

    const auto rest = face (inputMeterArea);
    ASSERT_TRUE (rest.isValid()) << "the editor's window is smaller than its design size";
    pause (300);
    EXPECT_EQ (changedPixels (rest, face (inputMeterArea)), 0) << "the input meter moves without audio";

    // The needle moves at the plug-in's pace, which a busy machine slows.
    juce::Image playing;
    waitFor ([&] {
        play (100);
        playing = face (inputMeterArea);
        return changedPixels (rest, playing) > 60;
    });
    keep (rest.rescaled (rest.getWidth() * 2, rest.getHeight() * 2), "hosted-input-meter-silent");
    keep (playing.rescaled (playing.getWidth() * 2, playing.getHeight() * 2), "hosted-input-meter-playing");
    EXPECT_GT (changedPixels (rest, playing), 60) << "the input needle did not move with a -6 dBFS sine";
}

// A host on a 200 % display tells the open editor its scale: the window
// doubles, and the face is drawn for the doubled pixels, not blown up. Drawn
// anew, the dial's edges are as steep as at 100 % over twice the pixels, about
// half the edge energy; a 100 % picture blown up smoothly has about a fifth.
TEST_F (HostedEditor, AtAHostScaleOfTwoTheWindowDoublesAndTheFaceKeepsItsDetail)
{
    open();
    ASSERT_NE (editor, nullptr);
    show();
    const auto single = face (inputMeterArea);
    ASSERT_TRUE (single.isValid()) << "the editor's window is smaller than its design size";

    const Size doubled { 2 * designWidth, 2 * designHeight };
    onMessageThread ([this] { editor->setScaleFactor (2.0f); });
    waitFor ([&] { return editorSize() == doubled && followed(); });
    EXPECT_EQ (editorSize(), doubled);
    EXPECT_EQ (pluginWindow(), doubled);

    // Drawn anew for the doubled pixels once the plug-in has repainted.
    const auto twice = faceOnceIt (
        [&] (const juce::Image& shown) {
            return edgeEnergy (shown, shown.getBounds()) > 0.35 * edgeEnergy (single, single.getBounds());
        },
        inputMeterArea * 2);
    ASSERT_TRUE (twice.isValid());
    keep (twice, "hosted-input-meter-200");
    EXPECT_GT (edgeEnergy (twice, twice.getBounds()), 0.35 * edgeEnergy (single, single.getBounds())) << "the face at 200 % is blurred";
}

TEST_F (HostedEditor, CanBeClosedWhileThePluginPlaysOnAndOpenedAgain)
{
    open();
    ASSERT_NE (editor, nullptr);
    show();
    close();

    // What the closed editor listened to keeps changing.
    setFromHost (parameter ("Saturation"), 0.9f);
    setFromHost (parameter ("Power"), 0.0f);
    play (200);
    setFromHost (parameter ("Power"), 1.0f);
    play (200);
    pause (200);

    open();
    ASSERT_NE (editor, nullptr);
    show();
    ASSERT_EQ (editorSize(), designSize);
    EXPECT_GT (spread (face()), 0.05) << "the reopened face is one flat colour";
}

// The host's message thread is busy for a while (a long paint of its own)
// while the open editor's timers keep queueing events on the plug-in's
// descriptors, and the editor is closed as soon as the host is free again;
// then the instance goes. A descriptor of the plug-in's left behind in the
// host's run loop shows as a JUCE assertion when the last instance goes,
// which fails the test. Whether the plug-in's events and the closing meet in
// one round of the message loop is up to timing, so it is tried often.
TEST_F (HostedEditor, ClosedRightAfterTheHostWasBusyLeavesNothingBehindWhenThePluginGoes)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (plugin == nullptr)
        {
            juce::String error;
            plugin = createPlugin (error);
            ASSERT_NE (plugin, nullptr) << error;
            ASSERT_TRUE (prepare (*plugin, 48000.0, 256));
        }

        open();
        ASSERT_NE (editor, nullptr);
        onMessageThread ([this] { window = std::make_unique<HostWindow> (*editor); });
        pause (200);

        std::promise<void> busy;
        juce::MessageManager::callAsync ([&busy] {
            busy.set_value();
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        });
        busy.get_future().wait();
        close();

        plugin.reset();
    }
}

#if ! JUCE_WINDOWS
// The slider ends a drag on every release; a click on the open panel's knob
// must not take it for a turn and set the source's suggestion.
TEST_F (HostedEditor, AClickOnTheSourceKnobKeepsEverySetting)
{
    showForPointer();
    ASSERT_FALSE (HasFatalFailure());
    setWhatNoSourceSuggests();
    ASSERT_FALSE (HasFatalFailure());
    const auto before = hostValues();

    openSourcePanel();
    ASSERT_FALSE (HasFatalFailure());
    pressAndWaitForGestureEnd ({ sourceKnobCentre }, parameter ("Source"));
    ASSERT_FALSE (HasFatalFailure());

    EXPECT_EQ (hostValues(), before);
    EXPECT_EQ (shown ("Air"), "50 %");
    EXPECT_EQ (shown ("Source"), "INPUT");
}

// Only the user's own turn of the source knob is a pick: the host automating
// the source while the knob is held still moves the source and nothing else.
TEST_F (HostedEditor, AutomationOfTheSourceUnderTheHeldKnobKeepsEverySetting)
{
    showForPointer();
    ASSERT_FALSE (HasFatalFailure());
    setWhatNoSourceSuggests();
    ASSERT_FALSE (HasFatalFailure());
    auto& source = parameter ("Source");
    const float drums = 5.0f / 6.0f;
    auto expected = hostValues();
    expected[(size_t) source.getParameterIndex()] = drums;

    press ({ closedSourcePanel }); // opens the panel
    // Automation plays back with no change gesture of the host's; from the
    // host's message thread the plug-in's knob follows at once.
    pressAndWaitForGestureEnd ({ sourceKnobCentre }, source,
                              [&] { onMessageThread ([&] { source.setValueNotifyingHost (drums); }); });
    ASSERT_FALSE (HasFatalFailure());

    EXPECT_EQ (hostValues(), expected);
    EXPECT_EQ (shown ("Air"), "50 %");
    EXPECT_EQ (shown ("Source"), "DRUMS");
}

TEST_F (HostedEditor, TurningTheSourceKnobSetsTheNewSourcesSuggestion)
{
    showForPointer();
    ASSERT_FALSE (HasFatalFailure());

    // From INPUT two sources on, to BASS: about 42 px a source.
    openSourcePanel();
    ASSERT_FALSE (HasFatalFailure());
    pressAndWaitForGestureEnd ({ sourceKnobCentre, sourceKnobCentre - juce::Point<int> (0, 85) }, parameter ("Source"));
    ASSERT_FALSE (HasFatalFailure());

    EXPECT_EQ (shown ("Source"), "BASS");
    const std::vector<std::string> suggestion { "6SN7", "35 %", "0 %", "55 %", "Off", "100 %" };
    EXPECT_EQ (std::vector<std::string> ({ shown ("Tube"), shown ("Saturation"), shown ("Air"), shown ("Fatter"),
                                           shown ("Tube Hype"), shown ("Mix") }),
               suggestion);
}
#endif
} // namespace
