#pragma once

#include <juce_graphics/juce_graphics.h>

// Kit colour constants shared by every kit editor.
namespace HxColours
{
extern const juce::Colour shadow; // black at alpha 0x3d
inline const juce::Colour windowBackground { 0xff191613 };
inline const juce::Colour fieldBackground { 0xff14110f };  // text boxes, combo boxes, text editors
inline const juce::Colour menuBackground { 0xff211d1a };
inline const juce::Colour popupBackground { 0xff2a2622 };  // tooltips and alert windows
inline const juce::Colour controlOutline { 0xff3e3a36 };
inline const juce::Colour idleTrack { 0xff706b63 };        // a rotary's unlit arc, a scroll bar's thumb
inline const juce::Colour primaryText { 0xffe9e8e6 };
inline const juce::Colour softText { 0xffb9b9bd };         // toggle-button text, menu headers
inline const juce::Colour mutedText { 0xff8e8e93 };
inline const juce::Colour accentColour { 0xfff56b0f };
inline const juce::Colour darkMetalLit { 0xff3a3a3d };     // dark metal parts (meter hub, fader cap, tube base)
inline const juce::Colour darkMetalShade { 0xff0b0b0c };
inline const juce::Colour woodFallback { 0xff5a3a1e };
inline const juce::Colour ledGreen { 0xff34c759 };
inline const juce::Colour ledAmber { 0xffffcc00 };
inline const juce::Colour alertRed { 0xffe53935 };
} // namespace HxColours

// The rack skin: one small value record that colours the face plate, ears,
// slots and labels of a kit editor.
struct HxPalette
{
    HxPalette (juce::Colour faceTop, juce::Colour faceBottom, juce::Colour earColour, juce::Colour earText,
               juce::Colour slotColour, juce::Colour labelColour, juce::Colour secondaryText,
               juce::Colour titleText, juce::Colour accent, float textureStrength);

    static HxPalette makeDefault();

    juce::Colour faceTop;
    juce::Colour faceBottom;
    juce::Colour earColour;
    juce::Colour earText;
    juce::Colour slotColour;
    juce::Colour labelColour;
    juce::Colour secondaryText;
    juce::Colour titleText;
    juce::Colour accent;
    float textureStrength;
    bool brushedLines = true;
    bool compact = false;
    bool raisedModules = false;
    juce::Colour raisedText;
    juce::Colour slotLabelOverride { 0x00000000 };
};

// Perceived brightness above 0.55: text on this surface is engraved light.
bool isLight (juce::Colour colour);
// The same measure with the stricter 0.6 threshold (ears, raised slots, widget faces).
bool isBright (juce::Colour colour);
// Whether the surface that kit labels sit on is light.
bool isPaletteLight (const HxPalette& palette);

// Point at `angle` radians clockwise from 12 o'clock.
juce::Point<float> pointOnDial (juce::Point<float> centre, float angle, float radius);
juce::Rectangle<float> circleBounds (juce::Point<float> centre, float radius);
