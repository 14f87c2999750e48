// The hosted plug-in under the load a busy session puts on it: audio blocks on
// one thread, automation of every parameter on a second, saves, restores and
// program choices on a third, all at once for a bounded time. Run under
// ThreadSanitizer it also shows the plug-in's threads sharing data safely.
#include "MessageThread.h"
#include "PluginFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

using namespace hosttest;

namespace
{
// How far each of the three threads has come, read while they run.
struct Progress
{
    std::atomic<long> blocks { 0 }, moves { 0 }, saves { 0 }, choices { 0 };

    // As much as the test needs to call the threads overlapped.
    bool enough() const { return blocks.load() > 100 && moves.load() > 100 && saves.load() > 0 && choices.load() > 0; }
};

// A few seconds by default; the sanitizer runs ask for longer.
double stressSeconds()
{
    if (const char* text = std::getenv ("TT_STRESS_SECONDS"))
        if (const double seconds = std::atof (text); seconds > 0.0)
            return seconds;
    return 3.0;
}

constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 256;

// Any output that stays exactly zero this long, while noise goes in, is stuck:
// no setting mutes the effect, and a fault silences one block at most.
constexpr int longestAllowedSilence = (int) (sampleRate / 4);

struct AudioReport
{
    long blocks = 0;
    long nonFiniteBlocks = 0;
    long firstNonFiniteBlock = -1;
    int longestSilence = 0; // samples of exactly-zero output in a row
};

AudioReport playNoiseUntil (juce::AudioPluginInstance& plugin, const std::atomic<bool>& stop, Progress& progress)
{
    // Host block sizes vary between callbacks; none exceeds the prepared size.
    const int blockSizes[] = { maxBlockSize, 64, 1, 200, 17, 128 };
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());

    juce::AudioBuffer<float> block (channels, maxBlockSize);
    juce::MidiBuffer midi;
    juce::Random random (2024);
    AudioReport report;
    int silence = 0;

    while (! stop.load())
    {
        const int n = blockSizes[report.blocks % (long) std::size (blockSizes)];
        block.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                block.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

        plugin.processBlock (block, midi);
        midi.clear();

        bool finite = true, allZero = true;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float s = block.getSample (ch, i);
                finite = finite && std::isfinite (s);
                allZero = allZero && s == 0.0f;
            }

        if (! finite && report.nonFiniteBlocks++ == 0)
            report.firstNonFiniteBlock = report.blocks;
        silence = allZero ? silence + n : 0;
        report.longestSilence = juce::jmax (report.longestSilence, silence);
        ++report.blocks;
        ++progress.blocks;
    }
    return report;
}

// Host automation: any parameter, any value, in the host's own thread.
long automateUntil (const juce::Array<juce::AudioProcessorParameter*>& parameters, const std::atomic<bool>& stop, Progress& progress)
{
    std::mt19937 rng (7);
    std::uniform_int_distribution<int> pick (0, parameters.size() - 1);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    long moves = 0;

    while (! stop.load())
    {
        auto* parameter = parameters[pick (rng)];
        if (moves % 16 == 0)
        {
            // Now and then a touch from the host's own controls, with a gesture.
            setFromHost (*parameter, value (rng));
        }
        else
        {
            parameter->setValue (value (rng));
        }
        ++moves;
        ++progress.moves;
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return moves;
}

struct ProgramReport
{
    long saves = 0;
    long restores = 0;
    long choices = 0;
};

// Saves, restores of earlier saves, and program choices, as a user working a session makes them.
ProgramReport workProgramsUntil (juce::AudioPluginInstance& plugin, const std::atomic<bool>& stop, Progress& progress)
{
    std::mt19937 rng (11);
    const int numPrograms = juce::jmax (1, plugin.getNumPrograms());
    std::vector<juce::MemoryBlock> saved;
    ProgramReport report;

    while (! stop.load())
    {
        switch (rng() % 3)
        {
            case 0:
            {
                juce::MemoryBlock state;
                onMessageThread ([&] { plugin.getStateInformation (state); });
                if (saved.size() < 8)
                    saved.push_back (std::move (state));
                else
                    saved[rng() % saved.size()] = std::move (state);
                ++report.saves;
                ++progress.saves;
                break;
            }
            case 1:
                if (! saved.empty())
                {
                    const auto& state = saved[rng() % saved.size()];
                    onMessageThread ([&] { plugin.setStateInformation (state.getData(), (int) state.getSize()); });
                    ++report.restores;
                }
                break;
            default:
            {
                const int index = (int) (rng() % (unsigned) numPrograms);
                onMessageThread ([&] { plugin.setCurrentProgram (index); });
                ++report.choices;
                ++progress.choices;
                break;
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2 + (int) (rng() % 10)));
    }
    return report;
}

} // namespace

class PluginStress : public PluginFixture<>
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (prepare (*plugin, sampleRate, maxBlockSize));
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            release (*plugin);
    }
};

TEST_F (PluginStress, AudioAutomationAndProgramsAtOnceKeepTheOutputFiniteAndAlive)
{
    const auto parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 12);

    std::atomic<bool> stop { false };
    AudioReport audio;
    long moves = 0;
    ProgramReport programs;

    Progress progress;

    std::thread audioThread ([&] { audio = playNoiseUntil (*plugin, stop, progress); });
    std::thread automationThread ([&] { moves = automateUntil (parameters, stop, progress); });
    std::thread programThread ([&] { programs = workProgramsUntil (*plugin, stop, progress); });

    // The set time, and on a busy machine as long again as the threads need
    // to overlap as much as asked below (up to a generous limit).
    std::this_thread::sleep_for (std::chrono::duration<double> (stressSeconds()));
    const auto overtime = std::chrono::steady_clock::now();
    while (! progress.enough() && std::chrono::steady_clock::now() - overtime < std::chrono::seconds (180))
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    stop = true;
    audioThread.join();
    automationThread.join();
    programThread.join();

    // The three threads really overlapped.
    EXPECT_GT (audio.blocks, 100);
    EXPECT_GT (moves, 100);
    EXPECT_GT (programs.saves, 0);
    EXPECT_GT (programs.choices, 0);

    EXPECT_EQ (audio.nonFiniteBlocks, 0) << "first at block " << audio.firstNonFiniteBlock << " of " << audio.blocks;
    EXPECT_LT (audio.longestSilence, longestAllowedSilence) << "samples of silent output in a row";

    // Afterwards it is still a working effect: powered, fully wet, a sine comes out audible.
    const int current = plugin->getCurrentProgram();
    EXPECT_GE (current, 0);
    EXPECT_LT (current, plugin->getNumPrograms());

    setFromHost (parameter ("Power"), 1.0f);
    setFromHost (parameter ("Mix"), 1.0f);
    if (auto* bypass = plugin->getBypassParameter())
        setFromHost (*bypass, 0.0f);
    settle (*plugin);

    const int length = (int) sampleRate / 2;
    const auto output = run (*plugin, sine (2, length, sampleRate, 440.0, 0.5f), maxBlockSize);
    EXPECT_GT (rms (output, length / 2, length), 0.01f);
}
