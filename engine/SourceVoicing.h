#pragma once

// Fixed voicing of one source and option. A stage is on when its gain is not
// 0 (high-pass: frequency above 0; low-pass: blend above 0).
struct SourceVoicing
{
    float hpfHz;
    float lowShelfHz;
    float lowShelfDb;
    float peakHz;
    float peakQ;
    float peakDb;
    float highShelfHz;
    float highShelfDb;
    float lpfHz;
    float lpfQ;
    float lpfBlend;
    float trimDb;
};

constexpr int numVoicingSources = 7;

// Number of options of a source; 1 for a source outside the table.
int getNumVoicingOptions (int source) noexcept;

// Table lookup. A source outside 1..6 gives the unvoiced "INPUT" row; the
// option is clamped to the source's range.
SourceVoicing getVoicing (int source, int option) noexcept;
