/*
 * Computes biquad coefficients from the cookbook formulas. designTerms turns sample rate,
 * frequency and Q into cos w0, sin w0 and alpha, each design builds six raw coefficients from
 * them, and store normalises them into the Biquad. Only coefficients are written, so a design can
 * be applied to a running filter. onePoleCoef gives the per-sample coefficient of a one-pole
 * follower.
 */
#include "FilterDesigns.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
void store (Biquad& filter, double b0, double b1, double b2, double a0, double a1, double a2)
{
    // Dividing every term by a0 leaves a normalised filter with a0 = 1, so a0 itself is never
    // stored.
    filter.b0 = b0 / a0;
    filter.b1 = b1 / a0;
    filter.b2 = b2 / a0;
    filter.a1 = a1 / a0;
    filter.a2 = a2 / a0;
}
} // namespace

DesignTerms designTerms (double fs, double f, double q)
{
    // The 0.45 fs limit keeps w0 below pi; at 48 kHz, a 30 kHz request becomes 21.6 kHz.
    const double limited = std::min (f, 0.45 * fs);
    const double w0 = juce::MathConstants<double>::twoPi * limited / fs;
    const double sn = std::sin (w0);
    return { std::cos (w0), sn, sn / (2.0 * q) };
}

void designLowPass (Biquad& filter, double fs, double f, double q)
{
    const auto t = designTerms (fs, f, q);
    store (filter, (1.0 - t.cs) * 0.5, 1.0 - t.cs, (1.0 - t.cs) * 0.5,
           1.0 + t.alpha, -2.0 * t.cs, 1.0 - t.alpha);
}

void designHighPass (Biquad& filter, double fs, double f, double q)
{
    const auto t = designTerms (fs, f, q);
    store (filter, (1.0 + t.cs) * 0.5, -(1.0 + t.cs), (1.0 + t.cs) * 0.5,
           1.0 + t.alpha, -2.0 * t.cs, 1.0 - t.alpha);
}

void designPeak (Biquad& filter, double fs, double f, double q, double gainDb)
{
    const auto t = designTerms (fs, f, q);
    // A is the square root of the linear gain, so +6 dB gives an A of about 1.41.
    const double A = std::pow (10.0, gainDb / 40.0);
    store (filter, 1.0 + t.alpha * A, -2.0 * t.cs, 1.0 - t.alpha * A,
           1.0 + t.alpha / A, -2.0 * t.cs, 1.0 - t.alpha / A);
}

void designLowShelf (Biquad& filter, double fs, double f, double q, double gainDb)
{
    designLowShelf (filter, designTerms (fs, f, q), gainDb);
}

void designLowShelf (Biquad& filter, const DesignTerms& t, double gainDb)
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (A) * t.alpha;
    store (filter,
           A * ((A + 1.0) - (A - 1.0) * t.cs + beta),
           2.0 * A * ((A - 1.0) - (A + 1.0) * t.cs),
           A * ((A + 1.0) - (A - 1.0) * t.cs - beta),
           (A + 1.0) + (A - 1.0) * t.cs + beta,
           -2.0 * ((A - 1.0) + (A + 1.0) * t.cs),
           (A + 1.0) + (A - 1.0) * t.cs - beta);
}

void designHighShelf (Biquad& filter, double fs, double f, double q, double gainDb)
{
    const auto t = designTerms (fs, f, q);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (A) * t.alpha;
    store (filter,
           A * ((A + 1.0) + (A - 1.0) * t.cs + beta),
           -2.0 * A * ((A - 1.0) + (A + 1.0) * t.cs),
           A * ((A + 1.0) + (A - 1.0) * t.cs - beta),
           (A + 1.0) - (A - 1.0) * t.cs + beta,
           2.0 * ((A - 1.0) - (A + 1.0) * t.cs),
           (A + 1.0) - (A - 1.0) * t.cs - beta);
}

float onePoleCoef (double seconds, double fs)
{
    // The floor of 1e-6 keeps a zero time from dividing by zero. For example, 10 ms at 48 kHz
    // spans 480 samples, which gives a coefficient of about 0.0021.
    return (float) (1.0 - std::exp (-1.0 / std::max (seconds * fs, 1.0e-6)));
}
