#include "kit/HxEditorBase.h"

#include "kit/HxFonts.h"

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
}

void HxEditorBase::initialiseChrome()
{
    setLookAndFeel (&kitLookAndFeel);
    setOpaque (true);
    addAndMakeVisible (rack);

    // UPDATE PILL: build the pill's style from the kit colours and create it here.

    startTimer (33);
}

void HxEditorBase::setMinimumScale (float scale) { minimumScale = juce::jlimit (0.4f, 1.0f, scale); }

void HxEditorBase::setDesignSize (int width, int height)
{
    designWidth = width;
    designHeight = height;

    setResizable (true, true);
    setResizeLimits (juce::roundToInt (minimumScale * (float) width), juce::roundToInt (minimumScale * (float) height),
                     juce::roundToInt (1.5f * (float) width), juce::roundToInt (1.5f * (float) height));

    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) width / (double) height);

    setSize (width, height);
}

void HxEditorBase::paint (juce::Graphics& g) { g.fillAll (HxColours::windowBackground); }

void HxEditorBase::resized()
{
    if (designWidth <= 0 || designHeight <= 0)
        return;

    const float ratio = (float) getWidth() / (float) designWidth;
    currentScale = minimumScale > ratio ? minimumScale : juce::jmin (1.5f, ratio);

    rack.setTransform ({});
    rack.setBounds (0, 0, designWidth, designHeight);
    rack.setTransform (juce::AffineTransform::scale (currentScale));

    // UPDATE PILL: place the pill with updatePillBounds (rack, pill->getIdealWidth()).
}

juce::Rectangle<int> HxEditorBase::updatePillBounds (const RackPanel& rackPanel, int idealWidth)
{
    const auto area = rackPanel.getHeaderControlArea();
    const int w = juce::jmax (92, idealWidth);
    return { area.getX() - 10 - w, area.getY() + 3, w, 20 };
}

void HxEditorBase::timerCallback() { tick(); }
