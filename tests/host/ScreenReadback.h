#pragma once

// Reading a hosted editor's pixels back from the screen, and pressing on it.
// The plug-in draws into its own native window, embedded in the host's, so a
// host-side component snapshot would show only the host's backdrop, and an
// event handed to a host-side component would never reach the plug-in.
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace hosttest
{
// Native handle of a window on the desktop, ready to be read back (on
// Windows it is repainted first: Wine gives JUCE no vertical-blank signal to
// repaint on). Call on the message thread.
void* readbackHandle (juce::Component& window);

// The area of the window as it is on the screen now; empty when the window is
// not viewable or does not hold the area.
juce::Image grab (void* window, juce::Rectangle<int> area);

// Native handle of the host's embedding component, which holds the plug-in's
// own window; null when there is none. Call on the message thread.
void* embeddingHandle (juce::Component* embedding);

// Size of the one plug-in window inside the embedding window; empty when
// there is not exactly one.
juce::Rectangle<int> pluginWindowBounds (void* embedding);

#if ! JUCE_WINDOWS
// The display's one pointer, driven as a user's mouse drives it, through the
// display server, so the plug-in gets the events on its own connection. The
// left button goes down at the first point of the path (in the window's own
// coordinates), the pointer moves through the others a few pixels at a time,
// and the button comes up at the last: one point is a click. False when the
// server cannot fake input.
bool pressAlong (void* window, std::initializer_list<juce::Point<int>> path);

// Moves the display's pointer one pixel aside and back, as a resting hand does.
void nudgePointer();
#endif
} // namespace hosttest
