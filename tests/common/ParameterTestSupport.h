#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A parameter's value in its own units.
inline float plainValue (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }

// Sets a parameter to a value in its own units and tells the host, as
// automation or a program change reaches a widget.
inline void setPlainValue (juce::RangedAudioParameter& p, float plain)
{
    p.setValueNotifyingHost (p.convertTo0to1 (plain));
}
