#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

// Natural logarithm in single precision, within 1 unit in the last place of
// std::log for positive normal floats; +inf and NaN come back as they went in,
// so a fault still shows downstream. Branch-free and without library calls,
// so a loop over a block of samples vectorises. Zero, negative and subnormal
// arguments are not handled: callers add a floor first (powerToDb's 1e-20).
inline float fastLog (float x) noexcept
{
    // x = 2^k m with m in [sqrt(1/2), sqrt(2)), found from the bits.
    // Unsigned bit arithmetic: a NaN's payload must not overflow a signed int.
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const std::uint32_t shifted = bits + (0x3f800000u - 0x3f3504f3u);
    const std::int32_t k = (std::int32_t) (shifted >> 23) - 0x7f;
    const std::uint32_t mBits = (shifted & 0x007fffffu) + 0x3f3504f3u;
    float m;
    std::memcpy (&m, &mBits, sizeof m);

    // log m = 2 atanh s with s = f / (2 + f), f = m - 1 (exact); the series in
    // s^2 has minimax coefficients, the leading terms are kept apart so that
    // log m stays accurate next to 0.
    const float f = m - 1.0f;
    const float s = f / (2.0f + f);
    const float z = s * s;
    const float w = z * z;
    const float t1 = w * (0.40000972152f + w * 0.24279078841f);
    const float t2 = z * (0.66666662693f + w * 0.28498786688f);
    const float r = t2 + t1;
    const float halfSquare = 0.5f * f * f;
    const float dk = (float) k;
    const float result = s * (halfSquare + r) + dk * 9.0580006145e-06f - halfSquare + f + dk * 6.9313812256e-01f;

    // Written so that NaN and +inf take the argument's side.
    return x < std::numeric_limits<float>::infinity() ? result : x;
}
