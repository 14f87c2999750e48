/*
 * Checks that sourcePreset turns every source and option pick into the six values it suggests:
 * tube, saturation, air, fatter, hype and mix. The table also covers picks outside what a source
 * lists. An option past the last counts as the last, a negative option counts as the first, and an
 * unknown or negative source falls back to INPUT.
 */
#include "editor/SourcePresets.h"

#include <gtest/gtest.h>

namespace
{
// One pick and the suggestion expected for it.
struct PresetCase
{
    // Label that SCOPED_TRACE attaches to any failure from this row.
    const char* what;
    // Source index; 7 and -1 fall outside the listed sources.
    int source;
    int option;
    // The brace values follow SourcePresetValues' own field order.
    SourcePresetValues expected;
};

// What a pick suggests, including options outside what the source lists.
const PresetCase presetCases[] = {
    { "INPUT", 0, 0, { 0, 25, 20, 20, false, 100 } },
    { "INPUT ignores an option", 0, 3, { 0, 25, 20, 20, false, 100 } },
    { "GUITAR DI", 1, 0, { 0, 30, 20, 15, false, 100 } },
    { "GUITAR MIC", 1, 2, { 0, 30, 20, 15, false, 100 } },
    { "BASS AMP", 2, 1, { 3, 35, 0, 55, false, 100 } },
    { "PIANO ACOUSTIC", 3, 0, { 3, 30, 25, 20, false, 100 } },
    { "PIANO ELECTRIC", 3, 1, { 3, 30, 25, 20, false, 100 } },
    { "PIANO RHODES", 3, 2, { 3, 30, 20, 30, false, 100 } },
    { "PIANO option 3 counts as RHODES", 3, 3, { 3, 30, 20, 30, false, 100 } },
    { "VOCALS SINGLE", 4, 0, { 1, 20, 35, 15, false, 100 } },
    { "VOCALS MALE", 4, 1, { 1, 20, 35, 15, false, 100 } },
    { "VOCALS FEMALE", 4, 2, { 1, 20, 40, 10, false, 100 } },
    { "VOCALS BV", 4, 3, { 1, 15, 30, 10, false, 100 } },
    { "DRUMS OH", 5, 0, { 5, 25, 20, 15, false, 100 } },
    { "DRUMS DRUM BUSS", 5, 1, { 4, 35, 20, 30, true, 85 } },
    { "DRUMS FULL DRUMS", 5, 2, { 4, 35, 20, 30, true, 85 } },
    { "DRUMS option 3 counts as FULL DRUMS", 5, 3, { 4, 35, 20, 30, true, 85 } },
    { "MIX BUS", 6, 0, { 0, 18, 15, 15, false, 100 } },
    { "MIX MASTER", 6, 1, { 1, 12, 20, 10, false, 40 } },
    { "MIX option 3 counts as MASTER", 6, 3, { 1, 12, 20, 10, false, 40 } },
    { "a negative option counts as the first", 5, -4, { 5, 25, 20, 15, false, 100 } },
    { "GUITAR option 3 counts as MIC", 1, 3, { 0, 30, 20, 15, false, 100 } },
    { "an unknown source is INPUT", 7, 1, { 0, 25, 20, 20, false, 100 } },
    { "a negative source is INPUT", -1, 0, { 0, 25, 20, 20, false, 100 } },
};

// Walks the whole table in one test, so every row is checked even after an earlier row fails.
TEST (SourcePresets, EveryPickGivesItsSuggestion)
{
    for (const auto& c : presetCases)
    {
        // Without the trace, a failure inside the loop would not say which row it came from.
        SCOPED_TRACE (c.what);
        const auto p = sourcePreset (c.source, c.option);
        // Each field is compared on its own, so a failure names the field that differs.
        EXPECT_EQ (p.tube, c.expected.tube);
        EXPECT_EQ (p.saturation, c.expected.saturation);
        EXPECT_EQ (p.air, c.expected.air);
        EXPECT_EQ (p.fatter, c.expected.fatter);
        EXPECT_EQ (p.hype, c.expected.hype);
        EXPECT_EQ (p.mix, c.expected.mix);
    }
}
} // namespace
