// Audio through the hosted plug-in: it sounds, stays finite, and its bypasses
// keep the output aligned with the latency the host compensates for.
#include "MessageThread.h"
#include "PluginFixture.h"

#include <cmath>

using namespace hosttest;

namespace
{
struct AudioCase
{
    const char* label;
    double sampleRate;
    int blockSize;
    bool mono;
};

void PrintTo (const AudioCase& c, std::ostream* os)
{
    *os << c.label;
}

const AudioCase audioCases[] = {
    { "Stereo48k512", 48000.0, 512, false },
    { "Stereo44k1Odd333", 44100.0, 333, false },
    { "Mono48k64", 48000.0, 64, true },
    { "Mono44k1Block1000", 44100.0, 1000, true },
};

juce::AudioProcessor::BusesLayout layoutFor (bool mono)
{
    const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}

// Largest difference between out[i] and in[i - delay] over [from, to).
float misalignment (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int delay, int from, int to)
{
    float worst = 0.0f;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            worst = juce::jmax (worst, std::abs (out.getSample (ch, i) - in.getSample (ch, i - delay)));
    return worst;
}

} // namespace

class PluginAudio : public PluginFixture<::testing::TestWithParam<AudioCase>>
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        if (HasFatalFailure())
            return;
        const auto& c = GetParam();
        ASSERT_TRUE (prepare (*plugin, c.sampleRate, c.blockSize, layoutFor (c.mono)));
        channels = c.mono ? 1 : 2;
        latency = plugin->getLatencySamples();
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            release (*plugin);
    }

    // Moves a control from the host, plays noise, and checks that once the control's
    // fade (50 ms at most) is over, the output is the input delayed by the latency.
    void expectDelayedDryAfter (juce::AudioProcessorParameter& control, float value)
    {
        const auto& c = GetParam();
        ASSERT_GT (latency, 0);
        setFromHost (control, value);

        const int length = (int) c.sampleRate / 2;
        const auto input = noise (channels, length, 0.5f, 1234);
        const auto output = run (*plugin, input, c.blockSize);

        const int from = (int) (0.2 * c.sampleRate);
        EXPECT_LT (misalignment (input, output, latency, from, length), 1.0e-5f);
    }

    int channels = 2;
    int latency = 0;
};

TEST_P (PluginAudio, ASineComesOutFiniteAudibleAndProcessed)
{
    const auto& c = GetParam();
    const int length = (int) c.sampleRate; // one second
    const auto input = sine (channels, length, c.sampleRate, 440.0, 0.5f);
    const auto output = run (*plugin, input, c.blockSize);

    ASSERT_TRUE (allFinite (output));
    const int settled = length / 2;
    EXPECT_GT (rms (output, settled, length), 0.05f) << "the effect must not swallow the signal";

    // At the default settings the tube stage is working: the output is more than the delayed input.
    EXPECT_GT (misalignment (input, output, latency, settled, length), 1.0e-3f);
}

TEST_P (PluginAudio, PowerOffGivesTheInputDelayedByTheReportedLatency)
{
    expectDelayedDryAfter (parameter ("Power"), 0.0f);
}

TEST_P (PluginAudio, HostBypassGivesTheInputDelayedByTheReportedLatency)
{
    // A host keeps compensating the reported latency while its bypass is on; an
    // undelayed pass-through would then come out early.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    expectDelayedDryAfter (*bypass, 1.0f);
}

TEST_P (PluginAudio, LoudNonsenseInputNeverProducesNonFiniteOutput)
{
    const auto& c = GetParam();
    auto input = noise (channels, (int) c.sampleRate / 4, 1000.0f, 7);
    for (int ch = 0; ch < channels; ++ch)
    {
        input.setSample (ch, 100, std::numeric_limits<float>::quiet_NaN());
        input.setSample (ch, 2000, std::numeric_limits<float>::infinity());
        input.setSample (ch, 4000, -std::numeric_limits<float>::infinity());
    }
    const auto output = run (*plugin, input, c.blockSize);
    EXPECT_TRUE (allFinite (output));

    // And the plug-in recovers: a plain sine afterwards comes out audible.
    const auto after = run (*plugin, sine (channels, (int) c.sampleRate / 2, c.sampleRate, 220.0, 0.5f), c.blockSize);
    EXPECT_TRUE (allFinite (after));
    EXPECT_GT (rms (after, after.getNumSamples() / 2, after.getNumSamples()), 0.05f);
}

INSTANTIATE_TEST_SUITE_P (Host, PluginAudio, ::testing::ValuesIn (audioCases),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });
