#pragma once

#include "kit/HxPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Static drawing kept as device pixels: the image, the mapping from the
// drawing's units to the image's pixels it was drawn with, and the size drawn.
struct CachedDrawing
{
    juce::Image image;
    juce::AffineTransform toImage;
    int width = 0, height = 0;
};

// The backdrop of every kit editor: a piece of rack gear with ears, a
// textured face plate and an engraved header. Its drawing is static, so it
// is painted into an image and blitted afterwards, drawn again only when its
// size or its place on the device pixels changes.
class RackPanel : public juce::Component
{
public:
    struct ModuleSlot
    {
        juce::Rectangle<int> area;
        juce::String label;
        bool screws = false;
    };

    RackPanel (const juce::String& title, const juce::String& subtitle, const HxPalette& palette);
    ~RackPanel() override;

    juce::Rectangle<int> getFaceArea() const;
    juce::Rectangle<int> getTitleArea() const;
    juce::Rectangle<int> getHeaderControlArea() const;

    // Ear width: narrower wood side panels on a compact rack.
    static int earWidth (const HxPalette& palette) { return palette.compact ? 22 : 30; }

    // Adds a slot and drops the cached image so the next paint shows it.
    void addModuleSlot (const ModuleSlot& slot);

    void paint (juce::Graphics& g) override;

    juce::String title;
    juce::String subtitle;
    juce::String brand;
    juce::String versionLabel;
    HxPalette palette;
    juce::Array<ModuleSlot> modules;

private:
    CachedDrawing cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackPanel)
};

// "S O U R C E" -> "SOURCE": removes the spaces of a letter-spaced title.
juce::String collapseLetterSpacing (const juce::String& text);

// The right ear's label: the collapsed title in upper case and the version.
juce::String makeRackVersionLabel (const juce::String& title);

// Nearest RackPanel among the component's ancestors (not the component itself).
RackPanel* findParentRackPanel (const juce::Component& component);

// Draws static content, in units of a w x h area at the context's origin,
// through an image of the device pixels it covers. The image is laid on the
// device grid pixel for pixel, with the drawing's sub-pixel offset drawn into
// it, so it is as sharp as drawing directly; it is drawn again only when the
// area's place on that grid, its size or the scale changes. A rotated or
// mirrored context, or one whose pixel grid is unknown, gets direct drawing.
void renderCached (juce::Graphics& g, juce::Rectangle<int> bounds, bool opaque, CachedDrawing& cache,
                   const std::function<void (juce::Graphics&)>& draw);

// While one exists, renderCached draws straight into the context and leaves
// its cache alone: the reference that cached drawing is compared with.
// Message thread only.
class ScopedUncachedDrawing
{
public:
    ScopedUncachedDrawing();
    ~ScopedUncachedDrawing();

    static bool isActive() noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedUncachedDrawing)
};
