#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>
#include <functional>
#include <initializer_list>
#include <string>

// How long a test waits for an event that a busy machine delays (a window shown,
// the pointer over it, a repaint, a write landing, a hand-over to another
// thread). Generous: only an event that never comes meets it.
constexpr int eventWaitMs = 60000;

// Runs the message loop (the caller is the message thread) until done() holds;
// false when timeoutMs passed first.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs);

// A left-button mouse event at (x, y) on the component, for calling its handlers directly.
juce::MouseEvent mouseEventAt (juce::Component& component, float x, float y, juce::ModifierKeys mods = {},
                               int clicks = 1);

// Paints a component and its children into an image of its own size, times the scale.
juce::Image paintComponent (juce::Component& component, float scale = 1.0f);

// Sharpness of an area of an image: the mean squared difference of
// neighbouring pixels (right and below, all three colour channels). A blurred
// copy of a drawing has less of it than the drawing.
double edgeEnergy (const juce::Image& image, juce::Rectangle<int> area);

// The largest difference of one channel (alpha or premultiplied colour)
// between two images in an area.
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

// The mean difference of the channels (alpha and premultiplied colour) of two
// images in an area, in levels of 255.
double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

// Same size and every pixel equal.
bool sameImage (const juce::Image& a, const juce::Image& b);

// A text made of the given code points.
juce::String fromCodePoints (std::initializer_list<juce::juce_wchar> codes);

// Character classes of a UTF-8 locale for the scope, as a host that takes the
// user's locale has them: upper-casing then maps letters beyond ASCII too.
class ScopedUtf8Locale
{
public:
    ScopedUtf8Locale() : saved (std::setlocale (LC_CTYPE, nullptr)) { std::setlocale (LC_CTYPE, "C.UTF-8"); }
    ~ScopedUtf8Locale() { std::setlocale (LC_CTYPE, saved.c_str()); }

private:
    const std::string saved;
};
