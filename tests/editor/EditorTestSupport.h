#pragma once

#include "engine/Parameters.h"
#include "tests/engine/HostLog.h"

#include <juce_audio_processors/juce_audio_processors.h>

inline float plainValue (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }
