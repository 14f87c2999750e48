/*
 * Paints the Tarnel Tube front panel and hit-tests its badge. paint keeps a device-pixel image of
 * the whole face, clears it whenever the artwork or the power state differs from what was cached,
 * and fills it through paintFace. paintFace draws the artwork, two screwed plates with their text,
 * the control captions and, while unpowered, a dark veil. Everything is laid out in design
 * coordinates of the 1200 x 560 face and multiplied by the width ratio at paint time.
 */
#include "editor/TarnelFace.h"

#include "editor/CaptionPainters.h"
#include "editor/RepaintOnChange.h"
#include "editor/TnColours.h"
#include "kit/HxFonts.h"
#include "kit/RackPanel.h"

#include <array>

namespace
{
// A control caption: its centre in design coordinates, its font height in design pixels, a packed
// ARGB colour and the extra letter spacing passed to drawCaptionText.
struct FaceCaption
{
    const char* text;
    float cx, cy;
    float height;
    juce::uint32 colour;
    float kerning;
};

using TnColours::amber;
using TnColours::captionCream;
using TnColours::warmGrey;

// Each caption is drawn in a 160 x 18 design box centred on its point; at scale 1, SATURATION gets
// (383, 507, 160, 18).
constexpr std::array<FaceCaption, 8> faceCaptions { {
    { "SATURATION", 463.0f, 516.0f, 13.0f, captionCream, 0.14f },
    { "AIR", 600.0f, 516.0f, 13.0f, captionCream, 0.14f },
    { "FATTER", 737.0f, 516.0f, 13.0f, captionCream, 0.14f },
    { "MIX", 956.0f, 368.0f, 12.0f, captionCream, 0.14f },
    { "OUTPUT", 1068.0f, 388.0f, 12.0f, captionCream, 0.14f },
    { "INPUT TRIM", 193.0f, 521.0f, 11.0f, captionCream, 0.14f },
    { "POWER", 146.0f, 120.0f, 8.0f, amber, 0.28f },
    { "HYPE GR", 1012.0f, 236.0f, 9.0f, warmGrey, 0.2f },
} };

// Multiplies position and size alike, mapping a design rectangle onto the current face.
juce::Rectangle<float> scaled (juce::Rectangle<float> r, float d)
{
    return { r.getX() * d, r.getY() * d, r.getWidth() * d, r.getHeight() * d };
}

// The part of a plate from a fraction of its height down to its bottom.
juce::Rectangle<float> lowerArea (juce::Rectangle<float> plate, float fromFraction)
{
    // Example: for the name plate (y 438, height 80) and a fraction of 0.66, the area starts at
    // 490.8 and is 27.2 high. jmax keeps the height at zero for fractions over 1.
    const float top = plate.getY() + fromFraction * plate.getHeight();
    return { plate.getX(), top, plate.getWidth(), juce::jmax (0.0f, plate.getBottom() - top) };
}
} // namespace

// Every pixel is painted (artwork or flat fill), so nothing behind the face
// needs painting.
TarnelFace::TarnelFace() { setOpaque (true); }

void TarnelFace::setFaceImage (const juce::Image& image)
{
    faceImage = image;
    repaint();
}

void TarnelFace::setPowered (bool isPowered)
{
    tnui::repaintOnChange (*this, powered, isPowered);
}

void TarnelFace::paint (juce::Graphics& g)
{
    // juce::Image compares by shared pixel data, so setting a new image clears the cache even when
    // its size is unchanged.
    if (cacheSource != faceImage || cachePowered != powered)
    {
        cache = {};
        cacheSource = faceImage;
        cachePowered = powered;
    }

    renderCached (g, getLocalBounds(), true, cache, [this] (juce::Graphics& cg) { paintFace (cg); });
}

void TarnelFace::paintFace (juce::Graphics& g)
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();
    // d is the design-to-pixel ratio; fonts, radii and insets scale with it.
    const float d = W / designWidth;

    // Without artwork the face falls back to a flat fill, so the opaque face still paints every
    // pixel.
    if (faceImage.isValid())
        g.drawImage (faceImage, { 0.0f, 0.0f, W, H }, juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (juce::Colour (0xff1a1613));

    // Maker's badge.
    const auto badge = scaled (badgeArea(), d);
    drawPlate (g, badge, d);
    g.setFont (makeBebasNeueFont (14.0f * d));
    g.setColour (juce::Colour (amber));
    // The name takes the badge's top 58 %, and the caption below starts at 56 %, so the two
    // overlap slightly.
    g.drawText ("HALVERN",
                juce::Rectangle<float> (badge.getX(), badge.getY(), badge.getWidth(),
                                        juce::jmax (0.0f, badge.getHeight() - 0.42f * badge.getHeight())),
                juce::Justification::centred, false);
    tnui::drawCaptionText (g, "VANTIR SERIES", lowerArea (badge, 0.56f), juce::Colour (warmGrey), 6.0f * d,
                           juce::Justification::centred, 0.26f);

    // Name plate; its shadow stays 1.5 px below the title at every size.
    const auto plate = scaled (namePlateArea(), d);
    drawPlate (g, plate, d);
    g.setFont (makeBebasNeueFont (34.0f * d));
    // The title box is raised by 6 % of the plate's height, leaving the lower third to the
    // caption.
    const auto titleArea = plate.withY (plate.getY() - 0.06f * plate.getHeight());
    g.setColour (juce::Colour (0xcc000000));
    g.drawText ("TARNEL TUBE", titleArea.translated (0.0f, 1.5f), juce::Justification::centred, false);
    g.setColour (juce::Colour (amber));
    g.drawText ("TARNEL TUBE", titleArea, juce::Justification::centred, false);
    tnui::drawCaptionText (g, juce::String::fromUTF8 ("TUBE SATURATION \xc2\xb7 GLUE \xc2\xb7 MODEL TN-1"),
                           lowerArea (plate, 0.66f), juce::Colour (0xffb7ab93), 7.5f * d,
                           juce::Justification::centred, 0.12f);

    // The same ratio as d, kept under its own name for the caption boxes.
    const float s = (float) getWidth() / designWidth;

    for (const auto& caption : faceCaptions)
        tnui::drawCaptionText (g, caption.text,
                               { (caption.cx - 80.0f) * s, (caption.cy - 9.0f) * s, 160.0f * s, 18.0f * s },
                               juce::Colour (caption.colour), caption.height * d, juce::Justification::centred,
                               caption.kerning);

    if (! powered)
    {
        // A translucent veil dims the whole face. The tube window is then painted a nearly opaque
        // dark, with three thin bars 9 design px apart centred on x = 600, each 2.2 wide and
        // spanning y 154 to 206.
        g.setColour (juce::Colour (0x47000000));
        g.fillRect (0.0f, 0.0f, W, H);

        g.setColour (juce::Colour (0xf5140f0b));
        g.fillRoundedRectangle (scaled (tubeWindowArea(), d), 4.0f * d);

        g.setColour (juce::Colour (0x736b4a24));

        for (int i = -1; i <= 1; ++i)
            g.fillRect ((float) i * 9.0f * d + 600.0f * d - 1.1f * d, 180.0f * d - 26.0f * d, 2.2f * d, 52.0f * d);
    }
}

void TarnelFace::mouseUp (const juce::MouseEvent& event)
{
    // The badge is hit-tested half-open, so a release on its right or bottom edge misses it, and
    // nothing happens while onBadgeClicked is empty.
    const float s = (float) getWidth() / designWidth;
    const auto badge = scaled (badgeArea(), s);
    const auto p = event.position;

    if (p.x >= badge.getX() && p.y >= badge.getY() && p.x < badge.getRight() && p.y < badge.getBottom()
        && onBadgeClicked)
        onBadgeClicked();
}

void TarnelFace::drawPlate (juce::Graphics& g, juce::Rectangle<float> plate, float d)
{
    // A diagonal gradient runs from the top-left corner to the bottom-right. The 1 px edge stroke
    // is inset half a pixel so it falls inside the plate, and the faint inner line sits 1.5 px in.
    // jmax keeps tiny plates from getting negative sizes.
    g.setGradientFill (juce::ColourGradient (juce::Colour (TnColours::plateTop), plate.getTopLeft(),
                                             juce::Colour (TnColours::plateBottom), plate.getBottomRight(), false));
    g.fillRoundedRectangle (plate, 5.0f * d);

    g.setColour (juce::Colour (TnColours::plateEdge));
    g.drawRoundedRectangle (plate.getX() + 0.5f, plate.getY() + 0.5f, juce::jmax (0.0f, plate.getWidth() - 1.0f),
                            juce::jmax (0.0f, plate.getHeight() - 1.0f), 5.0f * d, 1.0f);

    g.setColour (juce::Colour (0x0fffffff));
    g.drawRoundedRectangle (plate.getX() + 1.5f, plate.getY() + 1.5f, juce::jmax (0.0f, plate.getWidth() - 3.0f),
                            juce::jmax (0.0f, plate.getHeight() - 3.0f), 4.0f * d, 1.0f);

    // One screw near each corner, 6 design px in from both edges.
    const float r = 3.6f * d;
    const float inset = 6.0f * d;
    drawPlateScrew (g, { plate.getX() + inset, plate.getY() + inset }, r);
    drawPlateScrew (g, { plate.getRight() - inset, plate.getY() + inset }, r);
    drawPlateScrew (g, { plate.getX() + inset, plate.getBottom() - inset }, r);
    drawPlateScrew (g, { plate.getRight() - inset, plate.getBottom() - inset }, r);
}

void TarnelFace::drawPlateScrew (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const juce::Rectangle<float> head (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    // A radial gradient centred on the head's top-left corner, so the lit side is at the top left;
    // a thin dark rim is drawn around it afterwards.
    g.setGradientFill (juce::ColourGradient (juce::Colour (TnColours::screwLit), head.getTopLeft(),
                                             juce::Colour (TnColours::screwShade), head.getBottomRight(), true));
    g.fillEllipse (head);

    g.setColour (juce::Colour (0x8c000000));
    g.drawEllipse (head, 0.6f);
}
