#include "update/Service.h"

#include "update/FeedRules.h"
#include "update/Fetcher.h"
#include "update/JsonText.h"
#include "update/UpdateFiles.h"
#include "update/Version.h"

namespace hvupdate
{
namespace
{
struct SharedHolder
{
    juce::SpinLock lock;
    std::weak_ptr<Service> service;
};

SharedHolder& sharedHolder()
{
    static SharedHolder holder;
    return holder;
}

// A time stamp of "feed.json"; 0 (absent) unless it is an exact integer from
// 1970 on, so the due rule's differences cannot overflow.
juce::int64 stamp (const juce::var& feedFile, const char* name)
{
    const auto value = exactInteger (feedFile.getProperty (juce::Identifier (name), 0));
    return value.has_value() && *value >= 0 ? *value : 0;
}
} // namespace

std::shared_ptr<Service> Service::getShared()
{
    auto& holder = sharedHolder();
    const juce::SpinLock::ScopedLockType sl (holder.lock);

    if (auto live = holder.service.lock())
        return live;

    std::shared_ptr<Service> created (new Service());
    holder.service = created;
    return created;
}

Service::Service() : resultSlot (std::make_shared<ResultSlot> (*this)) {}

Service::~Service()
{
    // Closing never waits for the network: a check still running is told to
    // stop and left to end by itself, and its result goes nowhere.
    resultSlot->detach();

    if (fetcher != nullptr)
        AbandonedChecks::add (std::move (fetcher));

    cancelPendingUpdate();
}

void Service::addListener (Listener* listener)
{
    listeners.add (listener);
}

void Service::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void Service::loadCachedFeed (const juce::var& file)
{
    cacheLoaded = true;
    const auto feed = file.getProperty ("feed", {});
    const auto fetchedAt = stamp (file, "fetchedAt");

    if (! isValidFeed (feed))
        return;

    const juce::ScopedLock sl (lock);

    if (fetchedAt > cachedFetchedAt)
    {
        cachedFeed = feed;
        cachedFetchedAt = fetchedAt;
    }
}

void Service::checkIfDue()
{
    queuePendingSkips();

    // One read serves the cache (a feed another process fetched since) and the due rule.
    const auto file = readFeedFile();
    loadCachedFeed (file);

    if (checking.load() || ! isEnabled())
        return;

    const auto now = juce::Time::currentTimeMillis();

    // Signed differences: a stamp in the future keeps the check from being due.
    if (now - stamp (file, "fetchedAt") < fetchIntervalMs)
        return;

    if (now - stamp (file, "attemptedAt") < attemptIntervalMs)
        return;

    startCheck();
}

void Service::startCheck()
{
    if (fetcher != nullptr && fetcher->isThreadRunning())
        return;

    fetcher.reset();
    checking.store (true);
    fetcher = std::make_unique<Fetcher> (*this);

    if (! fetcher->startThread (juce::Thread::Priority::low))
    {
        checking.store (false);
        const juce::ScopedLock sl (lock);
        lastError = "Could not start the update check.";
    }
}

void Service::postResult (const juce::var& feed, const juce::String& error, juce::int64 timeMs)
{
    {
        const juce::ScopedLock sl (lock);
        pendingFeed = feed;
        pendingError = error;
        pendingTime = timeMs;
        pendingReady = true;
    }

    triggerAsyncUpdate();
}

void Service::handleAsyncUpdate()
{
    {
        const juce::ScopedLock sl (lock);

        if (! pendingReady)
            return;

        pendingReady = false;
        lastError = pendingError;

        if (pendingError.isEmpty() && isValidFeed (pendingFeed))
        {
            cachedFeed = pendingFeed;
            cachedFetchedAt = pendingTime;
        }

        pendingFeed = juce::var();
    }

    checking.store (false);
    listeners.call ([] (Listener& l) { l.updateCheckFinished(); });
}

UpdateInfo Service::getUpdateInfo (const juce::String& productId, const juce::String& currentVersion)
{
    if (! cacheLoaded)
        loadCachedFeed (readFeedFile());

    UpdateInfo offer;

    {
        const juce::ScopedLock sl (lock);
        offer = parseUpdateInfo (cachedFeed, productId, getPlatformKey());
    }

    if (! offer.isValid() || compareVersions (offer.version, currentVersion) != 1)
        return {};

    if (! offer.critical && isSkipped (productId, offer.version))
        return {};

    return offer;
}

juce::String Service::getLastError() const
{
    const juce::ScopedLock sl (lock);
    return lastError;
}
} // namespace hvupdate
