// The update pill in the kit's editor: shown for a newer offer, opening the
// details card over the whole editor, and skipping a version.
#include "LocalHttpServer.h"
#include "UpdateTestSupport.h"
#include "kit/HxFonts.h"
#include "platform/Compat.h"
#include "tests/kit/KitTestEditor.h"
#include "tests/kit/KitTestEnvironment.h"
#include "update/DetailsPanel.h"
#include "update/FeedRules.h"
#include "update/Service.h"
#include "update/UpdateFiles.h"
#include "update/UpdatePill.h"

namespace
{
juce::String feedText (const juce::String& version)
{
    return juce::String (R"({"schema": 1, "products": {"tarneltube": {"name": "Tarnel Tube", "date": "2026-11-02",
        "notes": ["Warmer 12AU7 model", "Lower CPU use"],
        "@": {"version": "V", "url": "https://halvern.example/dl/tarneltube.zip"}}}})")
        .replace ("\"@\"", "\"" + hvupdate::getPlatformKey() + "\"")
        .replace ("\"V\"", "\"" + version + "\"");
}

class UpdatePillTest : public updatetest::UpdateDirTest
{
protected:
    void SetUp() override
    {
        UpdateDirTest::SetUp();
        // Nothing listens here: a check that starts fails at once.
        updatetest::setEnv ("HALVERN_UPDATE_FEED",
                            "http://127.0.0.1:" + juce::String (updatetest::findClosedPort()) + "/updates.json");
    }

    void TearDown() override
    {
        UpdateDirTest::TearDown();
        kittest::isolateUpdateFiles();
    }

    // A feed fetched just now, so no check is due and the cache answers.
    void cacheFeed (const juce::String& version) { cacheFeedText (feedText (version)); }

    // A feed fetched ageMs ago; a check is due once that is 20 hours.
    void cacheFeedText (const juce::String& text, juce::int64 ageMs = 0)
    {
        juce::var record (new juce::DynamicObject());
        record.getDynamicObject()->setProperty ("fetchedAt", updatetest::nowMs() - ageMs);
        record.getDynamicObject()->setProperty ("attemptedAt", updatetest::nowMs() - ageMs);
        record.getDynamicObject()->setProperty ("feed", updatetest::parseJson (text));
        hvupdate::writeJsonFile (feedFile(), record);
    }

    // Serves a feed offering the version at the feed address.
    void serve (updatetest::LocalHttpServer& server, const juce::String& version)
    {
        updatetest::LocalHttpServer::Response response;
        response.headers.push_back ({ "Content-Type", "application/json" });
        response.body = feedText (version).toStdString();
        server.setRoute ("/updates.json", response);
        updatetest::setEnv ("HALVERN_UPDATE_FEED", server.urlFor ("/updates.json"));
    }

    KitTestProcessor processor;
};

TEST_F (UpdatePillTest, EndToEndFromTheFeedToASkippedVersion)
{
    updatetest::LocalHttpServer server;
    ASSERT_TRUE (server.isListening());
    serve (server, "1.2.0");

    auto editor = std::make_unique<KitTestEditor> (processor);
    auto* pill = editor->getUpdatePill();
    ASSERT_NE (pill, nullptr);
    ASSERT_TRUE (updatetest::pumpUntil ([pill] { return pill->isVisible(); }, 20000));
    EXPECT_EQ (server.countRequests ("/updates.json"), 1);

    EXPECT_EQ (pill->getOffer().version, "1.2.0");
    EXPECT_EQ (pill->getTooltip(), "Tarnel Tube 1.2.0 is available (you have 1.0.0). Click for details.");
    const auto style = HxEditorBase::makePillStyle();
    EXPECT_EQ (pill->getIdealWidth(),
               juce::roundToInt (compat::stringWidth (style.font.withHeight (12.4f), "UPDATE 1.2.0")) + 20);

    // A click inside opens the card over the whole editor, above everything.
    pill->mouseUp (mouseEventAt (*pill, 10, 10));
    auto* card = pill->getDetailsPanel();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getParentComponent(), editor.get());
    EXPECT_EQ (card->getBounds(), editor->getLocalBounds());
    // Above the rack and everything else; only always-on-top windows (tooltips) stay above it.
    const int cardIndex = editor->getIndexOfChildComponent (card);
    EXPECT_GT (cardIndex, editor->getIndexOfChildComponent (&editor->getRack()));
    for (int i = cardIndex + 1; i < editor->getNumChildComponents(); ++i)
        EXPECT_TRUE (editor->getChildComponent (i)->isAlwaysOnTop());
    EXPECT_EQ (card->getTitle(), "Tarnel Tube 1.2.0 is available");

    // Skipping records the version and hides the pill before the loop runs again.
    card->getSkipButton().onClick();
    EXPECT_FALSE (pill->isVisible());
    EXPECT_FALSE (card->isVisible());
    EXPECT_TRUE (hvupdate::Service::isSkipped ("tarneltube", "1.2.0"));
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (eventWaitMs));
    EXPECT_TRUE (stateFile().loadFileAsString().contains ("1.2.0"));

    EXPECT_TRUE (pumpUntil ([pill] { return pill->getDetailsPanel() == nullptr; }, eventWaitMs));
    EXPECT_EQ (editor->getIndexOfChildComponent (card), -1);
}

TEST_F (UpdatePillTest, PlacedInTheHeaderWithTheKitStyle)
{
    cacheFeed ("1.2.0");
    KitTestEditor editor (processor);
    auto* pill = editor.getUpdatePill();
    ASSERT_NE (pill, nullptr);
    EXPECT_EQ (pill->getParentComponent(), &editor.getRack());
    EXPECT_TRUE (pill->isVisible());
    EXPECT_EQ (pill->getBounds(), HxEditorBase::updatePillBounds (editor.getRack(), pill->getIdealWidth()));
    EXPECT_EQ (pill->getBounds().getY(), 20);
    EXPECT_EQ (pill->getBounds().getRight(), 1092);

    // The rack keeps the design size, so resizing the window leaves the pill where it is.
    const auto before = pill->getBounds();
    editor.setSize (900, 420);
    EXPECT_EQ (pill->getBounds(), before);

    const auto style = HxEditorBase::makePillStyle();
    EXPECT_EQ (style.pillFill.getARGB(), 0xfff56b0fu);
    EXPECT_EQ (style.pillText.getARGB(), 0xffffffffu);
    EXPECT_EQ (style.cardFill.getARGB(), 0xff191613u);
    EXPECT_EQ (style.cardText.getARGB(), 0xffe9e8e6u);
    EXPECT_EQ (style.cardMuted.getARGB(), 0xff8e8e93u);
    EXPECT_EQ (style.cardAccent.getARGB(), 0xfff56b0fu);
    EXPECT_FLOAT_EQ (style.font.getHeight(), 11.0f);
    EXPECT_EQ (style.font.getTypefacePtr().get(), makeOswaldFont (11.0f).getTypefacePtr().get());
    EXPECT_FLOAT_EQ (style.cornerRadius, 3.0f);
    EXPECT_EQ (style.label, "UPDATE");
}

TEST_F (UpdatePillTest, HiddenWithoutANewerOffer)
{
    for (const auto* version : { "1.0.0", "0.9.9" })
    {
        SCOPED_TRACE (version);
        cacheFeed (version);
        hvupdate::UpdatePill pill ("tarneltube", "1.0.0", HxEditorBase::makePillStyle());
        EXPECT_FALSE (pill.isVisible());
        EXPECT_FALSE (pill.getOffer().isValid());

        const auto style = HxEditorBase::makePillStyle();
        EXPECT_EQ (pill.getIdealWidth(),
                   juce::roundToInt (compat::stringWidth (style.font.withHeight (12.4f), "UPDATE 0.0.0")) + 20);

        pill.setSize (92, 20);
        juce::Image image (juce::Image::ARGB, 92, 20, true);
        {
            juce::Graphics g (image);
            pill.paintEntireComponent (g, true);
        }
        EXPECT_EQ (image.getPixelAt (46, 10).getAlpha(), 0); // paints nothing
    }
}

TEST_F (UpdatePillTest, ClickOnlyInsideAndOnlyWithAParent)
{
    cacheFeed ("1.2.0");

    hvupdate::UpdatePill orphan ("tarneltube", "1.0.0", HxEditorBase::makePillStyle());
    orphan.setSize (92, 20);
    ASSERT_TRUE (orphan.isVisible());
    orphan.mouseUp (mouseEventAt (orphan, 10, 10));
    EXPECT_EQ (orphan.getDetailsPanel(), nullptr);

    KitTestEditor editor (processor);
    auto* pill = editor.getUpdatePill();
    ASSERT_NE (pill, nullptr);

    for (const auto outside : { juce::Point<int> (-1, 5), { 92, 5 }, { 5, 20 }, { 5, -1 } })
    {
        pill->mouseUp (mouseEventAt (*pill, outside.x, outside.y));
        EXPECT_EQ (pill->getDetailsPanel(), nullptr) << outside.toString();
    }

    pill->mouseUp (mouseEventAt (*pill, 91, 19));
    EXPECT_NE (pill->getDetailsPanel(), nullptr);
}

TEST_F (UpdatePillTest, FillIsTheAccentAndBrightensOnlyWhileHovered)
{
    cacheFeed ("1.2.0");

    juce::Component host;
    host.setBounds (100, 100, 300, 100);
    hvupdate::UpdatePill pill ("tarneltube", "1.0.0", HxEditorBase::makePillStyle());
    host.addChildComponent (pill);
    pill.setBounds (20, 20, 92, 20);
    ASSERT_TRUE (pill.isVisible());

    auto fillAt = [&pill] {
        juce::Image image (juce::Image::ARGB, 92, 20, true);
        juce::Graphics g (image);
        pill.paintEntireComponent (g, true);
        return image.getPixelAt (3, 10).getARGB();
    };

    EXPECT_EQ (fillAt(), 0xfff56b0fu);

    // Hovering needs a real pointer over a window on the screen.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display for the hover half";

    host.addToDesktop (0);
    host.setVisible (true);
    // The window manager may still move the window: aim again until the pointer is over the pill.
    ASSERT_TRUE (updatetest::pumpUntil (
        [&pill] {
            if (pill.isMouseOver (true))
                return true;
            juce::Desktop::setMousePosition (pill.getScreenBounds().getCentre());
            return false;
        },
        eventWaitMs))
        << pill.getScreenBounds().toString() << " mouse " << juce::Desktop::getMousePosition().toString();
    EXPECT_EQ (fillAt(), 0xfff67e2eu);

    juce::Desktop::setMousePosition ({ 0, 0 });
    ASSERT_TRUE (updatetest::pumpUntil ([&pill] { return ! pill.isMouseOver (true); }, eventWaitMs));
    EXPECT_EQ (fillAt(), 0xfff56b0fu);
    host.removeFromDesktop();
}

TEST_F (UpdatePillTest, DeletingTheEditorDeletesAnOpenCard)
{
    cacheFeed ("1.2.0");

    for (const bool closedFirst : { false, true })
    {
        SCOPED_TRACE (closedFirst);
        auto editor = std::make_unique<KitTestEditor> (processor);
        auto* pill = editor->getUpdatePill();
        ASSERT_NE (pill, nullptr);
        pill->openDetails();
        juce::Component::SafePointer<juce::Component> card (pill->getDetailsPanel());
        ASSERT_NE (card.getComponent(), nullptr);

        if (closedFirst) // its dismiss message is still queued when the editor goes
            pill->getDetailsPanel()->close();

        editor.reset();
        EXPECT_EQ (card.getComponent(), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }
}

// A check that lands after the editor opened may change the pill's width; the
// pill is placed again at once, not at the next resize of the window.
TEST_F (UpdatePillTest, PlacedAgainWhenACheckLandsAfterTheEditorOpened)
{
    struct Case
    {
        const char* what;
        const char* cached; // offered before the check, nullptr: nothing cached
    };

    const juce::String longVersion = "2026.11.12.4711-beta.1234567";

    for (const auto c : { Case { "hidden until the check", nullptr }, Case { "shown before the check", "1.2.0" } })
    {
        SCOPED_TRACE (c.what);
        feedFile().deleteFile();

        if (c.cached != nullptr)
            cacheFeedText (feedText (c.cached), 21 * updatetest::hourMs);

        updatetest::LocalHttpServer server;
        ASSERT_TRUE (server.isListening());
        serve (server, longVersion);

        KitTestEditor editor (processor);
        auto* pill = editor.getUpdatePill();
        ASSERT_NE (pill, nullptr);
        EXPECT_EQ (pill->isVisible(), c.cached != nullptr);
        ASSERT_TRUE (updatetest::pumpUntil ([pill, &longVersion] { return pill->getOffer().version == longVersion; }, 20000));

        EXPECT_TRUE (pill->isVisible());
        EXPECT_GT (pill->getIdealWidth(), 92);
        EXPECT_EQ (pill->getBounds(), HxEditorBase::updatePillBounds (editor.getRack(), pill->getIdealWidth()));
    }
}

// The card covers the whole window and stays centred when the window is resized while it is open.
TEST_F (UpdatePillTest, OpenCardFollowsTheWindowsSize)
{
    cacheFeed ("1.2.0");
    KitTestEditor editor (processor);
    auto* pill = editor.getUpdatePill();
    ASSERT_NE (pill, nullptr);
    pill->openDetails();
    auto* card = pill->getDetailsPanel();
    ASSERT_NE (card, nullptr);

    struct Size
    {
        int width, height;
    };

    for (const auto size : { Size { 1800, 840 }, Size { 720, 336 }, Size { 1200, 560 } })
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        editor.setSize (size.width, size.height);
        EXPECT_EQ (card->getBounds(), editor.getLocalBounds());
        EXPECT_EQ (card->getCardBounds().getCentre(), editor.getLocalBounds().getCentre());
    }

    // What is painted follows too: the dimmed area reaches the far corner.
    editor.setSize (1800, 840);
    juce::Image image (juce::Image::ARGB, 1800, 840, false);
    image.clear (image.getBounds(), juce::Colours::white);
    {
        juce::Graphics g (image);
        card->paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (1795, 835).getARGB(), 0xff8c8c8cu); // white under black at alpha 115
}

// A wordy release is offered: the pill shows, and the card holds the notes up to the cap.
TEST_F (UpdatePillTest, WordyOfferShowsThePillAndTheCard)
{
    juce::StringArray notes;

    for (int i = 1; i <= 60; ++i)
        notes.add ("\"Note " + juce::String (i) + "\"");

    cacheFeedText (feedText ("1.2.0")
                       .replace ("\"2026-11-02\"", "\"Released on the twelfth of November 2026\"")
                       .replace ("[\"Warmer 12AU7 model\", \"Lower CPU use\"]", "[" + notes.joinIntoString (", ") + "]"));

    KitTestEditor editor (processor);
    auto* pill = editor.getUpdatePill();
    ASSERT_NE (pill, nullptr);
    EXPECT_TRUE (pill->isVisible());

    pill->openDetails();
    auto* card = pill->getDetailsPanel();
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->getSubtitle().endsWith ("released Released on the twelfth of November 2026"));
    EXPECT_EQ (card->getNoteLines().size(), hvupdate::UpdateInfo::maxNotes);
    EXPECT_EQ (card->getNoteLines()[0], "Note 1");
    EXPECT_EQ (card->getVisibleLines(), 6);
}

TEST_F (UpdatePillTest, LateDismissOfAReplacedCardKeepsTheNewOne)
{
    cacheFeed ("1.2.0");
    KitTestEditor editor (processor);
    auto* pill = editor.getUpdatePill();
    ASSERT_NE (pill, nullptr);

    pill->openDetails();
    pill->getDetailsPanel()->close(); // dismiss queued
    pill->openDetails();              // a new card before the queue runs
    auto* second = pill->getDetailsPanel();
    ASSERT_NE (second, nullptr);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (pill->getDetailsPanel(), second);
    EXPECT_TRUE (second->isVisible());
}
} // namespace
