#pragma once

// Signals and measurements shared by the stage tests.

#include "engine/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace stagetest
{
constexpr double pi = 3.14159265358979323846;

inline std::vector<float> sine (double fs, double hz, float amplitude, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * hz * i / fs);
    return out;
}

// Complex amplitude of one frequency over samples [from, from + count); exact
// for a window of whole periods.
inline std::complex<double> toneOf (const std::vector<float>& x, int from, int count, double fs, double hz)
{
    std::complex<double> sum;
    for (int i = from; i < from + count; ++i)
        sum += (double) x[(size_t) i] * std::polar (1.0, -2.0 * pi * hz * i / fs);
    return sum * (2.0 / count);
}

// Frequency response of a biquad at hz.
inline std::complex<double> responseOf (const Biquad& f, double fs, double hz)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / fs);
    const auto z2 = z1 * z1;
    return (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

// Runs a stage over whole signals in chunks of at most 64 samples, the way the
// chain hands them over. process (channels, numChannels, numSamples, offset).
template <typename Process>
void runInChunks (std::vector<std::vector<float>>& signal, Process&& process, int chunk = 64)
{
    const int total = (int) signal[0].size();
    const int numChannels = (int) signal.size();
    for (int offset = 0; offset < total; offset += chunk)
    {
        float* channels[2] { signal[0].data() + offset, signal[(size_t) numChannels - 1].data() + offset };
        process (channels, numChannels, std::min (chunk, total - offset), offset);
    }
}

inline bool allFinite (const std::vector<float>& x, int from = 0)
{
    for (size_t i = (size_t) from; i < x.size(); ++i)
        if (! std::isfinite (x[i]))
            return false;
    return true;
}
} // namespace stagetest
