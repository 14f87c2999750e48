#include "engine/XmlNesting.h"

#include <cstring>

namespace
{
using Text = juce::String::CharPointerType;

// The reader's name characters: ASCII letters and digits, '_', '-', ':' and
// '.', and beyond Latin-1's control block every letter or digit.
bool isNameChar (juce::juce_wchar c)
{
    if (c >= 160)
        return juce::CharacterFunctions::isLetterOrDigit (c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

void skipName (Text& p)
{
    while (isNameChar (*p))
        ++p;
}

bool skipPast (Text& p, const char* end)
{
    const auto index = p.indexOf (juce::CharPointer_ASCII (end));
    if (index < 0)
        return false;
    p += index + (int) std::strlen (end);
    return true;
}

// White space, comments and processing instructions; false where the text
// ends in them, as the reader then runs out of data.
bool skipFiller (Text& p)
{
    for (;;)
    {
        p.incrementToEndOfWhitespace();
        if (p.isEmpty())
            return false;
        if (*p != '<')
            return true;

        if (p[1] == '!' && p[2] == '-' && p[3] == '-')
        {
            p += 4;
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (p[1] == '?')
        {
            p += 2;
            if (! skipPast (p, "?>"))
                return false;
        }
        else
        {
            return true;
        }
    }
}

// At '&': one of the five predefined entities (in any letter case, as the
// reader takes them) or a character number of as many digits as the reader
// reads before its ';'. Any other entity is not followed.
bool skipEntity (Text& p)
{
    ++p;
    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        const auto length = (int) std::strlen (name);
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
        {
            p += length;
            return true;
        }
    }

    if (*p != '#')
        return false;
    ++p;
    const bool hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;

    int digits = 0;
    for (; hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9'); ++p)
        ++digits;
    if (digits == 0 || digits > (hex ? 8 : 12) || *p != ';')
        return false;
    ++p;
    return true;
}

// At the opening quote of an attribute value.
bool skipQuoted (Text& p)
{
    const auto quote = *p;
    ++p;
    for (;;)
    {
        const auto c = *p;
        if (c == quote)
        {
            ++p;
            return true;
        }
        if (c == 0)
            return false;
        if (c != '&')
            ++p;
        else if (! skipEntity (p))
            return false;
    }
}

enum class Tag
{
    opens,
    closesItself,
    unreadable
};

// At the '<' of an element: its name (the reader allows filler before it),
// then attributes until '>' or "/>".
Tag readOpeningTag (Text& p)
{
    ++p;
    if (! isNameChar (*p) && (! skipFiller (p) || ! isNameChar (*p)))
        return Tag::unreadable;
    skipName (p);

    for (;;)
    {
        if (! skipFiller (p))
            return Tag::unreadable;
        const auto c = *p;
        if (c == '/' && p[1] == '>')
        {
            p += 2;
            return Tag::closesItself;
        }
        if (c == '>')
        {
            ++p;
            return Tag::opens;
        }

        // An attribute: a name, '=' and a quoted value, filler allowed between.
        // The reader ends the element early at an unquoted value.
        if (! isNameChar (c))
            return Tag::unreadable;
        skipName (p);
        if (! skipFiller (p) || *p != '=')
            return Tag::unreadable;
        ++p;
        if (! skipFiller (p) || (*p != '"' && *p != '\'') || ! skipQuoted (p))
            return Tag::unreadable;
    }
}

// Character data between tags, comments inside it skipped, up to the next
// other '<'.
bool skipCharacterData (Text& p)
{
    for (;;)
    {
        const auto c = *p;
        if (c == 0)
            return false;
        if (c == '&')
        {
            if (! skipEntity (p))
                return false;
        }
        else if (c != '<')
        {
            ++p;
        }
        else if (p[1] == '!' && p[2] == '-' && p[3] == '-')
        {
            p += 4;
            if (! skipPast (p, "-->"))
                return false;
        }
        else
        {
            return true;
        }
    }
}
} // namespace

bool xmlNestsWithin (const juce::String& text, int maxLevels)
{
    auto p = text.getCharPointer();

    // The declaration is a processing instruction; the document type's
    // internal part is skipped by counting '<' against '>', quotes or not.
    if (! skipFiller (p))
        return false;
    if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
    {
        p += 9;
        for (int open = 1; open > 0; ++p)
        {
            const auto c = *p;
            if (c == 0)
                return false;
            if (c == '<')
                ++open;
            else if (c == '>')
                --open;
        }
        if (! skipFiller (p))
            return false;
    }

    if (*p != '<' || maxLevels < 1)
        return false;
    switch (readOpeningTag (p))
    {
        case Tag::unreadable: return false;
        case Tag::closesItself: return true;
        case Tag::opens: break;
    }

    // The elements open around the reader's position; it ends at the root's
    // close tag and ignores what follows.
    for (int open = 1; open > 0;)
    {
        const auto beforeFiller = p;
        if (! skipFiller (p))
            return false;

        if (*p != '<')
        {
            // The reader reads character data from before the filler, so a
            // processing instruction there stops it where it started: it
            // would go round for ever.
            p = beforeFiller;
            if (! skipCharacterData (p) || p == beforeFiller)
                return false;
        }
        else if (p[1] == '/')
        {
            const auto end = p.indexOf ((juce::juce_wchar) '>');
            if (end < 0)
                return false;
            p += end + 1;
            --open;
        }
        else if (p[1] == '!' && juce::CharacterFunctions::compareUpTo (p + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
        {
            p += 9;
            if (! skipPast (p, "]]>"))
                return false;
        }
        else
        {
            if (open >= maxLevels)
                return false;
            switch (readOpeningTag (p))
            {
                case Tag::unreadable: return false;
                case Tag::closesItself: break;
                case Tag::opens: ++open; break;
            }
        }
    }
    return true;
}
