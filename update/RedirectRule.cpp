#include "update/RedirectRule.h"

#include "update/FeedRules.h"

namespace hvupdate
{
namespace
{
bool hasScheme (const juce::String& link)
{
    const int colon = link.indexOfChar (':');

    return colon > 0
        && juce::CharacterFunctions::isLetter (link[0])
        && link.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
}

// "scheme://host[:port]" of an absolute address.
juce::String originOf (const juce::String& url)
{
    const int hostStart = url.indexOf ("://") + 3;
    const int hostEnd = url.indexOfAnyOf ("/?#", hostStart);
    return hostEnd < 0 ? url : url.substring (0, hostEnd);
}

juce::String withoutQueryOrFragment (const juce::String& url)
{
    const int end = url.indexOfAnyOf ("?#", originOf (url).length());
    return end < 0 ? url : url.substring (0, end);
}

juce::String resolve (const juce::String& fromUrl, const juce::String& location)
{
    if (hasScheme (location))
        return location;

    if (location.startsWith ("//"))
        return fromUrl.upToFirstOccurrenceOf ("//", false, false) + location;

    if (location.startsWithChar ('/'))
        return originOf (fromUrl) + location;

    const auto base = withoutQueryOrFragment (fromUrl);

    if (location.startsWithChar ('?'))
        return base + location;

    const auto origin = originOf (base);
    const auto path = base.substring (origin.length());
    const auto directory = path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", true, false) : juce::String ("/");
    return origin + directory + location;
}
} // namespace

juce::String resolveRedirect (const juce::String& fromUrl, const juce::String& location)
{
    const auto trimmed = location.trim();

    if (trimmed.isEmpty())
        return {};

    const auto target = resolve (fromUrl, trimmed);

    if (! isAllowedUrl (target))
        return {};

    if (fromUrl.startsWithIgnoreCase ("https://") && ! target.startsWithIgnoreCase ("https://"))
        return {};

    return target;
}
} // namespace hvupdate
