#include "update/Fetcher.h"

#include "update/FeedRules.h"
#include "update/JsonObject.h"
#include "update/JsonText.h"
#include "update/RedirectRule.h"
#include "update/UpdateFiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

namespace hvupdate
{
namespace
{
constexpr const char* requestHeaders = "Accept: application/json\r\nCache-Control: no-cache\r\n";
// How often a check waiting for its record to land looks whether it was stopped.
constexpr int recordWaitTurnMs = 50;

bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

juce::String connectionFailureText()
{
    return "Could not reach " + siteHostName() + ". Check your internet connection.";
}

juce::String statusText (int status)
{
    return "The update server answered " + juce::String (status) + ".";
}

// Calls onExpiry once the time is up, unless it is destroyed before.
class Deadline : private juce::Thread
{
public:
    Deadline (int ms, std::function<void()> expiry)
        : juce::Thread ("Halvern update deadline"), timeMs (ms), onExpiry (std::move (expiry))
    {
        // Should it not start, curl's speed floor still ends a dead request.
        startThread (juce::Thread::Priority::low);
    }

    ~Deadline() override
    {
        done.signal();
        waitForThreadToExit (-1); // it ends at the signal
    }

private:
    void run() override
    {
        if (! done.wait (timeMs))
            onExpiry();
    }

    const int timeMs;
    std::function<void()> onExpiry;
    juce::WaitableEvent done;
};

// Whether the body is UTF-8 text throughout. JUCE's own test stops at a zero
// byte, so the bytes after one are tested on their own.
bool isUtf8 (const juce::MemoryBlock& body)
{
    const auto* data = static_cast<const char*> (body.getData());
    const auto* const end = data + body.getSize();

    while (data < end)
    {
        const auto* zero = static_cast<const char*> (std::memchr (data, 0, static_cast<size_t> (end - data)));
        const auto* const stop = zero != nullptr ? zero : end;

        if (! juce::CharPointer_UTF8::isValidString (data, static_cast<int> (stop - data)))
            return false;

        data = stop + 1;
    }

    return true;
}

// Records a finished check in "feed.json" (the caller holds the lock). A feed
// too large to keep there counts as too large: only the attempt is recorded,
// so the next start does not check again at once. A write that fails for
// another reason (no folder) still hands the feed over.
void recordCheck (const juce::File& feedFile, juce::int64 now, juce::var& feed, juce::String& error)
{
    auto record = readJsonFile (feedFile);

    if (! isJsonObject (record))
        record = new juce::DynamicObject();

    record.getDynamicObject()->setProperty ("attemptedAt", now);

    if (error.isEmpty())
    {
        auto withFeed = record.clone();
        withFeed.getDynamicObject()->setProperty ("fetchedAt", now);
        withFeed.getDynamicObject()->setProperty ("feed", feed);

        bool tooLarge = false;

        if (writeJsonFile (feedFile, withFeed, &tooLarge) || ! tooLarge)
            return;

        error = "The update feed is unexpectedly large.";
        feed = juce::var();
    }

    writeJsonFile (feedFile, record);
}

// A check's outcome, filled in by the writer (a feed too large to keep turns
// into an error there).
struct CheckRecord
{
    juce::var feed;
    juce::String error;
    juce::WaitableEvent done;
};
} // namespace

void Service::ResultSlot::detach()
{
    const juce::ScopedLock sl (lock);
    service = nullptr;
}

void Service::ResultSlot::post (const juce::var& feed, const juce::String& error, juce::int64 timeMs)
{
    // Held while posting, so the service cannot go half-way through; posting
    // only copies into memory.
    const juce::ScopedLock sl (lock);

    if (service != nullptr)
        service->postResult (feed, error, timeMs);
}

Service::Fetcher::Fetcher (Service& service, int deadline)
    : juce::Thread ("Halvern update check"),
      resultSlot (service.resultSlot),
      deadlineMs (deadline)
{
}

Service::Fetcher::~Fetcher()
{
    // Waited for without a limit, never killed as JUCE's stopThread kills a
    // thread that outlasts its wait: a killed thread aborts the host, or runs
    // on into JUCE's teardown. A stopped check ends soon at every step: its
    // request is cancelled, its deadline ends a request that hangs on, the
    // feed it reads is bounded before the framework parses it, and the wait
    // for its record looks at the stop every turn.
    abandon();
    waitForThreadToExit (-1);
}

void Service::Fetcher::abandon()
{
    signalThreadShouldExit();

    const juce::ScopedLock sl (streamLock);

    if (activeStream != nullptr)
        activeStream->cancel();
}

void Service::Fetcher::setActiveStream (juce::WebInputStream* stream)
{
    const juce::ScopedLock sl (streamLock);
    activeStream = stream;
}

void Service::Fetcher::expire()
{
    const juce::ScopedLock sl (streamLock);
    expired.store (true);

    if (activeStream != nullptr)
        activeStream->cancel();
}

void Service::Fetcher::run()
{
    juce::MemoryBlock body;
    juce::String error;
    auto address = getFeedUrl();

    {
        const Deadline deadline (deadlineMs, [this] { expire(); });

        // Redirects are followed here rather than by curl, so that every hop is
        // checked against the allowed links before it is contacted.
        for (int redirects = 0;; ++redirects)
        {
            const auto hop = request (address, redirects, body);

            if (hop.redirectTo.isEmpty())
            {
                error = hop.error;
                break;
            }

            address = hop.redirectTo;
        }
    }

    // A check past its deadline failed as one that never got through.
    if (expired.load())
        error = connectionFailureText();

    if (threadShouldExit())
        return;

    const auto now = juce::Time::currentTimeMillis();
    juce::var feed;

    if (error.isEmpty())
    {
        // A compressed or otherwise binary body is no feed; it is never decoded.
        if (isUtf8 (body))
            feed = parseJsonText (juce::String::fromUTF8 (static_cast<const char*> (body.getData()),
                                                          static_cast<int> (body.getSize())),
                                  feedLimits);

        if (! isValidFeed (feed))
            error = "The update feed could not be read.";
    }

    // The attempt is recorded once the lock is free, however long another
    // process holds it, and only then handed over: whoever next reads
    // "feed.json" sees it. The record stays queued if this check is stopped.
    auto record = std::make_shared<CheckRecord>();
    record->feed = std::move (feed);
    record->error = error;

    queueLockedWrite ([record, feedFile = getFeedFile(), now] {
        recordCheck (feedFile, now, record->feed, record->error);
        record->done.signal();
    });

    while (! record->done.wait (recordWaitTurnMs))
        if (threadShouldExit())
            return;

    resultSlot->post (record->feed, record->error, now);
}

Service::Fetcher::Hop Service::Fetcher::request (const juce::String& address, int redirectsFollowed, juce::MemoryBlock& body)
{
    auto stream = std::make_unique<juce::WebInputStream> (juce::URL (address), false);
    stream->withExtraHeaders (requestHeaders)
        .withConnectionTimeout (connectionTimeoutMs)
        .withNumRedirectsToFollow (0);

    // Registered before the stop test: a stop or deadline that comes later cancels the stream.
    setActiveStream (stream.get());
    Hop hop;

    if (! shouldStop())
    {
        // curl reports a refused or failed connection as a finished transfer without a status.
        if (! stream->connect (nullptr) || stream->getStatusCode() <= 0)
        {
            if (! threadShouldExit())
                hop.error = connectionFailureText();
        }
        else if (const int status = stream->getStatusCode(); status != 200)
        {
            if (isRedirectStatus (status) && redirectsFollowed < maxRedirects)
                hop.redirectTo = resolveRedirect (address, stream->getResponseHeaders()["Location"]);

            if (hop.redirectTo.isEmpty())
                hop.error = statusText (status);
        }
        else
        {
            readBody (*stream, body, hop.error);
        }
    }

    setActiveStream (nullptr);
    return hop;
}

void Service::Fetcher::readBody (juce::WebInputStream& stream, juce::MemoryBlock& body, juce::String& error)
{
    std::array<char, readChunkBytes> chunk;

    while (! shouldStop())
    {
        if (stream.isExhausted())
            break;

        const int bytesRead = stream.read (chunk.data(), readChunkBytes);

        if (bytesRead <= 0)
            break;

        body.append (chunk.data(), static_cast<size_t> (bytesRead));

        if (body.getSize() > maxFeedBytes)
        {
            error = "The update feed is unexpectedly large.";
            break;
        }
    }
}

JUCE_IMPLEMENT_SINGLETON (AbandonedChecks)

void AbandonedChecks::add (std::unique_ptr<Service::Fetcher> fetcher)
{
    fetcher->abandon();

    if (! fetcher->isThreadRunning())
        return; // ended: deleting it waits for nothing

    auto* checks = getInstance();
    const juce::ScopedLock sl (checks->lock);
    checks->removeFinished();
    checks->fetchers.push_back (std::move (fetcher));
}

int AbandonedChecks::countRunning()
{
    auto* checks = getInstanceWithoutCreating();

    if (checks == nullptr)
        return 0;

    const juce::ScopedLock sl (checks->lock);
    int running = 0;

    for (const auto& fetcher : checks->fetchers)
        if (fetcher->isThreadRunning())
            ++running;

    return running;
}

void AbandonedChecks::removeFinished()
{
    fetchers.erase (std::remove_if (fetchers.begin(), fetchers.end(),
                                    [] (const auto& fetcher) { return ! fetcher->isThreadRunning(); }),
                    fetchers.end());
}

bool waitForUpdateWork (int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    const auto remainingMs = [&] {
        return timeoutMs < 0 ? -1 : juce::jmax (0, timeoutMs - static_cast<int> (juce::Time::getMillisecondCounter() - start));
    };

    while (AbandonedChecks::countRunning() > 0)
    {
        if (remainingMs() == 0)
            return false;

        juce::Thread::sleep (5);
    }

    return waitForQueuedWrites (remainingMs());
}

AbandonedChecks::~AbandonedChecks()
{
    // Each destructor cancels its request and waits for its thread to end.
    {
        const juce::ScopedLock sl (lock);
        fetchers.clear();
    }

    clearSingletonInstance();
}
} // namespace hvupdate
