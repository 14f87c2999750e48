#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One fixed program: the values it writes to nine parameters. It never sets
// "power", "source" or "subsource".
struct FactoryProgram
{
    const char* name;  // UTF-8: category, " \u203A ", title
    float inputDb;
    int loadChoice;
    int tubeChoice;
    float saturationPercent;
    float airPercent;
    float fatterPercent;
    bool hypeOn;
    float mixPercent;
    float outputDb;
};

inline constexpr int numFactoryPrograms = 14;

extern const FactoryProgram factoryPrograms[numFactoryPrograms];

// Writes the program's values with host notification. Message thread only.
void applyProgram (juce::AudioProcessorValueTreeState& parameters, const FactoryProgram& program);
