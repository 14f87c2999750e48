/*
 * Shows one button per choice and binds the row to a parameter through a ParameterAttachment. The
 * attachment's callback sets selectedIndex. resized builds the button rectangles, which indexAt,
 * paint, the mouse handlers and getTooltip all use. A click sends the button's index as the
 * parameter value. Until the first resized there are no rectangles, so nothing is drawn or hit.
 */
#include "kit/HxChoiceRow.h"

#include "kit/HxPalette.h"
#include "kit/HxPrimitives.h"

namespace
{
// Explicit labels win. Otherwise a parameter that is not an AudioParameterChoice yields an empty
// list, and the row gets no buttons.
juce::StringArray choicesOf (juce::RangedAudioParameter& parameter, const juce::StringArray& labels)
{
    if (! labels.isEmpty())
        return labels;

    // The parameter's own names, upper-cased like every kit caption.
    juce::StringArray names;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        for (const auto& name : choice->choices)
            names.add (name.toUpperCase());

    return names;
}
} // namespace

HxChoiceRow::HxChoiceRow (juce::RangedAudioParameter& parameter, const juce::StringArray& choiceLabels,
                          juce::Colour accentColour)
    : labels (choicesOf (parameter, choiceLabels)), accent (accentColour),
      attachment (
          parameter,
          [this] (float value) {
              // The callback gets the parameter's real value, which for a choice parameter is its
              // index, so rounding turns it into a button number.
              const int index = juce::roundToInt (value);

              if (index != selectedIndex)
              {
                  selectedIndex = index;
                  repaint();
              }
          },
          nullptr)
{
    // Pulls the current value through the callback, so the right button shows selected before the
    // parameter ever changes.
    attachment.sendInitialUpdate();
}

HxChoiceRow::~HxChoiceRow() = default;

int HxChoiceRow::indexAt (juce::Point<int> p) const
{
    // Each button's hit area grows by half the gap on either side, so the space between buttons
    // has no dead zone. With the default gap of 4, a button at x 10 and width 40 answers for x 8
    // to 51.
    const int half = gap / 2;

    for (int i = 0; i < buttons.size(); ++i)
    {
        const auto& b = buttons.getReference (i);

        if (p.x >= b.getX() - half && p.y >= b.getY() && p.x < b.getX() - half + juce::jmax (0, b.getWidth() + 2 * half)
            && p.y < b.getY() + juce::jmax (0, b.getHeight()))
            return i;
    }

    return -1;
}

void HxChoiceRow::mouseMove (const juce::MouseEvent& e)
{
    const int i = indexAt (e.getPosition());

    if (i != hoveredIndex)
    {
        hoveredIndex = i;
        repaint();
    }
}

void HxChoiceRow::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = -1;
    pressedIndex = -1;
    repaint();
}

void HxChoiceRow::mouseDown (const juce::MouseEvent& e)
{
    pressedIndex = indexAt (e.getPosition());
    repaint();
}

void HxChoiceRow::mouseUp (const juce::MouseEvent& e)
{
    const int i = indexAt (e.getPosition());

    // The release must land on the button that was pressed. The selection itself changes only when
    // the attachment's callback comes back.
    if (i >= 0 && i == pressedIndex && isEnabled())
        attachment.setValueAsCompleteGesture ((float) i);

    pressedIndex = -1;
    repaint();
}

void HxChoiceRow::paint (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    const bool dimmed = ! isEnabled();

    if (dimmed)
        g.beginTransparencyLayer (0.45f);

    for (int i = 0; i < buttons.size(); ++i)
    {
        const auto b = buttons.getReference (i).toFloat();
        // Inset by half a pixel on each side. The alertIndex button uses the alert red in place of
        // the accent.
        drawKitButton (g, { b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                            juce::jmax (0.0f, b.getHeight() - 1.0f) },
                       i == alertIndex ? HxColours::alertRed : accent, i == selectedIndex, i == hoveredIndex,
                       i == pressedIndex, labels[i]);
    }

    if (dimmed)
        g.endTransparencyLayer();
}

void HxChoiceRow::resized()
{
    buttons.clear();
    const int n = labels.size();

    if (n == 0)
        return;

    // Each button is as wide as the space allows, capped at maxButtonWidth and never under 10. For
    // example, width 300 with 3 labels: (300 - 8) / 3 = 97, capped to 72.
    const int w = juce::jmax (10, juce::jmin ((getWidth() - gap * (n - 1)) / n, maxButtonWidth));
    // Centres the row. With those numbers x = 150 - (216 + 8) / 2 = 38, so the buttons start at
    // 38, 114 and 190.
    int x = getWidth() / 2 - (w * n + gap * (n - 1)) / 2;

    for (int i = 0; i < n; ++i)
    {
        buttons.add ({ x, 0, w, getHeight() });
        x += w + gap;
    }
}

juce::String HxChoiceRow::getTooltip()
{
    // hoveredIndex can still be -1 when a tooltip is asked for before any move, so the mouse
    // position is hit-tested directly.
    int i = hoveredIndex;

    if (i < 0)
        i = indexAt (getMouseXYRelative());

    // Choices without an entry in choiceTooltips fall back to the row's own tooltip.
    if (i >= 0 && i < choiceTooltips.size())
        return choiceTooltips[i];

    return SettableTooltipClient::getTooltip();
}
