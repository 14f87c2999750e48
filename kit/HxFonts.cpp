/*
 * Loads the kit's embedded fonts once each into function-local statics and turns them into
 * juce::Font objects at a requested height. If a typeface cannot be created, a bold font is made
 * by name instead. repairMisdecodedUtf8 undoes UTF-8 text that was read one byte per character,
 * and the drawing code calls it before showing text.
 */
#include "kit/HxFonts.h"

#include "BinaryData.h"
#include "platform/Compat.h"

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

    // Loading one glyph now creates JUCE's glyph bookkeeping before our static
    // is complete, so it is torn down after the typeface at exit, not before.
    if (typeface != nullptr)
        typeface->getStringWidth ("A");

    return typeface;
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, const juce::String& fallbackName)
{
    if (typeface != nullptr)
        return compat::fontFromTypeface (typeface, height);

    // SpaceMonoBold falls back to the default monospaced name, and the other fonts pass an empty
    // name. In each case the fallback is bold.
    return compat::fontFromName (fallbackName, height, juce::Font::bold);
}
} // namespace

juce::Typeface::Ptr getBebasNeueTypeface()
{
    // A function-local static is created on first use, once, even if several threads call at the
    // same moment.
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::BebasNeue_ttf, BinaryData::BebasNeue_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getOswaldTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::Oswald_ttf, BinaryData::Oswald_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getSpaceMonoBoldTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::SpaceMonoBold_ttf,
                                                              BinaryData::SpaceMonoBold_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getSpaceMonoTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::SpaceMono_ttf, BinaryData::SpaceMono_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getRighteousTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::Righteous_ttf, BinaryData::Righteous_ttfSize);
    return typeface;
}

juce::Font makeBebasNeueFont (float height) { return makeFont (getBebasNeueTypeface(), height, {}); }

juce::Font makeOswaldFont (float height) { return makeFont (getOswaldTypeface(), height, {}); }

juce::Font makeSpaceMonoBoldFont (float height)
{
    return makeFont (getSpaceMonoBoldTypeface(), height, juce::Font::getDefaultMonospacedFontName());
}

juce::Font makeRighteousFont (float height) { return makeFont (getRighteousTypeface(), height, {}); }

juce::String repairMisdecodedUtf8 (const juce::String& text)
{
    bool anyHigh = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // A character above 0xFF cannot come from reading single bytes, so such text is left as it
        // is.
        if (c >= 0x100)
            return text;

        if (c >= 0x80)
            anyHigh = true;
    }

    // Pure ASCII is the same in both readings, so it is returned unchanged.
    if (! anyHigh)
        return text;

    juce::MemoryBlock bytes;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // Each character becomes the byte it was read from.
        const auto byte = (char) (juce::uint8) *p;
        bytes.append (&byte, 1);
    }

    const auto* data = static_cast<const char*> (bytes.getData());

    // Only a valid UTF-8 result is taken. U+00C3 U+00A9 become bytes C3 A9, which decode to "é". A
    // lone "é" (U+00E9) gives the single byte E9, which is invalid on its own, so it is kept.
    if (! juce::CharPointer_UTF8::isValidString (data, (int) bytes.getSize()))
        return text;

    return juce::String::fromUTF8 (data, (int) bytes.getSize());
}
