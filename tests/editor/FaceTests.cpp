#include "editor/TarnelFace.h"
#include "tests/common/ComponentTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour fallbackFill (0xff1a1613);

juce::Image paintFace (bool powered)
{
    TarnelFace face;
    face.setSize (1200, 560);
    face.setPowered (powered);
    return paintComponent (face);
}

TEST (TarnelFace, WithoutArtworkTheFaceIsFlatUnderItsPlates)
{
    const auto image = paintFace (true);

    // Plain face between the widgets' places.
    EXPECT_EQ (image.getPixelAt (350, 200), fallbackFill);
    EXPECT_EQ (image.getPixelAt (820, 60), fallbackFill);
    // The plates are drawn over it: the name plate's gradient is darker than the face.
    EXPECT_NE (image.getPixelAt (1000, 470), fallbackFill);
    EXPECT_NE (image.getPixelAt (150, 35), fallbackFill);
}

TEST (TarnelFace, OnlyTheUnpoweredFaceIsVeiledWithADarkTubeWindow)
{
    const auto on = paintFace (true);
    const auto off = paintFace (false);

    // Veil: black at alpha 0x47 over the face.
    const auto veiled = off.getPixelAt (350, 200);
    EXPECT_NEAR (veiled.getRed(), fallbackFill.getRed() * (255 - 0x47) / 255, 1);
    EXPECT_LT (veiled.getBrightness(), on.getPixelAt (350, 200).getBrightness());

    // Tube window dark, with three dim filaments at x 591, 600 and 609.
    const auto window = off.getPixelAt (570, 120);
    EXPECT_NEAR (window.getRed(), 0x14, 2);
    EXPECT_NEAR (window.getGreen(), 0x0f, 2);
    EXPECT_NEAR (window.getBlue(), 0x0b, 2);

    for (int x : { 591, 600, 609 })
    {
        SCOPED_TRACE (x);
        const auto filament = off.getPixelAt (x, 180);
        EXPECT_GT (filament.getRed(), window.getRed() + 20);
        EXPECT_EQ (on.getPixelAt (x, 180), fallbackFill); // never on a powered face
    }

    // Between the filaments the window stays dark.
    EXPECT_EQ (off.getPixelAt (596, 180), window);
    // Above and below the filaments too.
    EXPECT_EQ (off.getPixelAt (600, 150), window);
    EXPECT_EQ (off.getPixelAt (600, 210), window);
}

struct BadgeHit
{
    int x, y;
    bool inside;
};

TEST (TarnelFace, BadgeReleasesInsideItsPlateOpenTheAbout)
{
    const BadgeHit hits[] = {
        { 80, 27, true },  { 219, 60, true }, { 150, 44, true },  { 220, 44, false },
        { 150, 61, false }, { 79, 44, false }, { 150, 26, false }, { 600, 300, false },
    };

    TarnelFace face;
    face.setSize (1200, 560);
    int clicks = 0;
    face.onBadgeClicked = [&clicks] { ++clicks; };

    for (const auto& hit : hits)
    {
        SCOPED_TRACE (juce::String (hit.x) + ", " + juce::String (hit.y));
        const int before = clicks;
        face.mouseUp (mouseEventAt (face, hit.x, hit.y));
        EXPECT_EQ (clicks - before, hit.inside ? 1 : 0);
    }

    // Without a callback a badge release does nothing.
    face.onBadgeClicked = nullptr;
    face.mouseUp (mouseEventAt (face, 100, 40));
}

TEST (TarnelFace, BadgeFollowsTheFaceSize)
{
    TarnelFace face;
    face.setSize (600, 280);
    int clicks = 0;
    face.onBadgeClicked = [&clicks] { ++clicks; };

    face.mouseUp (mouseEventAt (face, 41, 14)); // (82, 28) at design size
    face.mouseUp (mouseEventAt (face, 110, 22)); // (220, 44): right edge, outside
    EXPECT_EQ (clicks, 1);
}
} // namespace
