// The engine's output (and, in the moving settings, its meters) bit for bit: any
// change to what it renders fails here.
// tt_render_output prints the same hashes ("hash all 3") and longer ones.
#include "bench/GoldenRender.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace
{
struct GoldenCase
{
    const char* setting;
    std::uint64_t hash;
};

std::string hex (std::uint64_t v)
{
    char text[24];
    std::snprintf (text, sizeof text, "%016" PRIx64, v);
    return text;
}

TEST (GoldenRender, ThreeSecondsInEverySettingHashAsCommitted)
{
    const GoldenCase cases[] = {
        { "defaults", 0x0a522e45c8637355ull },
        { "stages", 0x835658bd813c554eull },
        { "moving", 0x954db958ee33a03bull },
        { "mono", 0xcd0546e6fd8fd29bull },
        { "moving-44k", 0xb5c1363ffb98b765ull },
        { "moving-mono-96k", 0xf54b345f39afa398ull },
    };
    ASSERT_EQ (std::size (cases), std::size (goldenrender::settings));
    for (const auto& c : cases)
        EXPECT_EQ (hex (goldenrender::render (c.setting, 3.0)), hex (c.hash)) << c.setting;
}

// The hash must see every sample and every bit, the sign of zero included.
TEST (GoldenRender, HashSeesEverySampleAndBit)
{
    goldenrender::Fnv1a64 a, b;
    for (int i = 0; i < 1000; ++i)
    {
        a.add ((float) i);
        b.add (i == 777 ? std::nextafter ((float) i, 2000.0f) : (float) i);
    }
    EXPECT_NE (a.value, b.value);

    goldenrender::Fnv1a64 zero, negativeZero;
    zero.add (0.0f);
    negativeZero.add (-0.0f);
    EXPECT_NE (zero.value, negativeZero.value);
}
} // namespace
