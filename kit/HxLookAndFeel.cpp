/*
 * Gives JUCE's stock widgets the kit's look. The constructor loads a LookAndFeel_V4 colour scheme
 * and then overrides single colour ids from colourTable. Several draw methods read these ids back
 * through findColour, while the button and resizer drawing use fixed colours. Text drawn on
 * buttons, menus, tooltips and labels not being edited goes through repairMisdecodedUtf8 first,
 * and fonts come from the embedded typefaces or compat::defaultFont. makeTooltipLayout is shared
 * by getTooltipBounds and drawTooltip, so a tooltip window is sized by the same layout it draws.
 */
#include "kit/HxLookAndFeel.h"

#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxPalette.h"
#include "kit/HxPrimitives.h"
#include "platform/Compat.h"

namespace
{
struct ColourEntry
{
    int id;
    juce::Colour colour;
};

// Applied after the scheme; a later entry wins over the scheme's value.
const ColourEntry colourTable[] = {
    { juce::Slider::rotarySliderFillColourId, HxColours::accentColour },
    { juce::Slider::rotarySliderOutlineColourId, HxColours::idleTrack },
    { juce::Slider::thumbColourId, juce::Colour (0xffcbcbce) },
    { juce::Slider::trackColourId, HxColours::accentColour },
    { juce::Slider::backgroundColourId, juce::Colour (0xff100e0c) },
    { juce::Slider::textBoxTextColourId, HxColours::primaryText },
    { juce::Slider::textBoxBackgroundColourId, HxColours::fieldBackground },
    { juce::Slider::textBoxOutlineColourId, HxColours::controlOutline },
    { juce::TextButton::buttonColourId, juce::Colour (0xff3a3a40) },
    { juce::TextButton::buttonOnColourId, HxColours::accentColour },
    { juce::TextButton::textColourOffId, HxColours::primaryText },
    { juce::TextButton::textColourOnId, juce::Colours::white },
    { juce::ToggleButton::textColourId, HxColours::softText },
    { juce::ToggleButton::tickColourId, HxColours::accentColour },
    { juce::Label::textColourId, HxColours::primaryText },
    { juce::Label::backgroundColourId, juce::Colours::transparentBlack },
    { juce::Label::outlineColourId, juce::Colours::transparentBlack },
    { juce::ComboBox::backgroundColourId, HxColours::fieldBackground },
    { juce::ComboBox::textColourId, HxColours::primaryText },
    { juce::ComboBox::outlineColourId, HxColours::controlOutline },
    { juce::ComboBox::arrowColourId, HxColours::accentColour },
    { juce::ComboBox::focusedOutlineColourId, HxColours::accentColour },
    { juce::PopupMenu::backgroundColourId, HxColours::menuBackground },
    { juce::PopupMenu::textColourId, HxColours::primaryText },
    { juce::PopupMenu::headerTextColourId, HxColours::softText },
    { juce::PopupMenu::highlightedBackgroundColourId, HxColours::accentColour },
    { juce::PopupMenu::highlightedTextColourId, juce::Colours::white },
    { juce::TooltipWindow::backgroundColourId, HxColours::popupBackground },
    { juce::TooltipWindow::textColourId, HxColours::primaryText },
    { juce::TooltipWindow::outlineColourId, HxColours::accentColour.withAlpha ((juce::uint8) 0x59) },
    { juce::TextEditor::backgroundColourId, HxColours::fieldBackground },
    { juce::TextEditor::textColourId, HxColours::primaryText },
    { juce::TextEditor::highlightColourId, HxColours::accentColour.withAlpha ((juce::uint8) 0x59) },
    { juce::TextEditor::outlineColourId, HxColours::controlOutline },
    { juce::TextEditor::focusedOutlineColourId, HxColours::accentColour },
    { juce::CaretComponent::caretColourId, HxColours::accentColour },
    { juce::AlertWindow::backgroundColourId, HxColours::popupBackground },
    { juce::AlertWindow::textColourId, HxColours::primaryText },
    { juce::AlertWindow::outlineColourId, HxColours::controlOutline },
    { juce::ResizableWindow::backgroundColourId, HxColours::windowBackground },
    { juce::ScrollBar::thumbColourId, HxColours::idleTrack },
    { juce::BubbleComponent::backgroundColourId, HxColours::windowBackground },
    { juce::BubbleComponent::outlineColourId, HxColours::controlOutline },
};

// Nine values in the ColourScheme's slot order: window background, widget background, menu
// background, outline, default text, default fill, highlighted text, highlighted fill and menu
// text; outline and default fill share controlOutline.
juce::LookAndFeel_V4::ColourScheme kitColourScheme()
{
    return { HxColours::windowBackground, HxColours::fieldBackground, HxColours::menuBackground,
             HxColours::controlOutline,   HxColours::primaryText,     HxColours::controlOutline,
             juce::Colours::white,        HxColours::accentColour,    HxColours::primaryText };
}
} // namespace

HxLookAndFeel::HxLookAndFeel()
{
    // setColourScheme itself writes colours for the widget ids, so calling it after the loop would
    // overwrite the table.
    setColourScheme (kitColourScheme());

    for (const auto& entry : colourTable)
        setColour (entry.id, entry.colour);
}

void HxLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The body sits 1 px in from every edge, and jmax keeps sizes at zero for buttons under 2 px.
    const float w = (float) juce::jmax (0, button.getWidth() - 2);
    const float h = (float) juce::jmax (0, button.getHeight() - 2);
    const float a = button.isEnabled() ? 1.0f : 0.45f;
    // Corner radius is 30% of the body height, at most 5: a 26 px button (body 24) gives 5, and a
    // 12 px one (body 10) gives 3.
    const float r = juce::jmin (0.3f * h, 5.0f);
    const bool on = button.getToggleState();

    auto accent = HxColours::accentColour;

    // The property is read as text through Colour::fromString, so it must hold a colour in the hex
    // form that Colour::toString writes.
    if (const auto* onColour = button.getProperties().getVarPointer ("onColour"))
        accent = juce::Colour::fromString (onColour->toString());

    float y0 = 1.0f;

    // When pressed, the body drops one pixel and loses its shadow, so it reads as pushed in.
    if (shouldDrawButtonAsDown)
        y0 = 2.0f;
    else
        drawSoftShadow (g, { 1.0f, 1.0f, w, h }, r, 0.3f * a, 2.5f, 1.5f);

    auto top = on ? accent.brighter (0.12f) : juce::Colour (0xff45454b);
    auto bottom = on ? accent.darker (0.18f) : juce::Colour (0xff2c2c31);

    // Pressed darkens and wins over hover, which brightens slightly.
    if (shouldDrawButtonAsDown)
    {
        top = top.darker (0.15f);
        bottom = bottom.darker (0.15f);
    }
    else if (shouldDrawButtonAsHighlighted)
    {
        top = top.brighter (0.08f);
        bottom = bottom.brighter (0.08f);
    }

    // The disabled fade goes on last, over whichever colours the states chose.
    top = top.withMultipliedAlpha (a);
    bottom = bottom.withMultipliedAlpha (a);

    g.setGradientFill (juce::ColourGradient (top, 1.0f, y0, bottom, 1.0f, y0 + h, false));
    g.fillRoundedRectangle (1.0f, y0, w, h, r);

    // The top highlight sits one pixel below the edge and is inset by the corner radius, so it
    // stays on the straight part.
    g.setColour (juce::Colours::white.withAlpha ((on ? 0.3f : 0.12f) * a));
    g.drawLine (r + 1.0f, y0 + 1.0f, w + 1.0f - r, y0 + 1.0f, 1.0f);

    g.setColour (on ? accent.darker (0.5f).withAlpha (0.8f * a) : juce::Colours::black.withAlpha (0.5f * a));
    g.drawRoundedRectangle (1.0f, y0, w, h, r, 1.0f);

    // Toggled-on buttons get an accent halo 1.5 px outside the body on every side.
    if (on)
    {
        g.setColour (accent.withAlpha (0.28f * a));
        g.drawRoundedRectangle (-0.5f, y0 - 1.5f, juce::jmax (0.0f, w + 3.0f), juce::jmax (0.0f, h + 3.0f), r + 1.5f,
                                1.5f);
    }
}

juce::Font HxLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 42% of the button height, clamped to 9..11: a 26 px button gives 10.9, and a 20 px one gives
    // 9.
    return makeSpaceMonoBoldFont (juce::jlimit (9.0f, 11.0f, 0.42f * (float) buttonHeight));
}

void HxLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Disabled text keeps half its alpha, a little more than the 0.45 used for the background.
    const float a = button.isEnabled() ? 1.0f : 0.5f;
    const auto colour = button.getToggleState() ? juce::Colours::white : juce::Colour (0xffe4e4e8);

    g.setColour (colour.withMultipliedAlpha (a));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // One line, 4 px in from each side; drawFittedText squeezes text down to 80% width before
    // shortening it.
    g.drawFittedText (repairMisdecodedUtf8 (button.getButtonText()),
                      { 4, 1, juce::jmax (0, button.getWidth() - 8), juce::jmax (0, button.getHeight() - 2) },
                      juce::Justification::centred, 1, 0.8f);
}

juce::Font HxLookAndFeel::getAlertWindowTitleFont() { return makeRighteousFont (19.0f); }

juce::Font HxLookAndFeel::getAlertWindowMessageFont() { return compat::defaultFont (14.0f, juce::Font::plain); }

// The kit's buttons are drawn for about 80 x 26; the framework's alert button
// is 40 high, too tall for their 11-pixel text.
int HxLookAndFeel::getAlertWindowButtonHeight() { return 26; }

juce::Array<int> HxLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&,
                                                         const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;

    // Every button is at least 80 px wide, and wider when its text needs it at the 26 px alert
    // button height.
    for (auto* button : buttons)
        widths.add (juce::jmax (80, getTextButtonWidthToFitText (*button, getAlertWindowButtonHeight())));

    return widths;
}

void HxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));

    // A white line at 13 of 255 alpha runs along the top edge, then an accent frame at 89 of 255
    // goes around the menu.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
    g.fillRect (0, 0, width, 1);

    g.setColour (HxColours::accentColour.withAlpha ((juce::uint8) 89));
    g.drawRect (0, 0, width, height, 1);
}

void HxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Only the text is changed; V4 draws everything else.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                             repairMisdecodedUtf8 (text), repairMisdecodedUtf8 (shortcutKeyText),
                                             icon, textColour);
}

void HxLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName)
{
    // The V2 section-header drawing, given the repaired name.
    juce::LookAndFeel_V2::drawPopupMenuSectionHeader (g, area, repairMisdecodedUtf8 (sectionName));
}

juce::Font HxLookAndFeel::getPopupMenuFont() { return compat::defaultFont (13.0f, juce::Font::plain); }

void HxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox& box)
{
    const float w = (float) juce::jmax (0, width - 2);
    const float h = (float) juce::jmax (0, height - 2);
    const juce::Rectangle<float> area (1.0f, 1.0f, w, h);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, 5.0f);

    drawInnerShadow (g, area, 5.0f, 0.5f, 4, 1);

    // hasKeyboardFocus (true) also counts focus on a child, such as the box's own text label.
    g.setColour (box.findColour (box.hasKeyboardFocus (true) ? juce::ComboBox::focusedOutlineColourId
                                                              : juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, 5.0f, 1.0f);

    // The arrow centre sits 12 px in from the right edge and at mid-height: a 120 x 24 box gives
    // xc = 107 and yc = 12; the triangle is 8 px wide and 5 px tall, tip down.
    const float xc = w + 1.0f - 12.0f, yc = 0.5f * h + 1.0f;
    juce::Path arrow;
    arrow.addTriangle (xc - 4.0f, yc - 2.0f, xc + 4.0f, yc - 2.0f, xc, yc + 3.0f);

    // Sets the alpha outright rather than scaling it: full when enabled, 102 of 255 when disabled.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha ((juce::uint8) (box.isEnabled() ? 255 : 102)));
    g.fillPath (arrow);
}

juce::Font HxLookAndFeel::getComboBoxFont (juce::ComboBox&) { return makeSpaceMonoBoldFont (11.0f); }

void HxLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Defers to the V2 drawing, which skips the text while an editor is open over the label.
    if (label.isBeingEdited())
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const float a = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (a));
    g.setFont (font);

    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // As many lines as whole font heights fit, at least one: a 30 px area with a 13 px font allows
    // two.
    const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));

    g.drawFittedText (repairMisdecodedUtf8 (label.getText()), area, label.getJustificationType(), lines,
                      label.getMinimumHorizontalScale());
}

// The label's own font is used, so setFont on a label is honoured rather than replaced.
juce::Font HxLookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

void HxLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Nothing is drawn until the pointer is over the corner or dragging it.
    if (! isMouseOver && ! isMouseDragging)
        return;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 102));

    // Six dots form a stepped triangle, 4 px apart, in the bottom-right corner: three on the
    // bottom row, two above them and one at the top.
    for (int c = 0; c <= 2; ++c)
        for (int k = 0; k <= 2 - c; ++k)
            g.fillEllipse ((float) (w - 4 - 4 * c), (float) (h - 4 - 4 * k), 1.8f, 1.8f);
}

juce::TextLayout HxLookAndFeel::makeTooltipLayout (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (repairMisdecodedUtf8 (text), compat::defaultFont (13.0f, juce::Font::bold), colour);

    juce::TextLayout layout;
    // Bold 13 px text, centred, wrapped at 400 px with lines balanced in length.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

juce::Rectangle<int> HxLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    // Colour does not change the size, so black serves for measuring; 14 px across and 10 px down
    // are added around the text.
    const auto layout = makeTooltipLayout (tipText, juce::Colours::black);
    const int tw = (int) (layout.getWidth() + 14.0f);
    const int th = (int) (layout.getHeight() + 10.0f);

    // The tooltip flips to the left of the pointer in the right half of the area and above it in
    // the lower half, then constrainedWithin pulls it inside: pointer x 900 in a 0..1000 area with
    // tw 120 gives x = 768.
    const int x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - tw - 12
                                                                               : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - th - 6
                                                                                : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, tw, th).constrainedWithin (parentArea);
}

void HxLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Inset half a pixel so the 1 px outline lands on whole pixels, inside the fill's 6 px
    // corners.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                            juce::jmax (0.0f, (float) height - 1.0f), 6.0f, 1.0f);

    // Rebuilt with the real text colour and drawn across the whole window; centred justification
    // splits the padding added in getTooltipBounds evenly.
    makeTooltipLayout (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}
