#pragma once

#include "kit/HxLookAndFeel.h"
#include "kit/HxPalette.h"
#include "kit/RackPanel.h"
#include "update/UpdatePill.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Base of a kit plug-in editor: the kit look-and-feel, a rack at the design
// size scaled by a transform to the window, a tooltip window, the update
// pill in the rack's header and a 33 ms tick for the product's polling.
class HxEditorBase : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    HxEditorBase (juce::AudioProcessor& owner, juce::String title, juce::String subtitle,
                  const HxPalette& palette);
    ~HxEditorBase() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Called every 33 ms on the message thread.
    virtual void tick() {}

    // Lower bound of the scale, 0.4 .. 1.0; call before setDesignSize.
    void setMinimumScale (float scale);
    void setDesignSize (int width, int height);

    float getCurrentScale() const noexcept { return currentScale; }
    float getMinimumScale() const noexcept { return minimumScale; }

    // For tests and previews.
    hvupdate::UpdatePill* getUpdatePill() const noexcept { return updatePill.get(); }

    // Where the update pill sits in a rack of this size for a given ideal width.
    static juce::Rectangle<int> updatePillBounds (const RackPanel& rack, int idealWidth);

    // The kit's colours and font for the update pill and its details card.
    static hvupdate::UpdatePill::Style makePillStyle();

protected:
    HxLookAndFeel kitLookAndFeel;
    RackPanel rack;
    juce::TooltipWindow tooltipWindow;
    // A hidden child of the rack until the update service offers a newer version.
    std::unique_ptr<hvupdate::UpdatePill> updatePill;
    int designWidth = 0;
    int designHeight = 0;
    float currentScale = 1.0f;
    float minimumScale = 1.0f;

private:
    void initialiseChrome();
    void placeUpdatePill();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HxEditorBase)
};
