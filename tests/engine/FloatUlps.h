#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace enginetest
{
// Distance in representable floats; a sign difference counts as far apart.
inline int ulpsBetween (float a, float b)
{
    if ((a < 0.0f) != (b < 0.0f) && a != b)
        return std::numeric_limits<int>::max();
    std::int32_t ia, ib;
    std::memcpy (&ia, &a, sizeof a);
    std::memcpy (&ib, &b, sizeof b);
    return std::abs (ia - ib);
}

// The float stride representable steps above x (x positive).
inline float floatsAbove (float x, int stride)
{
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof x);
    bits += stride;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
} // namespace enginetest
