#include "kit/HxPalette.h"

#include <gtest/gtest.h>

namespace
{
struct BrightnessCase
{
    juce::uint32 argb;
    bool light;
    bool bright;
};

// Greys sit on the thresholds (P = channel / 255); the colours check the weights.
const BrightnessCase brightnessCases[] = {
    { 0xff8c8c8c, false, false }, // 140: 0.549
    { 0xff8d8d8d, true, false },  // 141: 0.553
    { 0x008d8d8d, true, false },  // alpha never matters
    { 0x408c8c8c, false, false },
    { 0xff989898, true, false },  // 152: 0.596
    { 0xff9a9a9a, true, true },   // 154: 0.604
    { 0x009a9a9a, true, true },
    { 0xfff56b0f, true, false },  // the amber accent: 0.587
    { 0xffffff00, true, true },   // yellow: 0.965
    { 0xffff0000, false, false }, // red: 0.491
    { 0xff00ff00, true, true },   // green: 0.831
    { 0xff0000ff, false, false }, // blue: 0.261
    { 0xff000000, false, false },
    { 0xffffffff, true, true },
};

TEST (KitColours, LightAbove055AndBrightAbove06PerceivedBrightnessWhateverTheAlpha)
{
    for (const auto& c : brightnessCases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.argb).toStdString());
        EXPECT_EQ (isLight (juce::Colour (c.argb)), c.light);
        EXPECT_EQ (isBright (juce::Colour (c.argb)), c.bright);
    }
}

TEST (KitColours, DefaultPaletteIsDarkAndRaisedModulesJudgeLightnessByTheSlot)
{
    auto palette = HxPalette::makeDefault();

    EXPECT_EQ (palette.faceTop.getARGB(), 0xff2e3034u);
    EXPECT_EQ (palette.slotColour.getARGB(), 0x3d000000u);
    EXPECT_EQ (palette.raisedText.getARGB(), 0xffd4d6dau);
    EXPECT_EQ (palette.slotLabelOverride.getARGB(), 0x00000000u);
    EXPECT_TRUE (palette.brushedLines);
    EXPECT_FALSE (palette.compact);
    EXPECT_FALSE (palette.raisedModules);
    EXPECT_FLOAT_EQ (palette.textureStrength, 0.05f);
    EXPECT_FALSE (isPaletteLight (palette));

    // Raised modules test the slot colour instead: light slots make a light palette.
    palette.faceTop = juce::Colours::white;
    EXPECT_TRUE (isPaletteLight (palette));
    palette.raisedModules = true;
    EXPECT_FALSE (isPaletteLight (palette));
    palette.slotColour = juce::Colours::white;
    EXPECT_TRUE (isPaletteLight (palette));

    // raisedText is a copy taken at construction, not a link to labelColour.
    palette.labelColour = juce::Colours::red;
    EXPECT_EQ (palette.raisedText.getARGB(), 0xffd4d6dau);
}

TEST (KitColours, ShadowIsTranslucentBlack)
{
    EXPECT_EQ (HxColours::shadow.getARGB(), 0x3d000000u);
}
} // namespace
