#include "engine/FastLog.h"
#include "engine/FilterDesigns.h"
#include "FloatUlps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace enginetest;

TEST (FastLog, StaysWithinOneUlpOfStdLog)
{
    struct Range
    {
        float from, to;
        int stride; // check every stride-th float
    };
    const Range ranges[] = {
        { 1.0e-20f, 3.0e38f, 101 },  // every level powerToDb can see, floor to overflow
        { 0.70f, 0.72f, 1 },         // every float around the mantissa switch at sqrt(1/2)
        { 0.99f, 1.01f, 1 },         // next to 1, where the result is tiny
        { 1.40f, 1.43f, 1 },         // around sqrt(2)
    };
    for (const auto& r : ranges)
    {
        int worst = 0;
        float worstAt = 0.0f;
        for (float x = r.from; x <= r.to; x = floatsAbove (x, r.stride))
        {
            const int d = ulpsBetween (fastLog (x), std::log (x));
            if (d > worst)
            {
                worst = d;
                worstAt = x;
            }
        }
        EXPECT_LE (worst, 1) << "worst at " << worstAt;
    }
}

TEST (FastLog, OneGivesZeroInfinityAndNaNPassAndZeroPowerReadsMinus200Db)
{
    EXPECT_EQ (fastLog (1.0f), 0.0f);
    EXPECT_EQ (fastLog (std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (fastLog (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_NEAR (powerToDbFast (0.0f), -200.0f, 1.0e-4f);
    EXPECT_TRUE (std::isnan (powerToDbFast (std::numeric_limits<float>::quiet_NaN())));
}
