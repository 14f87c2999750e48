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

    // Longest texts an offer keeps, in characters. A wordy entry is still
    // offered: parseUpdateInfo keeps the first notes up to the cap and cuts a
    // longer text, ending it with an ellipsis, so the pill and the card never
    // lay out megabytes on the message thread. Each bound is above what one
    // line of the card shows (the card shows 6 notes; more are kept for a
    // taller card). A version is never cut: it is compared, skipped and shown
    // whole, so a longer one is no offer.
    static constexpr int maxVersionLength = 64; // a semantic version with pre-release and build parts
    static constexpr int maxNameLength = 64;
    static constexpr int maxDateLength = 64;
    static constexpr int maxNoteLength = 300;
    static constexpr int maxNotes = 50;

    // A product, a version above zero and within its bound, and an allowed download link.
    bool isValid() const;
};
} // namespace hvupdate
