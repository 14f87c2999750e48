/*
 * The source panel. Closed, it is a plate with a title; any click opens it. Open, it shows the
 * source knob, the source names around the knob and option chips for the current source. Clicking
 * the title closes it. Clicking a chip sets "subsource" and clicking a name sets "source", each
 * followed by onPick. A ParameterAttachment on "source" rebuilds and repaints the chips whoever
 * changes the source. All geometry is written in a 198-unit design width and multiplied by
 * scale().
 */
#include "editor/TnSource.h"

#include "editor/CaptionPainters.h"
#include "editor/RepaintOnChange.h"
#include "editor/TnColours.h"
#include "engine/Parameters.h"
#include "kit/HxFonts.h"
#include "platform/Compat.h"

namespace tnui
{
namespace
{
// scale() divides the width by this, so a 396-pixel panel draws at s = 2.
constexpr float designWidth = 198.0f;

// The title strip starts 4 units above the top edge; in the open panel, a click inside it closes
// the panel.
juce::Rectangle<float> titleBox (float s) { return { 49.0f * s, -4.0f * s, 100.0f * s, 14.0f * s }; }

// 153 of 255 is about 60% opacity.
juce::Colour dimmedUnlessPowered (juce::Colour colour, bool powered)
{
    return powered ? colour : colour.withAlpha ((juce::uint8) 153);
}
} // namespace

TnSource::TnSource (juce::AudioProcessorValueTreeState& parameters)
    : state (parameters),
      knob (*parameters.getParameter (params::id::source), juce::Colour (TnColours::knobGrey), 0.0),
      // Whoever changes the source (knob, ring, host), the options follow.
      sourceAttachment (*parameters.getParameter (params::id::source),
                        [this] (float) {
                            layoutSourceOptions();
                            repaint();
                        },
                        nullptr)
{
    // Either cast can yield null; every later use checks for that.
    sourceParameter = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (params::id::source));
    subsourceParameter = dynamic_cast<juce::AudioParameterInt*> (state.getParameter (params::id::subsource));

    // The knob starts hidden; setOpen shows it.
    addChildComponent (knob);

    // A turn of the knob is one pick, reported when the user lets go. The
    // slider ends a drag on every release, so a press that never moved the
    // value (a click) is no pick; a turn that came back to its start is one.
    // The host automating the source under a held knob is no turn.
    knob.slider.onDragStart = [this] { knobTurned = false; };
    knob.slider.onValueChange = [this] {
        if (knob.slider.isChangingForUser())
            knobTurned = true;
    };
    knob.slider.onDragEnd = [this] {
        if (knobTurned && onPick)
            onPick();
    };

    // This runs the callback now, so the chips match the current source before the first paint.
    sourceAttachment.sendInitialUpdate();
}

float TnSource::scale() const { return (float) getWidth() / designWidth; }

void TnSource::resized()
{
    const float s = scale();
    // The knob is an 88-unit square centred at (99, 83), the middle of the ring of anchors. At s =
    // 1 its bounds are (55, 39, 88, 88).
    knob.setBounds (juce::roundToInt (99.0f * s - 44.0f * s), juce::roundToInt (83.0f * s - 44.0f * s),
                    juce::roundToInt (88.0f * s), juce::roundToInt (88.0f * s));
    layoutSourceOptions();
}

void TnSource::buildSourceOptions()
{
    // If "source" is not a choice parameter, the options of source 0 are used.
    const int index = sourceParameter != nullptr ? sourceParameter->getIndex() : 0;
    optionNames.clear();

    for (int i = 0; i < numSourceOptions (index); ++i)
        optionNames.add (sourceList[index].options[i]);
}

// Names and bounds are rebuilt together on every call, so optionNames and optionBounds always have
// the same length.
void TnSource::layoutSourceOptions()
{
    buildSourceOptions();
    optionBounds.clear();

    const float s = scale();
    const int n = optionNames.size();

    if (n == 0)
        return;

    const auto font = compat::withStyle (makeOswaldFont (9.0f * s), juce::Font::bold);
    juce::Array<float> widths;
    float total = 0.0f;

    for (const auto& name : optionNames)
    {
        // Each chip is as wide as its text plus 6 units of padding on each side.
        widths.add (compat::stringWidth (font, name) + 12.0f * s);
        total += widths.getLast();
    }

    // One row with gaps of 6, centred.
    float x = ((float) getWidth() - ((float) (n - 1) * 6.0f * s + total)) * 0.5f;

    for (const auto width : widths)
    {
        // All chips sit in one row, 156 units down and 16 units tall.
        optionBounds.add ({ x, 156.0f * s, width, 16.0f * s });
        x += width + 6.0f * s;
    }
}

int TnSource::optionAt (juce::Point<float> point) const
{
    return chipIndexAt (optionBounds, point);
}

void TnSource::setOpen (bool shouldBeOpen)
{
    // An unchanged state causes no repaint and does not call onOpenChanged.
    if (open == shouldBeOpen)
        return;

    open = shouldBeOpen;
    knob.setVisible (open);

    // Opening refreshes the chips against the current source.
    if (open)
        layoutSourceOptions();

    repaint();

    if (onOpenChanged)
        onOpenChanged();
}

void TnSource::setPowered (bool isPowered)
{
    repaintOnChange (*this, powered, isPowered);
}

void TnSource::mouseMove (const juce::MouseEvent& e)
{
    if (! open)
        return;

    const int i = optionAt (e.position);

    if (i != hoverOption)
    {
        hoverOption = i;
        repaint();
    }
}

void TnSource::mouseExit (const juce::MouseEvent&)
{
    if (hoverOption != -1)
    {
        hoverOption = -1;
        repaint();
    }
}

void TnSource::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const float s = scale();

    // While closed, a release anywhere only opens the panel; it never picks.
    if (! open)
    {
        setOpen (true);
        return;
    }

    // The title is tested before chips and names, so a click there always closes the panel.
    if (titleBox (s).contains (p))
    {
        setOpen (false);
        return;
    }

    // Picks are single clicks, so the host gets the value without a gesture.
    const int option = optionAt (p);

    // Without a "subsource" parameter, chip clicks fall through to the name test.
    if (option >= 0 && subsourceParameter != nullptr)
    {
        setParameterPlain (*subsourceParameter, (float) option);

        if (onPick)
            onPick();

        repaint();
        return;
    }

    for (int i = 0; i < (int) std::size (sourceLabelAnchors); ++i)
    {
        const auto& anchor = sourceLabelAnchors[i];
        // Each hit box is 72 by 20 units centred on its anchor, whatever the text alignment. For
        // INPUT at s = 1 it is (23, 113, 72, 20). The first box that contains the point wins.
        const juce::Rectangle<float> hitBox (anchor.x * s - 36.0f * s, anchor.y * s - 10.0f * s, 72.0f * s, 20.0f * s);

        if (! hitBox.contains (p))
            continue;

        // A hit on a name does nothing when "source" is not a choice parameter.
        if (sourceParameter == nullptr)
            return;

        // The option stays as it is; the attachment rebuilds the chips.
        setParameterPlain (*sourceParameter, (float) i);

        if (onPick)
            onPick();

        return;
    }
}

void TnSource::paint (juce::Graphics& g)
{
    const float s = scale();

    if (open)
        paintOpen (g, s);
    else
        paintClosed (g, s);
}

void TnSource::paintClosed (juce::Graphics& g, float s)
{
    const float W = (float) getWidth(), H = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (TnColours::plateTop), 0.0f, 0.0f,
                                             juce::Colour (TnColours::plateBottom), W, H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 9.0f * s);

    g.setColour (juce::Colour (TnColours::plateEdge));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f), 9.0f * s, 1.0f);

    g.setColour (juce::Colour (0x0dffffff));
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (W - 3.0f, 0.0f), juce::jmax (H - 3.0f, 0.0f), 8.0f * s, 1.0f);

    // Screws sit 8 units in from each corner.
    drawPanelScrew (g, 8.0f * s, 8.0f * s, s);
    drawPanelScrew (g, W - 8.0f * s, 8.0f * s, s);
    drawPanelScrew (g, 8.0f * s, H - 8.0f * s, s);
    drawPanelScrew (g, W - 8.0f * s, H - 8.0f * s, s);

    drawCaptionText (g, "S O U R C E", { 0.0f, 0.0f, W, H }, dimmedUnlessPowered (juce::Colour (0xffc98a3a), powered),
                     14.0f * s, juce::Justification::centred, 0.0f);
}

void TnSource::paintOpen (juce::Graphics& g, float s)
{
    const float W = (float) getWidth(), H = (float) getHeight();

    g.setColour (juce::Colour (0x73000000));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 9.0f * s);

    g.setColour (juce::Colour (0xff100d0a));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f), 9.0f * s, 1.0f);

    drawCaptionText (g, "SOURCE", titleBox (s), dimmedUnlessPowered (juce::Colour (TnColours::amber), powered),
                     9.0f * s, juce::Justification::centred, 0.18f);

    // The current source is drawn bright and the others dimmed.
    const int current = sourceParameter != nullptr ? sourceParameter->getIndex() : 0;

    for (int i = 0; i < (int) std::size (sourceLabelAnchors); ++i)
        drawSourceLabel (g, i, sourceLabelAnchors[i], current, s);

    // A host change of "subsource" alone shows at the next repaint.
    const int sub = subsourceParameter != nullptr ? subsourceParameter->get() : 0;

    for (int i = 0; i < optionBounds.size(); ++i)
        drawChip (g, optionBounds.getReference (i), optionNames[i], i == sub, i == hoverOption, 9.0f * s, powered);

    // The hint appears only when the current source has options.
    if (! optionBounds.isEmpty())
    {
        g.setFont (compat::withStyle (makeOswaldFont (8.0f * s), juce::Font::italic));
        g.setColour (dimmedUnlessPowered (juce::Colour (0xff8a7f6c), powered));
        g.drawText ("options change with source", juce::Rectangle<float> (0.0f, 170.0f * s, W, 14.0f * s),
                    juce::Justification::centred, false);
    }
}

void TnSource::drawPanelScrew (juce::Graphics& g, float cx, float cy, float s) const
{
    const juce::Rectangle<float> head (cx - 4.0f * s, cy - 4.0f * s, 8.0f * s, 8.0f * s);
    g.setGradientFill (juce::ColourGradient (juce::Colour (TnColours::screwLit), head.getX(), head.getY(),
                                             juce::Colour (TnColours::screwShade), head.getRight(), head.getBottom(), true));
    g.fillEllipse (head);

    g.setColour (juce::Colour (0x99000000));
    g.drawLine (cx - 2.0f * s, cy, cx + 2.0f * s, cy, 1.0f);
}

void TnSource::drawSourceLabel (juce::Graphics& g, int index, const SourceLabelAnchor& anchor, int current,
                                float s) const
{
    g.setFont (compat::withStyle (makeOswaldFont (9.0f * s).withExtraKerningFactor (0.03f), juce::Font::bold));

    // The current source stays bright even when unpowered.
    if (index == current)
        g.setColour (juce::Colour (TnColours::amber));
    else
        g.setColour (dimmedUnlessPowered (juce::Colour (0xff8d8270), powered));

    // Each name sits in a 70-unit box that ends at the anchor (rightEnd), centres on it (centred)
    // or starts at it (leftEnd). GUITAR at s = 1 spans -27 to 43, with its text right-aligned.
    float left = anchor.x * s;
    auto justification = juce::Justification::centredLeft;

    if (anchor.align == LabelAlign::rightEnd)
    {
        left -= 70.0f * s;
        justification = juce::Justification::centredRight;
    }
    else if (anchor.align == LabelAlign::centred)
    {
        left -= 35.0f * s;
        justification = juce::Justification::centred;
    }

    // The box is 14 units tall and centred on the anchor's y.
    g.drawText (sourceNames[index], juce::Rectangle<float> (left, (anchor.y - 7.0f) * s, 70.0f * s, 14.0f * s),
                justification, false);
}
} // namespace tnui
