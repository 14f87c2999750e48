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

// Whether JSON::parse may safely be given the text: it walks the text as JUCE's
// reader does, without recursion, and says no to text that nests deeper than
// maxDepth, holds a number the reader cannot hold (an integer part beyond 64
// bits, an exponent of more than 9 digits) or is not JSON.
bool isSafeJsonText (const juce::String& text, int maxDepth = maxJsonDepth);

// JSON::parse of the text when isSafeJsonText holds, else void.
juce::var parseJsonText (const juce::String& text, int maxDepth = maxJsonDepth);

// A JSON number that is exactly an integer; nothing for text, booleans,
// fractions, non-finite values and doubles beyond 2^53 (no longer exact).
std::optional<juce::int64> exactInteger (const juce::var& value);
} // namespace hvupdate
