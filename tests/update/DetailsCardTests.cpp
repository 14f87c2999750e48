// The update details card: layout, texts, painting and how it closes.
#include "tests/common/ComponentTestSupport.h"
#include "tests/kit/KitTestEditor.h"
#include "update/DetailsPanel.h"
#include "update/FeedRules.h"
#include "update/JsonText.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using Box = juce::Rectangle<int>;

// Builds an offer with fixed product, name, version and link, the given date and critical flag,
// and notes numbered from one, so makeOffer (3, false) carries "Note 1" to "Note 3".
hvupdate::UpdateInfo makeOffer (int notes, bool critical, const juce::String& date = "2026-11-02")
{
    hvupdate::UpdateInfo offer;
    offer.product = "tarneltube";
    offer.name = "Tarnel Tube";
    offer.version = "1.2.0";
    offer.url = "https://halvern.example/dl/tarneltube-1.2.0.zip";
    offer.date = date;
    offer.critical = critical;

    for (int i = 0; i < notes; ++i)
        offer.notes.add ("Note " + juce::String (i + 1));

    return offer;
}

// One window size and note count with the visible line count and the bounds expected for the card
// and its three buttons.
struct LayoutCase
{
    const char* what;
    int width, height, notes;
    bool critical;
    int visibleLines;
    Box card, close, download, skip;
};

TEST (DetailsCard, CardShrinksToFitTheWindowShowsTheNotesThatFitAndCriticalHidesSkip)
{
    // Cards are centred, so 430 = (1200 - 340) / 2 and 197 = (560 - 166) / 2. The heights fit 118
    // plus 16 per line: 118 + 3 × 16 = 166 and 118 + 6 × 16 = 214. At 150 high even one line would
    // need 134, so the card keeps a 10 margin and is 130 high. Buttons sit 36 above the card's
    // bottom, and close sits 30 in from its right edge. Skip ends 14 inside the card (608 + 148 =
    // 756 = 770 - 14). When critical, download spans both slots: 156 + 8 + 148 = 312.
    const LayoutCase cases[] = {
        { "design size, three notes", 1200, 560, 3, false, 3, { 430, 197, 340, 166 }, { 740, 203, 24, 20 },
          { 444, 327, 156, 26 }, { 608, 327, 148, 26 } },
        { "300 high, ten notes: six fit", 1200, 300, 10, false, 6, { 430, 43, 340, 214 }, { 740, 49, 24, 20 },
          { 444, 221, 156, 26 }, { 608, 221, 148, 26 } },
        { "150 high: one line, card shrinks", 1200, 150, 3, false, 1, { 430, 10, 340, 130 }, { 740, 16, 24, 20 },
          { 444, 104, 156, 26 }, { 608, 104, 148, 26 } },
        { "100 wide", 100, 560, 3, false, 3, { 10, 197, 80, 166 }, { 60, 203, 24, 20 }, { 24, 327, 26, 26 },
          { 58, 327, 18, 26 } },
        { "critical: no skip, download spans the row", 1200, 560, 3, true, 3, { 430, 197, 340, 166 },
          { 740, 203, 24, 20 }, { 444, 327, 312, 26 }, { 756, 327, 0, 26 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The two empty arguments are callbacks that this test never needs.
        hvupdate::DetailsPanel panel (makeOffer (c.notes, c.critical), "1.0.0", HxEditorBase::makePillStyle(), {}, {});
        panel.setBounds (0, 0, c.width, c.height);

        EXPECT_EQ (panel.getVisibleLines(), c.visibleLines);
        EXPECT_EQ (panel.getCardBounds(), c.card);
        EXPECT_EQ (panel.getCloseButton().getBounds(), c.close);
        EXPECT_EQ (panel.getDownloadButton().getBounds(), c.download);
        EXPECT_EQ (panel.getSkipButton().getBounds(), c.skip);
        EXPECT_EQ (panel.getSkipButton().isVisible(), ! c.critical);
    }
}

// Covers the title, subtitle, notes and the three buttons' texts for a dated offer, and the
// fallbacks for a bare one.
TEST (DetailsCard, TextsNameTheOfferAndFallBackWithoutADateOrNotes)
{
    const auto style = HxEditorBase::makePillStyle();

    hvupdate::DetailsPanel dated (makeOffer (2, false), "1.0.0", style, {}, {});
    EXPECT_EQ (dated.getTitle(), "Tarnel Tube 1.2.0 is available");
    EXPECT_EQ (dated.getSubtitle(), juce::String::fromUTF8 ("You have 1.0.0  \xc2\xb7  released 2026-11-02"));
    EXPECT_EQ (dated.getNoteLines(), juce::StringArray ("Note 1", "Note 2"));
    EXPECT_EQ (dated.getDownloadButton().getButtonText(), "DOWNLOAD 1.2.0");
    EXPECT_EQ (dated.getSkipButton().getButtonText(), "SKIP THIS VERSION");
    EXPECT_EQ (dated.getCloseButton().getButtonText(), juce::String::charToString (0x00d7));
    EXPECT_EQ (dated.getCloseButton().getTooltip(), "Close");

    // An empty date drops the release part of the subtitle. No notes give a single fallback line.
    hvupdate::DetailsPanel bare (makeOffer (0, false, {}), "1.0.0", style, {}, {});
    EXPECT_EQ (bare.getSubtitle(), "You have 1.0.0");
    EXPECT_EQ (bare.getNoteLines(), juce::StringArray ("Fixes and improvements."));
}

// A feed writes its texts with line breaks, tabs and emoji escaped as surrogate
// pairs; the card draws them as it draws the same texts written on one line by
// hand, at 100 % and at 200 %.
TEST (DetailsCard, FeedTextsAreDrawnAsTheSameTextsTidiedByHand)
{
    // "@" stands where the platform key must go, so the version and link sit under the key that
    // parseUpdateInfo looks up for this platform.
    const auto feed = hvupdate::parseJsonText (juce::String (R"json({"schema": 1, "products": {"tarneltube": {
        "name": "Tarnel\nTube", "date": "2026-11-02\r\n\t(beta)",
        "notes": ["Warmer\n12AU7\tmodel", "  Lower\r\nCPU   use ", "Party \ud83c\udf89 time", "\ud83c lone half"],
        "@": {"version": "1.2.0", "url": "https://halvern.example/dl/tarneltube-1.2.0.zip"}}}})json")
                                                   .replace ("\"@\"", "\"" + hvupdate::getPlatformKey() + "\""));
    const auto fromFeed = hvupdate::parseUpdateInfo (feed, "tarneltube", hvupdate::getPlatformKey());
    ASSERT_TRUE (fromFeed.isValid());

    // Runs of line breaks and tabs become one space, so "2026-11-02\r\n\t(beta)" is drawn as
    // "2026-11-02 (beta)".
    auto byHand = makeOffer (0, false, "2026-11-02 (beta)");
    // Copying the feed's link leaves the two offers differing only in how their texts were
    // written.
    byHand.url = fromFeed.url;
    // Notes are trimmed and their inner whitespace collapsed, as in "  Lower\r\nCPU   use " to
    // "Lower CPU use". A surrogate pair becomes its UTF-8 character, and the lone half is compared
    // with the text spelled here in UTF-8.
    byHand.notes = juce::StringArray (juce::String ("Warmer 12AU7 model"), juce::String ("Lower CPU use"),
                                      juce::String::fromUTF8 ("Party \xf0\x9f\x8e\x89 time"),
                                      juce::String::fromUTF8 ("\xef\xbf\xbd lone half"));

    const auto style = HxEditorBase::makePillStyle();
    hvupdate::DetailsPanel drawnFromFeed (fromFeed, "1.0.0", style, {}, {});
    hvupdate::DetailsPanel drawnByHand (byHand, "1.0.0", style, {}, {});

    // Both panels get the same bounds, so any pixel difference comes from the texts alone.
    for (auto* panel : { &drawnFromFeed, &drawnByHand })
        panel->setBounds (0, 0, 600, 320);

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        EXPECT_TRUE (sameImage (paintComponent (drawnFromFeed, scale), paintComponent (drawnByHand, scale)));
    }
}

// An empty offer makes createDetailsPanel return null and add no child. Running the message loop
// for 20 ms then shows that neither callback was queued.
TEST (DetailsCard, InvalidOfferOpensNothing)
{
    juce::Component top;
    top.setSize (400, 300);
    bool called = false;

    auto panel = hvupdate::createDetailsPanel (top, {}, "1.0.0", HxEditorBase::makePillStyle(),
                                               [&called] { called = true; }, [&called] { called = true; });
    EXPECT_EQ (panel, nullptr);
    EXPECT_EQ (top.getNumChildComponents(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (called);
}

TEST (DetailsCard, PaintsDimCardAndStripe)
{
    juce::Component top;
    top.setSize (1200, 560);
    auto panel = hvupdate::createDetailsPanel (top, makeOffer (3, false), "1.0.0", HxEditorBase::makePillStyle(), {}, {});
    ASSERT_NE (panel, nullptr);
    // The created panel covers the whole parent and is added as its last, topmost child.
    EXPECT_EQ (panel->getBounds(), Box (0, 0, 1200, 560));
    EXPECT_EQ (top.getChildComponent (top.getNumChildComponents() - 1), panel.get());

    // A white background makes the dimming's blend a known grey.
    juce::Image image (juce::Image::ARGB, 1200, 560, false);
    image.clear (image.getBounds(), juce::Colours::white);
    {
        juce::Graphics g (image);
        panel->paintEntireComponent (g, true);
    }

    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xff8c8c8cu);     // white under black at alpha 115
    EXPECT_EQ (image.getPixelAt (760, 280).getARGB(), 0xff191613u); // the card's fill
    EXPECT_EQ (image.getPixelAt (431, 280).getARGB(), 0xfff56b0fu); // the accent stripe
    EXPECT_EQ (image.getPixelAt (460, 335).getARGB(), 0xfff56b0fu); // the download button
}

TEST (DetailsCard, FlatButtonBrightensWhenHoveredAndDarkensWhenDown)
{
    struct FaceCase
    {
        bool highlighted, down;
        juce::uint32 fill;
    };

    // Down wins over hover: both down cases expect the same fill.
    const FaceCase cases[] = { { false, false, 0xfff56b0f }, { true, false, 0xfff67a28 }, { false, true, 0xffcc590c },
                               { true, true, 0xffcc590c } };

    const auto style = HxEditorBase::makePillStyle();
    hvupdate::FlatButton button ("DOWNLOAD 1.2.0", style.cardAccent, style.pillText, style.font, style.cornerRadius);
    button.setSize (156, 26);

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 156, 26, true);
        {
            juce::Graphics g (image);
            button.paintButton (g, c.highlighted, c.down);
        }
        // The pixel sits 3 in from the left, halfway down the 26-high face, clear of the rounded
        // corners' text.
        EXPECT_EQ (image.getPixelAt (3, 13).getARGB(), c.fill) << c.highlighted << c.down;
    }
}

struct CloseCase
{
    const char* what;
    std::function<void (hvupdate::DetailsPanel&)> act;
    bool closes;
};

// Each case builds a fresh parent and panel, acts once, and checks both that the panel hides at
// once and that the dismiss callback runs later, exactly once.
TEST (DetailsCard, ClosesOnEscapeOrAClickBesideTheCard)
{
    auto mouseDownAt = [] (hvupdate::DetailsPanel& panel, int x, int y) { panel.mouseDown (mouseEventAt (panel, x, y)); };

    // The card spans x 430 to 769, so 770 is the first column beside it. Escape with ctrl held is
    // not taken as a close.
    const CloseCase cases[] = {
        { "escape", [] (auto& p) { EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); }, true },
        { "ctrl-escape",
          [] (auto& p) {
              EXPECT_FALSE (p.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
          },
          false },
        { "another key", [] (auto& p) { EXPECT_FALSE (p.keyPressed (juce::KeyPress ('a'))); }, false },
        { "click in the dimmed area", [&] (auto& p) { mouseDownAt (p, 20, 20); }, true },
        { "click on the card's text", [&] (auto& p) { mouseDownAt (p, 500, 250); }, false },
        { "click just right of the card", [&] (auto& p) { mouseDownAt (p, 770, 250); }, true },
        { "close button", [] (auto& p) { p.getCloseButton().onClick(); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component top;
        top.setSize (1200, 560);
        int dismissed = 0;
        auto panel = hvupdate::createDetailsPanel (top, makeOffer (3, false), "1.0.0", HxEditorBase::makePillStyle(),
                                                   [&dismissed] { ++dismissed; }, {});
        ASSERT_NE (panel, nullptr);

        // Closing hides the panel before the callback fires, so its count is still zero right
        // after the action.
        c.act (*panel);
        EXPECT_EQ (panel->isVisible(), ! c.closes); // hidden at once
        EXPECT_EQ (dismissed, 0);                   // deleted only from the message loop

        if (c.closes)
            EXPECT_TRUE (pumpUntil ([&dismissed] { return dismissed == 1; }, eventWaitMs));
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        EXPECT_EQ (dismissed, c.closes ? 1 : 0);
    }
}
// A stand-in browser launcher first on PATH records the arguments it was given.
class FakeBrowser
{
public:
    FakeBrowser()
    {
        dir.createDirectory();
        // Named xdg-open so a lookup of that name through PATH finds this script first.
        const auto script = dir.getChildFile ("xdg-open");
        // The script prints its argument count and first argument to a ".part" file, then renames
        // it. Because of the rename, waitForRecord, which polls for the file's existence, never
        // reads a half-written record.
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + record().getFullPathName()
                                    + ".part'\nmv '" + record().getFullPathName() + ".part' '"
                                    + record().getFullPathName() + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        ::setenv ("PATH", (dir.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    }

    // Puts back the PATH read at construction and removes the script and its records.
    ~FakeBrowser()
    {
        ::setenv ("PATH", savedPath.toRawUTF8(), 1);
        dir.deleteRecursively();
    }

    juce::File record() const { return dir.getChildFile ("arguments"); }
    juce::File marker() const { return dir.getChildFile ("ran"); }

    // The recorded arguments (count, then the first), waiting for the launcher to finish.
    juce::String waitForRecord() const
    {
        // Waits at most eventWaitMs. A missing record then loads as an empty string, which fails
        // the comparison.
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (eventWaitMs);

        while (! record().existsAsFile() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);

        return record().loadFileAsString();
    }

private:
    // Falls back to "/usr/bin:/bin" when PATH is unset. It is read before the constructor prepends
    // the script's directory.
    const juce::String savedPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
    const juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("tt_browser_", "", false);
};

// Each link carries a different shell quoting or substitution form that would create the marker
// file if it were run. The test expects the launcher to get the link as its one argument and the
// marker never to appear.
TEST (DetailsCard, DownloadHandsTheLinkToTheBrowserAsItStands)
{
    FakeBrowser browser;
    const auto marker = browser.marker().getFullPathName();

    // A feed's link passes the link rules with any text after "https://".
    const juce::String links[] = {
        "https://halvern.example/dl/tarneltube-1.2.0.zip",
        "https://halvern.example/dl/$(touch${IFS}" + marker + ")",
        "https://halvern.example/dl/`touch${IFS}" + marker + "`",
        "https://halvern.example/dl/\";touch${IFS}" + marker + ";\"",
        "https://halvern.example/dl/';touch${IFS}" + marker + ";'",
    };

    for (const auto& link : links)
    {
        SCOPED_TRACE (link);
        // Clearing the record makes each link's wait see only its own launch.
        browser.record().deleteFile();

        auto offer = makeOffer (1, false);
        offer.url = link;
        // These links still pass the offer's own check, so the panel opens for them.
        ASSERT_TRUE (offer.isValid());

        juce::Component top;
        top.setSize (1200, 560);
        int dismissed = 0;
        auto panel = hvupdate::createDetailsPanel (top, offer, "1.0.0", HxEditorBase::makePillStyle(),
                                                   [&dismissed] { ++dismissed; }, {});
        ASSERT_NE (panel, nullptr);

        // Download also closes the card: the panel hides at once and the dismiss callback arrives
        // later from the message loop.
        panel->getDownloadButton().onClick();
        // The expected text is "1", a line break, then the link as JUCE's URL writes it with its
        // parameters.
        EXPECT_EQ (browser.waitForRecord(), "1\n" + juce::URL (link).toString (true));
        EXPECT_FALSE (browser.marker().exists());
        EXPECT_FALSE (panel->isVisible());
        EXPECT_TRUE (pumpUntil ([&dismissed] { return dismissed == 1; }, eventWaitMs));
    }
}
} // namespace
