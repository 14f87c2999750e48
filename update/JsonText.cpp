/*
 * Checks JSON text against limits on nesting depth, members per object and total values before
 * juce::JSON::parse sees it, and reads whole numbers exactly from parsed values. JsonWalk reads
 * the text once, keeping a stack of open containers, each with its member count, and one running
 * count of values. It refuses broken structure, strings holding a zero character, empty property
 * names and numbers whose digits would overflow the parser's sums. parseJsonText runs the walk and
 * parses only when it passes.
 */
#include "update/JsonText.h"

#include <cmath>
#include <limits>
#include <vector>

namespace hvupdate
{
namespace
{
// Follows juce::JSONParser and CharacterFunctions::readDoubleValue step by step,
// so it sees exactly what the parser would see, strings included.
class JsonWalk
{
public:
    JsonWalk (juce::String::CharPointerType text, JsonLimits limitsToKeep) : p (text), limits (limitsToKeep) {}

    bool run()
    {
        skipWhitespace();
        // next() both reads and advances; text that ends at once yields 0.
        const auto first = next();

        if (first == 0)
            return true; // empty text: the parser gives void without an error

        if (first != '{' && first != '[')
            return false;

        if (! open (first))
            return false;

        // True right after an opener or a comma, when a member, a value or the closer is expected;
        // false after a value, when only a comma or the closer may follow.
        bool atMemberStart = true;

        for (;;)
        {
            skipWhitespace();
            const auto kind = stack.back().kind;
            const juce::juce_wchar closer = kind == '{' ? '}' : ']';

            if (atMemberStart)
            {
                if (*p == closer)
                {
                    ++p;

                    if (close())
                        return true;

                    // An inner container has ended; the parent now needs a comma or its own
                    // closer.
                    atMemberStart = false;
                    continue;
                }

                if (kind == '{')
                {
                    // Counted before the name is read: with membersPerObject 2, the third member
                    // makes 3 and fails.
                    if (++stack.back().members > limits.membersPerObject)
                        return false;

                    if (next() != '"' || ! skipString ('"', true))
                        return false;

                    skipWhitespace();

                    if (next() != ':')
                        return false;
                }

                skipWhitespace();
                const auto c = next();

                if (c == '{' || c == '[')
                {
                    if (! open (c))
                        return false;

                    // atMemberStart stays true, so the new container's first member or its closer
                    // comes next.
                    continue;
                }

                // Each scalar counts as one value; a container counts as one in open().
                if (! countValue() || ! skipScalar (c))
                    return false;

                atMemberStart = false;
                continue;
            }

            const auto c = next();

            if (c == ',')
            {
                atMemberStart = true;
            }
            else if (c == closer)
            {
                if (close())
                    return true; // the parser ignores whatever follows the outer value
            }
            else
            {
                return false;
            }
        }
    }

private:
    juce::juce_wchar next() { return p.getAndAdvance(); }
    void skipWhitespace() { p = p.findEndOfWhitespace(); }

    bool countValue() { return ++values <= limits.values; }

    bool open (juce::juce_wchar kind)
    {
        stack.push_back ({ static_cast<char> (kind), 0 });
        // The outer container is depth 1: with depth 2, {"a":{}} passes and {"a":{"b":[]}} fails,
        // since the array makes the stack 3 deep.
        return static_cast<int> (stack.size()) <= limits.depth && countValue();
    }

    // True when the outer value has ended.
    bool close()
    {
        stack.pop_back();
        return stack.empty();
    }

    bool skipScalar (juce::juce_wchar c)
    {
        switch (c)
        {
            case '"':
            case '\'':
                return skipString (c, false);

            case '-':
                // White space may come between the minus and the digits.
                skipWhitespace();
                return skipNumber();

            case 't': return skipWord ("rue");
            case 'f': return skipWord ("alse");
            case 'n': return skipWord ("ull");

            default:
                if (! juce::CharacterFunctions::isDigit (c))
                    return false;

                // next() already took the digit; stepping back lets skipNumber read it.
                --p;
                return skipNumber();
        }
    }

    bool skipString (juce::juce_wchar quote, bool isPropertyName)
    {
        bool empty = true;

        for (;;)
        {
            auto c = next();

            if (c == quote)
                break;

            if (c == '\\')
            {
                c = next();

                if (c == 'u')
                {
                    c = 0;

                    for (int i = 0; i < 4; ++i)
                    {
                        const int digit = juce::CharacterFunctions::getHexDigitValue (next());

                        if (digit < 0)
                            return false;

                        c = (c << 4) + static_cast<juce::juce_wchar> (digit);
                    }
                }
            }

            if (c == 0)
                return false;

            empty = false;
        }

        // An empty property name cannot become an Identifier.
        return ! (isPropertyName && empty);
    }

    bool skipWord (const char* rest)
    {
        for (; *rest != 0; ++rest)
            if (next() != static_cast<juce::juce_wchar> (*rest))
                return false;

        return true;
    }

    // The parser sums the integer digits in an int64 before it looks for a
    // fraction or an exponent; more than that overflows.
    bool skipNumber()
    {
        const auto start = p;

        if (! juce::CharacterFunctions::isDigit (*p))
            return false;

        constexpr juce::uint64 largest = static_cast<juce::uint64> (std::numeric_limits<juce::int64>::max());
        juce::uint64 value = 0;

        for (;;)
        {
            const auto c = *p;

            if (juce::CharacterFunctions::isDigit (c))
            {
                const auto digit = static_cast<juce::uint64> (c - '0');

                // With largest 9223372036854775807 and value 922337203685477580, digit 7 still
                // fits, since (largest - 7) / 10 equals value, and digit 8 fails, since (largest -
                // 8) / 10 is one less.
                if (value > (largest - digit) / 10)
                    return false;

                value = value * 10 + digit;
                ++p;
                continue;
            }

            if (c == '.' || c == 'e' || c == 'E')
            {
                // The integer part is read again as part of the double.
                p = start;
                return skipDouble();
            }

            // A number must end at white space, a comma, a closer or the end of the text, so "12x"
            // fails.
            return juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0;
        }
    }

    // The double reader sums the exponent's digits (leading zeros skipped) in an int.
    bool skipDouble()
    {
        constexpr int maxExponentDigits = 9;
        bool pointFound = false;

        for (;;)
        {
            if (juce::CharacterFunctions::isDigit (*p))
                ++p;
            else if (! pointFound && *p == '.')
            {
                pointFound = true;
                ++p;
            }
            else
                break;
        }

        if (*p != 'e' && *p != 'E')
            return true;

        const auto startOfExponent = p;
        ++p;

        if (*p == '-' || *p == '+')
            ++p;

        // An "e" without digits is left for the caller, as the reader does.
        if (! juce::CharacterFunctions::isDigit (*p))
        {
            p = startOfExponent;
            return true;
        }

        int significantDigits = 0;

        while (juce::CharacterFunctions::isDigit (*p))
        {
            // Leading zeros are not counted: "1e0000000005" passes, while an exponent with ten
            // significant digits fails.
            if (next() != '0' || significantDigits > 0)
                if (++significantDigits > maxExponentDigits)
                    return false;
        }

        return true;
    }

    struct Level
    {
        char kind;
        int members;
    };

    juce::String::CharPointerType p;
    const JsonLimits limits;
    std::vector<Level> stack;
    int values = 0;
};
} // namespace

bool isSafeJsonText (const juce::String& text, JsonLimits limits)
{
    return JsonWalk (text.getCharPointer(), limits).run();
}

juce::var parseJsonText (const juce::String& text, JsonLimits limits)
{
    // A refused text gives void, as an empty text does.
    if (! isSafeJsonText (text, limits))
        return {};

    return juce::JSON::parse (text);
}

std::optional<juce::int64> exactInteger (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value);

    if (! value.isDouble())
        return {};

    // Beyond 2^53 a double no longer stands for one exact integer.
    constexpr double largestExact = 9007199254740992.0;
    const auto d = static_cast<double> (value);

    // 3.0 gives 3; 3.5, an infinity or 1e300 gives no value.
    if (! std::isfinite (d) || std::trunc (d) != d || std::abs (d) > largestExact)
        return {};

    return static_cast<juce::int64> (d);
}
} // namespace hvupdate
