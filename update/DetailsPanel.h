#pragma once

#include "update/UpdateInfo.h"
#include "update/UpdatePill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace hvupdate
{
// A flat button of the details card; a fill with alpha 0 makes an outline button.
class FlatButton : public juce::Button
{
public:
    FlatButton (const juce::String& buttonText, juce::Colour fillColour, juce::Colour textColour, juce::Font font,
                float cornerRadius);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour fillColour;
    juce::Colour textColour;
    juce::Font font;
    float cornerRadius;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatButton)
};

// The update details card: dims the whole window and shows the offer in a
// small centred card with download, skip and close buttons; it follows the
// window's size while it is open. Its owner deletes
// it through the dismiss callback, which the card posts when it closes.
class DetailsPanel : public juce::Component
{
public:
    DetailsPanel (const UpdateInfo& offer, const juce::String& runningVersion, const UpdatePill::Style& style,
                  std::function<void()> onDismiss, std::function<void()> onSkipped);
    ~DetailsPanel() override;

    // Hides the card now and posts the dismiss callback.
    void close();

    juce::Rectangle<int> getCardBounds() const noexcept { return cardBounds; }
    int getVisibleLines() const noexcept { return visibleLines; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getSubtitle() const noexcept { return subtitle; }
    const juce::StringArray& getNoteLines() const noexcept { return noteLines; }
    juce::Button& getDownloadButton() noexcept { return downloadButton; }
    juce::Button& getSkipButton() noexcept { return skipButton; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    // Follows the window: the card stays over all of it, centred.
    void parentSizeChanged() override;

private:
    UpdateInfo offer;
    UpdatePill::Style style;
    std::function<void()> onDismiss;
    std::function<void()> onSkipped;
    juce::String title;
    juce::String subtitle;
    juce::StringArray noteLines;
    int visibleLines = 0;
    juce::Rectangle<int> cardBounds;
    FlatButton downloadButton;
    FlatButton skipButton;
    FlatButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetailsPanel)
};

// Opens a card for the offer over the whole top-level component; empty when
// the offer is not valid.
std::unique_ptr<DetailsPanel> createDetailsPanel (juce::Component& topLevel, const UpdateInfo& offer,
                                                  const juce::String& runningVersion,
                                                  const UpdatePill::Style& style, std::function<void()> onDismiss,
                                                  std::function<void()> onSkipped);
} // namespace hvupdate
