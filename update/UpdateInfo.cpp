/*
 * Decides whether an offer is usable, bounding the version's length without measuring the whole
 * string.
 */
#include "update/UpdateInfo.h"

#include "update/FeedRules.h"
#include "update/Version.h"

namespace hvupdate
{
namespace
{
// Counts no further than it needs to.
bool exceedsLength (const juce::String& text, int maxLength)
{
    auto p = text.getCharPointer();

    for (int i = 0; i < maxLength; ++i)
        if (p.getAndAdvance() == 0)
            return false;

    // All maxLength characters were non-null, so anything left over means longer: with a bound of
    // 3, "1.2" gives false and "1.2.3" true.
    return ! p.isEmpty();
}
} // namespace

bool UpdateInfo::isValid() const
{
    return product.isNotEmpty()
        && version.isNotEmpty()
        && ! exceedsLength (version, maxVersionLength)
        && compareVersions (version, "0") == 1
        && isAllowedUrl (url);
}
} // namespace hvupdate
