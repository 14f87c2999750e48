#pragma once

#include "update/Service.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace hvupdate
{
// The worker thread of one update check: downloads the feed, bounds and checks
// it, records the attempt in "feed.json" and posts the outcome to its service.
class Service::Fetcher : public juce::Thread
{
public:
    static constexpr int connectionTimeoutMs = 8000; // never 0: curl would wait forever
    static constexpr int maxRedirects = 3;
    static constexpr int readChunkBytes = 8192;
    static constexpr size_t maxFeedBytes = 1024 * 1024;

    // One check may take this long in all, redirects included; a body that
    // trickles in just above curl's speed floor would otherwise hold it for
    // over an hour. A slow but working line fetches a feed in seconds.
    static constexpr int checkDeadlineMs = 60000;

    explicit Fetcher (Service& owner, int deadlineMs = checkDeadlineMs);
    ~Fetcher() override;

    void run() override;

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

    Service& owner;
    const int deadlineMs;
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;
    std::atomic<bool> expired { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fetcher)
};
} // namespace hvupdate
