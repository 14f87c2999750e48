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
    static constexpr int readChunkBytes = 8192;
    static constexpr size_t maxFeedBytes = 1024 * 1024;
    // What a feed may hold: "feed.json" keeps it one level down, beside its two
    // stamps and whatever other keys the file has (96 values in all), and must
    // stay readable.
    static constexpr JsonLimits feedLimits { maxJsonDepth - 1, maxJsonMembers, maxJsonValues - 96 };

    // One check may take this long in all, redirects included; a body that
    // trickles in just above curl's speed floor would otherwise hold it for
    // over an hour. A slow but working line fetches a feed in seconds.
    static constexpr int checkDeadlineMs = 60000;

    explicit Fetcher (Service& owner, int deadlineMs = checkDeadlineMs);
    // Stops the check and waits for its thread.
    ~Fetcher() override;

    void run() override;

    // Tells the check to stop and cancels a request in flight, without waiting.
    void abandon();

private:
    // Result of one request: a redirect target to follow, or the end of the check.
    struct Hop
    {
        juce::String redirectTo;
        juce::String error;
    };

    Hop request (const juce::String& address, int redirectsFollowed, juce::MemoryBlock& body);
    void readBody (juce::WebInputStream& stream, juce::MemoryBlock& body, juce::String& error);
    void setActiveStream (juce::WebInputStream* stream);
    bool shouldStop() const { return threadShouldExit() || expired.load(); }
    void expire();

    const std::shared_ptr<ResultSlot> resultSlot;
    const int deadlineMs;
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;
    std::atomic<bool> expired { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fetcher)
};

// Checks whose service went while they still ran. Each was told to stop and
// ends by itself; a finished one is deleted when the next one comes. Those
// still running when JUCE shuts down (the last plug-in instance or the
// program goes) are waited for then, so no thread runs the code of an
// unloaded module.
class AbandonedChecks : private juce::DeletedAtShutdown
{
public:
    // Takes over a fetcher (told to stop first); deletes it at once when its thread has ended.
    static void add (std::unique_ptr<Service::Fetcher> fetcher);
    // Abandoned checks whose thread has not ended yet.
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
