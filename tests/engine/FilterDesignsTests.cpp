/*
 * Checks the biquad designers and small DSP helpers against closed-form results. Each case builds
 * a filter through one dispatch function and evaluates its transfer function on the unit circle at
 * a probe frequency, then compares the result in decibels. Other tests check that corners above
 * 45% of the rate give the same coefficients as the 45% corner. They also check that 0 dB peaks
 * and shelves pass noise unchanged, and that redesigning keeps the delay state while clear() keeps
 * the coefficients.
 */
#include "engine/FilterDesigns.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

double magnitudeDb (const Biquad& f, double fs, double hz)
{
    // z stands for z^-1 = e^(-jω), so num/den is H at hz; at hz = fs/2, z is about -1.
    const auto z = std::polar (1.0, -2.0 * pi * hz / fs);  // z^-1
    const auto num = f.b0 + f.b1 * z + f.b2 * z * z;
    // The leading 1 means the Biquad coefficients are read as already divided by a0.
    const auto den = 1.0 + f.a1 * z + f.a2 * z * z;
    return 20.0 * std::log10 (std::abs (num / den));
}

enum class Kind { lowPass, highPass, peak, lowShelf, highShelf };

// lowPass and highPass ignore gainDb; the returned Biquad starts from its default state.
Biquad design (Kind kind, double fs, double f, double q, double gainDb)
{
    Biquad b;
    switch (kind)
    {
        case Kind::lowPass:   designLowPass (b, fs, f, q); break;
        case Kind::highPass:  designHighPass (b, fs, f, q); break;
        case Kind::peak:      designPeak (b, fs, f, q, gainDb); break;
        case Kind::lowShelf:  designLowShelf (b, fs, f, q, gainDb); break;
        case Kind::highShelf: designHighShelf (b, fs, f, q, gainDb); break;
    }
    return b;
}

struct ResponseCase
{
    Kind kind;
    double fs, f, q, gainDb;
    // The frequency at which magnitudeDb is evaluated, which may differ from the design frequency
    // f.
    double probeHz;
    // -300 or less marks a probe at a transmission zero, where the exact dB value is meaningless.
    double expectedDb;
};

// Gains that follow from the cookbook formulas: pass bands at 0 dB, a
// resonant filter at Q at its corner, a peak at its gain, a shelf at its gain
// on its side and at half its gain at the corner.
const ResponseCase responseCases[] = {
    { Kind::lowPass,   48000, 1000, 0.70710678, 0, 0.0,     0.0 },
    { Kind::lowPass,   48000, 1000, 0.70710678, 0, 1000.0,  -3.0103 },
    { Kind::lowPass,   48000, 5500, 1.15,       0, 5500.0,  20.0 * std::log10 (1.15) },
    { Kind::lowPass,   48000, 1000, 0.70710678, 0, 24000.0, -300.0 },
    { Kind::highPass,  48000, 150,  0.70710678, 0, 150.0,   -3.0103 },
    { Kind::highPass,  48000, 150,  0.70710678, 0, 24000.0, 0.0 },
    { Kind::peak,      48000, 3000, 0.8,        1.5, 3000.0, 1.5 },
    { Kind::peak,      44100, 2500, 0.8,        -6.0, 2500.0, -6.0 },
    { Kind::peak,      44100, 2500, 0.8,        -6.0, 0.0,   0.0 },
    { Kind::lowShelf,  48000, 120,  0.70710678, 3.0, 0.0,    3.0 },
    { Kind::lowShelf,  48000, 120,  0.70710678, 3.0, 120.0,  1.5 },
    { Kind::lowShelf,  48000, 120,  0.70710678, 3.0, 24000.0, 0.0 },
    { Kind::highShelf, 48000, 10000, 0.70710678, 6.0, 10000.0, 3.0 },
    { Kind::highShelf, 48000, 10000, 0.70710678, 6.0, 24000.0, 6.0 },
    { Kind::highShelf, 48000, 10000, 0.70710678, 6.0, 0.0,    0.0 },
    { Kind::highShelf, 96000, 4000, 0.7071,     -2.0, 48000.0, -2.0 },
};

// For example, a Q 0.7071 low-pass must read -3.0103 dB at its corner, and a Q 1.15 low-pass must
// read 20·log10(1.15) ≈ 1.214 dB at its corner.
TEST (FilterDesigns, MagnitudeResponsesMatchTheDesignGains)
{
    for (const auto& c : responseCases)
    {
        const auto filter = design (c.kind, c.fs, c.f, c.q, c.gainDb);
        const double db = magnitudeDb (filter, c.fs, c.probeHz);
        SCOPED_TRACE (testing::Message() << "kind " << (int) c.kind << " f " << c.f << " probe " << c.probeHz);
        // A low-pass at Nyquist has a numerator near zero, so db may be a huge negative number or
        // -inf; only a bound is checked.
        if (c.expectedDb <= -300.0)
            EXPECT_LT (db, -100.0);
        else
            EXPECT_NEAR (db, c.expectedDb, 1.0e-3);
    }
}

TEST (FilterDesigns, FrequenciesAboveFortyFivePercentOfTheRateAreLimited)
{
    constexpr double fs = 22050.0;
    const Kind kinds[] = { Kind::lowPass, Kind::highPass, Kind::peak, Kind::lowShelf, Kind::highShelf };
    // 45% of 22050 Hz is 9922.5 Hz, and every asked frequency lies above it.
    const double asked[] = { 12000.0, 10000.0, 11025.0 };
    for (auto kind : kinds)
        for (double f : asked)
        {
            const auto limited = design (kind, fs, f, 0.70710678, 4.0);
            const auto reference = design (kind, fs, 9922.5, 0.70710678, 4.0);
            // Exact equality: the limited design must use the very same clamped frequency as the
            // reference.
            EXPECT_EQ (limited.b0, reference.b0);
            EXPECT_EQ (limited.b1, reference.b1);
            EXPECT_EQ (limited.b2, reference.b2);
            EXPECT_EQ (limited.a1, reference.a1);
            EXPECT_EQ (limited.a2, reference.a2);
        }
    // Below the limit nothing changes.
    const auto below = design (Kind::lowPass, fs, 9000.0, 0.70710678, 0.0);
    const auto atLimit = design (Kind::lowPass, fs, 9922.5, 0.70710678, 0.0);
    // At 9000 Hz the coefficients must differ, so the clamp does not act below the limit.
    EXPECT_NE (below.b0, atLimit.b0);
}

std::vector<float> noise (int n)
{
    // The fixed seed makes the noise the same on every run.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (rng);
    return v;
}

TEST (FilterDesigns, ZeroDecibelShelvesAndPeaksAndTheIdentityPassUnchanged)
{
    const Kind kinds[] = { Kind::peak, Kind::lowShelf, Kind::highShelf };
    const auto input = noise (512);
    for (auto kind : kinds)
    {
        auto filter = design (kind, 48000.0, 1000.0, 0.8, 0.0);
        // A nonzero b1 shows that a real design was made, not the default pass-through.
        EXPECT_NE (filter.b1, 0.0);  // not the identity, yet transparent
        auto samples = input;
        filter.process (samples.data(), (int) samples.size(), 1);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (samples[i], input[i], 1.0e-6f) << "kind " << (int) kind << " sample " << i;
    }

    Biquad identity;
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (identity.processSample (input[i], (int) i & 1), input[i]);
    EXPECT_EQ (identity.z1[0], 0.0);
    EXPECT_EQ (identity.z2[1], 0.0);
}

TEST (FilterDesigns, ADesignKeepsTheStateAndClearingKeepsTheCoefficients)
{
    Biquad filter;
    designLowPass (filter, 48000.0, 1000.0, 0.70710678);
    filter.processSample (1.0f, 0);
    const double z1 = filter.z1[0], z2 = filter.z2[0];
    // Redesigning rewrites only the coefficients, so the state from the impulse at 139 must
    // survive.
    designLowPass (filter, 48000.0, 2000.0, 0.70710678);
    EXPECT_EQ (filter.z1[0], z1);
    EXPECT_EQ (filter.z2[0], z2);
    const double b0 = filter.b0;
    filter.clear();
    EXPECT_EQ (filter.z1[0], 0.0);
    EXPECT_EQ (filter.b0, b0);
}

TEST (FilterDesigns, DecibelsSoftKneeOnePoleAndTubeShapeFollowTheirClosedForms)
{
    // Zero power maps to a -200 dB floor rather than -inf; 0.01 giving -20 dB shows a 10·log10
    // power scale.
    EXPECT_NEAR (powerToDb (0.0f), -200.0f, 1.0e-3f);
    EXPECT_NEAR (powerToDb (1.0f), 0.0f, 1.0e-5f);
    EXPECT_NEAR (powerToDb (0.01f), -20.0f, 1.0e-4f);
    // dbToGain works on amplitude: 20 dB gives 10 and -6 dB gives about 0.501.
    EXPECT_NEAR (dbToGain (-6.0f), 0.501187f, 1.0e-5f);
    EXPECT_NEAR (dbToGain (20.0f), 10.0f, 1.0e-4f);

    struct KneeCase { float x, width, expected; };
    // The values fit (x + w/2)²/(2w) inside the knee: x 0 with w 6 gives 9/12 = 0.75, and x 2 with
    // w 8 gives 36/16 = 2.25. Below -w/2 the result is 0, and above w/2 it is x.
    const KneeCase knees[] = {
        { 0.0f, 6.0f, 0.75f }, { 0.0f, 8.0f, 1.0f }, { -3.0f, 6.0f, 0.0f }, { -10.0f, 8.0f, 0.0f },
        { 3.0f, 6.0f, 3.0f },  { 10.0f, 8.0f, 10.0f }, { 2.0f, 8.0f, 2.25f },
    };
    for (const auto& k : knees)
        EXPECT_FLOAT_EQ (softKnee (k.x, k.width), k.expected) << k.x << " / " << k.width;

    // 0.3 s at 48 kHz is 14400 samples; a time of zero gives a coefficient of 1, an instant
    // follow.
    EXPECT_NEAR (onePoleCoef (0.3, 48000.0), 1.0 - std::exp (-1.0 / 14400.0), 1.0e-9);
    EXPECT_FLOAT_EQ (onePoleCoef (0.0, 48000.0), 1.0f);

    EXPECT_FLOAT_EQ (tubeShape (0.5f, 0.0f), std::tanh (0.5f));
    EXPECT_FLOAT_EQ (tubeShape (3.0f, 0.12f), std::tanh (3.0f) + (1.0f - std::tanh (3.0f)) * 0.12f);
    // Negative input at the full second argument must give exactly -1.
    EXPECT_FLOAT_EQ (tubeShape (-3.0f, 1.0f), -1.0f);
}
} // namespace
