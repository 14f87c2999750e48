/*
 * Shows the shared update service's offer for one product as a clickable label. The constructor
 * joins the service as a listener, asks for a check when one is due, and refreshes. Each finished
 * check refreshes again, which re-reads the offer and reports changes of visibility or ideal width
 * to the owner. A click released inside the pill goes to openDetails, which hands the offer to
 * onShowDetails or else builds the details card over the top-level window.
 */
#include "update/UpdatePill.h"

#include "platform/Compat.h"
#include "update/DetailsPanel.h"

namespace hvupdate
{
juce::Font UpdatePill::Style::defaultFont() { return compat::defaultFont (11.0f, juce::Font::bold); }

UpdatePill::UpdatePill (juce::String productId_, juce::String currentVersion_, Style style_)
    : productId (std::move (productId_)), currentVersion (std::move (currentVersion_)), style (std::move (style_)),
      service (Service::getShared())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setVisible (false);
    service->addListener (this);
    service->checkIfDue();
    refresh();
}

UpdatePill::~UpdatePill()
{
    detailsPanel.reset();
    service->removeListener (this);
    service.reset();
}

void UpdatePill::refresh()
{
    // Both are taken before the offer is replaced, since getIdealWidth measures the current
    // offer's version.
    const bool wasVisible = isVisible();
    const int oldIdealWidth = getIdealWidth();
    offer = service->getUpdateInfo (productId, currentVersion);

    if (offer.isValid())
        setTooltip (offer.name + " " + offer.version + " is available (you have " + currentVersion
                    + "). Click for details.");

    setVisible (offer.isValid());
    repaint();

    if (isVisible() != wasVisible && onVisibilityChanged)
        onVisibilityChanged();

    if (getIdealWidth() != oldIdealWidth && onIdealWidthChanged)
        onIdealWidthChanged();
}

int UpdatePill::getIdealWidth() const
{
    // Without an offer the width is measured for "0.0.0", so a hidden pill still reports a usable
    // slot; the 20 adds side padding.
    const auto text = style.label + " " + (offer.isValid() ? offer.version : juce::String ("0.0.0"));
    return juce::roundToInt (compat::stringWidth (style.font.withHeight (12.4f), text)) + 20;
}

void UpdatePill::openDetails()
{
    if (! offer.isValid())
        return;

    if (onShowDetails)
    {
        onShowDetails (offer);
        return;
    }

    if (getParentComponent() == nullptr)
        return;

    auto* topLevel = getTopLevelComponent();
    const int serial = ++cardSerial;
    juce::Component::SafePointer<UpdatePill> self (this);

    // The pill may be gone when the card calls back, hence the SafePointer; a dismiss from card 1
    // after card 2 opened sees 1 ≠ 2 and does nothing.
    auto dismiss = [self, serial] {
        if (self != nullptr && self->cardSerial == serial)
            self->detailsPanel.reset();
    };

    auto skipped = [self] {
        if (self != nullptr)
            self->refresh();
    };

    detailsPanel = createDetailsPanel (*topLevel, offer, currentVersion, style, std::move (dismiss),
                                       std::move (skipped));
}

void UpdatePill::mouseEnter (const juce::MouseEvent&) { repaint(); }

void UpdatePill::mouseExit (const juce::MouseEvent&) { repaint(); }

void UpdatePill::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    // A release outside the bounds, after dragging off the pill, opens nothing.
    if (p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight())
        openDetails();
}

void UpdatePill::paint (juce::Graphics& g)
{
    if (! offer.isValid())
        return;

    const float w = juce::jmax (0.0f, (float) getWidth() - 1.0f);
    const float h = juce::jmax (0.0f, (float) getHeight() - 1.0f);

    g.setColour (isMouseOver (true) ? style.pillFill.brighter (0.15f) : style.pillFill);
    // The radius never exceeds half the height, so a short pill becomes a capsule.
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, juce::jmin (0.5f * h, style.cornerRadius));

    g.setColour (style.pillText);
    // Text is no taller than 62% of the pill: at height 17, h is 16 and the cap is 9.92, so a
    // larger font is shrunk.
    g.setFont (style.font.withHeight (juce::jmin (0.62f * h, style.font.getHeight())));
    g.drawFittedText (style.label + " " + offer.version,
                      { 4, 0, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight()) },
                      juce::Justification::centred, 1, 0.7f);
}

void UpdatePill::updateCheckFinished() { refresh(); }
} // namespace hvupdate
