#include "ComponentTestSupport.h"

juce::MouseEvent mouseEventAt (juce::Component& component, int x, int y)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> p ((float) x, (float) y);
    return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, p, now, 1, false };
}

juce::Image paintComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::String fromCodePoints (std::initializer_list<juce::juce_wchar> codes)
{
    juce::String s;

    for (auto c : codes)
        s += juce::String::charToString (c);

    return s;
}
