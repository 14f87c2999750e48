#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hvupdate
{
// Numeric parts of a version text: one leading "v" dropped, split at dots,
// each part read from its leading digits (0 when it has none).
std::vector<int> parseVersion (const juce::String& version);

// -1 when a is earlier than b, 0 when equal, 1 when later; missing parts count as 0.
int compareVersions (const juce::String& a, const juce::String& b);
} // namespace hvupdate
