/*
 * Turns version texts into lists of numbers and compares them part by part, treating missing parts
 * as zero, so "1.2" equals "1.2.0" and "v2" is later than "1.9.9".
 */
#include "update/Version.h"

#include <limits>

namespace hvupdate
{
namespace
{
int parsePart (const juce::String& part)
{
    // A part like "rc1" has a digit but no leading one, so the loop below also gives 0 for it.
    if (! part.containsAnyOf ("0123456789"))
        return 0;

    // Digits beyond the int range saturate, so an absurdly long part still sorts last.
    constexpr juce::int64 maxPart = std::numeric_limits<int>::max();
    juce::int64 value = 0;

    // Only the leading digits count, so "12beta" reads as 12.
    for (auto p = part.getCharPointer(); juce::CharacterFunctions::isDigit (*p); ++p)
        value = juce::jmin (maxPart, value * 10 + (*p - '0'));

    return static_cast<int> (value);
}
} // namespace

std::vector<int> parseVersion (const juce::String& version)
{
    auto text = version.trim();

    if (text.startsWithChar ('v') || text.startsWithChar ('V'))
        text = text.substring (1);

    juce::StringArray parts;
    parts.addTokens (text, ".", "");

    std::vector<int> values;
    values.reserve (static_cast<size_t> (parts.size()));

    for (const auto& part : parts)
        values.push_back (parsePart (part));

    return values;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto pa = parseVersion (a);
    const auto pb = parseVersion (b);

    for (size_t i = 0; i < juce::jmax (pa.size(), pb.size()); ++i)
    {
        // Missing parts read as 0: comparing "1.2" with "1.2.1" sets 0 against 1 at index 2, which
        // gives -1.
        const int va = i < pa.size() ? pa[i] : 0;
        const int vb = i < pb.size() ? pb[i] : 0;

        if (va != vb)
            return va < vb ? -1 : 1;
    }

    return 0;
}
} // namespace hvupdate
