/*
 * Measures fastTanh against std::tanh in units in the last place. Over four ranges, each input is
 * checked with both signs, and the worst distance must stay within two. The ranges cover tiny
 * inputs, every float around the switch near 0.6, the exponential and saturated side, and every
 * float near the clamp at 10. A second test pins exact results at zero, at huge and infinite
 * inputs, and for NaN.
 */
#include "engine/FastTanh.h"
#include "FloatUlps.h"

#include <gtest/gtest.h>

#include <limits>

using namespace enginetest;

TEST (FastTanh, StaysWithinTwoUlpsOfStdTanh)
{
    struct Range
    {
        float from, to;
        int stride; // check every stride-th float
    };
    const Range ranges[] = {
        { 1.0e-30f, 0.7f, 97 },     // polynomial side, down to tiny inputs
        { 0.6f, 0.65f, 1 },         // every float around the switch point
        { 0.625f, 12.0f, 31 },      // exponential side and the saturated end
        { 9.9f, 10.1f, 1 },         // every float around the clamp
    };
    for (const auto& r : ranges)
    {
        int worst = 0;
        float worstAt = 0.0f;
        for (float x = r.from; x <= r.to;)
        {
            // Testing -x as well checks that odd symmetry holds to the same bound.
            for (float v : { x, -x })
            {
                const int d = ulpsBetween (fastTanh (v), std::tanh (v));
                if (d > worst)
                {
                    worst = d;
                    worstAt = v;
                }
            }
            // The step is a count of representable floats, so a stride of 1 visits every float in
            // the range.
            x = floatsAbove (x, r.stride);
        }
        EXPECT_LE (worst, 2) << "worst at " << worstAt;
    }
}

TEST (FastTanh, ZeroIsExactHugeAndInfiniteInputsGiveExactlyOneAndNaNStaysNaN)
{
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_EQ (fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (fastTanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ (fastTanh (1.0e30f), 1.0f);
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
}
