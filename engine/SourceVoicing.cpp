#include "SourceVoicing.h"

#include "engine/SourceList.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace
{
// An off stage holds 0 Hz and 0 dB; an off peak Q 1.0; an off low-pass Q 0.7.
//  hpf   lsHz  lsDb  pkHz   pkQ  pkDb  hsHz    hsDb  lpHz   lpQ   blend trim
constexpr SourceVoicing voicings[] = {
    { 0,    0,    0,    0,     1.0f, 0,    0,      0,    0,     0.7f,  0, 0 },       // INPUT
    { 60,   0,    0,    2500,  0.8f, 1.5f, 0,      0,    0,     0.7f,  0, -0.3f },   // GUITAR DI
    { 60,   0,    0,    2500,  0.8f, 1.5f, 0,      0,    5500,  1.15f, 1, -0.3f },   // GUITAR AMP
    { 60,   0,    0,    2500,  0.8f, 1.5f, 0,      0,    3400,  1.3f,  1, -0.3f },   // GUITAR MIC
    { 30,   120,  2,    700,   1.0f, -1,   0,      0,    0,     0.7f,  0, -0.8f },   // BASS DI
    { 30,   120,  2,    700,   1.0f, -1,   0,      0,    5500,  1.15f, 1, -0.8f },   // BASS AMP
    { 30,   120,  2,    700,   1.0f, -1,   0,      0,    3400,  1.3f,  1, -0.8f },   // BASS MIC
    { 0,    0,    0,    300,   0.9f, 1,    12000,  2,    0,     0.7f,  0, -0.5f },   // PIANO ACOUSTIC
    { 0,    0,    0,    1500,  1.0f, 2,    0,      0,    0,     0.7f,  0, -0.6f },   // PIANO ELECTRIC
    { 0,    200,  1.5f, 500,   0.9f, 2,    8000,   -1.5f, 0,    0.7f,  0, -1.0f },   // PIANO RHODES
    { 80,   0,    0,    4000,  1.0f, 1.5f, 0,      0,    0,     0.7f,  0, -0.4f },   // VOCALS SINGLE
    { 70,   180,  1.5f, 3000,  1.0f, 1.5f, 0,      0,    0,     0.7f,  0, -0.8f },   // VOCALS MALE
    { 90,   0,    0,    5000,  2.0f, -2.5f, 12000, 1.5f, 0,     0.7f,  0, 0.3f },    // VOCALS FEMALE
    { 150,  0,    0,    2000,  1.0f, -1.5f, 10000, -2,   0,     0.7f,  0, 0.4f },    // VOCALS BV
    { 100,  0,    0,    0,     1.0f, 0,    9000,   -1.5f, 0,    0.7f,  0, 0.2f },    // DRUMS OH
    { 0,    120,  1.5f, 3000,  0.9f, 1,    0,      0,    0,     0.7f,  0, -0.8f },   // DRUMS DRUM BUSS
    { 0,    80,   2,    2500,  0.9f, 1.5f, 0,      0,    0,     0.7f,  0, -1.0f },   // DRUMS FULL DRUMS
    { 0,    120,  0.5f, 0,     1.0f, 0,    12000,  1,    0,     0.7f,  0, -0.3f },   // MIX BUS
    { 0,    100,  0.5f, 0,     1.0f, 0,    14000,  1.5f, 0,     0.7f,  0, -0.4f },   // MIX MASTER
};

// Each source's rows in order, one per option; INPUT has a single row.
constexpr int rowsOf (int source) noexcept { return numSourceOptions (source) > 0 ? numSourceOptions (source) : 1; }

constexpr auto firstRows = [] {
    std::array<int, numSources + 1> first {};

    for (int source = 0; source < numSources; ++source)
        first[(size_t) source + 1] = first[(size_t) source] + rowsOf (source);

    return first;
}();

static_assert (std::size (voicings) == (size_t) firstRows.back(), "one row per source option");
} // namespace

SourceVoicing getVoicing (int source, int option) noexcept
{
    if (source < 1 || source >= numSources)
        return voicings[0];
    return voicings[firstRows[(size_t) source] + std::clamp (option, 0, rowsOf (source) - 1)];
}
