// What the update checker costs on the way to the screen.
// offerFromFeed: reading this product's offer out of the cached feed, which the
// service does on the message thread whenever a pill refreshes. Cases: a plain
// release, a wordy one, as many notes as a fetched feed (at most 1 MiB) could
// carry before feeds were bounded (a quarter of a million), and a name, a date
// and a note each as long as a whole feed.
// readFeed and openEditor: a fetched feed's text read as the check reads it,
// and an editor opening (its update pill made and deleted, the last one, so
// each opening makes a new service) with such a feed on record in "feed.json".
// Feeds: plain; the largest a check accepts (the most members in one object,
// the most values); and 80,000 product keys in under 1 MiB, which is refused.
#include "bench/JuceBenchmarkMain.h"
#include "targets/ProductIdentity.h"
#include "update/FeedRules.h"
#include "update/Fetcher.h"
#include "update/JsonText.h"
#include "update/UpdateFiles.h"
#include "update/UpdatePill.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
struct FeedShape
{
    int notes;
    int noteLength;
    int nameLength;
    int dateLength;
};

constexpr FeedShape shapes[] = {
    { 3, 30, 11, 10 },                   // plain
    { 60, 120, 70, 40 },                 // wordy
    { 250000, 1, 11, 10 },               // many notes
    { 1, 1 << 20, 1 << 20, 1 << 20 },    // huge texts
};

juce::var makeFeed (const FeedShape& shape)
{
    auto* block = new juce::DynamicObject();
    block->setProperty ("version", "1.2.0");
    block->setProperty ("url", "https://halvern.example/dl/tarneltube-1.2.0.zip");

    juce::Array<juce::var> notes;

    for (int i = 0; i < shape.notes; ++i)
        notes.add (juce::String::repeatedString ("n", shape.noteLength));

    auto* entry = new juce::DynamicObject();
    entry->setProperty ("name", juce::String::repeatedString ("x", shape.nameLength));
    entry->setProperty ("date", juce::String::repeatedString ("d", shape.dateLength));
    entry->setProperty ("notes", notes);
    entry->setProperty (juce::Identifier (hvupdate::getPlatformKey()), juce::var (block));

    auto* products = new juce::DynamicObject();
    products->setProperty (productId, juce::var (entry));

    auto* feed = new juce::DynamicObject();
    feed->setProperty ("schema", 1);
    feed->setProperty ("products", juce::var (products));
    return juce::var (feed);
}

void offerFromFeed (benchmark::State& state)
{
    const auto feed = makeFeed (shapes[state.range (0)]);
    const auto platform = hvupdate::getPlatformKey();

    for (auto _ : state)
    {
        auto offer = hvupdate::parseUpdateInfo (feed, productId, platform);
        benchmark::DoNotOptimize (offer);
    }
}

BENCHMARK (offerFromFeed)->ArgName ("shape")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

// `count` members "<prefix>0": 0, "<prefix>1": 0, ... of one object.
juce::String membersOf (int count, const char* prefix)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < count; ++i)
        out << (i == 0 ? "\"" : ", \"") << prefix << i << "\": 0";

    return out.toString();
}

// A release of this product, the offer the pill shows, beside other product
// keys and an extra value.
juce::String feedText (const juce::String& otherProducts, const juce::String& extra)
{
    return R"({"schema": 1, "extra": )" + extra + R"(, "products": {"tarneltube": {"name": "Tarnel Tube",
        "date": "2026-11-02", "notes": ["Warmer 12AU7 model", "Lower CPU use", "Fixes"],
        "PLATFORM": {"version": "1.2.0", "url": "https://halvern.example/dl/tarneltube-1.2.0.zip"}})"
        + (otherProducts.isNotEmpty() ? ", " + otherProducts : juce::String()) + "}}";
}

enum FeedCase
{
    plainFeed,
    largestAccepted,
    eightyThousandKeys
};

juce::String makeFeedText (int feedCase)
{
    const auto limits = hvupdate::Service::Fetcher::feedLimits;
    juce::String text;

    if (feedCase == plainFeed)
        text = feedText ({}, "0");
    else if (feedCase == eightyThousandKeys)
        text = feedText (membersOf (80000, "p"), "0");
    else
    {
        // The plain feed holds 13 values; the other products (the most members
        // an object may hold, with ours) and an array fill up the rest.
        const int others = limits.membersPerObject - 1;
        const int items = limits.values - 13 - others - 1;
        text = feedText (membersOf (others, "p"), "[" + juce::String::repeatedString ("0,", items - 1) + "0]");
    }

    return text.replace ("PLATFORM", hvupdate::getPlatformKey());
}

void readFeed (benchmark::State& state)
{
    const auto text = makeFeedText (static_cast<int> (state.range (0)));
    const bool accepted = hvupdate::isValidFeed (hvupdate::parseJsonText (text, hvupdate::Service::Fetcher::feedLimits));

    if (accepted != (state.range (0) != eightyThousandKeys))
        state.SkipWithError ("the feed is not taken as it should be");

    for (auto _ : state)
    {
        auto feed = hvupdate::parseJsonText (text, hvupdate::Service::Fetcher::feedLimits);
        benchmark::DoNotOptimize (feed);
    }
}

BENCHMARK (readFeed)->ArgName ("feed")->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

// An update folder of its own, with checks turned off so the measured openings
// start none, and the feed on record as fetched just now.
class UpdateFolder
{
public:
    explicit UpdateFolder (const juce::String& feed)
    {
        folder.createDirectory();
        ::setenv ("HALVERN_UPDATE_DIR", folder.getFullPathName().toRawUTF8(), 1);

        const auto now = juce::String (juce::Time::currentTimeMillis());
        folder.getChildFile ("state.json").replaceWithText (R"({"enabled": false})");
        folder.getChildFile ("feed.json")
            .replaceWithText ("{\"attemptedAt\": " + now + ", \"fetchedAt\": " + now + ", \"feed\": " + feed + "}");
    }

    ~UpdateFolder()
    {
        hvupdate::waitForUpdateWork (10000);
        ::unsetenv ("HALVERN_UPDATE_DIR");
        folder.deleteRecursively();
    }

private:
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("tt_bench_update_" + juce::Uuid().toDashedString());
};

void openEditor (benchmark::State& state)
{
    const UpdateFolder folder (makeFeedText (static_cast<int> (state.range (0))));

    {
        const hvupdate::UpdatePill pill (productId, "1.0.0", {});

        if (pill.isVisible() != (state.range (0) != eightyThousandKeys))
            state.SkipWithError ("the offer is not shown as it should be");
    }

    for (auto _ : state)
    {
        const hvupdate::UpdatePill pill (productId, "1.0.0", {});
        benchmark::DoNotOptimize (pill.isVisible());
    }
}

BENCHMARK (openEditor)->ArgName ("feed")->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
} // namespace

// The pill is a component: it needs JUCE's message manager.
int main (int argc, char** argv)
{
    return runBenchmarksInJuceSession (argc, argv);
}
