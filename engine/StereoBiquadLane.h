#pragma once

#include "engine/Biquad.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define TT_STEREO_SSE2 1
#else
 #define TT_STEREO_SSE2 0
#endif

// A left and a right value in double precision, in one SSE2 register where
// there is one. Each lane does exactly what scalar double code would do.
struct DoublePair
{
#if TT_STEREO_SSE2
    __m128d v;

    static DoublePair of (float left, float right) noexcept { return { _mm_cvtps_pd (_mm_setr_ps (left, right, 0.0f, 0.0f)) }; }
    static DoublePair both (double x) noexcept { return { _mm_set1_pd (x) }; }
    static DoublePair load (const double* two) noexcept { return { _mm_loadu_pd (two) }; }
    void store (double* two) const noexcept { _mm_storeu_pd (two, v); }
    double leftDouble() const noexcept { return _mm_cvtsd_f64 (v); }
    // Rounded to single precision, as a float sample between stages is.
    DoublePair toFloatPrecision() const noexcept { return { _mm_cvtps_pd (_mm_cvtpd_ps (v)) }; }
    float left() const noexcept { return _mm_cvtss_f32 (_mm_cvtpd_ps (v)); }
    float right() const noexcept { return _mm_cvtss_f32 (_mm_cvtpd_ps (_mm_unpackhi_pd (v, v))); }
    DoublePair operator+ (DoublePair o) const noexcept { return { _mm_add_pd (v, o.v) }; }
    DoublePair operator- (DoublePair o) const noexcept { return { _mm_sub_pd (v, o.v) }; }
    DoublePair operator* (DoublePair o) const noexcept { return { _mm_mul_pd (v, o.v) }; }
#else
    double l, r;

    static DoublePair of (float left, float right) noexcept { return { (double) left, (double) right }; }
    static DoublePair both (double x) noexcept { return { x, x }; }
    static DoublePair load (const double* two) noexcept { return { two[0], two[1] }; }
    void store (double* two) const noexcept { two[0] = l; two[1] = r; }
    double leftDouble() const noexcept { return l; }
    DoublePair toFloatPrecision() const noexcept { return { (double) (float) l, (double) (float) r }; }
    float left() const noexcept { return (float) l; }
    float right() const noexcept { return (float) r; }
    DoublePair operator+ (DoublePair o) const noexcept { return { l + o.l, r + o.r }; }
    DoublePair operator- (DoublePair o) const noexcept { return { l - o.l, r - o.r }; }
    DoublePair operator* (DoublePair o) const noexcept { return { l * o.l, r * o.r }; }
#endif
};

// Both channels of a Biquad stepped together for the length of a chunk, with
// coefficients and state in registers; the same arithmetic per channel as
// Biquad::processSample. In mono the right lane mirrors the left one (same
// state, fed the same samples) and only the left state is written back, so
// the second channel's state stays as it was.
class StereoBiquadLane
{
public:
    StereoBiquadLane (Biquad& f, int numChannels) noexcept
        : filter (f), stereo (numChannels > 1),
          b0 (DoublePair::both (f.b0)), b1 (DoublePair::both (f.b1)), b2 (DoublePair::both (f.b2)),
          a1 (DoublePair::both (f.a1)), a2 (DoublePair::both (f.a2)),
          s1 (stereo ? DoublePair::load (f.z1) : DoublePair::both (f.z1[0])),
          s2 (stereo ? DoublePair::load (f.z2) : DoublePair::both (f.z2[0]))
    {
    }

    ~StereoBiquadLane()
    {
        if (stereo)
        {
            s1.store (filter.z1);
            s2.store (filter.z2);
        }
        else
        {
            filter.z1[0] = s1.leftDouble();
            filter.z2[0] = s2.leftDouble();
        }
    }

    StereoBiquadLane (const StereoBiquadLane&) = delete;
    StereoBiquadLane& operator= (const StereoBiquadLane&) = delete;

    // Takes and returns samples at single precision, widened to double.
    DoublePair step (DoublePair x) noexcept
    {
        const DoublePair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y.toFloatPrecision();
    }

    // Another design's coefficients from the next step on; the state carries
    // on and only the state is written back to the filter.
    void retune (const Biquad& design) noexcept
    {
        b0 = DoublePair::both (design.b0);
        b1 = DoublePair::both (design.b1);
        b2 = DoublePair::both (design.b2);
        a1 = DoublePair::both (design.a1);
        a2 = DoublePair::both (design.a2);
    }

private:
    Biquad& filter;
    const bool stereo;
    DoublePair b0, b1, b2, a1, a2;
    DoublePair s1, s2;
};
