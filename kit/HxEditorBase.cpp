/*
 * Builds the editor chrome once in the constructor. Every resize then scales the design-size rack
 * to the window and places the update pill again. The timer forwards each 33 ms tick to the
 * virtual tick().
 */
#include "kit/HxEditorBase.h"

#include "kit/HxFonts.h"
#include "targets/ProductIdentity.h"

HxEditorBase::HxEditorBase (juce::AudioProcessor& owner, juce::String title, juce::String subtitle,
                            const HxPalette& palette)
    : juce::AudioProcessorEditor (owner),
      rack (std::move (title), std::move (subtitle), palette),
      tooltipWindow (this, 600)
{
    initialiseChrome();
}

HxEditorBase::~HxEditorBase()
{
    stopTimer();

    // Detach before kitLookAndFeel dies; a no-op when none is installed.
    setLookAndFeel (nullptr);
    // The pill (and an open details card) goes before the rack it sits in.
    updatePill.reset();
}

void HxEditorBase::initialiseChrome()
{
    setLookAndFeel (&kitLookAndFeel);
    setOpaque (true);
    addAndMakeVisible (rack);

    updatePill = std::make_unique<hvupdate::UpdatePill> (productId, productVersion, makePillStyle());
    // The pill shows itself when there is an offer; a check that lands later
    // may change its width.
    rack.addChildComponent (*updatePill);
    updatePill->onIdealWidthChanged = [this] { placeUpdatePill(); };

    startTimer (33);
}

// Out-of-range values are clamped: 0.2 becomes 0.4. Only setDesignSize reads this value, so it
// must come first.
void HxEditorBase::setMinimumScale (float scale) { minimumScale = juce::jlimit (0.4f, 1.0f, scale); }

void HxEditorBase::setDesignSize (int width, int height)
{
    designWidth = width;
    designHeight = height;

    setResizable (true, true);
    // The window may shrink to minimumScale and grow to 1.5 times the design size. Design 800 x
    // 500 with minimum 0.6 allows 480 x 300 up to 1200 x 750.
    setResizeLimits (juce::roundToInt (minimumScale * (float) width), juce::roundToInt (minimumScale * (float) height),
                     juce::roundToInt (1.5f * (float) width), juce::roundToInt (1.5f * (float) height));

    // Locks the window to the design's aspect ratio, so one scale factor fits both axes.
    if (auto* editorConstrainer = getConstrainer())
        editorConstrainer->setFixedAspectRatio ((double) width / (double) height);

    // Triggers resized, which now has a design size to scale by.
    setSize (width, height);
}

void HxEditorBase::paint (juce::Graphics& g) { g.fillAll (HxColours::windowBackground); }

void HxEditorBase::resized()
{
    // Until setDesignSize runs, nothing is laid out or scaled.
    if (designWidth <= 0 || designHeight <= 0)
        return;

    const float ratio = (float) getWidth() / (float) designWidth;
    // For example, design width 800 in a 600 px window gives ratio 0.75 and scale 0.75. A ratio
    // under the minimum uses the minimum, and growth stops at 1.5.
    currentScale = minimumScale > ratio ? minimumScale : juce::jmin (1.5f, ratio);

    // The rack is always laid out at design size, so its children never see the window size; only
    // the transform follows the window.
    rack.setTransform ({});
    rack.setBounds (0, 0, designWidth, designHeight);
    rack.setTransform (juce::AffineTransform::scale (currentScale));
    placeUpdatePill();
}

void HxEditorBase::placeUpdatePill()
{
    // The ideal-width callback can fire before a design size exists, so placing is skipped until
    // there is one.
    if (updatePill != nullptr && designWidth > 0 && designHeight > 0)
        updatePill->setBounds (updatePillBounds (rack, updatePill->getIdealWidth()));
}

juce::Rectangle<int> HxEditorBase::updatePillBounds (const RackPanel& rackPanel, int idealWidth)
{
    const auto area = rackPanel.getHeaderControlArea();
    // The pill is at least 92 wide and sits 10 px left of the header controls, 3 px down, 20 high.
    // With the area at (600, 8) and ideal width 80, the result is {498, 11, 92, 20}.
    const int w = juce::jmax (92, idealWidth);
    return { area.getX() - 10 - w, area.getY() + 3, w, 20 };
}

hvupdate::UpdatePill::Style HxEditorBase::makePillStyle()
{
    hvupdate::UpdatePill::Style style;
    style.pillFill = HxColours::accentColour;
    style.pillText = juce::Colours::white;
    style.cardFill = HxColours::windowBackground;
    style.cardText = HxColours::primaryText;
    style.cardMuted = HxColours::mutedText;
    style.cardAccent = HxColours::accentColour;
    style.font = makeOswaldFont (11.0f);
    style.cornerRadius = 3.0f;
    return style;
}

void HxEditorBase::timerCallback() { tick(); }
