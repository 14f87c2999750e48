#include "update/Service.h"

#include "update/JsonObject.h"
#include "update/UpdateFiles.h"
#include "update/Version.h"

#include <map>
#include <memory>

namespace hvupdate
{
namespace
{
// Skips the user chose that are not in "state.json" yet: waiting for the lock,
// or their write failed. They count as skipped in this process at once; a
// failed one is written again with the next skip or the next check. Shared
// with the queued writes, which may outlive this file's other static objects.
struct PendingSkips
{
    juce::CriticalSection lock;
    std::map<juce::String, juce::String> versions;
};

const std::shared_ptr<PendingSkips>& pendingSkips()
{
    static const auto pending = std::make_shared<PendingSkips>();
    return pending;
}

// On the writer's thread, with the lock held. Writes every pending skip as it
// stands now, so the latest choice for a product is the one written.
void writePendingSkips (PendingSkips& pending, const juce::File& stateFile)
{
    std::map<juce::String, juce::String> toSave;

    {
        const juce::ScopedLock sl (pending.lock);
        toSave = pending.versions;
    }

    if (toSave.empty())
        return;

    auto state = readJsonFile (stateFile);

    if (! isJsonObject (state))
        state = new juce::DynamicObject();

    auto skipped = getOrCreateObjectProperty (*state.getDynamicObject(), "skipped");

    for (const auto& [product, version] : toSave)
        skipped.getDynamicObject()->setProperty (juce::Identifier (product), version);

    if (! writeJsonFile (stateFile, state))
        return;

    // A choice made again meanwhile is written by its own queued write.
    const juce::ScopedLock sl (pending.lock);

    for (const auto& [product, version] : toSave)
        if (const auto found = pending.versions.find (product); found != pending.versions.end() && found->second == version)
            pending.versions.erase (found);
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
        auto& pending = *pendingSkips();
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

void Service::setSkipped (const juce::String& productId, const juce::String& version)
{
    if (productId.isEmpty())
        return;

    {
        auto& pending = *pendingSkips();
        const juce::ScopedLock sl (pending.lock);
        pending.versions[productId] = version;
    }

    queuePendingSkips();
}

void Service::queuePendingSkips()
{
    const auto& pending = pendingSkips();

    {
        const juce::ScopedLock sl (pending->lock);

        if (pending->versions.empty())
            return;
    }

    queueLockedWrite ([pending, stateFile = getStateFile()] { writePendingSkips (*pending, stateFile); });
}
} // namespace hvupdate
