#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// tanh in single precision, within 2 units in the last place of std::tanh;
// NaN stays NaN, so a fault still shows downstream. Written branch-free and
// without library calls so that loops over blocks of samples vectorise; the
// library's tanh is several times slower and never vectorises.
inline float fastTanh (float x) noexcept
{
    const float a = std::fabs (x);

    // Small arguments: odd Taylor series, exact to float precision below 0.55.
    const float x2 = x * x;
    float p = 6404582.0f / 10854718875.0f;
    p = p * x2 - 929569.0f / 638512875.0f;
    p = p * x2 + 21844.0f / 6081075.0f;
    p = p * x2 - 1382.0f / 155925.0f;
    p = p * x2 + 62.0f / 2835.0f;
    p = p * x2 - 17.0f / 315.0f;
    p = p * x2 + 2.0f / 15.0f;
    p = p * x2 - 1.0f / 3.0f;
    const float small = x + x * x2 * p;

    // Larger arguments: 1 - 2 / (e^2a + 1), with e^v from a range reduction
    // v = n ln2 + r and a degree-7 polynomial for e^r.
    const float v = 2.0f * a < 40.0f ? 2.0f * a : 40.0f;
    const float shifter = 12582912.0f;  // 1.5 * 2^23: adding it rounds to an integer
    const float shifted = v * 1.44269504f + shifter;
    const float n = shifted - shifter;
    std::int32_t ni;
    std::memcpy (&ni, &shifted, sizeof ni);
    ni -= 0x4b400000;  // the bits of the shifter
    const float r = (v - n * 0.693145751953125f) - n * 1.428606765330187e-06f;
    float e = 1.0f / 5040.0f;
    e = e * r + 1.0f / 720.0f;
    e = e * r + 1.0f / 120.0f;
    e = e * r + 1.0f / 24.0f;
    e = e * r + 1.0f / 6.0f;
    e = e * r + 0.5f;
    e = e * r + 1.0f;
    e = e * r + 1.0f;
    const std::int32_t scaleBits = (ni + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    const float large = 1.0f - 2.0f / (e * scale + 1.0f);

    // Written so that NaN takes the polynomial side and stays NaN.
    return a >= 0.55f ? std::copysign (large, x) : small;
}
