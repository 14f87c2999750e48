#include "update/FeedRules.h"

#include "platform/Platform.h"
#include "update/FeedText.h"
#include "update/JsonObject.h"
#include "update/JsonText.h"

namespace hvupdate
{
namespace
{
// Plain http only to the loopback host, and only when a port or path follows
// the host directly, so "http://localhost.example.org" does not pass.
constexpr const char* allowedLinkPrefixes[] = {
    "https://",
    "http://127.0.0.1:",
    "http://127.0.0.1/",
    "http://localhost:",
    "http://localhost/",
};

juce::var property (const juce::var& object, const char* name)
{
    return object.getProperty (juce::Identifier (name), {});
}
} // namespace

juce::String defaultFeedUrl()
{
    return juce::String (siteBaseUrl) + feedPath;
}

juce::String siteHostName()
{
    return juce::String (siteBaseUrl).fromFirstOccurrenceOf ("://", false, false);
}

juce::String getPlatformKey()
{
    return platform::updateFeedPlatformKey;
}

bool isValidFeed (const juce::var& feed)
{
    return isJsonObject (feed)
        && exactInteger (property (feed, "schema")) == juce::int64 { 1 }
        && isJsonObject (property (feed, "products"));
}

UpdateInfo parseUpdateInfo (const juce::var& feed, const juce::String& productId, const juce::String& platformKey)
{
    if (! isValidFeed (feed) || productId.isEmpty() || platformKey.isEmpty())
        return {};

    const auto entry = property (feed, "products").getProperty (juce::Identifier (productId), {});

    if (! isJsonObject (entry))
        return {};

    const auto block = entry.getProperty (juce::Identifier (platformKey), {});

    if (! isJsonObject (block))
        return {};

    UpdateInfo info;
    info.product = productId;
    info.name = tidyFeedText (entry.hasProperty ("name") ? property (entry, "name").toString() : productId,
                             UpdateInfo::maxNameLength, Trim::no);
    info.version = property (block, "version").toString().trim();
    info.url = resolveSiteUrl (property (block, "url").toString().trim());
    info.date = tidyFeedText (property (entry, "date").toString(), UpdateInfo::maxDateLength, Trim::no);

    if (const auto* notes = property (entry, "notes").getArray())
    {
        for (const auto& note : *notes)
        {
            if (info.notes.size() == UpdateInfo::maxNotes)
                break;

            const auto line = tidyFeedText (note.toString(), UpdateInfo::maxNoteLength, Trim::bothEnds);

            if (line.isNotEmpty())
                info.notes.add (line);
        }
    }

    info.critical = static_cast<bool> (property (entry, "critical"));

    if (! info.isValid())
        return {};

    return info;
}

bool isAllowedUrl (const juce::String& link)
{
    bool hasAllowedPrefix = false;

    for (const auto* prefix : allowedLinkPrefixes)
        hasAllowedPrefix = hasAllowedPrefix || link.startsWithIgnoreCase (prefix);

    if (! hasAllowedPrefix)
        return false;

    // The prefix alone is not enough: in "http://127.0.0.1:1@a.example/" the
    // loopback address is user info and the host is a.example. Our links never
    // carry user info, so none is allowed; a backslash or white space, which
    // URL readers treat differently, is refused with it.
    const auto afterScheme = link.fromFirstOccurrenceOf ("://", false, false);
    const auto authority = afterScheme.upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false);

    if (authority.containsAnyOf ("@\\ \t\r\n"))
        return false;

    if (link.startsWithIgnoreCase ("https://"))
        return true;

    // Plain http: the loopback host exactly, with at most a numeric port.
    const auto host = authority.upToFirstOccurrenceOf (":", false, false);
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);
    const bool hasPort = authority.containsChar (':');

    return (host.equalsIgnoreCase ("127.0.0.1") || host.equalsIgnoreCase ("localhost"))
        && (! hasPort || (port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789")));
}

juce::String resolveSiteUrl (const juce::String& link)
{
    return link.startsWithChar ('/') ? juce::String (siteBaseUrl) + link : link;
}

juce::String getFeedUrl()
{
    const auto overrideUrl = juce::SystemStats::getEnvironmentVariable ("HALVERN_UPDATE_FEED", {}).trim();

    if (overrideUrl.isNotEmpty() && isAllowedUrl (overrideUrl))
        return overrideUrl;

    return defaultFeedUrl();
}
} // namespace hvupdate
