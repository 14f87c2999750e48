#include "update/Service.h"

#include "update/JsonObject.h"
#include "update/UpdateFiles.h"
#include "update/Version.h"

namespace hvupdate
{
bool Service::isEnabled()
{
    return static_cast<bool> (readState().getProperty ("enabled", true));
}

bool Service::isSkipped (const juce::String& productId, const juce::String& offeredVersion)
{
    if (productId.isEmpty())
        return false;

    const auto skipped = readState().getProperty ("skipped", {});
    const auto recorded = skipped.getProperty (juce::Identifier (productId), {}).toString();

    // A skip covers the recorded version and everything up to it.
    return recorded.isNotEmpty() && compareVersions (recorded, offeredVersion) >= 0;
}

bool Service::setSkipped (const juce::String& productId, const juce::String& version)
{
    if (productId.isEmpty())
        return false;

    const ScopedStateLock stateLock;
    const auto stateFile = getStateFile();
    auto state = readJsonFile (stateFile);

    if (! isJsonObject (state))
        state = new juce::DynamicObject();

    auto skipped = getOrCreateObjectProperty (*state.getDynamicObject(), "skipped");
    skipped.getDynamicObject()->setProperty (juce::Identifier (productId), version);
    return writeJsonFile (stateFile, state);
}
} // namespace hvupdate
