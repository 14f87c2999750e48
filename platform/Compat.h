#pragma once

// Differences between the JUCE version we build on (7.0.5) and the newer API
// the code is written against. Everything version-specific lives here.
#include <juce_core/juce_core.h>

#include <juce_graphics/juce_graphics.h>

namespace compat
{
// A font of the given typeface at a height (newer JUCE: FontOptions (typeface).withHeight).
inline juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (typeface).withHeight (height);
}

// A font by family name; an empty name means the default sans-serif family.
inline juce::Font fontFromName (const juce::String& name, float height, int styleFlags)
{
    return juce::Font (name.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : name, height, styleFlags);
}

// A font of the default typeface (newer JUCE: FontOptions (height, styleFlags)).
inline juce::Font defaultFont (float height, int styleFlags)
{
    return juce::Font (height, styleFlags);
}

// The same font in another style (bold, italic). JUCE 7 drops a typeface that
// was loaded from memory when the style changes and then searches only the
// installed fonts, so the text would come out in a system font; our embedded
// faces have one style each, so they are kept as they are.
inline juce::Font withStyle (const juce::Font& font, int styleFlags)
{
    const auto name = font.getTypefaceName();

    if (name.startsWithChar ('<') || juce::Font::findAllTypefaceStyles (name).contains (font.getTypefaceStyle()))
        return font.withStyle (styleFlags);

    return font;
}

// Width of a single line of text (newer JUCE: GlyphArrangement::getStringWidth).
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

// JSON text in multi-line layout with characters beyond ASCII written as UTF-8
// (newer JUCE: JSON::toString with FormatOptions and Encoding::utf8). JUCE 7
// writes them as \uXXXX escapes, which are turned back here.
inline juce::String toJsonUtf8 (const juce::var& value)
{
    const auto escaped = juce::JSON::toString (value, false, 15);
    juce::MemoryOutputStream out (static_cast<size_t> (escaped.getNumBytesAsUTF8()) + 16);

    auto hexAt = [] (juce::String::CharPointerType p) -> int
    {
        int code = 0;

        for (int i = 0; i < 4; ++i)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

            if (digit < 0)
                return -1;

            code = code * 16 + digit;
        }

        return code;
    };

    for (auto p = escaped.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != '\\')
        {
            out.appendUTF8Char (c);
            continue;
        }

        const auto next = p.getAndAdvance();
        const int code = next == 'u' ? hexAt (p) : -1;

        if (code >= 0x80 && (code < 0xd800 || code > 0xdfff))
        {
            out.appendUTF8Char (static_cast<juce::juce_wchar> (code));
            p += 4;
            continue;
        }

        if (code >= 0xd800 && code <= 0xdbff)
        {
            auto after = p + 4;

            if (*after == '\\' && after[1] == 'u')
            {
                const int low = hexAt (after + 2);

                if (low >= 0xdc00 && low <= 0xdfff)
                {
                    out.appendUTF8Char (static_cast<juce::juce_wchar> (0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00)));
                    p = after + 6;
                    continue;
                }
            }
        }

        // Any other escape (quotes, control characters, lone surrogates) stays as written.
        out.appendUTF8Char (c);

        if (next != 0)
            out.appendUTF8Char (next);
        else
            break;
    }

    return out.toUTF8();
}
} // namespace compat
