#pragma once

// The starting point the editor suggests for a source pick: tube, the three
// tone amounts, "Tube Hype" and the mix.
struct SourcePresetValues
{
    int tube = 0;            // index into tubeNames
    float saturation = 0.0f; // percent
    float air = 0.0f;        // percent
    float fatter = 0.0f;     // percent
    bool hype = false;
    float mix = 100.0f;      // percent
};

// The preset for a source and option index; out-of-range options count as the
// nearest one the source has, unknown sources as INPUT.
SourcePresetValues sourcePreset (int source, int option);
