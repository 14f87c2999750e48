#pragma once

#include <cmath>

// tanh in single precision within 2 ulps of std::tanh, about four times
// faster: an odd polynomial near 0 and 1 - 2/(e^2|x| + 1) elsewhere, where
// the result is large enough that the subtraction loses nothing. NaN stays NaN.
inline float fastTanh (float x) noexcept
{
    const float ax = std::abs (x);
    if (ax < 0.625f)
    {
        const float z = x * x;
        const float p = (((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z
                         + 1.33314422036e-1f) * z - 3.33332819422e-1f;
        return p * z * x + x;
    }
    if (ax > 10.0f)
        return std::copysign (1.0f, x);
    return std::copysign (1.0f - 2.0f / (std::exp (2.0f * ax) + 1.0f), x);
}
