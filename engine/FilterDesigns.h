#pragma once

#include "Biquad.h"
#include "FastLog.h"
#include "FastTanh.h"

#include <algorithm>
#include <cmath>

namespace filterdesign
{
// The Q of a second-order Butterworth section, 1/sqrt 2 to eight places, as
// every stage's designs have used it.
inline constexpr double butterworthQ = 0.70710678;
} // namespace filterdesign

// Audio EQ Cookbook designs. Frequencies are limited to 0.45 fs; a design
// replaces the coefficients and leaves the filter state alone, so a filter
// whose coefficients glide keeps running without a click.
void designLowPass   (Biquad& filter, double fs, double f, double q);
void designHighPass  (Biquad& filter, double fs, double f, double q);
void designPeak      (Biquad& filter, double fs, double f, double q, double gainDb);
void designLowShelf  (Biquad& filter, double fs, double f, double q, double gainDb);
void designHighShelf (Biquad& filter, double fs, double f, double q, double gainDb);

// The frequency terms of a design (cos w0, sin w0, alpha), for a filter that is
// redesigned often at one frequency and Q; the result equals the full design.
struct DesignTerms
{
    double cs, sn, alpha;
};
DesignTerms designTerms (double fs, double f, double q);
void designLowShelf (Biquad& filter, const DesignTerms& terms, double gainDb);

// Numeric rules shared by every stage of the engine. The per-sample ones are
// inline: stages call them in their inner loops.
float onePoleCoef (double seconds, double fs);  // follower y += (x - y) * c, time constant T

// Decibels to gain as exp (dB ln 10 / 20), for per-sample loops. Not
// juce::Decibels::decibelsToGain (pow, with -100 dB as silence): the two differ
// in the last bit, and the stages' output depends on this one.
inline float dbToGain (float dB) noexcept
{
    return std::exp (dB * 0.115129247f);
}

inline float powerToDb (float meanSquare) noexcept  // -200 dB for silence
{
    return std::log (meanSquare + 1.0e-20f) * 4.3429446f;
}

// The same rule through fastLog, within 1 ulp of std::log: for loops over a
// chunk, where it vectorises.
inline float powerToDbFast (float meanSquare) noexcept
{
    return fastLog (meanSquare + 1.0e-20f) * 4.3429446f;
}

// Written as selects, so it costs no branch in a feedback loop and vectorises.
// The knee multiplies by 1 / (2 width), a constant once inlined, instead of
// dividing, which would sit in "Tube Hype"'s per-sample feedback loop.
inline float softKnee (float x, float width) noexcept
{
    const float half = width * 0.5f;
    const float d = x + half;
    const float knee = d * d * (0.5f / width);
    return x <= -half ? 0.0f : (x >= half ? x : knee);
}

inline float tubeShape (float u, float clipBlend) noexcept
{
    const float t = fastTanh (u);
    if (clipBlend > 0.0f)
        return t + (std::clamp (u, -1.0f, 1.0f) - t) * clipBlend;
    return t;
}
