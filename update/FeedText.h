#pragma once

#include <juce_core/juce_core.h>

namespace hvupdate
{
enum class Trim
{
    no,
    bothEnds
};

// A text of the feed as the pill and the card show it, on one line: an escaped
// surrogate pair, which JUCE's reader keeps as two halves, joined into one
// character and a lone half made U+FFFD; each run of white space and control
// characters one space; trimmed when asked. At most maxLength characters: a
// longer text keeps its first maxLength - 1 (fewer when that would part a
// letter from its marks), without white space at the end, and an ellipsis.
// Only the characters kept, and white space after them, are read: a megabyte
// costs what a line costs.
juce::String tidyFeedText (const juce::String& text, int maxLength, Trim trim);
} // namespace hvupdate
