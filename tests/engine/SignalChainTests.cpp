// The chain of stages: the wet amount, non-finite samples and faults, and the
// settled chain against a rebuild of it.
#include "engine/TarnelTubeProcessor.h"

#include "ChainTestSupport.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

using namespace enginetest;

namespace
{
// Every stage on, loud: the wet path differs from the input everywhere.
ChainSettings busyChain()
{
    ChainSettings s = defaultChain();
    s.hype = true;
    s.load = 2;
    s.saturation = 0.8f;
    s.inputGain = gainOf (12.0f);
    return s;
}

void expectInputDelayedAfter (const std::vector<Signal>& out, const Signal& input, int settle, int latency)
{
    ASSERT_GT (latency, 0);
    for (size_t ch = 0; ch < out.size(); ++ch)
        for (int i = settle; i < (int) input.size(); ++i)
            ASSERT_EQ (out[ch][(size_t) i], input[(size_t) (i - latency)]) << "channel " << ch << " sample " << i;
}

struct BypassCase
{
    const char* what;
    double rate;
    int block;
};

TEST (ProcessingChain, PowerOffAndMixZeroGiveTheInputDelayedByTheLatency)
{
    // Each turns the wet part to 0; the chain keeps running with every stage on.
    const BypassCase cases[] = {
        { "power off", 48000.0, 64 },
        { "power off", 44100.0, 500 },
        { "mix 0", 48000.0, 64 },
        { "mix 0", 96000.0, 333 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.what << " at " << c.rate << " in blocks of " << c.block);
        auto chain = makeChain (c.rate, busyChain());
        runChain (*chain, noise ((int) c.rate / 10, 0.5f, 1), c.block, busyChain());

        // Switched while running: 50 ms of power ramp plus the mixer's own.
        const bool powerOff = std::string (c.what) == "power off";
        auto s = busyChain();
        if (powerOff)
            s.power = false;
        else
            s.mix = 0.0f;
        const int settle = (int) (0.15 * c.rate);
        const auto input = noise (settle + 4096, 0.8f, 2);
        expectInputDelayedAfter (runChain (*chain, input, c.block, s), input, settle, chain->getLatency());

        // "Tube Hype" still reduces under mix 0; only power off hides it.
        if (powerOff)
        {
            EXPECT_EQ (chain->getMeters().gainReduction, 0.0f);
        }
        else
        {
            EXPECT_GT (chain->getMeters().gainReduction, 0.0f);
        }
    }
}

TEST (ProcessingChain, HostBypassIsPowerOffAlignedWithTheLatency)
{
    for (const auto& [rate, block] : { std::pair { 48000.0, 64 }, std::pair { 44100.0, 1000 } })
    {
        SCOPED_TRACE (testing::Message() << rate << " in blocks of " << block);
        TarnelTubeProcessor processor;
        setParameter (processor, "hype", 1.0f);
        setParameter (processor, "load", 2.0f);
        setParameter (processor, "saturation", 80.0f);
        setParameter (processor, "input", 12.0f);
        processor.prepareToPlay (rate, block);
        run (processor, noise ((int) rate / 10, 0.5f, 1), block);

        const int settle = (int) (0.15 * rate);
        const auto input = noise (settle + 4096, 0.8f, 2);
        expectInputDelayedAfter (run (processor, input, block, 2, true), input, settle, processor.getLatencySamples());
        EXPECT_EQ (processor.gainReduction.load(), 0.0f);
    }
}

TEST (ProcessingChain, NonFiniteInputNeverReachesTheOutput)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (const float mix : { 1.0f, 0.5f, 0.0f })
    {
        ChainSettings s = defaultChain();
        s.mix = mix;
        auto chain = makeChain (48000.0, s);
        auto clean = makeChain (48000.0, s);
        auto input = noise (4096, 0.5f);
        auto zeroed = input;
        for (size_t i = 100; i < input.size(); i += 97)
        {
            input[i] = bad[i % 3];
            zeroed[i] = 0.0f;
        }
        // Treated as silence on the wet and the dry path alike.
        EXPECT_EQ (runChain (*chain, input, 128, s), runChain (*clean, zeroed, 128, s)) << "mix " << mix;
    }
}

// After a fault, a quiet tone must come out of the faulty chain exactly as out
// of one that saw silence instead, and be heard.
void expectSameAudibleOutputAfterwards (SignalChain& faulty, SignalChain& reference, int block, const ChainSettings& s)
{
    const auto after = sine (block * 40, 220.0, 48000.0, 0.01f);
    const auto a = runChain (faulty, after, block, s);
    const auto b = runChain (reference, after, block, s);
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
    // chain that saw silence instead.
    constexpr int block = 64;
    auto s = plainChain();
    s.inputGain = gainOf (24.0f);
    s.outputGain = gainOf (24.0f);
    s.load = 1;
    auto faulty = makeChain (48000.0, s);
    auto reference = makeChain (48000.0, s);
    for (auto* c : { faulty.get(), reference.get() })
        runChain (*c, Signal (block * 8, 0.0f), block, s);

    const auto faultOut = runChain (*faulty, Signal (block, 3.0e38f), block, s);
    const auto silentOut = runChain (*reference, Signal (block, 0.0f), block, s);
    EXPECT_EQ (faultOut, silentOut);

    expectSameAudibleOutputAfterwards (*faulty, *reference, block, s);
    EXPECT_TRUE (std::isfinite (faulty->getMeters().outputLevel));
}

struct VoicedFaultCase
{
    int source, option;
};

TEST (ProcessingChain, AFaultThatReachesTheVoicingFiltersDoesNotSilenceLaterChunks)
{
    // The voicing filters keep their state through a fault; but when the fault
    // itself has left them non-finite, every later chunk would fault again.
    const VoicedFaultCase cases[] = {
        { 1, 0 },  // GUITAR DI: high-pass and peak
        { 1, 2 },  // GUITAR MIC: with the blended low-pass
        { 3, 2 },  // PIANO RHODES: both shelves and the peak
        { 6, 1 },  // MIX MASTER: shelves only
    };
    constexpr int block = 64;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "source " << c.source << " option " << c.option);
        auto s = plainChain();
        s.source = c.source;
        s.option = c.option;
        s.inputGain = gainOf (24.0f);
        auto faulty = makeChain (48000.0, s);
        auto reference = makeChain (48000.0, s);
        for (auto* chain : { faulty.get(), reference.get() })
            runChain (*chain, Signal (block * 8, 0.0f), block, s);

        runChain (*faulty, Signal (block, 3.0e38f), block, s);
        runChain (*reference, Signal (block, 0.0f), block, s);

        expectSameAudibleOutputAfterwards (*faulty, *reference, block, s);
    }
}

TEST (ProcessingChain, FaultChunkComesOutAsZeroesWhenFullyWet)
{
    constexpr int block = 64;
    auto s = plainChain();
    s.inputGain = gainOf (24.0f);
    auto chain = makeChain (48000.0, s);
    const auto out = runChain (*chain, Signal (block, 3.0e38f), block, s);
    for (int ch = 0; ch < 2; ++ch)
        for (float x : out[(size_t) ch])
            ASSERT_EQ (x, 0.0f);

    // The dry part of a mix still passes through a fault.
    s.mix = 0.0f;
    auto mixed = makeChain (48000.0, s);
    Signal loud (block * 2, 0.0f);
    for (int i = 0; i < block; ++i)
        loud[(size_t) i] = 3.0e38f;
    const auto dry = runChain (*mixed, loud, block, s);
    EXPECT_EQ (dry[0][(size_t) mixed->getLatency()], 3.0e38f);
}

struct HugePairCase
{
    const char* what;
    std::function<void (ChainSettings&)> set;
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
    auto none = [] (ChainSettings&) {};
    const HugePairCase cases[] = {
        { "defaults", none, 64, 10, 2 },
        { "defaults, pair across two chunks", none, 64, 63, 2 },
        { "defaults, long blocks", none, 512, 300, 2 },
        { "mix 50", [] (ChainSettings& s) { s.mix = 0.5f; }, 64, 20, 2 },
        { "mix 0", [] (ChainSettings& s) { s.mix = 0.0f; }, 128, 100, 2 },
        { "power off", [] (ChainSettings& s) { s.power = false; }, 64, 5, 2 },
        { "every stage", [] (ChainSettings& s) { s.fatter = 0.6f; s.air = 0.5f; s.source = 2; s.option = 1;
                                                 s.hype = true; s.mix = 0.8f; s.load = 1; }, 64, 30, 2 },
        { "mono", none, 64, 40, 1 },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChainSettings s = defaultChain();
        c.set (s);
        auto faulty = makeChain (rate, s);
        auto clean = makeChain (rate, s);

        const int faultAt = c.block * 20 + c.at;
        auto input = sine ((int) rate / 2, 220.0, rate, 0.25f);
        const auto normal = input;
        input[(size_t) faultAt] = 3.0e38f;
        input[(size_t) faultAt + 2] = -3.0e38f;

        const auto out = runChain (*faulty, input, c.block, s, c.channels);
        const auto reference = runChain (*clean, normal, c.block, s, c.channels);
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
        EXPECT_TRUE (std::isfinite (faulty->getMeters().outputLevel));
    }
}

TEST (ProcessingChain, WithEverythingSettledTheChainIsGainTubeGainMixedWithDelayedDry)
{
    // Half wet: output = 0.5 * (gained tube output) + 0.5 * dry delayed.
    constexpr int block = 64;
    auto s = plainChain();
    s.mix = 0.5f;
    s.inputGain = gainOf (6.0f);
    s.outputGain = gainOf (-6.0f);
    auto chain = makeChain (48000.0, s);

    const auto input = noise (block * 20, 0.3f);
    const auto out = runChain (*chain, input, block, s)[0];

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
    const int latency = chain->getLatency();
    for (size_t i = (size_t) latency; i < input.size(); ++i)
        ASSERT_NEAR (out[i], 0.5f * wet[i] * gout + 0.5f * input[i - (size_t) latency], 1.0e-6f) << i;
}
} // namespace
