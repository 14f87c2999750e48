#pragma once

// Reading a hosted editor's pixels back from the screen. The plug-in draws
// into its own native window, embedded in the host's, so a host-side
// component snapshot would show only the host's backdrop.
#include <juce_gui_basics/juce_gui_basics.h>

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
} // namespace hosttest
