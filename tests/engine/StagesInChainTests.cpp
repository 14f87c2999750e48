#include "engine/TarnelTubeProcessor.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>


using namespace enginetest;


TEST (StagesInChain, PublishedGainReductionIsZeroWhilePowerIsOff)
{
    struct Case
    {
        float power;
        bool reductionShown;
    };
    const Case cases[] = { { 1.0f, true }, { 0.0f, false } };

    for (const auto& c : cases)
    {
        TarnelTubeProcessor processor;
        setParameter (processor, "hype", 1.0f);
        setParameter (processor, "power", c.power);
        processor.prepareToPlay (48000.0, 256);

        // A loud burst after a quiet stretch makes "Tube Hype" reduce.
        run (processor, sine (48000, 1000.0, 48000.0, 0.01f), 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float largest = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            const auto burst = noise (256, 0.7f, (unsigned) b);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, burst.data(), 256);
            processor.processBlock (buffer, midi);
            const float shown = processor.gainReduction.load();
            largest = std::max (largest, shown);
            if (! c.reductionShown)
            {
                ASSERT_EQ (shown, 0.0f) << "block " << b;
            }
        }
        if (c.reductionShown)
        {
            EXPECT_GT (largest, 3.0f);
        }
    }
}

TEST (StagesInChain, SourceChangeFadesTheVoicingInOver30ms)
{
    // Silence, then a tone that starts in the block where the option changes
    // from GUITAR "DI" to "AMP" (same trim). Past the voicing the chain is
    // linear here (no "Tube Hype", "Fatter" or "Air", full mix), so the
    // switching engine's difference from an unvoiced one is the difference of
    // an engine voiced for "AMP" all along, scaled by the fade.
    const int block = 64, silentBlocks = 20, fade = 1440; // 30 ms at 48 kHz
    Signal input ((size_t) (silentBlocks * block), 0.0f);
    const auto tone = sine (4096, 2500.0, 48000.0, 0.3f);
    input.insert (input.end(), tone.begin(), tone.end());

    auto makeEngine = [] (float source, float option) {
        auto engine = std::make_unique<TarnelTubeProcessor>();
        setParameter (*engine, "fatter", 0.0f);
        setParameter (*engine, "air", 0.0f);
        setParameter (*engine, "hype", 0.0f);
        setParameter (*engine, "saturation", 0.0f);
        setParameter (*engine, "source", source);
        setParameter (*engine, "subsource", option);
        engine->prepareToPlay (48000.0, block);
        return engine;
    };
    auto plain = makeEngine (0.0f, 0.0f), voiced = makeEngine (1.0f, 1.0f), switching = makeEngine (1.0f, 0.0f);
    const Signal head (input.begin(), input.begin() + silentBlocks * block);
    const Signal tail (input.begin() + silentBlocks * block, input.end());
    run (*plain, head, block);
    run (*voiced, head, block);
    run (*switching, head, block);
    setParameter (*switching, "subsource", 1.0f);

    const auto p = run (*plain, tail, block)[0];
    const auto v = run (*voiced, tail, block)[0];
    const auto s = run (*switching, tail, block)[0];
    double largestVoicing = 0.0;
    for (size_t i = 0; i < tail.size(); ++i)
    {
        // The fade moves in 64-sample chunks, interpolated inside each.
        const int chunk = (int) i / 64;
        const double w0 = std::min (1.0, chunk * 64.0 / fade), w1 = std::min (1.0, (chunk + 1) * 64.0 / fade);
        const double w = w0 + (w1 - w0) * ((double) (i % 64) + 1.0) / 64.0;
        ASSERT_NEAR (s[i] - p[i], (v[i] - p[i]) * w, 2.0e-5) << "sample " << i;
        largestVoicing = std::max (largestVoicing, (double) std::abs (v[i] - p[i]));
    }
    EXPECT_GT (largestVoicing, 0.01); // the voicing does change this tone
}

TEST (StagesInChain, EveryStageOnStaysFiniteAndBounded)
{
    struct Case
    {
        double rate;
        int block, channels;
        float inputDb;
    };
    const Case cases[] = {
        { 48000.0, 64, 2, 0.0f },
        { 44100.0, 333, 1, 24.0f },
        { 96000.0, 512, 2, 24.0f },
        { 22050.0, 7, 2, -24.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block << ", " << c.channels << " channels");
        TarnelTubeProcessor processor;
        setParameter (processor, "fatter", 100.0f);
        setParameter (processor, "air", 100.0f);
        setParameter (processor, "hype", 1.0f);
        setParameter (processor, "saturation", 100.0f);
        setParameter (processor, "input", c.inputDb);
        setParameter (processor, "load", 1.0f);
        setParameter (processor, "source", 2.0f);
        setParameter (processor, "subsource", 1.0f);
        processor.prepareToPlay (c.rate, c.block);

        // Full-scale noise, a low tone and DC: every stage works hard.
        Signal input = noise ((int) c.rate / 2, 0.7f, 3);
        const auto low = sine ((int) c.rate / 2, 40.0, c.rate, 1.0f);
        input.insert (input.end(), low.begin(), low.end());
        input.insert (input.end(), (size_t) c.rate / 2, 1.0f);
        const auto out = run (processor, input, c.block, c.channels);
        for (const auto& channel : out)
            for (float x : channel)
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 100.0f) << x;
    }
}
