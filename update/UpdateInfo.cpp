#include "update/UpdateInfo.h"

#include "update/FeedRules.h"
#include "update/Version.h"

namespace hvupdate
{
bool UpdateInfo::isValid() const
{
    if (version.length() > maxVersionLength || name.length() > maxNameLength || date.length() > maxDateLength
        || notes.size() > maxNotes)
        return false;

    for (const auto& note : notes)
        if (note.length() > maxNoteLength)
            return false;

    return product.isNotEmpty()
        && version.isNotEmpty()
        && compareVersions (version, "0") == 1
        && isAllowedUrl (url);
}
} // namespace hvupdate
