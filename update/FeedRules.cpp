#include "update/FeedRules.h"

#include "platform/Platform.h"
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

enum class Trim
{
    no,
    bothEnds
};

// At most maxLength characters of the text (trimmed of surrounding white space
// first when asked); a longer text keeps its first maxLength - 1 characters,
// without white space at their end, and an ellipsis. Only the characters kept,
// and white space after them, are read: a megabyte costs what a line costs.
juce::String boundedText (const juce::String& text, int maxLength, Trim trim)
{
    const bool trimmed = trim == Trim::bothEnds;
    const auto start = trimmed ? text.getCharPointer().findEndOfWhitespace() : text.getCharPointer();

    auto p = start;
    auto keptEnd = start; // after the last character kept (not white space, when trimmed)
    auto cut = start;     // after the first maxLength - 1 characters

    for (int count = 0; count < maxLength && ! p.isEmpty(); ++count)
    {
        if (count == maxLength - 1)
            cut = p;

        const bool white = p.isWhitespace();
        ++p;

        if (! (trimmed && white))
            keptEnd = p;
    }

    if (p.isEmpty() || (trimmed && p.findEndOfWhitespace().isEmpty()))
    {
        // Nothing to take away: the text itself, shared rather than copied.
        if (start == text.getCharPointer() && keptEnd.isEmpty())
            return text;

        return juce::String (start, keptEnd);
    }

    return juce::String (start, cut).trimEnd() + juce::String::charToString (0x2026);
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
    info.name = boundedText (entry.hasProperty ("name") ? property (entry, "name").toString() : productId,
                             UpdateInfo::maxNameLength, Trim::no);
    info.version = property (block, "version").toString().trim();
    info.url = resolveSiteUrl (property (block, "url").toString().trim());
    info.date = boundedText (property (entry, "date").toString(), UpdateInfo::maxDateLength, Trim::no);

    if (const auto* notes = property (entry, "notes").getArray())
    {
        for (const auto& note : *notes)
        {
            if (info.notes.size() == UpdateInfo::maxNotes)
                break;

            const auto line = boundedText (note.toString(), UpdateInfo::maxNoteLength, Trim::bothEnds);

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
