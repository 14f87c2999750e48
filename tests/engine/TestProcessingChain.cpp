#include "engine/TarnelTubeProcessor.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace enginetest;

namespace
{
struct BypassCase
{
    const char* what;
    const char* id;
    float value;
    double rate;
    int block;
};

// Each turns the wet part to 0; the engine keeps running with every stage on.
// The host's own bypass (no parameter) must behave as "Power" off.
const BypassCase bypassCases[] = {
    { "power off", "power", 0.0f, 48000.0, 64 },
    { "power off", "power", 0.0f, 44100.0, 500 },
    { "mix 0", "mix", 0.0f, 48000.0, 64 },
    { "mix 0", "mix", 0.0f, 96000.0, 333 },
    { "host bypass", nullptr, 0.0f, 48000.0, 64 },
    { "host bypass", nullptr, 0.0f, 44100.0, 1000 },
};

TEST (ProcessingChain, PowerOffAndMixZeroGiveTheInputDelayedByTheLatency)
{
    for (const auto& c : bypassCases)
    {
        SCOPED_TRACE (testing::Message() << c.what << " at " << c.rate << " in blocks of " << c.block);
        TarnelTubeProcessor processor;
        setParameter (processor, "hype", 1.0f);
        setParameter (processor, "load", 2.0f);
        setParameter (processor, "saturation", 80.0f);
        setParameter (processor, "input", 12.0f);
        processor.prepareToPlay (c.rate, c.block);
        run (processor, noise ((int) c.rate / 10, 0.5f, 1), c.block);

        // Switched while running: 50 ms of power ramp plus the mixer's own.
        const bool hostBypass = c.id == nullptr;
        if (! hostBypass)
            setParameter (processor, c.id, c.value);
        const int settle = (int) (0.15 * c.rate);
        const auto input = noise (settle + 4096, 0.8f, 2);
        const auto out = run (processor, input, c.block, 2, hostBypass);

        const int latency = processor.getLatencySamples();
        ASSERT_GT (latency, 0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = settle; i < (int) input.size(); ++i)
                ASSERT_EQ (out[(size_t) ch][(size_t) i], input[(size_t) (i - latency)]) << "channel " << ch << " sample " << i;
        // "Tube Hype" still reduces under mix 0; only power off (or the host's
        // bypass) hides it.
        if (hostBypass || std::string (c.id) == "power")
        {
            EXPECT_EQ (processor.gainReduction.load(), 0.0f);
        }
        else
        {
            EXPECT_GT (processor.gainReduction.load(), 0.0f);
        }
    }
}

TEST (ProcessingChain, NonFiniteInputNeverReachesTheOutput)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (const float mix : { 100.0f, 50.0f, 0.0f })
    {
        TarnelTubeProcessor processor, clean;
        for (auto* p : { &processor, &clean })
        {
            setParameter (*p, "mix", mix);
            p->prepareToPlay (48000.0, 128);
        }
        auto input = noise (4096, 0.5f);
        auto zeroed = input;
        for (size_t i = 100; i < input.size(); i += 97)
        {
            input[i] = bad[i % 3];
            zeroed[i] = 0.0f;
        }
        const auto out = run (processor, input, 128);
        const auto reference = run (clean, zeroed, 128);
        // Treated as silence on the wet and the dry path alike.
        EXPECT_EQ (out, reference) << "mix " << mix;
    }
}

// After a fault, a quiet tone must come out of the faulty processor exactly as
// out of one that saw silence instead, and be heard.
void expectSameAudibleOutputAfterwards (TarnelTubeProcessor& faulty, TarnelTubeProcessor& reference, int block)
{
    const auto after = sine (block * 40, 220.0, 48000.0, 0.01f);
    const auto a = run (faulty, after, block);
    const auto b = run (reference, after, block);
    EXPECT_EQ (a, b);
    float peak = 0.0f;
    for (float x : a[0])
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 0.01f);
}

TEST (ProcessingChain, NonFiniteChainOutputSilencesTheChunkAndTheNextChunkRecovers)
{
    // A huge but finite input overflows at +24 dB of input gain. The chunk
    // must come out silent (fully wet) and everything after it must equal a
    // processor that saw silence instead.
    constexpr int block = 64;
    TarnelTubeProcessor faulty, reference;
    for (auto* p : { &faulty, &reference })
    {
        setPlainChain (*p);
        setParameter (*p, "input", 24.0f);
        setParameter (*p, "output", 24.0f);
        setParameter (*p, "load", 1.0f);
        p->prepareToPlay (48000.0, block);
        run (*p, Signal (block * 8, 0.0f), block);
    }

    const auto faultOut = run (faulty, Signal (block, 3.0e38f), block);
    const auto silentOut = run (reference, Signal (block, 0.0f), block);
    EXPECT_EQ (faultOut, silentOut);

    expectSameAudibleOutputAfterwards (faulty, reference, block);
    EXPECT_TRUE (std::isfinite (faulty.outputLevel.load()));
}

struct VoicedFaultCase
{
    float source, option;
};

TEST (ProcessingChain, AFaultThatReachesTheVoicingFiltersDoesNotSilenceLaterChunks)
{
    // The voicing filters keep their state through a fault; but when the fault
    // itself has left them non-finite, every later chunk would fault again.
    const VoicedFaultCase cases[] = {
        { 1.0f, 0.0f },  // GUITAR DI: high-pass and peak
        { 1.0f, 2.0f },  // GUITAR MIC: with the blended low-pass
        { 3.0f, 2.0f },  // PIANO RHODES: both shelves and the peak
        { 6.0f, 1.0f },  // MIX MASTER: shelves only
    };
    constexpr int block = 64;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "source " << c.source << " option " << c.option);
        TarnelTubeProcessor faulty, reference;
        for (auto* p : { &faulty, &reference })
        {
            setPlainChain (*p);
            setParameter (*p, "source", c.source);
            setParameter (*p, "subsource", c.option);
            setParameter (*p, "input", 24.0f);
            p->prepareToPlay (48000.0, block);
            run (*p, Signal (block * 8, 0.0f), block);
        }

        run (faulty, Signal (block, 3.0e38f), block);
        run (reference, Signal (block, 0.0f), block);

        expectSameAudibleOutputAfterwards (faulty, reference, block);
    }
}

TEST (ProcessingChain, FaultChunkComesOutAsZeroesWhenFullyWet)
{
    constexpr int block = 64;
    TarnelTubeProcessor processor;
    setPlainChain (processor);
    setParameter (processor, "input", 24.0f);
    processor.prepareToPlay (48000.0, block);
    const auto out = run (processor, Signal (block, 3.0e38f), block);
    for (int ch = 0; ch < 2; ++ch)
        for (float x : out[(size_t) ch])
            ASSERT_EQ (x, 0.0f);

    // The dry part of a mix still passes through a fault.
    TarnelTubeProcessor mixed;
    setPlainChain (mixed);
    setParameter (mixed, "input", 24.0f);
    setParameter (mixed, "mix", 0.0f);
    mixed.prepareToPlay (48000.0, block);
    Signal loud (block * 2, 0.0f);
    for (int i = 0; i < block; ++i)
        loud[(size_t) i] = 3.0e38f;
    const auto dry = run (mixed, loud, block);
    const int latency = mixed.getLatencySamples();
    EXPECT_EQ (dry[0][(size_t) latency], 3.0e38f);
}

struct HugePairCase
{
    const char* what;
    std::vector<std::pair<const char*, float>> settings;
    int block;
    int at;  // sample of +3e38 within the faulty block; -3e38 follows two later
    int channels;
};

float rmsOf (const Signal& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return (float) std::sqrt (sum / (double) (to - from));
}

TEST (ProcessingChain, HugeFiniteSamplesNeverMakeTheOutputNonFiniteAndTheSoundComesBack)
{
    // Two huge finite samples of opposite sign two apart: a dry delay that
    // interpolates with their difference would overflow.
    const HugePairCase cases[] = {
        { "defaults", {}, 64, 10, 2 },
        { "defaults, pair across two chunks", {}, 64, 63, 2 },
        { "defaults, long blocks", {}, 512, 300, 2 },
        { "mix 50", { { "mix", 50.0f } }, 64, 20, 2 },
        { "mix 0", { { "mix", 0.0f } }, 128, 100, 2 },
        { "power off", { { "power", 0.0f } }, 64, 5, 2 },
        { "every stage", { { "fatter", 60.0f }, { "air", 50.0f }, { "source", 2.0f }, { "subsource", 1.0f },
                           { "hype", 1.0f }, { "mix", 80.0f }, { "load", 1.0f } }, 64, 30, 2 },
        { "mono", {}, 64, 40, 1 },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarnelTubeProcessor faulty, clean;
        for (auto* p : { &faulty, &clean })
        {
            for (const auto& [id, value] : c.settings)
                setParameter (*p, id, value);
            p->prepareToPlay (rate, c.block);
        }

        const int faultAt = c.block * 20 + c.at;
        auto input = sine ((int) rate / 2, 220.0, rate, 0.25f);
        const auto normal = input;
        input[(size_t) faultAt] = 3.0e38f;
        input[(size_t) faultAt + 2] = -3.0e38f;

        const auto out = run (faulty, input, c.block, c.channels);
        const auto reference = run (clean, normal, c.block, c.channels);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto& x = out[(size_t) ch];
            const auto nonFinite = std::count_if (x.begin(), x.end(), [] (float v) { return ! std::isfinite (v); });
            EXPECT_EQ (nonFinite, 0) << "channel " << ch;
        }

        // Heard again at its usual level 50 ms after the fault.
        const auto from = (size_t) (faultAt + (int) (0.05 * rate)), to = from + (size_t) (0.1 * rate);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (rmsOf (out[(size_t) ch], from, to), rmsOf (reference[(size_t) ch], from, to),
                         0.1f * rmsOf (reference[(size_t) ch], from, to)) << "channel " << ch;
        EXPECT_TRUE (std::isfinite (faulty.outputLevel.load()));
    }
}

TEST (ProcessingChain, WithEverythingSettledTheChainIsGainTubeGainMixedWithDelayedDry)
{
    // Half wet: output = 0.5 * (gained tube output) + 0.5 * dry delayed.
    constexpr int block = 64;
    TarnelTubeProcessor processor;
    setPlainChain (processor);
    setParameter (processor, "mix", 50.0f);
    setParameter (processor, "input", 6.0f);
    setParameter (processor, "output", -6.0f);
    processor.prepareToPlay (48000.0, block);

    const auto input = noise (block * 20, 0.3f);
    const auto out = run (processor, input, block)[0];

    TubeStage stage;
    stage.prepare (48000.0);
    const float gin = std::pow (10.0f, 0.3f), gout = std::pow (10.0f, -0.3f);
    Signal wet = input;
    for (auto& x : wet)
        x *= gin;
    for (size_t offset = 0; offset < wet.size(); offset += block)
    {
        float* ch[1] { wet.data() + offset };
        stage.process (ch, 1, block, 0.25f, 0.0f);
    }
    const int latency = processor.getLatencySamples();
    for (size_t i = (size_t) latency; i < input.size(); ++i)
        ASSERT_NEAR (out[i], 0.5f * wet[i] * gout + 0.5f * input[i - (size_t) latency], 1.0e-6f) << i;
}
} // namespace
