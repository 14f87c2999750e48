#include "kit/RackPanel.h"

#include "kit/HxFonts.h"
#include "kit/RackDrawing.h"
#include "targets/ProductIdentity.h"

#include <cmath>

RackPanel::RackPanel (const juce::String& title_, const juce::String& subtitle_, const HxPalette& palette_)
    : title (collapseLetterSpacing (title_)), subtitle (collapseLetterSpacing (subtitle_)), brand ("MORVANE"),
      palette (palette_)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, true);
    versionLabel = makeRackVersionLabel (title_);
}

RackPanel::~RackPanel() = default;

juce::Rectangle<int> RackPanel::getFaceArea() const
{
    const int e = earWidth (palette);
    return { e, 0, juce::jmax (0, getWidth() - 2 * e), juce::jmax (0, getHeight()) };
}

namespace
{
struct HeaderGeometry
{
    int x, y, width, height;
};

HeaderGeometry headerOf (int w, int h, const HxPalette& palette)
{
    const int e = RackPanel::earWidth (palette);
    return { e + 14, 10, juce::jmax (0, juce::jmax (0, w - 2 * e) - 28), juce::jmin (40, juce::jmax (0, h - 10)) };
}
} // namespace

juce::Rectangle<int> RackPanel::getTitleArea() const
{
    const auto header = headerOf (getWidth(), getHeight(), palette);
    return { header.x, header.y, juce::jmax (0, header.width - 64), header.height };
}

juce::Rectangle<int> RackPanel::getHeaderControlArea() const
{
    const auto header = headerOf (getWidth(), getHeight(), palette);
    const int e = juce::jmin (header.width, 54);
    return { header.x + (header.width - e) + (e - 54) / 2, header.y + (header.height - 26) / 2, 54, 26 };
}

void RackPanel::addModuleSlot (const ModuleSlot& slot)
{
    modules.add (slot);
    cachedImage = {};
    repaint();
}

void RackPanel::paint (juce::Graphics& g)
{
    renderCached (g, getLocalBounds(), true, cachedImage, cachedScale, [this] (juce::Graphics& rg) {
        drawRack (*this, rg);
    });
}

juce::String collapseLetterSpacing (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " ", {});
    tokens.removeEmptyStrings (false);

    const int n = tokens.size();
    int singles = 0;

    for (const auto& token : tokens)
        if (token.length() == 1)
            ++singles;

    if (n >= 4 && singles >= n - 1)
        return text.removeCharacters (" ");

    return text;
}

juce::String makeRackVersionLabel (const juce::String& title)
{
    // Repaired before upper-casing: upper-casing a misread text changes its bytes.
    return repairMisdecodedUtf8 (collapseLetterSpacing (title)).toUpperCase() + "   v" + productVersion;
}

RackPanel* findParentRackPanel (const juce::Component& component)
{
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* rack = dynamic_cast<RackPanel*> (parent))
            return rack;

    return nullptr;
}

void renderCached (juce::Graphics& g, juce::Rectangle<int> bounds, bool opaque, juce::Image& cache,
                   float& cachedScale, const std::function<void (juce::Graphics&)>& draw)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = bounds.getWidth(), h = bounds.getHeight();

    if (w <= 0 || h <= 0)
        return;

    // Halves go to the even neighbour, so tiny scale noise cannot flip the size.
    const int pw = juce::jmax (1, (int) std::nearbyint ((double) w * s));
    const int ph = juce::jmax (1, (int) std::nearbyint ((double) h * s));

    if (cache.isNull() || cache.getWidth() != pw || cache.getHeight() != ph || std::abs (s - cachedScale) > 0.001f)
    {
        cache = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pw, ph, ! opaque,
                             juce::NativeImageType());
        cachedScale = s;

        juce::Graphics ig (cache);
        ig.addTransform (juce::AffineTransform::scale ((float) pw / (float) w, (float) ph / (float) h));
        draw (ig);
    }

    if (cache.isValid() && ! g.getClipBounds().isEmpty())
    {
        // Images are drawn at the current colour's opacity; the cache is shown as drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.drawImageTransformed (cache, juce::AffineTransform::scale ((float) w / (float) pw, (float) h / (float) ph));
    }
}
