// Version parsing and comparison, feed validity, offer parsing, links and the feed address.
#include "UpdateTestSupport.h"

#include "update/FeedRules.h"
#include "update/RedirectRule.h"
#include "update/Version.h"

#include <limits>
#include <vector>

namespace
{
using updatetest::parseJson;

struct VersionCase
{
    const char* text;
    std::vector<int> parts;
};

const VersionCase versionCases[] = {
    { "1.2.3", { 1, 2, 3 } },
    { "v1.2", { 1, 2 } },
    { "V1.2", { 1, 2 } },
    { "  v1.2 \t", { 1, 2 } },
    { "1.2a", { 1, 2 } },
    { "1.a2", { 1, 0 } },
    { "1..2", { 1, 0, 2 } },
    { "1.", { 1, 0 } },
    { ".5", { 0, 5 } },
    { "2.0-beta", { 2, 0 } },
    { "2.0 beta 3", { 2, 0 } },
    { "vv1", { 0 } },
    { "-1", { 0 } },
    { "", {} },
    { "v", {} },
    { "99999999999.1", { std::numeric_limits<int>::max(), 1 } },
};

TEST (VersionRules, ParseReadsLeadingDigitsPerDotPartStopsAtTheFirstOtherCharacterAndClampsOverflow)
{
    for (const auto& c : versionCases)
        EXPECT_EQ (hvupdate::parseVersion (c.text), c.parts) << "version \"" << c.text << "\"";
}

struct ComparisonCase
{
    const char* a;
    const char* b;
    int expected;
};

const ComparisonCase comparisonCases[] = {
    { "1.0", "1", 0 },
    { "1.0.0", "v1", 0 },
    { "1", "1.0.0", 0 },
    { "1.10", "1.9", 1 },
    { "1.9", "1.10", -1 },
    { "1.2a", "1.2", 0 },
    { "1.2.0.1", "1.2", 1 },
    { "1.2", "1.2.0.1", -1 },
    { "", "0", 0 },
    { "", "0.0", 0 },
    { "0.0.1", "", 1 },
    { "2.0-beta", "2.0", 0 },
    { "1.0.0", "1.0.1", -1 },
    { "10.0", "9.99.99", 1 },
    { "99999999999", "2147483647", 0 },
};

TEST (VersionRules, CompareIsNumericPerPartTreatsMissingPartsAsZeroAndIsAntisymmetric)
{
    for (const auto& c : comparisonCases)
    {
        EXPECT_EQ (hvupdate::compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (hvupdate::compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

struct FeedCase
{
    const char* json;
    bool valid;
};

const FeedCase feedCases[] = {
    { R"({"schema": 1, "products": {}})", true },
    { R"({"schema": 1, "products": {"x": 1}, "extra": [1, 2]})", true },
    { R"({"schema": 2, "products": {}})", false },
    { R"({"products": {}})", false },
    { R"({"schema": 1, "products": []})", false },
    { R"({"schema": 1, "products": "tarneltube"})", false },
    { R"({"schema": 1})", false },
    { R"([{"schema": 1, "products": {}}])", false },
    { "", false },
    // Only an exact integer counts as a schema number.
    { R"({"schema": 1.0, "products": {}})", true },
    { R"({"schema": 1e0, "products": {}})", true },
    { R"({"schema": 1.9, "products": {}})", false },
    { R"({"schema": 4294967297, "products": {}})", false },
    { R"({"schema": 18446744073709551617, "products": {}})", false },
    { R"({"schema": -18446744073709551615, "products": {}})", false },
    { R"({"schema": 1e999, "products": {}})", false },
    { R"({"schema": 1e99999999999, "products": {}})", false },
    { R"({"schema": "1", "products": {}})", false },
    { R"({"schema": true, "products": {}})", false },
};

TEST (FeedRules, FeedNeedsSchemaExactlyOneAndAProductsObject)
{
    for (const auto& c : feedCases)
        EXPECT_EQ (hvupdate::isValidFeed (parseJson (c.json)), c.valid) << c.json;
}

// Offers are read from the block of this build's platform; "@" in a case's
// entry stands for that key, "!" for another platform's.
struct OfferCase
{
    const char* label;
    const char* entry; // JSON of the "tarneltube" entry
    bool valid;
    const char* name = "";
    const char* version = "";
    const char* url = "";
    std::vector<const char*> notes = {};
    bool critical = false;
    const char* date = "";
};

const OfferCase offerCases[] = {
    { "full entry", R"({"name": "Tarnel Tube", "date": "2026-11-02", "critical": true,
                        "notes": ["  Lower CPU  ", "", "   ", "Fix"], "page": "/tt",
                        "@": {"version": " 1.2.0 ", "url": "/dl/tt.zip", "sha256": "ab", "size": 12}})",
      true, "Tarnel Tube", "1.2.0", "https://halvern.example/dl/tt.zip", { "Lower CPU", "Fix" }, true, "2026-11-02" },
    { "no name gives the product id", R"({"@": {"version": "1.1", "url": "https://a.example/x"}})",
      true, "tarneltube", "1.1", "https://a.example/x" },
    { "empty name stays empty", R"({"name": "", "@": {"version": "1.1", "url": "https://a.example/x"}})",
      true, "", "1.1", "https://a.example/x" },
    { "numeric version", R"({"@": {"version": 2, "url": "https://a.example/x"}})",
      true, "tarneltube", "2", "https://a.example/x" },
    { "notes as one text give no notes", R"({"notes": "Fix", "@": {"version": "1.1", "url": "https://a.example/x"}})",
      true, "tarneltube", "1.1", "https://a.example/x" },
    { "https in capitals", R"({"@": {"version": "1.1", "url": "HTTPS://A.EXAMPLE/X"}})",
      true, "tarneltube", "1.1", "HTTPS://A.EXAMPLE/X" },
    { "loopback name in capitals with a port", R"({"@": {"version": "1.1", "url": "HTTP://LOCALHOST:8080/x"}})",
      true, "tarneltube", "1.1", "HTTP://LOCALHOST:8080/x" },
    { "loopback address with a path", R"({"@": {"version": "1.1", "url": "http://127.0.0.1/x"}})",
      true, "tarneltube", "1.1", "http://127.0.0.1/x" },
    { "only another platform's block", R"({"!": {"version": "1.1", "url": "https://a.example/x"}})", false },
    { "version 0.0", R"({"@": {"version": "0.0", "url": "https://a.example/x"}})", false },
    { "version without digits", R"({"@": {"version": "beta", "url": "https://a.example/x"}})", false },
    { "no version", R"({"@": {"url": "https://a.example/x"}})", false },
    { "no link", R"({"@": {"version": "1.1"}})", false },
    { "ftp link", R"({"@": {"version": "1.1", "url": "ftp://a.example/x"}})", false },
    { "plain http elsewhere", R"({"@": {"version": "1.1", "url": "http://a.example/x"}})", false },
    { "loopback name lookalike", R"({"@": {"version": "1.1", "url": "http://localhost.a.example/x"}})", false },
    { "loopback address lookalike", R"({"@": {"version": "1.1", "url": "http://127.0.0.1.a.example/x"}})", false },
    { "loopback as user info", R"({"@": {"version": "1.1", "url": "http://127.0.0.1:1@a.example/payload"}})", false },
    { "loopback name as user info", R"({"@": {"version": "1.1", "url": "http://localhost:80@a.example/payload"}})", false },
    { "loopback with a backslash before user info", R"({"@": {"version": "1.1", "url": "http://127.0.0.1:1\\@a.example/x"}})", false },
    { "loopback with a port that is no number", R"({"@": {"version": "1.1", "url": "http://127.0.0.1:80.a.example/x"}})", false },
    { "https with user info", R"({"@": {"version": "1.1", "url": "https://user:pw@a.example/x"}})", false },
    { "an at sign in the path is fine", R"({"@": {"version": "1.1", "url": "http://127.0.0.1:8080/dl/@latest"}})",
      true, "tarneltube", "1.1", "http://127.0.0.1:8080/dl/@latest" },
    { "relative link without a slash", R"({"@": {"version": "1.1", "url": "dl/tt.zip"}})", false },
    { "block is an array", R"({"@": [{"version": "1.1", "url": "https://a.example/x"}]})", false },
    { "entry is a text", R"("1.1")", false },
};

juce::var feedWithEntry (const char* entry)
{
    const auto text = juce::String (R"({"schema": 1, "products": {"tarneltube": )") + entry + "}}";
    const juce::String other = hvupdate::getPlatformKey() == "win" ? "linux" : "win";
    return parseJson (text.replace ("\"@\"", "\"" + hvupdate::getPlatformKey() + "\"").replace ("\"!\"", "\"" + other + "\""));
}

TEST (FeedRules, OfferTakesThisPlatformsBlockWithAVersionAndASafeLinkAndTidiesItsTexts)
{
    for (const auto& c : offerCases)
    {
        SCOPED_TRACE (c.label);
        const auto feed = feedWithEntry (c.entry);
        ASSERT_TRUE (hvupdate::isValidFeed (feed));

        const auto offer = hvupdate::parseUpdateInfo (feed, "tarneltube", hvupdate::getPlatformKey());
        EXPECT_EQ (offer.isValid(), c.valid);

        if (! c.valid)
        {
            EXPECT_TRUE (offer.product.isEmpty() && offer.version.isEmpty() && offer.url.isEmpty());
            continue;
        }

        EXPECT_EQ (offer.product, "tarneltube");
        EXPECT_EQ (offer.name, c.name);
        EXPECT_EQ (offer.version, c.version);
        EXPECT_EQ (offer.url, c.url);
        EXPECT_EQ (offer.date, c.date);
        EXPECT_EQ (offer.critical, c.critical);
        EXPECT_EQ (offer.notes, juce::StringArray (c.notes.data(), static_cast<int> (c.notes.size())));
    }
}

// What a wordy entry keeps: the first notes up to the cap, and over-long texts
// cut with an ellipsis as their last character. A version is never cut: an
// over-long one is no offer.
struct TextBoundCase
{
    const char* label;
    juce::String entry;
    bool valid;
    juce::String name = "tarneltube";
    juce::String date = {};
    juce::StringArray notes = {};
};

TEST (FeedRules, WordyEntriesAreOfferedWithTheirTextsBounded)
{
    const juce::String ellipsis = juce::String::charToString (0x2026);
    const auto x = [] (int length) { return juce::String::repeatedString ("x", length); };
    const auto quoted = [] (const juce::String& s) { return "\"" + s + "\""; };
    const auto noteList = [] (int count, int length) {
        juce::StringArray lines;

        for (int i = 0; i < count; ++i)
            lines.add (juce::String (i) + juce::String::repeatedString ("n", length - juce::String (i).length()));

        return lines;
    };
    const auto jsonArray = [&quoted] (const juce::StringArray& lines) {
        juce::StringArray quotedLines;

        for (const auto& line : lines)
            quotedLines.add (quoted (line));

        return "[" + quotedLines.joinIntoString (", ") + "]";
    };
    const auto version = [] (int length) { return "\"1." + juce::String::repeatedString ("0", length - 2) + "\""; };
    const auto entry = [] (const juce::String& field, const juce::String& value, const juce::String& versionText = "\"1.1\"") {
        return "{" + (field.isNotEmpty() ? "\"" + field + "\": " + value + ", " : juce::String())
             + "\"@\": {\"version\": " + versionText + ", \"url\": \"https://a.example/x\"}}";
    };

    const juce::String longDate = "Released on the twelfth of November 2026";
    const juce::String longNote = "Tube Hype: " + juce::String::repeatedString ("a much smoother release, ", 20);

    const TextBoundCase cases[] = {
        { "version of 64 characters", entry ({}, {}, version (64)), true },
        { "version of 65 characters", entry ({}, {}, version (65)), false },
        { "a semantic version with pre-release and build parts", entry ({}, {}, "\"1.2.0-beta.3+build.20261213.abcdef\""), true },
        { "version of a million characters", entry ({}, {}, version (1000000)), false },
        { "name of 64 characters", entry ("name", quoted (x (64))), true, x (64) },
        { "name of 65 characters", entry ("name", quoted (x (65))), true, x (63) + ellipsis },
        { "a long name", entry ("name", quoted ("Tarnel Tube " + juce::String::repeatedString ("Deluxe ", 10))),
          true, "Tarnel Tube " + juce::String::repeatedString ("Deluxe ", 7) + "De" + ellipsis },
        { "name is not trimmed", entry ("name", quoted ("  Tarnel Tube ")), true, " Tarnel Tube " },
        { "a wordy date", entry ("date", quoted (longDate)), true, "tarneltube", longDate },
        { "date of 64 characters", entry ("date", quoted (x (64))), true, "tarneltube", x (64) },
        { "date of 65 characters", entry ("date", quoted (x (65))), true, "tarneltube", x (63) + ellipsis },
        { "50 notes of 300 characters", entry ("notes", jsonArray (noteList (50, 300))), true, "tarneltube", {},
          noteList (50, 300) },
        { "60 notes: the first 50", entry ("notes", jsonArray (noteList (60, 10))), true, "tarneltube", {},
          noteList (50, 10) },
        { "empty notes do not count", entry ("notes", "[\"\", \" \"" + jsonArray (noteList (60, 10)).replaceFirstOccurrenceOf ("[", ", ")),
          true, "tarneltube", {}, noteList (50, 10) },
        { "a long note", entry ("notes", jsonArray ({ longNote })), true, "tarneltube", {},
          { longNote.substring (0, 299).trimEnd() + ellipsis } },
        { "a note of 301 characters", entry ("notes", jsonArray ({ x (301) })), true, "tarneltube", {},
          { x (299) + ellipsis } },
        // Surrounding spaces are trimmed before the length counts, also when they are many.
        { "a note of 300 characters with spaces around", entry ("notes", jsonArray ({ "  " + x (300) + "  " })), true,
          "tarneltube", {}, { x (300) } },
        { "a short note before a thousand spaces", entry ("notes", jsonArray ({ "  Fix" + juce::String::repeatedString (" ", 1000) })),
          true, "tarneltube", {}, { "Fix" } },
        { "spaces among a note are one", entry ("notes", jsonArray ({ "Fix" + juce::String::repeatedString (" ", 400) + "more" })),
          true, "tarneltube", {}, { "Fix more" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto offer = hvupdate::parseUpdateInfo (feedWithEntry (c.entry.toRawUTF8()), "tarneltube", hvupdate::getPlatformKey());
        EXPECT_EQ (offer.isValid(), c.valid);
        EXPECT_EQ (offer.version.isEmpty(), ! c.valid);

        if (! c.valid)
            continue;

        EXPECT_EQ (offer.name, c.name);
        EXPECT_EQ (offer.date, c.date);
        EXPECT_EQ (offer.notes, c.notes);
    }
}

// Texts as a feed may write them, with line breaks, tabs and other control
// characters, and with characters beyond the first 65,536 written as escaped
// surrogate pairs (as common JSON writers do), against what the card shows on
// its one-line rows. "*" stands for 61 letters, so that a name of more than 64
// characters keeps two more before its ellipsis when they are whole.
struct TidyCase
{
    const char* label;
    const char* entry; // JSON members of the entry besides the platform block
    const char* name = "tarneltube";
    const char* date = "";
    std::vector<const char*> notes = {};
};

const TidyCase tidyCases[] = {
    { "a line break in the name", R"("name": "Tarnel\nTube")", "Tarnel Tube" },
    { "a run of white space and control characters",
      R"("name": "Tarnel \r\n\t\u0007\u001b\u007f\u0085\u00a0\u2028 Tube")", "Tarnel Tube" },
    { "the name and the date keep one space at their ends", R"("name": "\n\tTarnel Tube\r\n", "date": "\t2026-11-02\n")",
      " Tarnel Tube ", " 2026-11-02 " },
    { "a date over two lines", R"json("date": "2026-11-02\r\n(beta)")json", "tarneltube", "2026-11-02 (beta)" },
    { "notes are one line each, trimmed", R"("notes": ["  Lower\tCPU\r\n use  ", "\n\t", "A\u2028B", "tab\tend\t"])",
      "tarneltube", "", { "Lower CPU use", "A B", "tab end" } },
    { "an escaped pair is one character", R"("name": "Party \ud83c\udf89", "notes": ["\ud83d\udc4d\ud83c\udffd fine"])",
      "Party \U0001F389", "", { "\U0001F44D\U0001F3FD fine" } },
    { "a lone half becomes U+FFFD", R"("name": "\ud83c!\udf89\ud83c", "notes": ["\udf89"])", "\uFFFD!\uFFFD\uFFFD", "",
      { "\uFFFD" } },
    { "the cut keeps an escaped pair whole", R"("name": "*a\ud83c\udf89 tail")", "*a\U0001F389\u2026" },
    { "the cut keeps a letter with its mark when both fit", R"("name": "*e\u0301 tail")", "*e\u0301\u2026" },
    { "the cut goes before a letter whose mark does not fit", R"("name": "*ee\u0301 tail")", "*e\u2026" },
    { "the cut goes before a skin-toned emoji", R"("name": "*e\ud83d\udc4d\ud83c\udffd tail")", "*e\u2026" },
    { "the cut goes before a joiner's emoji", R"("name": "*e\ud83d\udc68\u200d\ud83d\udc69 tail")", "*e\u2026" },
    { "the cut goes before the emoji a joiner joins", R"("name": "*\ud83d\udc68\u200d\ud83d\udc69 tail")", "*\u2026" },
    { "white space is one space before the length counts", R"("name": "*a         b")", "*a b" },
};

TEST (FeedRules, OfferTextsAreTidiedForOneLineAndCutBetweenWholeCharacters)
{
    const auto fill = [] (const char* text) {
        return juce::String (juce::CharPointer_UTF8 (text)).replace ("*", juce::String::repeatedString ("x", 61));
    };

    for (const auto& c : tidyCases)
    {
        SCOPED_TRACE (c.label);
        const auto entry = "{" + fill (c.entry) + R"(, "@": {"version": "1.1", "url": "https://a.example/x"}})";
        const auto offer = hvupdate::parseUpdateInfo (feedWithEntry (entry.toRawUTF8()), "tarneltube", hvupdate::getPlatformKey());
        ASSERT_TRUE (offer.isValid());

        juce::StringArray notes;

        for (const auto* note : c.notes)
            notes.add (fill (note));

        EXPECT_EQ (offer.name, fill (c.name));
        EXPECT_EQ (offer.date, fill (c.date));
        EXPECT_EQ (offer.notes, notes);
    }
}

// Sizes only a hostile feed has: the offer is made from the first notes and the
// first characters, without copying the rest.
TEST (FeedRules, HostileSizesGiveABoundedOffer)
{
    const juce::String ellipsis = juce::String::charToString (0x2026);
    const auto megabyte = juce::String::repeatedString ("m", 1 << 20);

    juce::Array<juce::var> notes;
    notes.resize (1000000);
    notes.fill (juce::var (megabyte));

    auto feed = feedWithEntry (R"({"@": {"version": "1.1", "url": "https://a.example/x"}})");
    auto* entry = feed["products"]["tarneltube"].getDynamicObject();
    ASSERT_NE (entry, nullptr);
    entry->setProperty ("name", megabyte);
    entry->setProperty ("date", megabyte);
    entry->setProperty ("notes", notes);

    const auto offer = hvupdate::parseUpdateInfo (feed, "tarneltube", hvupdate::getPlatformKey());
    ASSERT_TRUE (offer.isValid());
    EXPECT_EQ (offer.version, "1.1");
    EXPECT_EQ (offer.name, megabyte.substring (0, 63) + ellipsis);
    EXPECT_EQ (offer.date, megabyte.substring (0, 63) + ellipsis);
    ASSERT_EQ (offer.notes.size(), 50);

    for (const auto& note : offer.notes)
        EXPECT_EQ (note, megabyte.substring (0, 299) + ellipsis);
}

TEST (FeedRules, OfferNeedsProductAndValidFeed)
{
    const auto feed = feedWithEntry (R"({"@": {"version": "1.1", "url": "https://a.example/x"}})");
    EXPECT_FALSE (hvupdate::parseUpdateInfo (feed, "otherproduct", hvupdate::getPlatformKey()).isValid());
    EXPECT_FALSE (hvupdate::parseUpdateInfo (feed, "", hvupdate::getPlatformKey()).isValid());

    auto schema2 = feed;
    schema2.getDynamicObject()->setProperty ("schema", 2);
    EXPECT_FALSE (hvupdate::parseUpdateInfo (schema2, "tarneltube", hvupdate::getPlatformKey()).isValid());

    EXPECT_FALSE (hvupdate::UpdateInfo().isValid());
}

struct FeedUrlCase
{
    const char* env; // nullptr: unset
    const char* expected;
};

const FeedUrlCase feedUrlCases[] = {
    { nullptr, "https://halvern.example/updates.json" },
    { "  https://cdn.a.example/u.json \n", "https://cdn.a.example/u.json" },
    { "http://127.0.0.1:8080/u.json", "http://127.0.0.1:8080/u.json" },
    { "HTTP://LOCALHOST/u.json", "HTTP://LOCALHOST/u.json" },
    { "http://a.example/u.json", "https://halvern.example/updates.json" },
    { "http://localhost.a.example/u.json", "https://halvern.example/updates.json" },
    { "ftp://127.0.0.1/u.json", "https://halvern.example/updates.json" },
    { "/updates.json", "https://halvern.example/updates.json" },
    { "http://127.0.0.1:1@a.example/u.json", "https://halvern.example/updates.json" },
    { "   ", "https://halvern.example/updates.json" },
};

TEST (FeedRules, EnvironmentOverridesTheFeedAddressOnlyWithHttpsOrLoopbackHttp)
{
    for (const auto& c : feedUrlCases)
    {
        if (c.env != nullptr)
            updatetest::setEnv ("HALVERN_UPDATE_FEED", c.env);
        else
            ::unsetenv ("HALVERN_UPDATE_FEED");

        EXPECT_EQ (hvupdate::getFeedUrl(), c.expected) << (c.env != nullptr ? c.env : "(unset)");
    }

    ::unsetenv ("HALVERN_UPDATE_FEED");
}

struct RedirectCase
{
    const char* from;
    const char* location;
    const char* expected; // "" when the redirect must not be followed
};

const RedirectCase redirectCases[] = {
    { "http://127.0.0.1:8000/a/b.json", "/c.json", "http://127.0.0.1:8000/c.json" },
    { "http://127.0.0.1:8000/a/b.json", "c.json", "http://127.0.0.1:8000/a/c.json" },
    { "http://127.0.0.1:8000", "c.json", "http://127.0.0.1:8000/c.json" },
    { "http://127.0.0.1:8000/a/b.json?x=1", "?y=2", "http://127.0.0.1:8000/a/b.json?y=2" },
    { "http://127.0.0.1:8000/a/b.json", "  /c.json\t", "http://127.0.0.1:8000/c.json" },
    { "http://127.0.0.1:8000/u.json", "https://halvern.example/u.json", "https://halvern.example/u.json" },
    { "http://127.0.0.1:8000/u.json", "http://localhost:9000/u.json", "http://localhost:9000/u.json" },
    { "https://halvern.example/u.json", "//cdn.halvern.example/u.json", "https://cdn.halvern.example/u.json" },
    { "https://halvern.example/a/u.json", "v2.json", "https://halvern.example/a/v2.json" },
    // An https feed is never downgraded, not even to the loopback host.
    { "https://halvern.example/u.json", "http://127.0.0.1:8000/u.json", "" },
    { "HTTPS://halvern.example/u.json", "http://localhost/u.json", "" },
    { "https://halvern.example/u.json", "http://a.example/u.json", "" },
    { "http://127.0.0.1:8000/u.json", "http://a.example/u.json", "" },
    { "http://127.0.0.1:8000/u.json", "//a.example/u.json", "" },
    { "http://127.0.0.1:8000/u.json", "http://127.0.0.1.a.example/u.json", "" },
    { "http://127.0.0.1:8000/u.json", "ftp://127.0.0.1/u.json", "" },
    { "http://127.0.0.1:8000/u.json", "file:///etc/passwd", "" },
    { "http://127.0.0.1:8000/u.json", "http://127.0.0.1:1@127.0.0.2:18602/good", "" },
    { "http://127.0.0.1:8000/u.json", "//localhost:1@a.example/u.json", "" },
    { "https://halvern.example/u.json", "https://halvern.example@a.example/u.json", "" },
    { "http://127.0.0.1:8000/u.json", "", "" },
};

TEST (FeedRules, RedirectsResolveRelativeLinksAndFollowOnlyHttpsOrLoopbackWithoutADowngrade)
{
    for (const auto& c : redirectCases)
        EXPECT_EQ (hvupdate::resolveRedirect (c.from, c.location), c.expected) << c.from << " -> \"" << c.location << "\"";
}
} // namespace
