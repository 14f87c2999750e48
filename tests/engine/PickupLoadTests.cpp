/*
 * Tests the pickup load stage, which filters channel buffers in place toward a target set by
 * setTarget before each block. Target 0 must pass every bit unchanged with the filter inactive,
 * and targets 1 and 2 must equal fixed low-pass designs fully blended in. A switch fades the blend
 * over 960 samples, and the filter restarts from cleared state after it has gone idle.
 * clearAfterFault must leave the same state as reset, and stereo channels must keep separate
 * filter states.
 */
#include "engine/PickupLoad.h"

#include "engine/FilterDesigns.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace enginetest;

namespace
{
constexpr double fs = 48000.0;
constexpr int chunk = 64;

// Runs one channel through the load in chunks of 64, asking for loadAt (offset)
// before each chunk.
template <typename LoadAt>
Signal runLoad (PickupLoad& load, const Signal& input, LoadAt loadAt)
{
    // The stage works in place, so the input is copied first and each chunk is processed at its
    // offset.
    Signal out = input;
    for (int offset = 0; offset < (int) out.size(); offset += chunk)
    {
        load.setTarget (loadAt (offset));
        float* channels[1] { out.data() + offset };
        // The last chunk may be shorter than 64 when the length is not a multiple.
        load.process (channels, 1, std::min (chunk, (int) out.size() - offset));
    }
    return out;
}

TEST (PickupLoad, DiPassesEveryBitWithTheFilterIdle)
{
    PickupLoad load;
    load.prepare (fs);
    load.reset (0);
    EXPECT_FALSE (load.isActive());

    auto input = noise (chunk * 10, 0.5f);
    // Negative zero and the smallest subnormal must survive; memcmp makes the sign of zero count.
    input[5] = -0.0f;
    input[6] = std::numeric_limits<float>::denorm_min();
    const auto out = runLoad (load, input, [] (int) { return 0; });
    ASSERT_EQ (std::memcmp (out.data(), input.data(), input.size() * sizeof (float)), 0);
    EXPECT_FALSE (load.isActive());
}

TEST (PickupLoad, AmpAndCableAreTheirLowPassesFullyBlendedIn)
{
    struct Case
    {
        int load;
        double cutoff, q;
    };
    // Load 1 uses a 5500 Hz corner with Q 1.15, and load 2 a 3400 Hz corner with Q 1.3.
    for (const Case c : { Case { 1, 5500.0, 1.15 }, Case { 2, 3400.0, 1.3 } })
    {
        PickupLoad load;
        load.prepare (fs);
        load.reset (c.load);
        EXPECT_TRUE (load.isActive());

        const auto input = noise (chunk * 10, 0.5f);
        const auto out = runLoad (load, input, [&] (int) { return c.load; });

        // The design the stage makes from its float cutoff and Q.
        Biquad lowPass;
        // The float casts reproduce the rounding of the stage's own float parameters, which exact
        // equality needs.
        designLowPass (lowPass, fs, (float) c.cutoff, (float) c.q);
        for (size_t i = 0; i < input.size(); ++i)
        {
            const float x = input[i];
            // Exact equality also fixes the order of the blend arithmetic x + (lp - x)·m.
            ASSERT_EQ (out[i], x + (lowPass.processSample (x, 0) - x) * 1.0f) << "load " << c.load << " sample " << i;
        }
    }
}

TEST (PickupLoad, IdleLoadFilterStartsWithoutGlideFromClearedStateAndBlendsIn)
{
    // "AMP" for a while, "DI" until the low-pass is idle, then "AMP" again:
    // the second start must not remember the first and must not glide.
    constexpr int ramp = 960;  // 20 ms
    // AMP runs over samples 0 to 2559, DI over 2560 to 5119, and AMP again from 5120 to 7679.
    constexpr int ampEnd = chunk * 40, diEnd = chunk * 80, total = chunk * 120;

    PickupLoad load;
    load.prepare (fs);
    load.reset (1);

    const auto input = noise (total, 0.5f);
    bool idleBeforeRestart = false;
    Signal out = input;
    for (int offset = 0; offset < total; offset += chunk)
    {
        // Read before the new target is set, so the check sees the state left by the DI stretch.
        if (offset == diEnd)
            idleBeforeRestart = ! load.isActive();
        load.setTarget (offset >= ampEnd && offset < diEnd ? 0 : 1);
        float* channels[1] { out.data() + offset };
        load.process (channels, 1, chunk);
    }
    EXPECT_TRUE (idleBeforeRestart);

    // Reference: the load blend by hand.
    Biquad lowPass;
    designLowPass (lowPass, fs, 5500.0, 1.15);
    for (int i = 0; i < total; ++i)
    {
        float m = 1.0f;
        if (i >= ampEnd && i < diEnd)
            m = std::max (0.0f, 1.0f - (float) (i - ampEnd + 1) / ramp);
        else if (i >= diEnd)
            m = std::min (1.0f, (float) (i - diEnd + 1) / ramp);
        if (i == diEnd)
            lowPass.clear();
        const float x = input[(size_t) i];
        // The reference filter runs through the fade-out and is bypassed while idle, as the stage
        // does.
        const bool running = i < ampEnd + ramp || i >= diEnd;
        const float lp = running ? lowPass.processSample (x, 0) : x;
        // A tolerance rather than exact equality, since the hand-built blend may round
        // differently.
        ASSERT_NEAR (out[(size_t) i], x + (lp - x) * m, 1.0e-6f) << i;
    }
}

TEST (PickupLoad, ClearAfterFaultLeavesTheFilterAsFromReset)
{
    PickupLoad used, fresh;
    for (auto* load : { &used, &fresh })
    {
        load->prepare (fs);
        load->reset (2);
    }
    // A different noise seed (4) fills the filter state before the fault clear.
    runLoad (used, noise (chunk * 20, 0.5f, 4), [] (int) { return 2; });
    used.clearAfterFault();

    const auto input = noise (chunk * 10, 0.5f, 5);
    EXPECT_EQ (runLoad (used, input, [] (int) { return 2; }), runLoad (fresh, input, [] (int) { return 2; }));
}

TEST (PickupLoad, StereoChannelsKeepStatesOfTheirOwn)
{
    PickupLoad stereo, mono;
    for (auto* load : { &stereo, &mono })
    {
        load->prepare (fs);
        load->reset (1);
    }
    const auto left = noise (chunk * 8, 0.5f, 1), right = noise (chunk * 8, 0.5f, 2);
    Signal l = left, r = right;
    for (int offset = 0; offset < (int) l.size(); offset += chunk)
    {
        float* channels[2] { l.data() + offset, r.data() + offset };
        stereo.process (channels, 2, chunk);
    }
    // The left channel of the stereo run must match a mono run of the same input.
    EXPECT_EQ (l, runLoad (mono, left, [] (int) { return 1; }));
    EXPECT_NE (l, r);
}
} // namespace
