#pragma once

#include <juce_events/juce_events.h>

namespace kittest
{
// Sends one event a millisecond, far more often than a widget's 16 ms frame,
// until the widget's displayed value leaves `from` or three seconds have
// passed; returns how many were sent.
template <typename Widget, typename Event>
int eventsUntilItMoves (Widget& widget, float from, Event&& event)
{
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    int sent = 0;

    while (widget.getDisplayedValue() == from && juce::Time::getMillisecondCounter() < end)
    {
        event (sent++);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return sent;
}
} // namespace kittest
