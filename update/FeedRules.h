#pragma once

#include "update/UpdateInfo.h"

#include <juce_core/juce_core.h>

namespace hvupdate
{
// The maker's web server; a placeholder under the reserved .example domain
// until the real host is named.
inline constexpr const char* siteBaseUrl = "https://halvern.example";
inline constexpr const char* feedPath = "/updates.json";

// Feed address used when no override applies: siteBaseUrl + feedPath.
juce::String defaultFeedUrl();

// Host name of siteBaseUrl, as named in the connection failure text.
juce::String siteHostName();

// Key of this build's per-platform block in a product entry.
juce::String getPlatformKey();

// An object with "schema" exactly the integer 1 and an object under "products".
bool isValidFeed (const juce::var& feed);

// The offer for one product and platform; the empty record when the feed,
// the entry or the block is missing, malformed or not a usable offer.
UpdateInfo parseUpdateInfo (const juce::var& feed, const juce::String& productId, const juce::String& platformKey);

// https, or plain http to the loopback host only (any letter case).
bool isAllowedUrl (const juce::String& link);

// A path beginning with "/" becomes a link on the maker's server.
juce::String resolveSiteUrl (const juce::String& link);

// HALVERN_UPDATE_FEED when it is an allowed address, else defaultFeedUrl().
juce::String getFeedUrl();
} // namespace hvupdate
