/*
 * Shows an update offer as a card over a dimmed cover that fills the whole top-level component,
 * with a title, a subtitle, up to six note lines and download, skip and close buttons. The card's
 * buttons, Escape and a click outside the card all end in close(), which hides the panel and calls
 * onDismiss on a later message-loop turn, so the owner may delete the panel from that callback
 * without destroying it inside its own handler. resized() works out cardBounds and visibleLines,
 * and paint() draws from them. createDetailsPanel adds the panel to the parent and hands ownership
 * to the caller.
 */
#include "update/DetailsPanel.h"

#include "update/BrowserLink.h"
#include "update/Service.h"

namespace hvupdate
{
FlatButton::FlatButton (const juce::String& buttonText, juce::Colour fillColour_, juce::Colour textColour_, juce::Font font_,
                        float cornerRadius_)
    : juce::Button (buttonText), fillColour (fillColour_), textColour (textColour_), font (std::move (font_)),
      cornerRadius (cornerRadius_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FlatButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // One pixel less, with the 0.5 offset below, puts a one-pixel outline on pixel centres; jmax
    // keeps the size from going negative on a zero-sized button.
    const float w = juce::jmax (0.0f, (float) getWidth() - 1.0f);
    const float h = juce::jmax (0.0f, (float) getHeight() - 1.0f);

    auto c = fillColour;

    if (shouldDrawButtonAsDown)
        c = c.darker (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        c = c.brighter (0.12f);

    // A fully transparent fill, as the skip and close buttons get, draws an outline instead, and
    // hovering raises the outline's alpha from 0.3 to 0.55.
    if (c.getAlpha() != 0)
    {
        g.setColour (c);
        g.fillRoundedRectangle (0.5f, 0.5f, w, h, cornerRadius);
    }
    else
    {
        g.setColour (textColour.withAlpha (shouldDrawButtonAsHighlighted ? 0.55f : 0.3f));
        g.drawRoundedRectangle (0.5f, 0.5f, w, h, cornerRadius, 1.0f);
    }

    g.setColour (textColour);
    g.setFont (font);
    // The text is inset 6 pixels on each side, kept on one line, and may be squeezed to 80% of its
    // width before it is cut short.
    g.drawFittedText (getButtonText(), { 6, 0, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight()) },
                      juce::Justification::centred, 1, 0.8f);
}

DetailsPanel::DetailsPanel (const UpdateInfo& offer_, const juce::String& runningVersion,
                            const UpdatePill::Style& style_, std::function<void()> onDismiss_,
                            std::function<void()> onSkipped_)
    : offer (offer_), style (style_), onDismiss (std::move (onDismiss_)), onSkipped (std::move (onSkipped_)),
      downloadButton ("DOWNLOAD " + offer_.version, style_.cardAccent, style_.pillText, style_.font,
                      style_.cornerRadius),
      skipButton ("SKIP THIS VERSION", juce::Colour (0x00000000), style_.cardMuted, style_.font, style_.cornerRadius),
      closeButton (juce::String::charToString (0x00d7), juce::Colour (0x00000000), style_.cardMuted, style_.font,
                   style_.cornerRadius)
{
    // For example "Tarnel Tube 1.2.0 is available".
    title = offer.name + " " + offer.version + " is available";
    subtitle = "You have " + runningVersion;

    if (offer.date.isNotEmpty())
        subtitle << "  " << juce::String::charToString (0x00b7) << "  released " << offer.date;

    noteLines = offer.notes;

    // The placeholder keeps at least one note, so visibleLines never comes out as zero.
    if (noteLines.isEmpty())
        noteLines.add ("Fixes and improvements.");

    addAndMakeVisible (downloadButton);
    addAndMakeVisible (skipButton);
    addAndMakeVisible (closeButton);
    // A critical offer cannot be skipped; resized() reads this visibility to give the download
    // button the whole width.
    skipButton.setVisible (! offer.critical);
    closeButton.setTooltip ("Close");

    // The panel closes whether or not a browser could be started.
    downloadButton.onClick = [this] {
        openLinkInBrowser (offer.url);
        close();
    };

    // The skip is recorded and reported before the panel is dismissed.
    skipButton.onClick = [this] {
        Service::setSkipped (offer.product, offer.version);

        if (onSkipped)
            onSkipped();

        close();
    };

    closeButton.onClick = [this] { close(); };

    setWantsKeyboardFocus (true);
}

DetailsPanel::~DetailsPanel() = default;

void DetailsPanel::close()
{
    setVisible (false);
    // The lambda holds a copy of the callback and not `this`, because the panel may already be
    // deleted when it runs.
    auto dismiss = onDismiss;
    juce::MessageManager::callAsync ([dismiss] {
        if (dismiss)
            dismiss();
    });
}

bool DetailsPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only a bare Escape closes; with a modifier held the key returns false and passes on to other
    // components.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown())
    {
        close();
        return true;
    }

    return false;
}

void DetailsPanel::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the card's buttons go to the buttons themselves; a click elsewhere on the card
    // does nothing.
    if (! cardBounds.contains (e.getPosition()))
        close();
}

void DetailsPanel::resized()
{
    const int W = getWidth(), H = getHeight();

    // Rows of 16 pixels that fit below 138 pixels of fixed content, clamped to 1..6 and to the
    // number of notes. With H = 400, 262 / 16 = 16 gives 6; with H = 150, 12 / 16 = 0 is raised to
    // 1.
    visibleLines = juce::jmin (noteLines.size(), juce::jlimit (1, 6, (H - 138) / 16));

    const int cw = juce::jmin (W - 20, 340);
    // The card is at most 340 wide and 16 pixels per row plus 118 tall, e.g. 214 for six rows, and
    // keeps a 10 pixel margin inside the panel.
    const int ch = juce::jmin (H - 20, visibleLines * 16 + 118);
    const int cx = W / 2 - cw / 2, cy = H / 2 - ch / 2;
    cardBounds = { cx, cy, cw, ch };

    closeButton.setBounds (cx + cw - 30, cy + 6, 24, 20);

    const int iw = juce::jmax (0, cw - 28);
    const int u = juce::jmax (0, ch - 20);
    const int bh = juce::jmin (26, u);
    // The buttons sit 10 pixels above the card's bottom edge, because cy + 10 + u equals cy + ch -
    // 10.
    const int by = cy + 10 + u - bh;

    // With skip shown, download takes half the inner width up to 160: a 340 wide card gives iw
    // 312, download 156, gap 8 and skip 148.
    const int dw = skipButton.isVisible() ? juce::jmin (iw / 2, 160) : iw;
    downloadButton.setBounds (cx + 14, by, dw, bh);

    const int g = juce::jmin (8, iw - dw);
    skipButton.setBounds (cx + 14 + dw + g, by, iw - dw - g, bh);
}

void DetailsPanel::parentSizeChanged()
{
    // Following the parent keeps the cover over the whole editor when it is resized.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void DetailsPanel::paint (juce::Graphics& g)
{
    const float x = (float) cardBounds.getX(), y = (float) cardBounds.getY();
    const float w = (float) cardBounds.getWidth(), h = (float) cardBounds.getHeight();
    const float r = style.cornerRadius;

    g.fillAll (juce::Colour (0x73000000));

    g.setColour (juce::Colour (0x59000000));
    g.fillRoundedRectangle (x - 2.0f, y + 1.0f, juce::jmax (0.0f, w + 4.0f), juce::jmax (0.0f, h + 4.0f), r + 4.0f);

    g.setColour (style.cardFill);
    g.fillRoundedRectangle (x, y, w, h, r + 2.0f);

    g.setColour (style.cardAccent);
    g.fillRoundedRectangle (x, y, 4.0f, h, 2.0f);

    const int left = cardBounds.getX() + 14;
    const int iw = juce::jmax (0, cardBounds.getWidth() - 28);
    // rem is the height still free, so each row shrinks when the card is short: title 20, subtitle
    // 16, gap 10, then 16 per note.
    int rem = juce::jmax (0, cardBounds.getHeight() - 20);
    int lineY = cardBounds.getY() + 10;

    g.setColour (style.cardText);
    g.setFont (style.font.withHeight (13.5f));
    const int th = juce::jmin (20, rem);
    // The title stops 22 pixels short so that it does not run under the close button.
    g.drawFittedText (title, { left, lineY, juce::jmax (0, iw - 22), th }, juce::Justification::centredLeft, 1, 0.7f);
    rem -= th;
    lineY += th;

    g.setColour (style.cardMuted);
    g.setFont (style.font.withHeight (10.0f).withStyle (juce::Font::plain));
    const int sh = juce::jmin (16, rem);
    g.drawFittedText (subtitle, { left, lineY, iw, sh }, juce::Justification::centredLeft, 1, 0.8f);
    rem -= sh;
    const int gap = juce::jmin (10, rem);
    rem -= gap;
    lineY += sh + gap;

    if (visibleLines <= 0)
        return;

    g.setFont (style.font.withHeight (11.0f).withStyle (juce::Font::plain));
    const int bw = juce::jmin (10, iw);
    const float bulletX = (float) left + (float) (bw - 4) * 0.5f;
    const int textX = left + bw, textWidth = iw - bw;

    // Only the first visibleLines notes are drawn; with 60 notes, six show.
    for (int i = 0; i < visibleLines; ++i)
    {
        const int lh = juce::jmin (16, rem);
        rem -= lh;

        g.setColour (style.cardAccent);
        g.fillEllipse (bulletX, (float) lineY + (float) (lh - 4) * 0.5f, 4.0f, 4.0f);

        g.setColour (style.cardText.withAlpha ((juce::uint8) 230));
        g.drawFittedText (noteLines[i], { textX, lineY, textWidth, lh }, juce::Justification::centredLeft, 1, 0.7f);
        lineY += lh;
    }
}

std::unique_ptr<DetailsPanel> createDetailsPanel (juce::Component& topLevel, const UpdateInfo& offer,
                                                  const juce::String& runningVersion,
                                                  const UpdatePill::Style& style, std::function<void()> onDismiss,
                                                  std::function<void()> onSkipped)
{
    // An invalid offer gets no panel, and nothing is added to topLevel.
    if (! offer.isValid())
        return {};

    auto panel = std::make_unique<DetailsPanel> (offer, runningVersion, style, std::move (onDismiss),
                                                 std::move (onSkipped));
    topLevel.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, topLevel.getWidth(), topLevel.getHeight());
    // Taking keyboard focus here is what lets Escape reach keyPressed.
    panel->toFront (true);
    return panel;
}
} // namespace hvupdate
