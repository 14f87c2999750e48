#pragma once

#include "kit/HxPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The backdrop of every kit editor: a piece of rack gear with ears, a
// textured face plate and an engraved header. Its drawing is static, so it
// is painted once per pixel size into an image and blitted afterwards.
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
    juce::Image cachedImage;
    float cachedScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackPanel)
};

// "S O U R C E" -> "SOURCE": removes the spaces of a letter-spaced title.
juce::String collapseLetterSpacing (const juce::String& text);

// The right ear's label: the collapsed title in upper case and the version.
juce::String makeRackVersionLabel (const juce::String& title);

// Nearest RackPanel among the component's ancestors (not the component itself).
RackPanel* findParentRackPanel (const juce::Component& component);

// Draws static content through an image cache of the physical pixel size,
// re-rendering only when that size or the pixel scale changes.
void renderCached (juce::Graphics& g, juce::Rectangle<int> bounds, bool opaque, juce::Image& cache,
                   float& cachedScale, const std::function<void (juce::Graphics&)>& draw);
