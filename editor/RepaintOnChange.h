#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tnui
{
// Stores a widget's look-affecting field and repaints the widget only when the
// value really changes: the editor's tick sets them every 33 ms.
template <typename Value>
void repaintOnChange (juce::Component& widget, Value& field, const Value& value)
{
    if (field != value)
    {
        field = value;
        widget.repaint();
    }
}
} // namespace tnui
