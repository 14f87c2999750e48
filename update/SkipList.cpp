#include "update/Service.h"

#include "update/JsonObject.h"
#include "update/UpdateFiles.h"
#include "update/Version.h"

#include <map>

namespace hvupdate
{
namespace
{
// Skips the user chose that could not be written yet (the lock was held too
// long elsewhere, or the write failed). They count as skipped in this process
// and are written at the next try: the next skip or the next check.
struct PendingSkips
{
    juce::CriticalSection lock;
    std::map<juce::String, juce::String> versions;
};

PendingSkips& pendingSkips()
{
    static PendingSkips pending;
    return pending;
}
} // namespace

bool Service::isEnabled()
{
    return static_cast<bool> (readState().getProperty ("enabled", true));
}

bool Service::isSkipped (const juce::String& productId, const juce::String& offeredVersion)
{
    if (productId.isEmpty())
        return false;

    {
        auto& pending = pendingSkips();
        const juce::ScopedLock sl (pending.lock);

        if (const auto found = pending.versions.find (productId); found != pending.versions.end()
            && compareVersions (found->second, offeredVersion) >= 0)
            return true;
    }

    const auto skipped = readState().getProperty ("skipped", {});
    const auto recorded = skipped.getProperty (juce::Identifier (productId), {}).toString();

    // A skip covers the recorded version and everything up to it.
    return recorded.isNotEmpty() && compareVersions (recorded, offeredVersion) >= 0;
}

bool Service::setSkipped (const juce::String& productId, const juce::String& version)
{
    if (productId.isEmpty())
        return false;

    {
        auto& pending = pendingSkips();
        const juce::ScopedLock sl (pending.lock);
        pending.versions[productId] = version;
    }

    return savePendingSkips();
}

bool Service::savePendingSkips()
{
    auto& pending = pendingSkips();
    std::map<juce::String, juce::String> toSave;

    {
        const juce::ScopedLock sl (pending.lock);

        if (pending.versions.empty())
            return true;

        toSave = pending.versions;
    }

    const ScopedStateLock stateLock;

    // Without the lock another process's read-modify-write could undo ours.
    if (! stateLock.isHeld())
        return false;

    const auto stateFile = getStateFile();
    auto state = readJsonFile (stateFile);

    if (! isJsonObject (state))
        state = new juce::DynamicObject();

    auto skipped = getOrCreateObjectProperty (*state.getDynamicObject(), "skipped");

    for (const auto& [product, version] : toSave)
        skipped.getDynamicObject()->setProperty (juce::Identifier (product), version);

    if (! writeJsonFile (stateFile, state))
        return false;

    // A choice made again meanwhile stays for the next try.
    const juce::ScopedLock sl (pending.lock);

    for (const auto& [product, version] : toSave)
        if (const auto found = pending.versions.find (product); found != pending.versions.end() && found->second == version)
            pending.versions.erase (found);

    return true;
}
} // namespace hvupdate
