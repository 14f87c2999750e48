/*
 * Implements the X11 side of screen readback and pointer input. Each function opens its own
 * display connection through XConnection, which closes it at scope end, and calls XSync before
 * querying so that earlier requests have been handled. grab copies a viewable window area with
 * XGetImage and repacks each pixel into an RGB juce::Image, using shifts found from the image's
 * channel masks. embeddingHandle and pluginWindowBounds find the XEmbed host window and the single
 * child window inside it. pressAlong and nudgePointer send pointer motion and button events
 * through the XTest extension, in root-window coordinates.
 */
#include "ScreenReadback.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cmath>

namespace hosttest
{
namespace
{
// Owns one display connection for a scope. XOpenDisplay with nullptr uses the DISPLAY environment
// variable. display stays null when no server answers, and every caller checks for that before
// use.
class XConnection
{
public:
    XConnection() : display (XOpenDisplay (nullptr)) {}
    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* const display;
};

// Counts the zero bits below a mask's lowest set bit. For example, 0xff0000 gives 16, and a zero
// mask gives 0.
int maskShift (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

void* readbackHandle (juce::Component& window) { return window.getPeer()->getNativeHandle(); }

juce::Image grab (void* window, juce::Rectangle<int> area)
{
    XConnection x;
    if (x.display == nullptr)
        return {};

    // The handle carries an X window ID in a pointer-sized integer, which is turned back into a
    // Window here.
    const auto id = (::Window) (juce::pointer_sized_uint) window;

    // Reading beyond the window is a fatal X error, so a short window gives no picture.
    XWindowAttributes attributes {};
    XSync (x.display, False);
    if (XGetWindowAttributes (x.display, id, &attributes) == 0 || attributes.map_state != IsViewable
        || ! juce::Rectangle<int> (attributes.width, attributes.height).contains (area))
        return {};

    XImage* pixels = XGetImage (x.display, id, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};

    // Each channel is masked and then shifted down to bit 0. With a red mask of 0xff0000 and pixel
    // 0x336699, red is 0x33. The uint8 casts keep the low 8 bits of each channel.
    const int rs = maskShift (pixels->red_mask), gs = maskShift (pixels->green_mask), bs = maskShift (pixels->blue_mask);
    // The image is not cleared, because the loop writes every pixel of it.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        // The inner block ends the BitmapData before the image is returned.
        juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x0 = 0; x0 < area.getWidth(); ++x0)
            {
                const unsigned long p = XGetPixel (pixels, x0, y);
                out.setPixelColour (x0, y, juce::Colour ((juce::uint8) ((p & pixels->red_mask) >> rs),
                                                         (juce::uint8) ((p & pixels->green_mask) >> gs),
                                                         (juce::uint8) ((p & pixels->blue_mask) >> bs)));
            }
    }
    XDestroyImage (pixels);
    return image;
}

void* embeddingHandle (juce::Component* embedding)
{
    // Only an XEmbedComponent has a host window. Any other component, or a null pointer, gives a
    // null handle.
    auto* xembed = dynamic_cast<juce::XEmbedComponent*> (embedding);
    return xembed != nullptr ? (void*) (juce::pointer_sized_uint) xembed->getHostWindowID() : nullptr;
}

juce::Rectangle<int> pluginWindowBounds (void* embedding)
{
    XConnection x;
    if (x.display == nullptr || embedding == nullptr)
        return {};

    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    juce::Rectangle<int> bounds;
    XSync (x.display, False);
    // The embedding window must have exactly one child. With no children or several, the bounds
    // stay empty.
    if (XQueryTree (x.display, (::Window) (juce::pointer_sized_uint) embedding, &root, &parent, &children, &count) != 0
        && count == 1)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (x.display, children[0], &attributes) != 0)
            bounds = { attributes.width, attributes.height };
    }
    // XQueryTree allocates the child list, which is freed whether or not a plug-in window was
    // found.
    if (children != nullptr)
        XFree (children);
    return bounds;
}

bool pressAlong (void* window, std::initializer_list<juce::Point<int>> path)
{
    XConnection x;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Nothing is sent when there is no connection, no path, no window or no XTest extension.
    if (x.display == nullptr || path.size() == 0 || window == nullptr
        || ! XTestQueryExtension (x.display, &eventBase, &errorBase, &major, &minor))
        return false;

    int left = 0, top = 0;
    ::Window child = 0;
    // Converts the window's origin to root coordinates. left and top are then added to every path
    // point, since fake motion events are placed on the root window.
    if (! XTranslateCoordinates (x.display, (::Window) (juce::pointer_sized_uint) window, DefaultRootWindow (x.display),
                                 0, 0, &left, &top, &child))
        return false;

    auto moveTo = [&] (juce::Point<int> p) { XTestFakeMotionEvent (x.display, -1, left + p.x, top + p.y, CurrentTime); };

    // All on this one connection, so the server hands them on in this order.
    auto from = *path.begin();
    moveTo (from);
    XTestFakeButtonEvent (x.display, Button1, True, CurrentTime);

    for (auto to = path.begin() + 1; to != path.end(); from = *to++)
    {
        // One step per 4 pixels of distance, rounded up, and never fewer than 1. From (0,0) to
        // (10,0): 10 / 4 = 2.5, giving 3 steps to (3,0), (6,0) and (10,0) by integer division.
        const int steps = juce::jmax (1, (int) std::ceil (from.getDistanceFrom (*to) / 4.0f));
        for (int i = 1; i <= steps; ++i)
            moveTo (from + (*to - from) * i / steps);
    }

    XTestFakeButtonEvent (x.display, Button1, False, CurrentTime);
    // Flushes the queued fake events to the server before the connection is closed.
    XSync (x.display, False);
    return true;
}

void nudgePointer()
{
    XConnection x;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (x.display == nullptr || ! XTestQueryExtension (x.display, &eventBase, &errorBase, &major, &minor))
        return;

    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (! XQueryPointer (x.display, DefaultRootWindow (x.display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask))
        return;

    // Moves one pixel right and straight back, so the pointer ends where it started.
    XTestFakeMotionEvent (x.display, -1, rootX + 1, rootY, CurrentTime);
    XTestFakeMotionEvent (x.display, -1, rootX, rootY, CurrentTime);
    XSync (x.display, False);
}
} // namespace hosttest
