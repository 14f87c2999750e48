// What reading this product's offer out of the cached feed costs; the update
// service does it on the message thread whenever a pill refreshes. Cases: a
// plain release, a wordy one, as many notes as a fetched feed (at most 1 MiB)
// can carry (a quarter of a million), and a name, a date and a note each as
// long as a whole feed.
#include "targets/ProductIdentity.h"
#include "update/FeedRules.h"

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK_MAIN();
