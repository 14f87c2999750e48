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

// Table lookup. INPUT and a source outside the source list give the unvoiced
// row; the option is clamped to the source's options.
SourceVoicing getVoicing (int source, int option) noexcept;
