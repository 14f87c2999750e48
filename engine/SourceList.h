#pragma once

#include <iterator>

// A source of "source" and the options it offers; an option's index is the
// value of "subsource".
struct SourceEntry
{
    const char* name;
    const char* options[4]; // named options first, the rest null
};

// The sources in choice order. The choice list, the engine's voicing table, the
// editor's selector and its presets all follow this table.
inline constexpr SourceEntry sourceList[] = {
    { "INPUT", {} },
    { "GUITAR", { "DI", "AMP", "MIC" } },
    { "BASS", { "DI", "AMP", "MIC" } },
    { "PIANO", { "ACOUSTIC", "ELECTRIC", "RHODES" } },
    { "VOCALS", { "SINGLE", "MALE", "FEMALE", "BV" } },
    { "DRUMS", { "OH", "DRUM BUSS", "FULL DRUMS" } },
    { "MIX", { "BUS", "MASTER" } },
};

inline constexpr int numSources = (int) std::size (sourceList);

// Named options of a source: none for INPUT or an index outside the list.
constexpr int numSourceOptions (int source) noexcept
{
    int count = 0;

    if (source >= 0 && source < numSources)
        while (count < (int) std::size (sourceList[source].options) && sourceList[source].options[count] != nullptr)
            ++count;

    return count;
}

// The most options that any source offers.
constexpr int mostSourceOptions() noexcept
{
    int most = 0;

    for (int source = 0; source < numSources; ++source)
        most = numSourceOptions (source) > most ? numSourceOptions (source) : most;

    return most;
}
