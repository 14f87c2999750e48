#pragma once

#include "update/JsonText.h"
#include "update/Service.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace hvupdate
{
// The way from a fetcher to its service. The service detaches it when it goes,
// so a check that ends later posts to no one.
struct Service::ResultSlot
{
    explicit ResultSlot (Service& owner) : service (&owner) {}

    void detach();
    // Hands the result to the service, when there still is one.
    void post (const juce::var& feed, const juce::String& error, juce::int64 timeMs);

private:
    juce::CriticalSection lock;
    Service* service;
};

// The worker thread of one update check: downloads the feed, bounds and checks
// it, records the attempt in "feed.json" and posts the outcome to its service.
class Service::Fetcher : public juce::Thread
{
public:
    static constexpr int connectionTimeoutMs = 8000; // never 0: curl would wait forever
    static constexpr int maxRedirects = 3;
    // A read returns once it has this much or the body has ended; where no
    // cancel cuts it short (platform::webReadsNeedCancelling), a stop or the
    // deadline is seen between reads.
    static constexpr int readChunkBytes = 8192;
    static constexpr size_t maxFeedBytes = 1024 * 1024;
    // What a feed may hold: "feed.json" keeps it one level down, beside its two
    // stamps and whatever other keys the file has (96 values in all), and must
    // stay readable.
    static constexpr JsonLimits feedLimits { maxJsonDepth - 1, maxJsonMembers, maxJsonValues - 96 };

    // One check may take this long in all, redirects included, and on Linux
    // one read more (at most 82 s at curl's speed floor of 100 bytes a
    // second); a body that trickles in just above that floor would otherwise
    // hold it for over an hour. A slow but working line fetches a feed in
    // seconds.
    static constexpr int checkDeadlineMs = 60000;

    explicit Fetcher (Service& owner, int deadlineMs = checkDeadlineMs);
    // Stops the check and waits for its thread.
    ~Fetcher() override;

    void run() override;

    // Tells the check to stop and returns at once: the check's watch cancels
    // a request in flight on its own thread.
    void abandon();

private:
    // Result of one request: a redirect target to follow, or the end of the check.
    struct Hop
    {
        juce::String redirectTo;
        juce::String error;
    };

    class Watch;

    Hop request (const juce::String& address, int redirectsFollowed, juce::MemoryBlock& body);
    void readBody (juce::WebInputStream& stream, juce::MemoryBlock& body, juce::String& error);
    void setActiveStream (juce::WebInputStream* stream);
    bool shouldStop() const { return threadShouldExit() || expired.load(); }
    // On the watch's thread: cancels the registered request, if any.
    void cancelRequest (bool pastDeadline);

    const std::shared_ptr<ResultSlot> resultSlot;
    const int deadlineMs;
    // Wakes the watch: the check was told to stop, or is past the network.
    juce::WaitableEvent wakeWatch;
    juce::CriticalSection streamLock;
    // The request another thread may cancel: while it connects, and on Windows to its end.
    juce::WebInputStream* activeStream = nullptr;
    std::atomic<bool> expired { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fetcher)
};

// Checks whose service went while they still ran. Each was told to stop and
// ends by itself; a finished one is deleted when the next one comes. When
// JUCE shuts down (the last plug-in instance or the program goes), those still
// running are left to end where their threads keep the module loaded (a
// cancelled name lookup can hold one for as long as the resolver waits), and
// waited for elsewhere, where a cancel returns at once.
class AbandonedChecks : private juce::DeletedAtShutdown
{
public:
    // Takes over a fetcher (told to stop first); deletes it at once when its thread has ended.
    static void add (std::unique_ptr<Service::Fetcher> fetcher);
    // Abandoned checks whose thread has not ended yet, those left to end by themselves included.
    static int countRunning();

    ~AbandonedChecks() override;

    JUCE_DECLARE_SINGLETON (AbandonedChecks, false)

private:
    AbandonedChecks() = default;
    void removeFinished();

    juce::CriticalSection lock;
    std::vector<std::unique_ptr<Service::Fetcher>> fetchers;

    JUCE_DECLARE_NON_COPYABLE (AbandonedChecks)
};

// For whoever is about to remove the update folder: true once no abandoned
// check runs and every write queued so far has landed or been dropped; false
// when timeoutMs (-1: no limit) passed first. A stopped check still queues its
// record, so its thread is waited for before the writes.
bool waitForUpdateWork (int timeoutMs);
} // namespace hvupdate
