#pragma once

#include <juce_core/juce_core.h>

// The Tarnel face's colours that more than one part of the editor draws with.
// Plain values, so constant tables can hold them too.
namespace TnColours
{
inline constexpr juce::uint32 amber = 0xffe8973a;        // lit text, LEDs and the power lamp's halo
inline constexpr juce::uint32 lampCore = 0xffffd79a;     // the brightest part of a lit lamp or tube
inline constexpr juce::uint32 captionCream = 0xfff2e8d5; // control captions and knob pointers
inline constexpr juce::uint32 warmGrey = 0xff9a8f7c;     // small print and the reduction readout
inline constexpr juce::uint32 knobGrey = 0xff8f9094;     // cap of the knobs without a colour of their own
inline constexpr juce::uint32 plateTop = 0xff2c2824;     // the screwed-on plates: gradient, edge
inline constexpr juce::uint32 plateBottom = 0xff15110c;
inline constexpr juce::uint32 plateEdge = 0xff403930;
inline constexpr juce::uint32 screwLit = 0xff9a9184;     // a plate screw's head: lit and shaded side
inline constexpr juce::uint32 screwShade = 0xff1b1711;
} // namespace TnColours
