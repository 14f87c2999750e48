#pragma once

#include "engine/Biquad.h"

// One channel of a Biquad copied into locals for the length of a chunk, so
// that several filters running interleaved sample by sample keep their
// coefficients and state in registers. Same arithmetic as
// Biquad::processSample; the state goes back into the filter at the end.
class BiquadLane
{
public:
    BiquadLane (Biquad& f, int ch) noexcept
        : filter (f), channel (ch),
          b0 (f.b0), b1 (f.b1), b2 (f.b2), a1 (f.a1), a2 (f.a2),
          s1 (f.z1[ch]), s2 (f.z2[ch])
    {
    }

    ~BiquadLane()
    {
        filter.z1[channel] = s1;
        filter.z2[channel] = s2;
    }

    BiquadLane (const BiquadLane&) = delete;
    BiquadLane& operator= (const BiquadLane&) = delete;

    float step (float in) noexcept
    {
        const double x = in;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return (float) y;
    }

private:
    Biquad& filter;
    const int channel;
    const double b0, b1, b2, a1, a2;
    double s1, s2;
};
