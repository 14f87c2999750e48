/*
 * Checks that a StereoBiquadLane, which steps a Biquad's channels together on a DoublePair, gives
 * exactly the same samples and leaves exactly the same z1/z2 state as calling
 * Biquad::processSample channel by channel. The first test runs four filter designs over chunks of
 * 64, 1, 17 and 64 samples, building a fresh lane over the same Biquad for every chunk, so each
 * chunk can only match if the state a lane leaves reaches the next lane through the Biquad. The
 * second test swaps coefficients with retune at chosen samples and compares against a plain filter
 * whose coefficients are replaced at the same samples.
 */
#include "engine/FilterDesigns.h"
#include "engine/StereoBiquadLane.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// One filter design and the number of lane channels; the captureless lambdas in the table convert
// to the design function pointer, which fills a Biquad's coefficients.
struct LaneCase
{
    const char* what;
    void (*design) (Biquad&);
    int numChannels;
};

// Sample rates from 22050 to 96000 Hz, with both mono and stereo lanes.
const LaneCase laneCases[] = {
    { "low-pass, stereo", [] (Biquad& f) { designLowPass (f, 48000.0, 220.0, 0.70710678); }, 2 },
    { "peak, stereo", [] (Biquad& f) { designPeak (f, 44100.0, 3000.0, 0.8, 1.5); }, 2 },
    { "high shelf, mono", [] (Biquad& f) { designHighShelf (f, 96000.0, 10000.0, 0.70710678, 6.0); }, 1 },
    { "high-pass, mono", [] (Biquad& f) { designHighPass (f, 22050.0, 7000.0, 0.70710678); }, 1 },
};
} // namespace

TEST (StereoBiquadLane, MatchesThePlainFilterBitForBit)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (const auto& c : laneCases)
    {
        // Two filters in the same state: one stepped sample by sample, one
        // through lanes over chunks of varying length.
        Biquad plain, laned;
        c.design (plain);
        c.design (laned);
        // Both filters start from the same nonzero channel 1 state, and the plain filter never
        // touches channel 1 in mono, so the final state check catches a mono lane that writes it.
        plain.z1[1] = laned.z1[1] = 0.25;  // the second channel's state in mono must stay
        plain.z2[1] = laned.z2[1] = -0.125;

        // Lengths of 1 and 17 rebuild the lane at uneven points; 64 is the most the buffers hold.
        for (int chunk : { 64, 1, 17, 64 })
        {
            float in[2][64], expected[2][64];
            for (int i = 0; i < chunk; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    in[ch][i] = d (rng);
            // Each sample goes through processSample twice on the same channel, so the plain state
            // advances two steps per sample, matching the two lane.step calls below.
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int i = 0; i < chunk; ++i)
                    expected[ch][i] = plain.processSample (plain.processSample (in[ch][i], ch), ch);

            StereoBiquadLane lane (laned, c.numChannels);
            for (int i = 0; i < chunk; ++i)
            {
                // Twice through one filter: what comes out between is single precision.
                const auto y = lane.step (lane.step (DoublePair::of (in[0][i], in[c.numChannels - 1][i])));
                ASSERT_EQ (y.left(), expected[0][i]) << c.what << ", sample " << i;
                if (c.numChannels > 1)
                {
                    ASSERT_EQ (y.right(), expected[1][i]) << c.what << ", sample " << i;
                }
            }
        }
        // State must match for both channels after every chunk has run, including the untouched
        // channel 1 in mono cases.
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (laned.z1[ch], plain.z1[ch]) << c.what << ", channel " << ch;
            EXPECT_EQ (laned.z2[ch], plain.z2[ch]) << c.what << ", channel " << ch;
        }
    }
}

TEST (StereoBiquadLane, RetunedMidChunkMatchesThePlainFilterRedesignedThere)
{
    // designs[k] is applied at sample retuneAt[k] in order of k, so equal indices apply the later
    // one last: {5, 5, 40} applies designs[0] then designs[1] at sample 5, and designs[1] wins.
    struct Case
    {
        int numChannels;
        int retuneAt[3];
    };
    // Retunes at the first sample, mid-chunk, twice in a row and at the last one.
    const Case cases[] = {
        { 2, { 0, 16, 48 } },
        { 2, { 7, 8, 63 } },
        { 1, { 0, 33, 63 } },
        { 1, { 5, 5, 40 } },
    };
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        Biquad plain, laned, designs[3];
        designLowShelf (plain, 48000.0, 220.0, 0.70710678, 3.0);
        laned = plain;
        for (int k = 0; k < 3; ++k)
            designLowShelf (designs[k], 48000.0, 220.0, 0.70710678, -4.0 * k + 1.5);
        plain.z1[1] = laned.z1[1] = 0.25;
        plain.z2[1] = laned.z2[1] = -0.125;

        float in[2][64], expected[2][64];
        for (int i = 0; i < 64; ++i)
            for (int ch = 0; ch < 2; ++ch)
                in[ch][i] = d (rng);
        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            // Each channel restarts from the original coefficients in a copy; only that channel's
            // state is written back to plain for the final comparison.
            Biquad f = plain;
            for (int i = 0; i < 64; ++i)
            {
                for (int k = 0; k < 3; ++k)
                    if (c.retuneAt[k] == i)
                    {
                        // Only coefficients are copied, so the filter's z1/z2 run on across the
                        // retune, which is what retune must match.
                        f.b0 = designs[k].b0, f.b1 = designs[k].b1, f.b2 = designs[k].b2;
                        f.a1 = designs[k].a1, f.a2 = designs[k].a2;
                    }
                expected[ch][i] = f.processSample (in[ch][i], ch);
            }
            plain.z1[ch] = f.z1[ch];
            plain.z2[ch] = f.z2[ch];
        }

        {
            // One lane for the whole 64 samples, one step per sample.
            StereoBiquadLane lane (laned, c.numChannels);
            for (int i = 0; i < 64; ++i)
            {
                for (int k = 0; k < 3; ++k)
                    if (c.retuneAt[k] == i)
                        lane.retune (designs[k]);
                const auto y = lane.step (DoublePair::of (in[0][i], in[c.numChannels - 1][i]));
                ASSERT_EQ (y.left(), expected[0][i]) << c.numChannels << " channels, sample " << i;
                if (c.numChannels > 1)
                {
                    ASSERT_EQ (y.right(), expected[1][i]) << c.numChannels << " channels, sample " << i;
                }
            }
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (laned.z1[ch], plain.z1[ch]) << c.numChannels << " channels, channel " << ch;
            EXPECT_EQ (laned.z2[ch], plain.z2[ch]) << c.numChannels << " channels, channel " << ch;
        }
    }
}
