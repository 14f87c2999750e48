#include "tests/host/ScreenReadback.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <windows.h>

namespace hosttest
{
void* readbackHandle (juce::Component& window)
{
    // JUCE 7.0.5 hands out repaints on DXGI's vertical blank, which Wine does
    // not give; the window is painted anew as the system does when it is
    // uncovered, so the picture is of the editor's state now.
    auto handle = (HWND) window.getPeer()->getNativeHandle();
    RedrawWindow (handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return handle;
}

// What the screen shows of an area of a window, the windows inside it included.
juce::Image grab (void* windowHandle, juce::Rectangle<int> area)
{
    const auto window = (HWND) windowHandle;
    RECT client {};
    if (! IsWindowVisible (window) || ! GetClientRect (window, &client)
        || ! juce::Rectangle<int> ((int) client.right, (int) client.bottom).contains (area))
        return {};

    POINT origin { area.getX(), area.getY() };
    ClientToScreen (window, &origin);

    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    juce::Image image;

    if (bitmap != nullptr)
    {
        auto previous = SelectObject (memory, bitmap);

        if (BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, origin.x, origin.y, SRCCOPY))
        {
            GdiFlush();
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
            const auto* pixels = static_cast<const juce::uint8*> (bits);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto* p = pixels + 4 * (y * area.getWidth() + x); // B, G, R, unused
                    out.setPixelColour (x, y, juce::Colour (p[2], p[1], p[0]));
                }
        }

        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

void* embeddingHandle (juce::Component* embedding)
{
    auto* hwnd = dynamic_cast<juce::HWNDComponent*> (embedding);
    return hwnd != nullptr ? hwnd->getHWND() : nullptr;
}

juce::Rectangle<int> pluginWindowBounds (void* embedding)
{
    HWND child = embedding != nullptr ? GetWindow ((HWND) embedding, GW_CHILD) : nullptr;
    RECT r {};
    if (child == nullptr || GetWindow (child, GW_HWNDNEXT) != nullptr || ! GetClientRect (child, &r))
        return {};
    return { (int) r.right, (int) r.bottom };
}
} // namespace hosttest
