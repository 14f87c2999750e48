// What the open editor costs the message thread while its meters move: the
// product editor in a real window at a window scale (width / 1200), its engine
// fed a loud, swelling sine at real-time pace from a second thread.
// "cpuShare" is the message thread's CPU time over the wall time (1.0 = one
// core fully busy). Needs an X display large enough for the window (1800 x 840
// at scale 1.5). TT_EDITOR_BENCH_SECONDS sets the measured time per scale
// (default 20).
#include "bench/JuceBenchmarkMain.h"
#include "bench/ProcessorSettings.h"
#include "update/Fetcher.h"
#include "update/UpdateFiles.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

// JUCE's own blocking dispatch, the one a running program's message loop uses
// (runDispatchLoopUntil polls with 1 ms sleeps, which would dominate the figure).
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// Runs the message loop as a program does, blocking until the next message,
// for about the given time (the editor's timers wake it at least every 33 ms).
void runMessageLoopFor (double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

double measuredSeconds()
{
    const char* text = std::getenv ("TT_EDITOR_BENCH_SECONDS");
    const double seconds = text != nullptr ? std::atof (text) : 0.0;
    return seconds > 0.0 ? seconds : 20.0;
}

// Plays blocks into the engine at the pace a device would ask for them. The
// level swells between -26 and about 0 dBFS every two seconds, so the needles
// sweep, and "Tube Hype" is on, so the reduction LEDs move too.
class AudioFeeder
{
public:
    explicit AudioFeeder (TarnelTubeProcessor& p) : processor (p)
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioFeeder()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        double phase = 0.0;
        long sample = 0;

        while (running)
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                const double swell = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) sample / (2.0 * sampleRate));
                const float amplitude = (float) (0.05 + 0.9 * swell);
                phase += juce::MathConstants<double>::twoPi * 110.0 / sampleRate;
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, amplitude * (float) std::sin (phase));
            }
            processor.processBlock (buffer, midi);

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    TarnelTubeProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

// args: window scale in percent.
void editorMessageThread (benchmark::State& state)
{
    const double scale = (double) state.range (0) / 100.0;
    const int width = juce::roundToInt (1200.0 * scale), height = juce::roundToInt (560.0 * scale);

    // Unless told otherwise, the editor's update check stays on this machine.
    juce::TemporaryFile updateDir;
    const bool ownUpdateDir = std::getenv ("HALVERN_UPDATE_DIR") == nullptr;
    if (ownUpdateDir)
    {
        updateDir.getFile().createDirectory();
        ::setenv ("HALVERN_UPDATE_DIR", updateDir.getFile().getFullPathName().toRawUTF8(), 1);
    }
    if (std::getenv ("HALVERN_UPDATE_FEED") == nullptr)
        ::setenv ("HALVERN_UPDATE_FEED", "http://127.0.0.1:9/feed.json", 1);


    TarnelTubeProcessor processor;
    setParameterPlain (processor.apvts, params::id::hype, 1.0f);
    setParameterPlain (processor.apvts, params::id::input, 9.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, height);
    // Unmanaged, so no window manager moves, decorates or shrinks it.
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    if (editor->getWidth() != width || editor->getHeight() != height)
    {
        state.SkipWithError ("the editor did not take the window size");
        return;
    }

    {
        AudioFeeder feeder (processor);
        runMessageLoopFor (1.0); // first paints, caches filled

        for (auto _ : state)
        {
            const double cpu0 = threadCpuSeconds(), wall0 = wallSeconds();
            runMessageLoopFor (measuredSeconds());
            const double cpu = threadCpuSeconds() - cpu0, wall = wallSeconds() - wall0;

            state.SetIterationTime (wall);
            state.counters["cpuShare"] = wall > 0.0 ? cpu / wall : 0.0;
        }
    }

    editor.reset();
    hvupdate::waitForUpdateWork (hvupdate::shutdownWaitMs); // nothing writes into a removed folder
    updateDir.getFile().deleteRecursively();
    if (ownUpdateDir)
        ::unsetenv ("HALVERN_UPDATE_DIR"); // the next run makes its own
}
} // namespace

BENCHMARK (editorMessageThread)
    ->ArgName ("scalePercent")
    ->Arg (60)
    ->Arg (100)
    ->Arg (125)
    ->Arg (150)
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);

int main (int argc, char** argv)
{
    return runBenchmarksInJuceSession (argc, argv);
}
