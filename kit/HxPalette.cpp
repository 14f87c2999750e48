/*
 * Provides the default palette and small colour and geometry helpers: perceived-brightness tests
 * for a colour or a palette, a point on a dial at an angle, and the square that bounds a circle.
 */
#include "kit/HxPalette.h"

#include <cmath>

namespace HxColours
{
const juce::Colour shadow = juce::Colours::black.withAlpha ((juce::uint8) 0x3d);
}

// raisedText starts equal to the label colour.
HxPalette::HxPalette (juce::Colour faceTop_, juce::Colour faceBottom_, juce::Colour earColour_,
                      juce::Colour earText_, juce::Colour slotColour_, juce::Colour labelColour_,
                      juce::Colour secondaryText_, juce::Colour titleText_, juce::Colour accent_,
                      float textureStrength_)
    : faceTop (faceTop_), faceBottom (faceBottom_), earColour (earColour_), earText (earText_),
      slotColour (slotColour_), labelColour (labelColour_), secondaryText (secondaryText_),
      titleText (titleText_), accent (accent_), textureStrength (textureStrength_), raisedText (labelColour_)
{
}

HxPalette HxPalette::makeDefault()
{
    // Arguments follow constructor order; the shared shadow colour serves as the slot colour, and
    // texture strength is 0.05.
    return { juce::Colour (0xff2e3034), juce::Colour (0xff1d1e21), juce::Colour (0xff141517),
             juce::Colour (0xff8a8d93), HxColours::shadow,       juce::Colour (0xffd4d6da),
             juce::Colour (0xff868a91), juce::Colour (0xfff4f4f2), juce::Colour (0xffe0452f),
             0.05f };
}

namespace
{
// HSP perceived brightness, 0..1; alpha is not part of it.
double perceivedBrightness (juce::Colour c)
{
    const double r = c.getRed() / 255.0, g = c.getGreen() / 255.0, b = c.getBlue() / 255.0;
    // Weights green most and blue least; equal channels give the channel value itself, so grey
    // 0x90 (144/255) scores about 0.565.
    return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
}
} // namespace

// That grey counts as light (above 0.55) but not bright (above 0.6).
bool isLight (juce::Colour colour) { return perceivedBrightness (colour) > 0.55; }

bool isBright (juce::Colour colour) { return perceivedBrightness (colour) > 0.6; }

bool isPaletteLight (const HxPalette& palette)
{
    // With raised modules the slot colour decides; otherwise the top face colour does.
    return isLight (palette.raisedModules ? palette.slotColour : palette.faceTop);
}

juce::Point<float> pointOnDial (juce::Point<float> centre, float angle, float radius)
{
    // Angle 0 points straight up and angles grow clockwise on a y-down screen, so pi/2 lands one
    // radius to the right of the centre.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Rectangle<float> circleBounds (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}
