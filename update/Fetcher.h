#pragma once

#include "update/Service.h"

#include <juce_core/juce_core.h>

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

    explicit Fetcher (Service& owner);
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

    Service& owner;
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fetcher)
};
} // namespace hvupdate
