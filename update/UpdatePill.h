#pragma once

#include "update/Service.h"
#include "update/UpdateInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace hvupdate
{
class DetailsPanel;

// The small "UPDATE x.y.z" label in an editor's header. Hidden while the
// update service has no offer; a click opens the details card over the window.
class UpdatePill : public juce::Component, public juce::SettableTooltipClient, public Service::Listener
{
public:
    // The look of the pill and of its details card.
    struct Style
    {
        juce::Colour pillFill { 0xffe8702a };
        juce::Colour pillText { 0xffffffff };
        juce::Colour cardFill { 0xff1c1a18 };
        juce::Colour cardText { 0xffede6d8 };
        juce::Colour cardMuted { 0xff9a9186 };
        juce::Colour cardAccent { 0xffe8702a };
        juce::Font font = defaultFont();
        float cornerRadius = 4.0f;
        juce::String label { "UPDATE" };

        static juce::Font defaultFont();
    };

    UpdatePill (juce::String productId, juce::String currentVersion, Style style);
    ~UpdatePill() override;

    // Re-reads the offer; sets the tooltip and the visibility.
    void refresh();
    // Preferred width for the layout.
    int getIdealWidth() const;
    // The click action: opens the details card over the top-level component.
    void openDetails();

    const UpdateInfo& getOffer() const noexcept { return offer; }
    DetailsPanel* getDetailsPanel() const noexcept { return detailsPanel.get(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void updateCheckFinished() override;

    // When set, a click hands the offer here instead of opening the card.
    std::function<void (const UpdateInfo&)> onShowDetails;
    // Called by refresh when the visibility flips.
    std::function<void()> onVisibilityChanged;
    // Called by refresh when getIdealWidth changes, so the owner can place the pill again.
    std::function<void()> onIdealWidthChanged;

private:
    juce::String productId;
    juce::String currentVersion;
    Style style;
    UpdateInfo offer;
    std::shared_ptr<Service> service;
    std::unique_ptr<DetailsPanel> detailsPanel;
    // Counts opened cards, so a late dismiss of a replaced card cannot delete its successor.
    int cardSerial = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdatePill)
};
} // namespace hvupdate
