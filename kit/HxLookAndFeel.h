/*
 * Declares the kit's LookAndFeel_V4 subclass. Its constructor sets the colours, and its overrides
 * replace the drawing of text buttons, popup menus, combo boxes, labels, tooltips and the corner
 * resizer, along with alert-window fonts and button sizes. The overrides take effect only once the
 * object is set on a component or as the default look and feel; widgets then call them while
 * painting and laying out.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The kit's dark warm-grey look with an amber accent for JUCE's own widgets.
class HxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HxLookAndFeel();

    // The implementation ignores backgroundColour; colours come from the toggle state and an
    // optional "onColour" component property.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    // Returns 26, and getWidthsForTextButtons also measures text at that height.
    int getAlertWindowButtonHeight() override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

    // The button position and size arguments are ignored; the arrow is placed 12 px in from the
    // right edge.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    // Static and shared by getTooltipBounds and drawTooltip, so the measured size and the drawn
    // text come from identical layouts.
    static juce::TextLayout makeTooltipLayout (const juce::String& text, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HxLookAndFeel)
};
