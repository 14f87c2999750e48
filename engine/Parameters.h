#pragma once

#include "engine/SourceList.h"
#include "engine/TubeModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The parameter IDs: the host, the saved state and the editor know each
// parameter by its ID, so they never change.
namespace params::id
{
inline constexpr const char* power = "power";
inline constexpr const char* source = "source";
inline constexpr const char* subsource = "subsource";
inline constexpr const char* input = "input";
inline constexpr const char* load = "load";
inline constexpr const char* tube = "tube";
inline constexpr const char* saturation = "saturation";
inline constexpr const char* air = "air";
inline constexpr const char* fatter = "fatter";
inline constexpr const char* hype = "hype";
inline constexpr const char* mix = "mix";
inline constexpr const char* output = "output";
} // namespace params::id

// Choice lists, built at start-up and read-only afterwards; the source and
// tube names are those of the source list and the tube models.
extern const juce::StringArray sourceNames;
extern const juce::StringArray loadNames;
extern const juce::StringArray tubeNames;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Sets a parameter to a plain value, snapped to its range, and tells the host
// without a change gesture: how programs, source presets and source picks
// write. (Clicked switches send a complete gesture through their attachment.)
inline void setParameterPlain (juce::RangedAudioParameter& parameter, float plain)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}

// The same by ID; an ID that the tree does not hold is left out.
inline void setParameterPlain (juce::AudioProcessorValueTreeState& state, juce::StringRef parameterId, float plain)
{
    if (auto* parameter = state.getParameter (parameterId))
        setParameterPlain (*parameter, plain);
}

std::unique_ptr<juce::AudioParameterFloat> makeDecibelParameter (const juce::String& id, const juce::String& name);
std::unique_ptr<juce::AudioParameterFloat> makePercentParameter (const juce::String& id, const juce::String& name,
                                                                 float defaultValue);

// How the engine turns raw (plain-unit) parameter values into working values.
// Decibels become gains through juce::Decibels::decibelsToGain: the range of
// "Input" and "Output", -24 to 24 dB, is above its -100 dB floor.
namespace params
{
inline float percentToUnit (float percent) noexcept { return percent * 0.01f; }
inline float mixProportion (float percent) noexcept { return juce::jlimit (0.0f, 1.0f, percent * 0.01f); }
inline bool isOn (float raw) noexcept { return raw > 0.5f; }

// Nearest integer (halves to even), limited to 0..maxIndex.
inline int choiceIndex (float raw, int maxIndex) noexcept
{
    return juce::jlimit (0, maxIndex, (int) std::nearbyint (raw));
}

inline constexpr int maxSource = numSources - 1;
inline constexpr int maxOption = mostSourceOptions() - 1;
inline constexpr int maxLoad = 2;
inline constexpr int maxTube = numTubeModels - 1;
} // namespace params
