/*
 * Tests the kit's text handling. repairMisdecodedUtf8 must undo UTF-8 text that was read as
 * Latin-1, and collapseLetterSpacing must join letter-spaced words, which feeds the rack's title,
 * subtitle and version label. The version label must come out right even for a misread title. Each
 * embedded-font maker must return fonts built on one shared typeface. The cases are tables of
 * input and expected output run under SCOPED_TRACE, and non-ASCII text is built from code points
 * with fromCodePoints.
 */
#include "KitTestEditor.h"
#include "kit/HxFonts.h"
#include "kit/RackPanel.h"
#include "targets/ProductIdentity.h"

#include <gtest/gtest.h>

namespace
{
struct RepairCase
{
    const char* what;
    juce::String input;
    juce::String expected;
};

// The cases show a repair only when the whole string, with each character taken as one byte,
// decodes as valid UTF-8. An invalid byte pair leaves the text as given, and so does any character
// above 0xff, which cannot stand for a byte.
TEST (KitText, RepairDecodesUtf8ReadAsLatin1AndLeavesEveryOtherTextAlone)
{
    const juce::String gruen = fromCodePoints ({ 'g', 'r', 0xfc, 'n' });
    const juce::String misread = fromCodePoints ({ 'g', 'r', 0xc3, 0xbc, 'n' });
    const juce::String badBytes = fromCodePoints ({ 0xc3, 0x28 });
    // A repairable pair sits next to a character no Latin-1 byte could be, so the whole string is
    // left alone, pair included.
    const juce::String withEuro = fromCodePoints ({ 0xc3, 0xbc, ' ', 0x20ac });

    const RepairCase cases[] = {
        { "misread umlaut", misread, gruen },
        { "already right", gruen, gruen },
        { "not valid UTF-8", badBytes, badBytes },
        { "a character above Latin-1", withEuro, withEuro },
        { "ASCII", "TUBE SATURATION", "TUBE SATURATION" },
        { "empty", {}, {} },
        { "e acute", fromCodePoints ({ 0xc3, 0xa9 }), fromCodePoints ({ 0xe9 }) },
        { "middle dot in a sentence", fromCodePoints ({ 'a', ' ', 0xc2, 0xb7, ' ', 'b' }),
          fromCodePoints ({ 'a', ' ', 0xb7, ' ', 'b' }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (repairMisdecodedUtf8 (c.input), c.expected);
    }
}

struct CollapseCase
{
    const char* input;
    const char* expected;
};

TEST (KitText, SpacedLettersCollapseWhenAllButOneOfFourOrMoreWordsAreSingleLetters)
{
    // Joining drops every space, so the one longer word is glued on, as in "SOURCEPANEL".
    const CollapseCase cases[] = {
        { "S O U R C E", "SOURCE" },
        { "S O U R C E PANEL", "SOURCEPANEL" },    // n = 7, six singles
        { "TUBE SATURATION", "TUBE SATURATION" },  // n = 2
        { "A B C", "A B C" },                      // n = 3
        { "S O U R C E TUBE PANEL", "S O U R C E TUBE PANEL" }, // n = 8, six singles
        { "T  U  B  E", "TUBE" },                  // runs of spaces make no tokens
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (collapseLetterSpacing (c.input), juce::String (c.expected));
    }

    // A multi-byte character counts as one character.
    const auto spaced = juce::String::fromUTF8 ("\xc3\x9c B E R");
    EXPECT_EQ (collapseLetterSpacing (spaced), juce::String::fromUTF8 ("\xc3\x9c" "BER"));
}

// makeRackVersionLabel collapses the spacing, upper-cases the result and adds three spaces, "v"
// and productVersion. RackPanel stores the collapsed title and subtitle in their own case, as the
// lower-case panel shows.
TEST (KitText, RackTitleCollapsesSpacingAndTheVersionLabelIsItInCapitalsWithTheVersion)
{
    EXPECT_EQ (makeRackVersionLabel ("S O U R C E"), "SOURCE   v" + juce::String (productVersion));
    EXPECT_EQ (makeRackVersionLabel ("Tarnel Tube"), "TARNEL TUBE   v" + juce::String (productVersion));

    RackPanel spaced ("S O U R C E", "t u b e s", HxPalette::makeDefault());
    EXPECT_EQ (spaced.title, "SOURCE");
    EXPECT_EQ (spaced.subtitle, "tubes");
    EXPECT_EQ (spaced.versionLabel, "SOURCE   v" + juce::String (productVersion));
    EXPECT_EQ (spaced.brand, "MORVANE");

    RackPanel lower ("tarnel tube", "", HxPalette::makeDefault());
    EXPECT_EQ (lower.title, "tarnel tube");
    EXPECT_EQ (lower.versionLabel, "TARNEL TUBE   v" + juce::String (productVersion));
}

// "Tube — rõ" as written, and as its UTF-8 bytes read as Latin-1. Upper-casing
// the misread form first turns µ into a Greek capital and à into À, which no
// repair can undo.
const juce::String rightText = fromCodePoints ({ 'T', 'u', 'b', 'e', ' ', 0x2014, ' ', 'r', 0xf5 });
const juce::String misreadText = fromCodePoints ({ 'T', 'u', 'b', 'e', ' ', 0xe2, 0x80, 0x94, ' ', 'r', 0xc3, 0xb5 });

// The expected label is the correct text in capitals, so a misread title must be repaired before
// it is upper-cased.
TEST (KitText, VersionLabelOfAMisreadTitleIsRepaired)
{
    // The locale guard lives across both label builds.
    const ScopedUtf8Locale locale;
    const juce::String expected = fromCodePoints ({ 'T', 'U', 'B', 'E', ' ', 0x2014, ' ', 'R', 0xd5 }) + "   v" + productVersion;

    for (const auto& title : { rightText, misreadText })
        EXPECT_EQ (makeRackVersionLabel (title), expected);
}

// Pairs each font maker with the getter for its typeface and with the family and style names that
// typeface must report.
struct FontCase
{
    juce::Font (*make) (float);
    juce::Typeface::Ptr (*get)();
    const char* family;
    const char* style;
};

// Each typeface is fetched, compared with fonts made at 9 and 30, and fetched again. Makers and
// getters must therefore hand out one shared object, and only the heights differ.
TEST (KitText, FontMakersShareOneEmbeddedTypeface)
{
    const FontCase cases[] = {
        { makeOswaldFont, getOswaldTypeface, "Oswald", "Regular" },
        { makeBebasNeueFont, getBebasNeueTypeface, "Bebas Neue", "Regular" },
        { makeSpaceMonoBoldFont, getSpaceMonoBoldTypeface, "Space Mono", "Bold" },
        { makeRighteousFont, getRighteousTypeface, "Righteous", "Regular" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family);
        const auto typeface = c.get();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);

        const auto small = c.make (9.0f);
        const auto large = c.make (30.0f);
        EXPECT_EQ (small.getTypefacePtr().get(), typeface.get());
        EXPECT_EQ (large.getTypefacePtr().get(), typeface.get());
        EXPECT_EQ (c.get().get(), typeface.get());
        EXPECT_FLOAT_EQ (small.getHeight(), 9.0f);
        EXPECT_FLOAT_EQ (large.getHeight(), 30.0f);
    }

    // This regular weight has a getter but no maker in the table, so only its style is checked.
    const auto regular = getSpaceMonoTypeface();
    ASSERT_NE (regular, nullptr);
    EXPECT_EQ (regular->getStyle(), "Regular");
}
} // namespace
