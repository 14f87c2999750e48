// The shared service: lifetime, the due rule, and which offer it answers with.
#include "UpdateTestSupport.h"

#include "LocalHttpServer.h"
#include "update/FeedRules.h"
#include "update/Service.h"
#include "update/UpdateFiles.h"

#include <limits>

namespace
{
using updatetest::hourMs;
using updatetest::minuteMs;
using updatetest::nowMs;
using updatetest::parseJson;

// The exact error text that getLastError must report after a check that cannot reach the feed. The
// due-rule test compares it character for character, so any change to the service's wording must
// be copied here.
const juce::String connectionText = "Could not reach halvern.example. Check your internet connection.";

// A JSON array of `count` zeros.
juce::String arrayOf (int count)
{
    // Repeats "0," count - 1 times and closes with one more "0]", so 3 gives "[0,0,0]" and 0 gives
    // "[]". jmax stops repeatedString from getting a negative count.
    return "[" + juce::String::repeatedString ("0,", juce::jmax (0, count - 1)) + (count > 0 ? "0]" : "]");
}

// Parses the helper's feed text into a var so writeFeedFile can store it as the record's "feed"
// member. Pass critical to build offers that a skip does not hide.
juce::var makeFeed (const juce::String& version, bool critical = false)
{
    return parseJson (updatetest::feedJson (version, critical));
}

// Every test starts from UpdateDirTest's folder, with the feed address set to a closed port. Any
// check that does start therefore ends quickly in a connection error and never downloads a real
// feed.
class UpdateService : public updatetest::UpdateDirTest
{
protected:
    void SetUp() override
    {
        UpdateDirTest::SetUp();
        // A started check fails at once: nothing listens on this port.
        updatetest::setEnv ("HALVERN_UPDATE_FEED", "http://127.0.0.1:" + juce::String (updatetest::findClosedPort()) + "/updates.json");
    }

    // fetchedAt/attemptedAt: 0 leaves the key out.
    void writeFeedFile (juce::int64 fetchedAt, juce::int64 attemptedAt, const juce::var& feed = {})
    {
        // A key is set only when its stamp is non-zero or the feed is not void. Tests can thus
        // write a record with no stamps, with one stamp or with no cached feed, and each call
        // replaces the whole file.
        juce::var record (new juce::DynamicObject());

        if (attemptedAt != 0)
            record.getDynamicObject()->setProperty ("attemptedAt", attemptedAt);

        if (fetchedAt != 0)
            record.getDynamicObject()->setProperty ("fetchedAt", fetchedAt);

        if (! feed.isVoid())
            record.getDynamicObject()->setProperty ("feed", feed);

        hvupdate::writeJsonFile (feedFile(), record);
    }

    // Returns 0 when the key is missing, the same meaning writeFeedFile gives to 0.
    static juce::int64 stampOf (const juce::var& record, const char* name)
    {
        return static_cast<juce::int64> (record.getProperty (juce::Identifier (name), 0));
    }
};

// getShared hands out one instance for as long as someone holds it. That instance reads the record
// only when it is created, so a newer file is seen only by a service made after every holder has
// let go of the old one.
TEST_F (UpdateService, SharedWhileHeldThenReloadedFromFile)
{
    writeFeedFile (nowMs() - hourMs, nowMs() - hourMs, makeFeed ("1.1.0"));

    auto first = hvupdate::Service::getShared();
    auto second = hvupdate::Service::getShared();
    EXPECT_EQ (first, second);
    EXPECT_EQ (first->getUpdateInfo ("tarneltube", "1.0.0").version, "1.1.0");

    // Another process fetched a newer feed meanwhile; only a new service reads it on creation.
    writeFeedFile (nowMs() - minuteMs, nowMs() - minuteMs, makeFeed ("1.2.0"));
    EXPECT_EQ (first->getUpdateInfo ("tarneltube", "1.0.0").version, "1.1.0");

    // The weak_ptr proves the old instance was destroyed once both holders reset, and was not kept
    // alive anywhere else.
    std::weak_ptr<hvupdate::Service> old = first;
    first.reset();
    second.reset();
    EXPECT_TRUE (old.expired());

    const auto fresh = hvupdate::Service::getShared();
    EXPECT_EQ (fresh->getUpdateInfo ("tarneltube", "1.0.0").version, "1.2.0");
}

// A record without fetchedAt is never adopted. After that, each checkIfDue reloads the file and
// adopts its feed only when its fetchedAt is strictly later than the cached one.
TEST_F (UpdateService, CacheTakesOnlyStrictlyNewerFileEntries)
{
    writeFeedFile (0, nowMs() - minuteMs, makeFeed ("1.5.0"));
    auto service = hvupdate::Service::getShared();
    EXPECT_FALSE (service->getUpdateInfo ("tarneltube", "1.0.0").isValid()) << "a feed without fetchedAt is never adopted";

    const auto base = nowMs() - 2 * minuteMs;
    struct Step
    {
        juce::int64 fetchedAt;
        const char* fileVersion;
        const char* expected;
    };
    // Trace of the rows. base adopts 1.1.0. base - 1 min is older, so 1.1.0 stays. base again is
    // equal, not newer, so 1.1.0 stays. base + 1 min adopts 1.4.0. All stamps are within minutes
    // of now, so no row is due for a check.
    const Step steps[] = {
        { base, "1.1.0", "1.1.0" },
        { base - minuteMs, "1.2.0", "1.1.0" },
        { base, "1.3.0", "1.1.0" },
        { base + minuteMs, "1.4.0", "1.4.0" },
    };

    for (const auto& step : steps)
    {
        writeFeedFile (step.fetchedAt, step.fetchedAt, makeFeed (step.fileVersion));
        service->checkIfDue(); // recent stamps: reloads the cache, starts nothing
        EXPECT_FALSE (service->isChecking());
        EXPECT_EQ (service->getUpdateInfo ("tarneltube", "1.0.0").version, step.expected) << "file offers " << step.fileVersion;
    }
}

// One row of the due rule. The two agos are subtracted from the current time when the row is
// written. starts says whether checkIfDue must begin a check.
struct DueCase
{
    const char* label;
    juce::int64 fetchedAgo; // `absent`: key left out; negative: in the future
    juce::int64 attemptedAgo;
    bool enabled;
    bool starts;
};

// The int64 minimum cannot collide with a real offset, including the negative offsets used for
// stamps in the future.
constexpr juce::int64 absent = std::numeric_limits<juce::int64>::min();

// The rows sit on both sides of each threshold. A fetch 19 h 59 min ago blocks a check and one 20
// h ago does not, unless an attempt was under an hour ago (59 min blocks, 1 h does not). A stamp
// in the future blocks a check, and so does turning checks off, even when nothing was ever
// checked.
const DueCase dueCases[] = {
    { "never checked", absent, absent, true, true },
    { "good fetch 19 h 59 min ago", 19 * hourMs + 59 * minuteMs, 19 * hourMs + 59 * minuteMs, true, false },
    { "20 h, attempt 59 min ago", 20 * hourMs, 59 * minuteMs, true, false },
    { "20 h, attempt 1 h ago", 20 * hourMs, hourMs, true, true },
    { "only an attempt 1 h ago", absent, hourMs, true, true },
    { "fetch stamp in the future", -hourMs, 2 * hourMs, true, false },
    { "attempt stamp in the future", 30 * hourMs, -hourMs, true, false },
    { "never checked, checks turned off", absent, absent, false, false },
};

TEST_F (UpdateService, CheckIsDue20HoursAfterAFetchAnHourAfterAnAttemptNeverForFutureStampsOrWhenOff)
{
    for (const auto& c : dueCases)
    {
        SCOPED_TRACE (c.label);
        feedFile().deleteFile();

        const auto now = nowMs();
        writeFeedFile (c.fetchedAgo == absent ? 0 : now - c.fetchedAgo, c.attemptedAgo == absent ? 0 : now - c.attemptedAgo);

        // nullptr stands for no state file, so checks are on unless the row turns them off.
        ASSERT_TRUE (updatetest::setFileText (stateFile(), c.enabled ? nullptr : R"({"enabled": false})"));

        // The file is saved first so that rows which start nothing can show the file is unchanged.
        // Rows that start a check can show that the failed attempt kept the old fetchedAt.
        const auto stampsBefore = hvupdate::readJsonFile (feedFile());
        // service is scoped to the loop body, so each row gets a new instance that reads this
        // row's record when it is created.
        auto service = hvupdate::Service::getShared();
        updatetest::RecordingListener listener;
        service->addListener (&listener);
        service->checkIfDue();
        EXPECT_EQ (service->isChecking(), c.starts);

        // Asking again while a check runs starts no second one.
        service->checkIfDue();

        if (c.starts)
        {
            // This pumps messages for up to 20 s until the failed check reports. By then it must
            // have recorded an attempt no earlier than now.
            ASSERT_TRUE (updatetest::pumpUntil ([&] { return listener.calls > 0; }, 20000));
            EXPECT_FALSE (service->isChecking());
            EXPECT_EQ (service->getLastError(), connectionText);

            const auto record = hvupdate::readJsonFile (feedFile());
            EXPECT_GE (stampOf (record, "attemptedAt"), now);
            EXPECT_EQ (stampOf (record, "fetchedAt"), stampOf (stampsBefore, "fetchedAt"));
        }
        else
        {
            EXPECT_EQ (juce::JSON::toString (hvupdate::readJsonFile (feedFile())), juce::JSON::toString (stampsBefore));
        }

        // Pumping 50 ms more gives a late or duplicate report time to arrive. The count must stay
        // at 1 for rows that start a check, which shows the second checkIfDue added nothing, and
        // at 0 for the rest.
        updatetest::pumpUntil ([] { return false; }, 50);
        EXPECT_EQ (listener.calls, c.starts ? 1 : 0);
        EXPECT_TRUE (listener.onMessageThread);
        service->removeListener (&listener);
    }
}

struct StampCase
{
    const char* stamps; // the whole "feed.json"
    bool starts;
};

// Stamps that are not exact integers in range count as absent, so a check is due.
const StampCase stampCases[] = {
    { R"({"fetchedAt": -9223372036854775807, "attemptedAt": -9223372036854775807})", true },
    { R"({"fetchedAt": 1e300, "attemptedAt": 1e300})", true },
    { R"({"fetchedAt": -1e300, "attemptedAt": 1e999})", true },
    { R"({"fetchedAt": 18446744073709551617, "attemptedAt": 18446744073709551617})", true },
    { R"({"fetchedAt": "NOW", "attemptedAt": "NOW"})", true },
    { R"({"fetchedAt": NOW.5, "attemptedAt": NOW.5})", true },
    { R"({"fetchedAt": NOW, "attemptedAt": NOW})", false },
    { R"({"fetchedAt": NOW.0, "attemptedAt": NOW.0})", false },
};

TEST_F (UpdateService, StampsThatAreNoExactIntegersCountAsAbsent)
{
    for (const auto& c : stampCases)
    {
        // Inside quotes, NOW becomes a string. Bare NOW and NOW.0 become integral numbers a minute
        // old, which make a check not due. NOW.5 becomes a fraction, which counts as absent.
        const auto text = juce::String (c.stamps).replace ("NOW", juce::String (nowMs() - minuteMs));
        SCOPED_TRACE (text);
        ASSERT_TRUE (feedFile().replaceWithText (text));

        auto service = hvupdate::Service::getShared();
        updatetest::RecordingListener listener;
        service->addListener (&listener);
        service->checkIfDue();
        EXPECT_EQ (service->isChecking(), c.starts);

        if (c.starts)
        {
            // The test waits for the started check's report so the next row begins with no check
            // running.
            EXPECT_TRUE (updatetest::pumpUntil ([&] { return listener.calls > 0; }, 20000));
        }

        service->removeListener (&listener);
    }
}

struct OfferCase
{
    const char* label;
    const char* offered;
    bool critical;
    const char* skippedJson; // state.json, nullptr: none
    const char* running;
    const char* expected; // "" when no offer
};

// "v1.0" equals "1.0.0", so a leading v and missing trailing zeros do not make a version newer. A
// skip of the offered version, or of a later one, hides the offer, but a skip of an older version
// does not. A critical offer ignores the skip but must still be newer. Turning checks off still
// leaves answers from the cache.
const OfferCase offerCases[] = {
    { "newer", "1.0.1", false, nullptr, "1.0.0", "1.0.1" },
    { "equal is not newer", "1.0.0", false, nullptr, "1.0.0", "" },
    { "equal with other spelling", "v1.0", false, nullptr, "1.0.0", "" },
    { "older", "0.9.9", false, nullptr, "1.0.0", "" },
    { "skipped", "1.0.1", false, R"({"skipped": {"tarneltube": "1.0.1"}})", "1.0.0", "" },
    { "a later version was skipped", "1.0.1", false, R"({"skipped": {"tarneltube": "1.1"}})", "1.0.0", "" },
    { "an older version was skipped", "1.0.2", false, R"({"skipped": {"tarneltube": "1.0.1"}})", "1.0.0", "1.0.2" },
    { "skipped but critical", "1.0.1", true, R"({"skipped": {"tarneltube": "1.0.1"}})", "1.0.0", "1.0.1" },
    { "critical must still be newer", "1.0.0", true, nullptr, "1.0.0", "" },
    { "checks turned off still answer", "1.0.1", false, R"({"enabled": false})", "1.0.0", "1.0.1" },
};

TEST_F (UpdateService, OfferShownOnlyWhenNewerAndNotSkipped)
{
    for (const auto& c : offerCases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (updatetest::setFileText (stateFile(), c.skippedJson));

        // A stamp a minute old makes the new service adopt this row's feed when it is created.
        writeFeedFile (nowMs() - minuteMs, nowMs() - minuteMs, makeFeed (c.offered, c.critical));
        const auto service = hvupdate::Service::getShared();
        const auto offer = service->getUpdateInfo ("tarneltube", c.running);

        EXPECT_EQ (offer.version, c.expected);
        EXPECT_EQ (offer.isValid(), juce::String (c.expected).isNotEmpty());
        // A product id that the feed gives no offer for gets an invalid offer, whatever the
        // running version.
        EXPECT_FALSE (service->getUpdateInfo ("otherproduct", c.running).isValid());
    }
}

// "feed.json" as another process or a hand may leave it: one over the bounds
// of what is read is no cached feed, and costs no more than reading its text.
TEST_F (UpdateService, AFeedFileOverTheBoundsIsNoCachedFeed)
{
    // A stamp a minute old makes the record fresh, so a file within bounds is adopted and offers
    // 1.2.0.
    const auto now = juce::String (nowMs() - minuteMs);
    // 3 values of the record, 9 of the feed and the array's: 13 and its items.
    const auto record = [&now] (const juce::String& products, int items) {
        return "{\"attemptedAt\": " + now + ", \"fetchedAt\": " + now + ", \"feed\": "
             + updatetest::feedJson ("1.2.0")
                   .replaceFirstOccurrenceOf ("{\"schema\"", "{\"extra\": " + arrayOf (items) + ", \"schema\"")
                   .replaceFirstOccurrenceOf ("\"products\": {", "\"products\": {" + products)
             + "}";
    };
    // Each "pN": 0 adds one member to "products" and one value to the file.
    const auto otherProducts = [] (int count) {
        juce::MemoryOutputStream members;

        for (int i = 0; i < count; ++i)
            members << "\"p" << i << "\": 0, ";

        return members.toString();
    };

    struct FileCase
    {
        const char* label;
        juce::String text;
        bool offered;
    };

    // The first row totals exactly maxJsonValues (13 + items). The third row swaps array items for
    // product members one for one, so the total stays the same while maxJsonMembers - 1 extra
    // members reach the member bound. The fourth row, with maxJsonMembers extra members, goes over
    // it.
    const int items = hvupdate::maxJsonValues - 13;
    const FileCase cases[] = {
        { "the most values", record ({}, items), true },
        { "one value more", record ({}, items + 1), false },
        { "the most products", record (otherProducts (hvupdate::maxJsonMembers - 1), items - (hvupdate::maxJsonMembers - 1)), true },
        { "one product more", record (otherProducts (hvupdate::maxJsonMembers), 1), false },
        { "80,000 products", record (otherProducts (80000), 1), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (feedFile().replaceWithText (c.text));
        // The returned shared_ptr is released at the end of this statement, so each row's service
        // is new and reads the file just written.
        EXPECT_EQ (hvupdate::Service::getShared()->getUpdateInfo ("tarneltube", "1.0.0").isValid(), c.offered);
    }
}

TEST_F (UpdateService, NoCacheNoOffer)
{
    // With no record written, the empty cache gives no offer and sets no error.
    const auto service = hvupdate::Service::getShared();
    EXPECT_FALSE (service->getUpdateInfo ("tarneltube", "0.0.1").isValid());
    EXPECT_TRUE (service->getLastError().isEmpty());
}
} // namespace
