#include "editor/SourcePresets.h"

#include "engine/SourceList.h"

#include <algorithm>
#include <array>

namespace
{
// One row per source and option; options a source does not list fall back to
// the row marked for "any other option" (-1).
struct SourcePresetRow
{
    int source;
    int option; // -1: every option without a row of its own
    SourcePresetValues values;
};

constexpr std::array<SourcePresetRow, 12> presetTable { {
    { 0, -1, { 0, 25.0f, 20.0f, 20.0f, false, 100.0f } }, // INPUT
    { 1, -1, { 0, 30.0f, 20.0f, 15.0f, false, 100.0f } }, // GUITAR
    { 2, -1, { 3, 35.0f, 0.0f, 55.0f, false, 100.0f } },  // BASS
    { 3, 2, { 3, 30.0f, 20.0f, 30.0f, false, 100.0f } },  // PIANO, RHODES
    { 3, -1, { 3, 30.0f, 25.0f, 20.0f, false, 100.0f } }, // PIANO, ACOUSTIC / ELECTRIC
    { 4, 2, { 1, 20.0f, 40.0f, 10.0f, false, 100.0f } },  // VOCALS, FEMALE
    { 4, 3, { 1, 15.0f, 30.0f, 10.0f, false, 100.0f } },  // VOCALS, BV
    { 4, -1, { 1, 20.0f, 35.0f, 15.0f, false, 100.0f } }, // VOCALS, SINGLE / MALE
    { 5, 0, { 5, 25.0f, 20.0f, 15.0f, false, 100.0f } },  // DRUMS, OH
    { 5, -1, { 4, 35.0f, 20.0f, 30.0f, true, 85.0f } },   // DRUMS, DRUM BUSS / FULL DRUMS
    { 6, 1, { 1, 12.0f, 20.0f, 10.0f, false, 40.0f } },   // MIX, MASTER
    { 6, -1, { 0, 18.0f, 15.0f, 15.0f, false, 100.0f } }, // MIX, BUS
} };

constexpr bool everySourceHasAFallbackRow()
{
    for (int source = 0; source < numSources; ++source)
    {
        bool found = false;

        for (const auto& row : presetTable)
            found = found || (row.source == source && row.option < 0);

        if (! found)
            return false;
    }

    return true;
}

static_assert (everySourceHasAFallbackRow(), "each source of the source list needs its preset");
} // namespace

SourcePresetValues sourcePreset (int source, int option)
{
    if (source < 1 || source >= numSources)
        source = 0;

    // INPUT has no options, so every option counts as 0.
    const int used = std::clamp (option, 0, std::max (numSourceOptions (source) - 1, 0));

    for (const auto& row : presetTable)
        if (row.source == source && row.option == used)
            return row.values;

    for (const auto& row : presetTable)
        if (row.source == source && row.option < 0)
            return row.values;

    return presetTable.front().values;
}
