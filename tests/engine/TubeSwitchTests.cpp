/*
 * Checks the tube switch against tube stages run alone. With no change, its output must equal one
 * stage sample for sample. A change must crossfade linearly over 20 ms of the prepared rate. A
 * change asked for during a fade must wait until that fade ends, and only the last such request
 * counts. Clearing after a fault must behave like a reset. ReferenceStage and runSwitch both feed
 * 64-sample chunks with the same saturation and a zero last argument, so their outputs can be
 * compared exactly.
 */
#include "engine/TubeSwitch.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace enginetest;

namespace
{
constexpr double fs = 48000.0;
// Targets change only at chunk boundaries in runSwitch, so every change point in these tests is a
// multiple of 64.
constexpr int chunk = 64;
constexpr float saturation = 0.25f;

// One tube stage alone, for reference.
struct ReferenceStage
{
    explicit ReferenceStage (int tube)
    {
        stage.prepare (fs);
        stage.setTubeType (tube);
        // Resetting after choosing the tube gives the reference the same starting state as a
        // switch that was just reset.
        stage.reset();
    }

    Signal process (const Signal& input)
    {
        auto out = input;
        for (size_t offset = 0; offset < out.size(); offset += chunk)
        {
            float* channels[1] { out.data() + offset };
            // The last chunk is cut short with min, so inputs whose length is not a multiple of 64
            // are never overrun.
            stage.process (channels, 1, (int) std::min<size_t> (chunk, out.size() - offset), saturation, 0.0f);
        }
        return out;
    }

    TubeStage stage;
};

// Runs one channel through the switch in chunks of 64, asking for tubeAt
// (offset) before each chunk.
template <typename TubeAt>
Signal runSwitch (TubeSwitch& tubes, const Signal& input, TubeAt tubeAt)
{
    Signal out = input;
    for (int offset = 0; offset < (int) out.size(); offset += chunk)
    {
        // The target is set again before every chunk, even when it has not changed, so a repeated
        // request must not start a new fade.
        tubes.setTarget (tubeAt (offset));
        float* channels[1] { out.data() + offset };
        tubes.process (channels, 1, std::min (chunk, (int) out.size() - offset), saturation, 0.0f);
    }
    return out;
}

TEST (TubeSwitch, WithoutAChangeItIsTheTubeStageAlone)
{
    TubeSwitch tubes;
    tubes.prepare (fs);
    tubes.reset (3);
    EXPECT_EQ (tubes.getTubeType(), 3);
    EXPECT_FALSE (tubes.isCrossfading());
    // Equal latency means the switch adds no delay of its own to the stage's latency.
    EXPECT_EQ (tubes.getLatency(), ReferenceStage (3).stage.getLatency());

    const auto input = noise (chunk * 20, 0.5f);
    EXPECT_EQ (runSwitch (tubes, input, [] (int) { return 3; }), ReferenceStage (3).process (input));
}

TEST (TubeSwitch, TubeChangesCrossfadeOneAfterAnother)
{
    constexpr int length = 960;  // 20 ms at 48 kHz
    TubeSwitch tubes;
    tubes.prepare (fs);
    tubes.reset (0);

    const auto input = noise (chunk * 60, 0.5f);
    auto slice = [&] (int from, int to) { return Signal (input.begin() + from, input.begin() + to); };

    const int firstChange = chunk * 10;              // to "EL84"
    const int secondChange = firstChange + chunk * 5; // to "6V6", 5.3 ms later
    // 640 + 960 = 1600, which is chunk 25. The change asked for at 960 (chunk 15) is held back
    // until then.
    const int secondStart = firstChange + length;     // acted on once the first fade has ended

    const auto out = runSwitch (tubes, input, [&] (int offset) { return offset < firstChange ? 0 : offset < secondChange ? 4 : 5; });

    ReferenceStage ax7 (0), el84 (4), v6 (5);
    // The old stage keeps running through the fade, so its reference reaches secondStart. Each new
    // stage's reference starts from reset at the sample where its fade begins.
    const auto a = ax7.process (slice (0, secondStart));
    const auto b = el84.process (slice (firstChange, (int) input.size()));
    const auto c = v6.process (slice (secondStart, (int) input.size()));

    for (int i = 0; i < firstChange; ++i)
        ASSERT_EQ (out[(size_t) i], a[(size_t) i]) << i;

    // First sample of the fade: 1/L of the new stage; last: all of it.
    const float first = a[(size_t) firstChange] + (b[0] - a[(size_t) firstChange]) / (float) length;
    EXPECT_NEAR (out[(size_t) firstChange], first, 1.0e-6f);
    for (int i = firstChange; i < secondStart; ++i)
    {
        // The weight runs from 1/960 on the fade's first sample up to 960/960 on sample 1599,
        // where the output is the new stage alone.
        const float w = (float) (i - firstChange + 1) / (float) length;
        const float expected = a[(size_t) i] + (b[(size_t) (i - firstChange)] - a[(size_t) i]) * w;
        ASSERT_NEAR (out[(size_t) i], expected, 1.0e-6f) << i;
    }
    EXPECT_NEAR (out[(size_t) secondStart - 1], b[(size_t) (secondStart - 1 - firstChange)], 1.0e-7f);

    // The second change fades from "EL84" to "6V6" in a fade of its own.
    for (int i = secondStart; i < secondStart + length; ++i)
    {
        const float w = (float) (i - secondStart + 1) / (float) length;
        const float from = b[(size_t) (i - firstChange)];
        const float expected = from + (c[(size_t) (i - secondStart)] - from) * w;
        ASSERT_NEAR (out[(size_t) i], expected, 1.0e-6f) << i;
    }
    // Once the second fade ends, only the "6V6" stage is heard.
    for (int i = secondStart + length; i < (int) input.size(); ++i)
        ASSERT_EQ (out[(size_t) i], c[(size_t) (i - secondStart)]) << i;
}

TEST (TubeSwitch, OfTheChangesAskedForDuringACrossfadeTheLastWins)
{
    // 0 -> 4, then 2 and 5 asked for while that fade runs: 2 is never heard.
    const auto input = noise (chunk * 60, 0.5f);
    TubeSwitch asked, direct;
    for (auto* t : { &asked, &direct })
    {
        t->prepare (fs);
        t->reset (0);
    }
    // Tube 2 is asked for during chunks 12–13 (samples 768–895), inside the 0→4 fade (640–1599).
    // By the time that fade ends, 5 has replaced it, so the output matches asking for 5 directly.
    const auto a = runSwitch (asked, input, [] (int offset) { return offset < chunk * 10 ? 0 : offset < chunk * 12 ? 4 : offset < chunk * 14 ? 2 : 5; });
    const auto b = runSwitch (direct, input, [] (int offset) { return offset < chunk * 10 ? 0 : offset < chunk * 12 ? 4 : 5; });
    EXPECT_EQ (a, b);
    EXPECT_EQ (asked.getTubeType(), 5);
}

TEST (TubeSwitch, ACrossfadeLastsTwentyMillisecondsOfThePreparedRate)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        TubeSwitch tubes;
        tubes.prepare (rate);
        tubes.reset (0);
        tubes.setTarget (1);
        // The reported type stays the old one until the fade finishes.
        EXPECT_EQ (tubes.getTubeType(), 0);
        int samples = 0;
        float silence[1] {};
        float* channels[1] { silence };
        while (tubes.isCrossfading())
        {
            // One sample per call makes the count exact, for example 882 at 44100 Hz and 1920 at
            // 96000 Hz.
            tubes.process (channels, 1, 1, saturation, 0.0f);
            ++samples;
        }
        EXPECT_EQ (samples, (int) std::lround (0.02 * rate)) << rate;
        EXPECT_EQ (tubes.getTubeType(), 1);
    }
}

TEST (TubeSwitch, ClearAfterFaultLeavesBothStagesAsFromReset)
{
    const auto input = noise (chunk * 10, 0.5f, 5);
    TubeSwitch used, fresh;
    for (auto* t : { &used, &fresh })
    {
        t->prepare (fs);
        t->reset (2);
    }
    // Noise with a different seed leaves the used switch holding state from other audio.
    runSwitch (used, noise (chunk * 20, 0.5f, 4), [] (int) { return 2; });
    used.clearAfterFault();
    // After clearAfterFault, the used switch must give the same output as one freshly reset to
    // tube 2.
    EXPECT_EQ (runSwitch (used, input, [] (int) { return 2; }), runSwitch (fresh, input, [] (int) { return 2; }));
}
} // namespace
