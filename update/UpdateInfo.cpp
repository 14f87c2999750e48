#include "update/UpdateInfo.h"

#include "update/FeedRules.h"
#include "update/Version.h"

namespace hvupdate
{
bool UpdateInfo::isValid() const
{
    return product.isNotEmpty()
        && version.isNotEmpty()
        && compareVersions (version, "0") == 1
        && isAllowedUrl (url);
}
} // namespace hvupdate
