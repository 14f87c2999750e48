#pragma once

#include <juce_core/juce_core.h>

namespace hvupdate
{
// One product's offer read from the update feed. A default-constructed
// record means "no offer" and is never valid.
struct UpdateInfo
{
    juce::String product;
    juce::String name;
    juce::String version;
    juce::String url;
    juce::String date;
    juce::StringArray notes;
    bool critical = false;

    // A product, a version above zero and an allowed download link.
    bool isValid() const;
};
} // namespace hvupdate
