/*
 * Helpers for component tests. They run the message loop until a condition holds, build mouse
 * events, render a component into an image, and measure images for equality, sharpness and
 * difference. Each image measure clips its area to the images, so any rectangle may be passed.
 */
#include "ComponentTestSupport.h"

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    // This is the deadline on the millisecond counter. done is checked before it, so a condition
    // that already holds returns true even with a zero timeout.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        // Running the loop in 10 ms slices means done is rechecked often.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

juce::MouseEvent mouseEventAt (juce::Component& component, float x, float y, juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> p (x, y);
    // The position and mouse-down position are the same point, and both times are now, so the
    // event reads as a press at (x, y) with no drag. The component is both the event's target and
    // its originator.
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, p, now, clicks, false };
}

juce::Image paintComponent (juce::Component& component, float scale)
{
    // The size is rounded and at least 1×1, so an empty component still gives a valid image. For
    // example, 100×40 at scale 1.5 gives a 150×60 image, cleared to transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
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

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes are unequal without any pixel being read.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

double edgeEnergy (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    double sum = 0.0;
    long count = 0;

    auto difference = [] (juce::Colour a, juce::Colour b) {
        const double r = a.getRed() - b.getRed(), g = a.getGreen() - b.getGreen(), bl = a.getBlue() - b.getBlue();
        return r * r + g * g + bl * bl;
    };

    // The loops stop one short of the right and bottom edges so each pixel has both neighbours. An
    // area one pixel wide or tall counts nothing and gives 0.
    for (int y = area.getY(); y < area.getBottom() - 1; ++y)
        for (int x = area.getX(); x < area.getRight() - 1; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            sum += difference (p, image.getPixelAt (x + 1, y)) + difference (p, image.getPixelAt (x, y + 1));
            ++count;
        }

    return count > 0 ? sum / (double) count : 0.0;
}

int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Only pixels that lie inside both images are compared.
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int largest = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();
            // The widest single-channel gap wins: pixels differing by 3 in red and 10 in alpha
            // give 10.
            largest = juce::jmax (largest, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                  juce::jmax (std::abs (p.getGreen() - q.getGreen()),
                                              std::abs (p.getBlue() - q.getBlue())));
        }

    return largest;
}

double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();
            sum += std::abs (p.getAlpha() - q.getAlpha()) + std::abs (p.getRed() - q.getRed())
                   + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }

    // The sum covers four channels per pixel, so dividing by 4 × pixels gives the mean per
    // channel. An empty area gives 0.
    return area.isEmpty() ? 0.0 : sum / (4.0 * (double) area.getWidth() * (double) area.getHeight());
}
