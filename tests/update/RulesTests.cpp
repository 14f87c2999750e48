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

struct TextBoundCase
{
    const char* label;
    juce::String entry;
    bool valid;
};

TEST (FeedRules, OfferTextsAreBounded)
{
    const auto text = [] (int length) { return "\"" + juce::String::repeatedString ("x", length) + "\""; };
    const auto notes = [] (int count, int length) {
        juce::StringArray lines;

        for (int i = 0; i < count; ++i)
            lines.add ("\"" + juce::String::repeatedString ("n", length) + "\"");

        return "[" + lines.joinIntoString (", ") + "]";
    };
    const auto version = [] (int length) { return "\"1." + juce::String::repeatedString ("0", length - 2) + "\""; };
    const auto entry = [] (const juce::String& field, const juce::String& value, const juce::String& versionText = "\"1.1\"") {
        return "{" + (field.isNotEmpty() ? "\"" + field + "\": " + value + ", " : juce::String())
             + "\"@\": {\"version\": " + versionText + ", \"url\": \"https://a.example/x\"}}";
    };

    const TextBoundCase cases[] = {
        { "version of 32 characters", entry ({}, {}, version (32)), true },
        { "version of 33 characters", entry ({}, {}, version (33)), false },
        { "version of a million characters", entry ({}, {}, version (1000000)), false },
        { "name of 64 characters", entry ("name", text (64)), true },
        { "name of 65 characters", entry ("name", text (65)), false },
        { "date of 32 characters", entry ("date", text (32)), true },
        { "date of 33 characters", entry ("date", text (33)), false },
        { "notes of 300 characters", entry ("notes", notes (3, 300)), true },
        { "a note of 301 characters", entry ("notes", notes (1, 301)), false },
        { "a note of a million characters", entry ("notes", notes (1, 1000000)), false },
        { "50 notes", entry ("notes", notes (50, 10)), true },
        { "51 notes", entry ("notes", notes (51, 10)), false },
        // Surrounding spaces are trimmed before the length counts.
        { "a note of 300 characters with spaces around", entry ("notes", "[\"  " + juce::String::repeatedString ("n", 300) + "  \"]"), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto offer = hvupdate::parseUpdateInfo (feedWithEntry (c.entry.toRawUTF8()), "tarneltube", hvupdate::getPlatformKey());
        EXPECT_EQ (offer.isValid(), c.valid);
        EXPECT_EQ (offer.version.isEmpty(), ! c.valid);
    }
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
