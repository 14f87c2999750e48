// The engine alone, stereo, at common rates and block sizes. "xRealtime" is
// how many times faster than real time one core runs it.
#include "bench/ProcessorSettings.h"
#include "tests/common/StateBlobs.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <ctime>
#include <random>

namespace
{
// CPU time of the calling thread, as the benchmark's own timing counts it.
double threadSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
#else
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

// args: sample rate, block size, moving (0 = default parameters; 1 =
// saturation automated every block and the tube switched once a second),
// stages (1 = every stage on: "Fatter" 60 %, "Air" 50 %, BASS "AMP" voicing,
// "Tube Hype" and "Mix" 80 %).
void processorBlocks (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    const bool moving = state.range (2) != 0;
    const bool everyStage = state.range (3) != 0;

    juce::ScopedJuceInitialiser_GUI juceInit;
    TarnelTubeProcessor processor;
    if (everyStage)
        benchsettings::setEveryStage (processor);
    processor.prepareToPlay (sampleRate, blockSize);

    // One second of stereo programme-like noise, played in a loop.
    const int length = (int) sampleRate;
    juce::AudioBuffer<float> source (2, length);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            source.setSample (c, i, d (rng));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int blocksPerSecond = std::max (1, length / blockSize);
    int position = 0, block = 0, tube = 0;

    const double startSeconds = threadSeconds();
    for (auto _ : state)
    {
        if (position + blockSize > length)
            position = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, blockSize);
        position += blockSize;

        if (moving)
        {
            setParameterPlain (processor.apvts, params::id::saturation,
                               50.0f + 40.0f * std::sin ((float) block * 0.05f));
            if (block % blocksPerSecond == 0)
                setParameterPlain (processor.apvts, params::id::tube, (float) (tube++ % 6));
        }
        ++block;

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // A plain ratio (audio time over CPU time), not a rate per second.
    const double cpuSeconds = threadSeconds() - startSeconds;
    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["xRealtime"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
}

// Restoring a state on the message thread: the processor's own (kind 0); the
// costliest text it still reads, filled to the bound with what the
// framework's XML reader is slowest on (kind 1); and that text one byte
// longer, which it refuses unread (kind 2). Read kinds 1 and 2 against 0.
void stateRestore (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    TarnelTubeProcessor source, target;
    benchsettings::setEveryStage (source);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    const auto kind = state.range (0);
    if (kind > 0)
        blob = stateblobs::withEntitiesToLength (blob, TarnelTubeProcessor::largestStateText + (kind == 2 ? 1 : 0));
    state.counters["bytes"] = (double) blob.getSize();

    for (auto _ : state)
        target.setStateInformation (blob.getData(), (int) blob.getSize());
}
} // namespace

BENCHMARK (stateRestore)->ArgName ("kind")->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

BENCHMARK (processorBlocks)
    ->ArgNames ({ "rate", "block", "moving", "stages" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 }, { 0, 1 }, { 0 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (processorBlocks)
    ->ArgNames ({ "rate", "block", "moving", "stages" })
    ->ArgsProduct ({ { 48000, 96000 }, { 64, 512 }, { 0 }, { 1 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
