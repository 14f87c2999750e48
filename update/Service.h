#pragma once

#include "update/UpdateInfo.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace hvupdate
{
// The process-wide update checker, shared by every update pill. It caches the
// last accepted feed, runs at most one feed check at a time on a worker thread
// and tells its listeners on the message thread when a check has finished.
class Service : public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void updateCheckFinished() = 0;
    };

    class Fetcher;
    struct ResultSlot;

    // Checks run at most this often: after a good fetch, and after any attempt.
    static constexpr juce::int64 fetchIntervalMs = 72'000'000;
    static constexpr juce::int64 attemptIntervalMs = 3'600'000;

    // The live service, created when none exists; it lives while someone holds it.
    static std::shared_ptr<Service> getShared();

    ~Service() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Picks up a feed another process fetched, then starts a check when one is due.
    void checkIfDue();

    // The offer to show for a product running currentVersion; empty when there is none.
    // The first call reads the cache from "feed.json" unless checkIfDue did.
    UpdateInfo getUpdateInfo (const juce::String& productId, const juce::String& currentVersion);

    // Whether a check has been started and its result not yet handed over.
    bool isChecking() const noexcept { return checking.load(); }

    // The error text of the last finished check; empty after a success.
    juce::String getLastError() const;

    // The user's choices in "state.json".
    static bool isEnabled();
    static bool isSkipped (const juce::String& productId, const juce::String& offeredVersion);
    // Counts at once in this process and reaches "state.json" as soon as no
    // other process holds the update files' lock; never waits for it.
    static void setSkipped (const juce::String& productId, const juce::String& version);

    // Called once per check by the fetcher thread.
    void postResult (const juce::var& feed, const juce::String& error, juce::int64 timeMs);

private:
    Service();

    // Queues a write of the skips not yet in "state.json", if any.
    static void queuePendingSkips();

    void handleAsyncUpdate() override;
    // Takes the feed of a "feed.json" record when it was fetched later than the cache.
    void loadCachedFeed (const juce::var& file);
    void startCheck();

    juce::CriticalSection lock;
    juce::var cachedFeed;
    juce::int64 cachedFetchedAt = 0;
    juce::String lastError;
    juce::var pendingFeed;
    juce::String pendingError;
    juce::int64 pendingTime = 0;
    bool pendingReady = false;
    std::atomic<bool> checking { false };
    // Whether "feed.json" has been read yet. A new service reads it first when
    // asked (an editor opening asks checkIfDue, then getUpdateInfo), so one
    // read serves an editor's opening. Message thread only.
    bool cacheLoaded = false;
    // Where the fetcher posts; it outlives the service when closing leaves a check running.
    std::shared_ptr<ResultSlot> resultSlot;
    std::unique_ptr<Fetcher> fetcher;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Service)
};
} // namespace hvupdate
