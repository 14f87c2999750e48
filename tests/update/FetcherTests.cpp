// Feed checks against a real HTTP server on 127.0.0.1, from the due check to the
// listeners on the message thread.
#include "UpdateTestSupport.h"

#include "LocalHttpServer.h"
#include "update/FeedRules.h"
#include "update/Fetcher.h"
#include "update/Service.h"
#include "update/UpdateFiles.h"

#include <ctime>
#include <thread>

namespace
{
using updatetest::hourMs;
using updatetest::LocalHttpServer;
using updatetest::nowMs;
using updatetest::RecordingListener;

constexpr size_t feedLimit = 1024 * 1024;

std::string feedText (const char* version, size_t padToBytes = 0)
{
    auto text = updatetest::feedJson (version).toStdString();

    if (padToBytes > text.size())
        text.insert (1, padToBytes - text.size(), ' ');

    return text;
}

// A good feed with one more top-level key; the feed itself nests 4 levels.
std::string feedWithExtra (const char* version, const juce::String& extraJson)
{
    auto text = feedText (version);
    text.insert (1, ("\"extra\": " + extraJson + ", ").toStdString());
    return text;
}

// A good feed with an object of the most members an object may have and an
// array that brings the values to the most a feed may hold, or so many more.
std::string feedAtTheBounds (const char* version, int extraValues, int extraMembers)
{
    juce::StringArray members;

    for (int i = 0; i < hvupdate::maxJsonMembers + extraMembers; ++i)
        members.add ("\"k" + juce::String (i) + "\": 0");

    // The feed holds 12 values besides the members and the array's items.
    const int items = hvupdate::Service::Fetcher::feedLimits.values - 12 - members.size() + extraValues;
    const auto array = "[" + juce::String::repeatedString ("0,", items - 1) + "0]";
    return feedWithExtra (version, "{\"members\": {" + members.joinIntoString (", ") + "}, \"items\": " + array + "}");
}

// A good feed with one more object of as many members as a fetch takes (up to
// 1 MiB): members are what the framework's reader slows down on.
std::string feedOfManyMembers (const char* version)
{
    const auto base = feedText (version);
    std::string members;

    for (int i = 0; base.size() + members.size() + 32 < feedLimit; ++i)
        members += (i == 0 ? "\"k" : ",\"k") + std::to_string (i) + "\":0";

    return feedWithExtra (version, juce::String ("{" + members + "}"));
}

// What JUCE logs meanwhile, such as a thread it had to kill.
class LogRecorder : public juce::Logger
{
public:
    LogRecorder() { juce::Logger::setCurrentLogger (this); }
    ~LogRecorder() override { juce::Logger::setCurrentLogger (nullptr); }

    juce::String getText() const
    {
        const juce::ScopedLock sl (lock);
        return text;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        text << message << "\n";
    }

    juce::CriticalSection lock;
    juce::String text;
};

std::string gzipped (const std::string& text)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zip (out, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        zip.write (text.data(), text.size());
    }
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

// The product's name written in Latin-1, as a misconfigured server might send it.
std::string latin1Name (std::string text)
{
    const std::string name = "Tarnel Tube";
    return text.replace (text.find (name), name.size(), "Tarnel R\xf6hre");
}

LocalHttpServer::Response ok (std::string body)
{
    return { 200, { { "Content-Type", "application/json" } }, std::move (body) };
}

LocalHttpServer::Response redirect (int status, const juce::String& location)
{
    return { status, { { "Server", "tt-test" }, { "Location", location } }, {} };
}

struct CheckCase
{
    const char* name;
    const char* path;      // requested path; nullptr: no server at that address
    const char* error;     // expected error text, "" for success
    const char* offered;   // version offered afterwards
    int goodRequests = -1; // requests expected to reach "/good", -1: not checked
};

const CheckCase checkCases[] = {
    { "GoodFeed", "/good", "", "1.3.0", 1 },
    { "NotFound", "/missing", "The update server answered 404.", "1.1.0" },
    { "BodyOfExactlyOneMebibyte", "/exact", "", "1.4.0" },
    { "BodyOneByteOverOneMebibyte", "/over", "The update feed is unexpectedly large.", "1.1.0" },
    { "EmptyBody", "/empty", "The update feed could not be read.", "1.1.0" },
    { "JsonArray", "/array", "The update feed could not be read.", "1.1.0" },
    { "SchemaTwo", "/schema2", "The update feed could not be read.", "1.1.0" },
    { "NotJson", "/html", "The update feed could not be read.", "1.1.0" },
    // Bytes that are no UTF-8 text are refused before they are decoded.
    { "CompressedBody", "/gzip", "The update feed could not be read.", "1.1.0" },
    { "InvalidUtf8InAText", "/latin1", "The update feed could not be read.", "1.1.0" },
    { "InvalidUtf8AfterAZeroByte", "/zero", "The update feed could not be read.", "1.1.0" },
    // "feed.json" holds the feed one level down, so a feed may nest 31 levels.
    { "FeedNestedThirtyOneLevels", "/nested31", "", "1.3.0" },
    { "FeedNestedThirtyTwoLevels", "/nested32", "The update feed could not be read.", "1.1.0" },
    // Valid and small, but written out in "feed.json" it would pass 2 MiB.
    { "FeedTooLargeToKeep", "/grows", "The update feed is unexpectedly large.", "1.1.0" },
    // The largest feed accepted is kept in "feed.json" and read from there.
    { "FeedAtTheBounds", "/bounds", "", "1.3.0" },
    { "FeedOneValueOverTheBound", "/values", "The update feed could not be read.", "1.1.0" },
    { "FeedOneMemberOverTheBound", "/members", "The update feed could not be read.", "1.1.0" },
    { "FeedOfManyMembers", "/many", "The update feed could not be read.", "1.1.0" },
    { "FeedNestedHundredThousandLevels", "/nested100k", "The update feed could not be read.", "1.1.0" },
    { "ThreeRedirectsFollowed", "/r3", "", "1.3.0", 1 },
    { "FourthRedirectRefused", "/r4", "The update server answered 302.", "1.1.0", 0 },
    { "RedirectToPlainHttpElsewhereRefused", "/away", "The update server answered 302.", "1.1.0", 0 },
    { "RedirectWithLoopbackAsUserInfoRefused", "/userinfo", "The update server answered 302.", "1.1.0", 0 },
    { "RedirectToLoopbackLookalikeRefused", "/lookalike", "The update server answered 301.", "1.1.0", 0 },
#if JUCE_WINDOWS
    // WinINet keeps a Location header that comes first, so the redirect is followed.
    { "RedirectWithLocationFirst", "/location-first", "", "1.3.0", 1 },
#else
    // JUCE 7's curl reader drops the first header after the status line; a
    // redirect that loses its target must fail, not go anywhere else.
    { "RedirectWithLocationFirst", "/location-first", "The update server answered 302.", "1.1.0", 0 },
#endif
    { "NoServer", nullptr, "Could not reach halvern.example. Check your internet connection.", "1.1.0" },
};

class FeedCheck : public updatetest::UpdateDirTest
{
protected:
    void SetUp() override
    {
        UpdateDirTest::SetUp();
        ASSERT_TRUE (server.isListening());

        server.setRoute ("/good", ok (feedText ("1.3.0")));
        server.setRoute ("/exact", ok (feedText ("1.4.0", feedLimit)));
        server.setRoute ("/over", ok (feedText ("1.4.0", feedLimit + 1)));
        server.setRoute ("/empty", ok (""));
        server.setRoute ("/array", ok ("[1, 2]"));
        server.setRoute ("/schema2", ok (juce::String (feedText ("1.3.0")).replace ("\"schema\": 1", "\"schema\": 2").toStdString()));
        server.setRoute ("/html", ok ("<html>nope</html>"));
        server.setRoute ("/gzip", ok (gzipped (feedText ("1.3.0"))));
        server.setRoute ("/latin1", ok (latin1Name (feedText ("1.3.0"))));
        server.setRoute ("/zero", ok (feedText ("1.3.0") + std::string (1, '\0') + "\xff"));
        server.setRoute ("/nested31", ok (feedWithExtra ("1.3.0", updatetest::nestedArrays (30))));
        server.setRoute ("/nested32", ok (feedWithExtra ("1.3.0", updatetest::nestedArrays (31))));
        // Each control character is written as a six-character escape.
        server.setRoute ("/grows", ok (feedWithExtra ("1.3.0", "\"" + juce::String::repeatedString ("\x01", 400000) + "\"")));
        server.setRoute ("/bounds", ok (feedAtTheBounds ("1.3.0", 0, 0)));
        server.setRoute ("/values", ok (feedAtTheBounds ("1.3.0", 1, 0)));
        server.setRoute ("/members", ok (feedAtTheBounds ("1.3.0", 0, 1)));
        server.setRoute ("/many", ok (feedOfManyMembers ("1.3.0")));
        server.setRoute ("/nested100k", ok (updatetest::nestedArrays (100000).toStdString()));
        server.setRoute ("/r1", redirect (302, "/good"));
        server.setRoute ("/r2", redirect (301, server.urlFor ("/r1")));
        server.setRoute ("/r3", redirect (307, "r2"));
        server.setRoute ("/r4", redirect (308, "/r3"));
        server.setRoute ("/away", redirect (302, "http://a.example/good"));
        // The host here is this server again, so curl would fetch "/good" if it were followed.
        server.setRoute ("/userinfo", redirect (302, server.urlFor ("/good").replace ("http://", "http://127.0.0.1:1@")));
        server.setRoute ("/lookalike", redirect (301, "http://127.0.0.1.a.example/good"));
        server.setRoute ("/location-first", { 302, { { "Location", "/good" }, { "Server", "tt-test" } }, {} });
        server.setRoute ("/hang", { 200, {}, {}, true });

        // An older good feed, due again: checks must keep it unless they bring a better one.
        seededAt = nowMs() - 21 * hourMs;
        juce::var record (new juce::DynamicObject());
        record.getDynamicObject()->setProperty ("attemptedAt", seededAt);
        record.getDynamicObject()->setProperty ("fetchedAt", seededAt);
        record.getDynamicObject()->setProperty ("feed", juce::JSON::parse (juce::String (feedText ("1.1.0"))));
        record.getDynamicObject()->setProperty ("note", "kept");
        hvupdate::writeJsonFile (feedFile(), record);
    }

    juce::int64 stamp (const char* name) const
    {
        return static_cast<juce::int64> (hvupdate::readJsonFile (feedFile()).getProperty (juce::Identifier (name), 0));
    }

    LocalHttpServer server;
    juce::int64 seededAt = 0;
};

class FeedCheckCases : public FeedCheck, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P (FeedCheckCases, OutcomeStampsAndNotification)
{
    const auto& c = GetParam();
    updatetest::setEnv ("HALVERN_UPDATE_FEED", c.path != nullptr ? server.urlFor (c.path)
                                                                  : "http://127.0.0.1:" + juce::String (updatetest::findClosedPort()) + "/updates.json");

    auto service = hvupdate::Service::getShared();
    RecordingListener listener;
    service->addListener (&listener);
    EXPECT_EQ (service->getUpdateInfo ("tarneltube", "1.0.0").version, "1.1.0");

    const auto startedAt = nowMs();
    service->checkIfDue();
    ASSERT_TRUE (service->isChecking());
    ASSERT_TRUE (updatetest::pumpUntil ([&] { return listener.calls > 0; }, 30000));
    updatetest::pumpUntil ([] { return false; }, 50);

    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_FALSE (service->isChecking());
    EXPECT_EQ (service->getLastError(), c.error);
    EXPECT_EQ (service->getUpdateInfo ("tarneltube", "1.0.0").version, c.offered);

    const auto attemptedAt = stamp ("attemptedAt");
    EXPECT_GE (attemptedAt, startedAt);
    EXPECT_EQ (stamp ("fetchedAt"), juce::String (c.error).isEmpty() ? attemptedAt : seededAt);
    EXPECT_EQ (hvupdate::readJsonFile (feedFile()).getProperty ("note", {}).toString(), "kept");

    // A new service reads the same answer from the file.
    service->removeListener (&listener);
    service.reset();
    EXPECT_EQ (hvupdate::Service::getShared()->getUpdateInfo ("tarneltube", "1.0.0").version, c.offered);

    for (const auto& request : server.getRequests())
    {
        EXPECT_TRUE (request.contains ("\nAccept: application/json")) << request;
        EXPECT_TRUE (request.contains ("\nCache-Control: no-cache")) << request;
    }

    if (c.goodRequests >= 0)
    {
        EXPECT_EQ (server.countRequests ("/good"), c.goodRequests);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, FeedCheckCases, ::testing::ValuesIn (checkCases),
                          [] (const ::testing::TestParamInfo<CheckCase>& param) { return std::string (param.param.name); });

TEST_F (FeedCheck, ClosingDuringAHangingRequestEndsQuietly)
{
    feedFile().deleteFile();
    updatetest::setEnv ("HALVERN_UPDATE_FEED", server.urlFor ("/hang"));

    auto service = hvupdate::Service::getShared();
    RecordingListener listener;
    service->addListener (&listener);
    service->checkIfDue();
    ASSERT_TRUE (service->isChecking());

    // Wait until the request sits in the server, unanswered.
    ASSERT_TRUE (updatetest::pumpUntil ([&] { return server.countRequests ("/hang") > 0; }, 10000));
    updatetest::pumpUntil ([] { return false; }, 200);

    const auto before = juce::Time::getMillisecondCounter();
    service->removeListener (&listener);
    service.reset(); // the last holder: the fetcher is cancelled and left to end
    const auto closingMs = juce::Time::getMillisecondCounter() - before;

    EXPECT_LT (closingMs, 3000u);
    ASSERT_TRUE (hvupdate::waitForUpdateWork (20000));
    updatetest::pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_FALSE (feedFile().exists());
}

// Closing never waits for a check. Here the check has its answer and waits for
// the update files, which another thread holds until closing has returned; it
// then ends as a stopped check does, without a post, while its record still
// lands once the files are free: the answer did come, so the throttle holds.
TEST_F (FeedCheck, ClosingReturnsWhileTheCheckIsStillStuck)
{
    auto gate = std::make_shared<juce::WaitableEvent>();
    auto gated = ok (feedText ("1.3.0"));
    gated.gate = gate;
    server.setRoute ("/gated", gated);
    updatetest::setEnv ("HALVERN_UPDATE_FEED", server.urlFor ("/gated"));

    auto service = hvupdate::Service::getShared();
    RecordingListener listener;
    service->addListener (&listener);
    service->checkIfDue();
    ASSERT_TRUE (service->isChecking());
    ASSERT_TRUE (updatetest::pumpUntil ([&] { return server.countRequests ("/gated") > 0; }, 10000));

    juce::WaitableEvent held, release;
    bool releasedAfterClosing = false;
    std::thread holder ([&] {
        const hvupdate::ScopedStateLock stateLock (-1);
        held.signal();
        // Only a safety net: were closing to wait for the check, both would wait for ever.
        releasedAfterClosing = release.wait (5000);
    });
    ASSERT_TRUE (held.wait (10000));

    // The answer arrives; the check reads it and queues its record, which cannot
    // land while the holder has the files.
    gate->signal();
    ASSERT_TRUE (updatetest::pumpUntil ([] { return ! hvupdate::waitForQueuedWrites (0); }, 10000));

    service->removeListener (&listener);
    service.reset(); // the last holder
    release.signal();
    holder.join();
    EXPECT_TRUE (releasedAfterClosing);

    ASSERT_TRUE (hvupdate::waitForUpdateWork (20000));
    EXPECT_EQ (listener.calls, 0);
    EXPECT_GT (stamp ("attemptedAt"), seededAt);
    EXPECT_EQ (hvupdate::Service::getShared()->getUpdateInfo ("tarneltube", "1.0.0").version, "1.3.0");
}

// The last instance goes while its check reads a feed of many members; then
// JUCE shuts down, as it does when the plug-in's last instance is gone. The
// stopped check ends by itself: the framework never has to kill it (which
// aborts the host, or leaves the thread using JUCE's string pool after
// teardown).
TEST_F (FeedCheck, ClosingWhileTheCheckReadsAFeedOfManyMembersNeverKillsIt)
{
    const auto body = feedOfManyMembers ("1.3.0");
    ASSERT_LE (body.size(), feedLimit);
    auto response = ok (body);
    response.awaitHangUp = true;
    server.setRoute ("/slow-members", response);
    updatetest::setEnv ("HALVERN_UPDATE_FEED", server.urlFor ("/slow-members"));
    const LogRecorder log;

    auto service = hvupdate::Service::getShared();
    service->checkIfDue();
    ASSERT_TRUE (service->isChecking());
    // The check is past the network once the client has hung up, and busy
    // with the body once the process has since spent a quarter of a second's
    // work (the reading that follows the hang-up takes a few milliseconds), or
    // it is over.
    ASSERT_TRUE (updatetest::pumpUntil ([&] { return server.countHungUp ("/slow-members") > 0; }, 10000));
    const auto hungUpAt = std::clock();
    updatetest::pumpUntil ([&] { return ! service->isChecking() || std::clock() - hungUpAt > CLOCKS_PER_SEC / 4; }, 30000);

    service.reset(); // the last holder: the check is stopped and left to end
    hvupdate::AbandonedChecks::deleteInstance();

    EXPECT_TRUE (hvupdate::waitForUpdateWork (30000));
    EXPECT_EQ (hvupdate::AbandonedChecks::countRunning(), 0);
    EXPECT_FALSE (log.getText().contains ("killing thread by force")) << log.getText();
}

// A body trickling in above curl's speed floor must not hold a check for
// ever: after its deadline, at the end of the read under way, the check is
// abandoned as one that could not connect.
TEST_F (FeedCheck, ADrippingFeedIsAbandonedAtTheDeadline)
{
    constexpr int deadlineMs = 2000;
    // At 1,000 bytes a second this body would take over a minute and a half,
    // one read about eight seconds.
    server.setRoute ("/drip", { 200, {}, std::string (100000, ' ') + feedText ("1.3.0"), false, 1000 });
    updatetest::setEnv ("HALVERN_UPDATE_FEED", server.urlFor ("/drip"));

    auto service = hvupdate::Service::getShared();
    RecordingListener listener;
    service->addListener (&listener);

    const auto startedAt = nowMs();
    hvupdate::Service::Fetcher fetcher (*service, deadlineMs);
    ASSERT_TRUE (fetcher.startThread());

    EXPECT_TRUE (updatetest::pumpUntil ([&] { return listener.calls > 0; }, deadlineMs + 30000));
    EXPECT_EQ (service->getLastError(), "Could not reach halvern.example. Check your internet connection.");
    EXPECT_EQ (service->getUpdateInfo ("tarneltube", "1.0.0").version, "1.1.0");
    EXPECT_GE (stamp ("attemptedAt"), startedAt);
    EXPECT_EQ (stamp ("fetchedAt"), seededAt);
    EXPECT_EQ (server.countRequests ("/drip"), 1);

    service->removeListener (&listener);
}

TEST_F (FeedCheck, OneCheckAtATime)
{
    updatetest::setEnv ("HALVERN_UPDATE_FEED", server.urlFor ("/good"));
    auto service = hvupdate::Service::getShared();
    RecordingListener listener;
    service->addListener (&listener);

    service->checkIfDue();
    service->checkIfDue();
    ASSERT_TRUE (updatetest::pumpUntil ([&] { return listener.calls > 0; }, 30000));

    // The good fetch makes the next check 20 hours away.
    service->checkIfDue();
    EXPECT_FALSE (service->isChecking());
    updatetest::pumpUntil ([] { return false; }, 100);

    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (server.countRequests ("/good"), 1);
    service->removeListener (&listener);
}
} // namespace
