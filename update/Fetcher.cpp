#include "update/Fetcher.h"

#include "platform/Platform.h"
#include "update/FeedRules.h"
#include "update/JsonObject.h"
#include "update/JsonText.h"
#include "update/ModuleAnchor.h"
#include "update/RedirectRule.h"
#include "update/UpdateFiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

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

// Abandoned checks handed to threads of their own when JUCE shut down, not yet ended.
std::atomic<int> checksLeftToEnd { 0 };

// A check's outcome, filled in by the writer (a feed too large to keep turns
// into an error there).
struct CheckRecord
{
    juce::var feed;
    juce::String error;
    juce::WaitableEvent done;
};
} // namespace

// Watches a check from a thread of its own, from the start of its first
// request to the end of its last: when the check is told to stop or runs past
// its deadline, it cancels the request there. The framework's cancel removes
// curl's handle, which waits for curl's name lookup to end (seconds when no
// name server answers), so no thread that stops a check ever runs it.
class Service::Fetcher::Watch : private juce::Thread
{
public:
    explicit Watch (Fetcher& f) : juce::Thread ("Halvern update watch"), fetcher (f)
    {
        // Should it not start, curl's own time-outs still end a dead request.
        startThread (juce::Thread::Priority::low);
    }

    ~Watch() override
    {
        over.store (true);
        fetcher.wakeWatch.signal();
        waitForThreadToExit (-1); // it ends at the signal, or once its cancel is done
    }

private:
    void run() override
    {
        keepModuleLoadedWhileThisThreadRuns();
        const bool woken = fetcher.wakeWatch.wait (fetcher.deadlineMs);

        if (! over.load())
            fetcher.cancelRequest (! woken);
    }

    Fetcher& fetcher;
    std::atomic<bool> over { false };
};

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
    // on into JUCE's teardown. A stopped check ends by itself at every step:
    // its watch cancels a connecting request, curl's time-outs end one that
    // hangs on, it looks at the stop between reads, the feed it reads is
    // bounded before the framework parses it, and the wait for its record
    // looks at the stop every turn.
    abandon();
    waitForThreadToExit (-1);
}

void Service::Fetcher::abandon()
{
    signalThreadShouldExit();
    wakeWatch.signal();
}

void Service::Fetcher::setActiveStream (juce::WebInputStream* stream)
{
    const juce::ScopedLock sl (streamLock);
    activeStream = stream;
}

void Service::Fetcher::cancelRequest (bool pastDeadline)
{
    const juce::ScopedLock sl (streamLock);

    if (pastDeadline)
        expired.store (true);

    if (activeStream != nullptr)
        activeStream->cancel();
}

void Service::Fetcher::run()
{
    keepModuleLoadedWhileThisThreadRuns();

    juce::MemoryBlock body;
    juce::String error;
    auto address = getFeedUrl();

    {
        const Watch watch (*this);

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
    const bool connected = ! shouldStop() && stream->connect (nullptr);

    // Where reads end by themselves, only while it connects: the framework
    // reads the stream's state without its lock in every other call, so a
    // cancel must not run beside them. The stop is looked at between reads.
    if constexpr (! platform::webReadsNeedCancelling)
        setActiveStream (nullptr);

    Hop hop;

    if (! shouldStop())
    {
        // curl reports a refused or failed connection as a finished transfer without a status.
        if (! connected || stream->getStatusCode() <= 0)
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
    int running = checksLeftToEnd.load();
    auto* checks = getInstanceWithoutCreating();

    if (checks == nullptr)
        return running;

    const juce::ScopedLock sl (checks->lock);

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
    std::vector<std::unique_ptr<Service::Fetcher>> left;

    {
        const juce::ScopedLock sl (lock);
        left.swap (fetchers);
    }

    // Neither the last instance's end nor the module's unloading waits for
    // the network: a check still running gets a thread that deletes it once
    // it has ended, and both keep the module loaded meanwhile. Past JUCE's
    // shutdown they touch only themselves, the stream and curl: the check was
    // told to stop, so it posts nothing and writes nothing. Where threads
    // cannot keep the module, the fetcher's destructor waits, which is short
    // there: the framework's cancel returns at once.
    for (auto& fetcher : left)
    {
        if (! platform::threadsCanKeepTheirModuleLoaded || ! fetcher->isThreadRunning())
            continue;

        auto* running = fetcher.release();
        ++checksLeftToEnd;

        // Not JUCE's Thread::launch: its thread can delete itself while the
        // launching thread still unlocks it.
        try
        {
            std::thread ([running] {
                keepModuleLoadedWhileThisThreadRuns();
                delete running; // waits for its thread
                --checksLeftToEnd;
            }).detach();
        }
        catch (const std::system_error&)
        {
            fetcher.reset (running);
            --checksLeftToEnd;
        }
    }

    left.clear();
    clearSingletonInstance();
}
} // namespace hvupdate
