/*
 * Holds the fixed table of factory programs and writes one of them into the parameter state.
 * applyProgram pairs each parameter id with the program's value, turning the choices and the hype
 * flag into numbers, then writes those values one by one through setParameterPlain in table order.
 */
#include "engine/FactoryPrograms.h"

#include "engine/Parameters.h"

// Columns follow the FactoryProgram field order; the load and tube columns are choice indices, and
// sat, air, fat and mix are percentages.
const FactoryProgram factoryPrograms[numFactoryPrograms] = {
    // name                                       in  load tube  sat  air  fat  hype   mix  out
    { "Default",                                  0,  0,   0,    25,  20,  20,  false, 100, 0 },
    { u8"Vocal \u203A Warm Chain",                0,  0,   1,    20,  35,  20,  false, 100, 0 },
    { u8"Vocal \u203A Air and Body",              0,  0,   2,    30,  55,  35,  false, 100, 0 },
    { u8"Drums \u203A Glue Bus",                  0,  0,   4,    35,  20,  30,  true,  60,  0 },
    { u8"Drums \u203A Fat Snare",                 0,  0,   4,    60,  30,  45,  true,  75,  0 },
    { u8"Bass \u203A Round and Heavy",            0,  0,   3,    40,  0,   60,  false, 100, 0 },
    { u8"Keys \u203A Tube Piano",                 0,  0,   0,    40,  25,  20,  false, 100, 0 },
    { u8"Synth \u203A Thick Pad",                 0,  0,   5,    50,  15,  45,  false, 100, 0 },
    { u8"Mix Bus \u203A Tube Glue",               0,  0,   0,    18,  15,  15,  false, 100, 0 },
    { u8"Mix Bus \u203A Hype It",                 0,  0,   5,    25,  20,  20,  true,  50,  0 },
    { u8"Master \u203A Gentle Glow",              0,  0,   1,    12,  20,  10,  false, 40,  0 },
    { u8"Master \u203A Air and Weight",           0,  0,   1,    10,  40,  35,  false, 100, 0 },
    { u8"Guitar \u203A Amp-Like Buffer",          0,  1,   0,    15,  10,  10,  false, 100, 0 },
    { u8"Guitar \u203A Fat Lead",                 0,  0,   3,    55,  20,  45,  true,  100, 0 },
};

void applyProgram (juce::AudioProcessorValueTreeState& parameters, const FactoryProgram& program)
{
    // Values stay in the table's own units: dB for input and output, percent for the amounts, and
    // 1 or 0 for hype.
    const std::pair<const char*, float> values[] = {
        { params::id::input, program.inputDb },
        { params::id::load, (float) program.loadChoice },
        { params::id::tube, (float) program.tubeChoice },
        { params::id::saturation, program.saturationPercent },
        { params::id::air, program.airPercent },
        { params::id::fatter, program.fatterPercent },
        { params::id::hype, program.hypeOn ? 1.0f : 0.0f },
        { params::id::mix, program.mixPercent },
        { params::id::output, program.outputDb },
    };
    for (const auto& [id, value] : values)
        setParameterPlain (parameters, id, value);
}
