/*
 * Paints its text engraved and centred in its bounds, using the rack's palette, a font of
 * fontHeight + 2.5 (at least 9) and kerning capped at 0.2, and fades to 45% as one layer when
 * disabled; it takes no mouse clicks, so they go to whatever lies beneath.
 */
#include "kit/HxLabel.h"

#include "kit/HxEngraving.h"
#include "kit/HxFonts.h"
#include "kit/HxPalette.h"
#include "kit/RackPanel.h"

HxLabel::HxLabel (const juce::String& labelText, juce::Colour textColour, float height, float extraKerning)
    : text (labelText), colour (textColour), fontHeight (height), kerning (extraKerning)
{
    setInterceptsMouseClicks (false, false);
}

juce::String HxLabel::collapseSpacedLetters (const juce::String& source)
{
    // Adjacent spaces leave empty tokens, so a double space counts as one odd token.
    const auto tokens = juce::StringArray::fromTokens (source, " ", "");
    int longer = 0;

    for (const auto& token : tokens)
        if (token.length() != 1)
            ++longer;

    // "S O U R C E" has six one-letter tokens and becomes "SOURCE"; "A B C" has too few tokens and
    // stays as it is.
    if (tokens.size() >= 5 && longer <= 1)
        return source.removeCharacters (" ");

    return source;
}

void HxLabel::paint (juce::Graphics& g)
{
    const auto* rack = findParentRackPanel (*this);
    const auto palette = rack != nullptr ? rack->palette : HxPalette::makeDefault();

    auto c = colour;

    // HxColours::mutedText marks the colour that follows the rack; raised text keeps 204 of 255
    // alpha, about 80%.
    if (c == HxColours::mutedText)
        c = palette.raisedModules ? palette.raisedText.withAlpha ((juce::uint8) 204) : palette.secondaryText;

    juce::Graphics::ScopedSaveState state (g);
    const bool dimmed = ! isEnabled();

    if (dimmed)
        g.beginTransparencyLayer (0.45f);

    // Repaired before upper-casing, which would spoil a misread text for good.
    drawEngravedText (g, collapseSpacedLetters (repairMisdecodedUtf8 (text)).toUpperCase(), getLocalBounds().toFloat(), c,
                      makeOswaldFont (juce::jmax (9.0f, fontHeight + 2.5f)), juce::Justification::centred,
                      isPaletteLight (palette), juce::jmin (0.2f, kerning));

    if (dimmed)
        g.endTransparencyLayer();
}
