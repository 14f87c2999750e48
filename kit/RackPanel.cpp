/*
 * Implements the rack backdrop component and the image cache it paints through. RackPanel holds
 * the strings, palette and module slots that drawRack reads, and exposes the face, title and
 * header-control rectangles that match that drawing. paint hands drawRack to renderCached.
 * renderCached reads the software renderer's device transform, draws into an image aligned to
 * whole device pixels, and after that only copies it until the size or pixel placement changes.
 * While any ScopedUncachedDrawing exists, a shared counter makes every caller draw directly.
 */
#include "kit/RackPanel.h"

#include "kit/HxFonts.h"
#include "kit/RackDrawing.h"
#include "targets/ProductIdentity.h"

#include <cmath>
#include <optional>

// The title and subtitle are collapsed here. The version label is built from the raw title because
// makeRackVersionLabel collapses it itself.
RackPanel::RackPanel (const juce::String& title_, const juce::String& subtitle_, const HxPalette& palette_)
    : title (collapseLetterSpacing (title_)), subtitle (collapseLetterSpacing (subtitle_)), brand ("MORVANE"),
      palette (palette_)
{
    // Opaque matches drawRack, whose first fill covers every pixel. Clicks pass through the panel
    // itself but still reach its children.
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

// For w = 600 on a non-compact rack (ears 30): x = 44, y = 10, width = 540 - 28 = 512, and height
// = min(40, h - 10).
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
    // The box is 54 by 26, right-aligned and vertically centred in the header. When the header is
    // narrower than 54, for example 40, e = 40, and the (40 - 54) / 2 = -7 term centres the box
    // over that width.
    return { header.x + (header.width - e) + (e - 54) / 2, header.y + (header.height - 26) / 2, 54, 26 };
}

void RackPanel::addModuleSlot (const ModuleSlot& slot)
{
    modules.add (slot);
    // An empty cache has a null image, and that forces renderCached down its redraw branch.
    cache = {};
    repaint();
}

void RackPanel::paint (juce::Graphics& g)
{
    renderCached (g, getLocalBounds(), true, cache, [this] (juce::Graphics& rg) {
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

    // For "S O U R C E", n = 6 and singles = 6, so the spaces go. "MIX A B C" also collapses to
    // "MIXABC", since 3 singles out of 4 is enough. "A B C" stays unchanged because n < 4.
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
    // The search starts at the parent, so a RackPanel never finds itself. An unparented component
    // gets nullptr.
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* rack = dynamic_cast<RackPanel*> (parent))
            return rack;

    return nullptr;
}

namespace
{
// Counts live ScopedUncachedDrawing objects, so nested scopes keep caching off until the outermost
// one ends.
int uncachedDrawingScopes = 0;

// The user-to-device transform of a software renderer. JUCE keeps it in the
// renderer's protected state stack and has no getter for it; a member pointer
// named through a derived class may read it from any renderer object.
struct SoftwareRendererTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    // Any other kind of renderer gives no transform, and renderCached then draws directly.
    static std::optional<juce::AffineTransform> of (juce::LowLevelGraphicsContext& context)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);

        if (renderer == nullptr)
            return std::nullopt;

        const auto stack = &SoftwareRendererTransform::stack;
        return (renderer->*stack)->transform.getTransform();
    }
};

// Less than this much of a pixel is not worth a row, a column or a new drawing.
constexpr float sliver = 0.01f;

// For example, 10.005 counts as whole and 10.3 does not.
bool nearWhole (float v) { return std::abs (v - std::round (v)) <= sliver; }
} // namespace

ScopedUncachedDrawing::ScopedUncachedDrawing() { ++uncachedDrawingScopes; }
ScopedUncachedDrawing::~ScopedUncachedDrawing() { --uncachedDrawingScopes; }
bool ScopedUncachedDrawing::isActive() noexcept { return uncachedDrawingScopes > 0; }

void renderCached (juce::Graphics& g, juce::Rectangle<int> bounds, bool opaque, CachedDrawing& cache,
                   const std::function<void (juce::Graphics&)>& draw)
{
    const int w = bounds.getWidth(), h = bounds.getHeight();

    if (w <= 0 || h <= 0)
        return;

    // A non-software renderer, or any active uncached scope, leaves this empty. So does a rotated,
    // skewed or mirrored mapping in the test below, and all of these draw straight into the
    // context.
    const auto toDevice = ScopedUncachedDrawing::isActive() ? std::nullopt
                                                            : SoftwareRendererTransform::of (g.getInternalContext());

    if (! toDevice.has_value() || toDevice->mat01 != 0.0f || toDevice->mat10 != 0.0f || toDevice->mat00 <= 0.0f
        || toDevice->mat11 <= 0.0f)
    {
        juce::Graphics::ScopedSaveState state (g);
        draw (g);
        return;
    }

    const auto area = juce::Rectangle<float> ((float) w, (float) h).transformedBy (*toDevice);
    // The bounds are snapped outward to whole device pixels, ignoring slivers, and are at least 1
    // pixel each way. At scale 2 and offset 10.3 with w = 100, the area spans 10.3 to 210.3, so
    // left = 10, right = 211, and the image is 201 wide.
    const int left = (int) std::floor (area.getX() + sliver), top = (int) std::floor (area.getY() + sliver);
    const int right = juce::jmax (left + 1, (int) std::ceil (area.getRight() - sliver));
    const int bottom = juce::jmax (top + 1, (int) std::ceil (area.getBottom() - sliver));
    const auto toImage = toDevice->translated ((float) -left, (float) -top);

    auto movedInImage = [&] (float x, float y) {
        float ox = x, oy = y, nx = x, ny = y;
        cache.toImage.transformPoint (ox, oy);
        toImage.transformPoint (nx, ny);
        // This compares where the previous and new mappings put a corner inside the image. A shift
        // of more than a sliver means the sub-pixel offset changed and the image must be redrawn.
        return std::abs (nx - ox) > sliver || std::abs (ny - oy) > sliver;
    };

    // A new size can round to the same pixels under the same mapping.
    if (cache.image.isNull() || cache.width != w || cache.height != h || cache.image.getWidth() != right - left
        || cache.image.getHeight() != bottom - top || movedInImage (0.0f, 0.0f) || movedInImage ((float) w, (float) h))
    {
        // Opaque drawing fills every pixel only when the area's edges lie on the grid.
        const bool filled = opaque && nearWhole (area.getX()) && nearWhole (area.getY())
                            && nearWhole (area.getRight()) && nearWhole (area.getBottom());
        // Otherwise it uses ARGB, so the partly covered edge pixels stay transparent where the
        // drawing leaves them. The image starts cleared either way.
        cache.image = juce::Image (filled ? juce::Image::RGB : juce::Image::ARGB, right - left, bottom - top, true,
                                   juce::NativeImageType());
        cache.toImage = toImage;
        cache.width = w;
        cache.height = h;

        juce::Graphics ig (cache.image);
        ig.addTransform (toImage);
        draw (ig);
    }

    if (! g.getClipBounds().isEmpty())
    {
        // Images are drawn at the current colour's opacity; the cache is shown as drawn,
        // copied onto whole device pixels and never resampled.
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // The image's pixel (0, 0) goes to device pixel (left, top). It is mapped back through the
        // inverse transform so that the context's own transform lands it exactly there.
        g.drawImageTransformed (cache.image, juce::AffineTransform::translation ((float) left, (float) top)
                                                 .followedBy (toDevice->inverted()));
    }
}
