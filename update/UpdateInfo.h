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

    // Longest texts an offer may hold, in characters. Real versions, names and
    // dates are a few dozen at most, and a release note is a line of the card;
    // an entry beyond them is no offer, so the pill and the card never lay out
    // megabytes on the message thread. The card shows 6 notes; more are kept
    // for a taller card, up to a bound.
    static constexpr int maxVersionLength = 32;
    static constexpr int maxNameLength = 64;
    static constexpr int maxDateLength = 32;
    static constexpr int maxNoteLength = 300;
    static constexpr int maxNotes = 50;

    // A product, a version above zero, an allowed download link and texts
    // within their bounds.
    bool isValid() const;
};
} // namespace hvupdate
