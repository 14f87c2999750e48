/*
 * A row of selectable chips for a choice parameter. The owner supplies the chip rectangles and the
 * label height. Hovering highlights the chip under the mouse. A press selects that chip's index as
 * one complete gesture. The attachment repaints on any change of the parameter, and paint reads
 * the selection from the parameter.
 */
#include "editor/TnTubeChips.h"

#include "editor/CaptionPainters.h"
#include "editor/RepaintOnChange.h"

namespace tnui
{
TnTubeChips::TnTubeChips (juce::StringArray captions, juce::RangedAudioParameter& parameter)
    : labels (std::move (captions)),
      choice (dynamic_cast<juce::AudioParameterChoice*> (&parameter)),
      // The selection is read from the parameter while painting.
      attachment (parameter, [this] (float) { repaint(); }, nullptr)
{
    attachment.sendInitialUpdate();
}

int TnTubeChips::chipAt (juce::Point<float> point) const
{
    return chipIndexAt (chipBounds, point);
}

void TnTubeChips::setChipBounds (const juce::Array<juce::Rectangle<float>>& bounds)
{
    chipBounds = bounds;
    // There is no equality check: every call repaints.
    repaint();
}

void TnTubeChips::setLabelHeight (float height)
{
    repaintOnChange (*this, labelHeight, height);
}

void TnTubeChips::setPowered (bool isPowered)
{
    repaintOnChange (*this, powered, isPowered);
}

void TnTubeChips::mouseMove (const juce::MouseEvent& e)
{
    const int i = chipAt (e.position);

    if (i != hoverIndex)
    {
        hoverIndex = i;
        repaint();
    }
}

void TnTubeChips::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

void TnTubeChips::mouseDown (const juce::MouseEvent& e)
{
    const int i = chipAt (e.position);

    // Nothing reaches the host when that tube is already selected.
    if (i >= 0 && choice != nullptr)
        attachment.setValueAsCompleteGesture ((float) i);
}

void TnTubeChips::paint (juce::Graphics& g)
{
    const int current = choice != nullptr ? choice->getIndex() : 0;

    // Chips and labels pair by index; extra entries on either side are not drawn.
    for (int i = 0; i < chipBounds.size() && i < labels.size(); ++i)
        drawChip (g, chipBounds.getReference (i), labels[i], i == current, i == hoverIndex, labelHeight, powered);
}
} // namespace tnui
