/*
 * Builds the host-facing parameter layout, each parameter under its fixed ID at version 1, along
 * with the choice lists it offers. Two helpers make the decibel and percent floats and set their
 * range, their 0.1 step and their display text, while choices and switches are built directly. The
 * source and tube lists copy the name column of their tables in order, so a choice index is a row
 * index.
 */
#include "engine/Parameters.h"

#include <cmath>

namespace
{
// Works on any range whose rows have a name, and keeps the table order.
template <typename Table>
juce::StringArray namesOf (const Table& table)
{
    juce::StringArray names;

    for (const auto& row : table)
        names.add (row.name);

    return names;
}

juce::ParameterID idOf (const juce::String& id)
{
    // Every ID gets version hint 1.
    return { id, 1 };
}
} // namespace

const juce::StringArray sourceNames = namesOf (sourceList);
const juce::StringArray loadNames { "DI", "AMP", "CABLE" };
const juce::StringArray tubeNames = namesOf (tubeModels);

std::unique_ptr<juce::AudioParameterFloat> makeDecibelParameter (const juce::String& id, const juce::String& name)
{
    // Shows one decimal place, so 6 dB reads "6.0 dB".
    auto text = [] (float value, int) { return juce::String (value, 1) + " dB"; };
    return std::make_unique<juce::AudioParameterFloat> (
        idOf (id), name, juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (text));
}

std::unique_ptr<juce::AudioParameterFloat> makePercentParameter (const juce::String& id, const juce::String& name,
                                                                 float defaultValue)
{
    // Halves round away from zero, so 12.5 shows as 13 %.
    auto text = [] (float value, int) { return juce::String ((int) std::lround (value)) + " %"; };
    return std::make_unique<juce::AudioParameterFloat> (
        idOf (id), name, juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f), defaultValue,
        juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (text));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace id = params::id;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (id::power), "Power", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (id::source), "Source", sourceNames, 0));
    // Every source shares this 0..maxOption range. With VOCALS offering four options it is 0..3,
    // even for sources that offer fewer.
    layout.add (std::make_unique<juce::AudioParameterInt> (idOf (id::subsource), "Source Option", 0,
                                                           params::maxOption, 0));
    layout.add (makeDecibelParameter (id::input, "Input"));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (id::load), "Pickup Load", loadNames, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (id::tube), "Tube", tubeNames, 0));
    // Defaults are saturation 25 %, Air and Fatter 20 % and Mix fully wet, while every choice
    // starts at index 0 and Power starts on.
    layout.add (makePercentParameter (id::saturation, "Saturation", 25.0f));
    layout.add (makePercentParameter (id::air, "Air", 20.0f));
    layout.add (makePercentParameter (id::fatter, "Fatter", 20.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (id::hype), "Tube Hype", false));
    layout.add (makePercentParameter (id::mix, "Mix", 100.0f));
    layout.add (makeDecibelParameter (id::output, "Output"));
    return layout;
}
