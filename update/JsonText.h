#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hvupdate
{
// Deepest nesting of arrays and objects we read. A feed nests 4 to 5 levels and
// "feed.json" stores it one level down; 32 leaves room for a richer feed while
// JUCE's recursive reader and writer stay far from the end of the stack and the
// multi-line layout stays small.
inline constexpr int maxJsonDepth = 32;

// Most members one object may have, and most values in all (every object,
// array, text, number and literal counts, the outer value too). JUCE's reader
// looks each new member up among those before it and pools every member name
// in a sorted list, so its time grows with the square of the members: 80,000
// keys, well inside 1 MiB, take seconds. A feed holds a handful of products of
// about ten keys each, with at most 50 notes apiece: some 60 values a product,
// a few hundred in all, and "feed.json" adds its stamps. 256 members and 4096
// values are far above that, and a read at both bounds stays cheap.
inline constexpr int maxJsonMembers = 256;
inline constexpr int maxJsonValues = 4096;

struct JsonLimits
{
    int depth = maxJsonDepth;
    int membersPerObject = maxJsonMembers;
    int values = maxJsonValues;
};

// Whether JSON::parse may safely be given the text: it walks the text as JUCE's
// reader does, without recursion, and says no to text that goes beyond the
// limits, holds a number the reader cannot hold (an integer part beyond 64
// bits, an exponent of more than 9 digits) or is not JSON.
bool isSafeJsonText (const juce::String& text, JsonLimits limits = {});

// JSON::parse of the text when isSafeJsonText holds, else void.
juce::var parseJsonText (const juce::String& text, JsonLimits limits = {});

// A JSON number that is exactly an integer; nothing for text, booleans,
// fractions, non-finite values and doubles beyond 2^53 (no longer exact).
std::optional<juce::int64> exactInteger (const juce::var& value);
} // namespace hvupdate
