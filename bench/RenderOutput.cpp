// Renders the engine's output for a fixed test signal, so that a speed change
// can be checked against the output of the code before it:
//   tt_render_output render <defaults|stages|moving|mono> <seconds> <file>
//   tt_render_output compare <file a> <file b>
// The signal is 48 kHz stereo noise plus a 110 Hz sine, in 64-sample blocks.
#include "bench/ProcessorSettings.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace
{
using benchsettings::setParameter;

int render (const std::string& setting, double seconds, const char* path)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 64;
    const bool mono = setting == "mono";
    const int numChannels = mono ? 1 : 2;

    juce::ScopedJuceInitialiser_GUI juceInit;
    TarnelTubeProcessor processor;
    if (setting != "defaults")
        benchsettings::setEveryStage (processor);
    processor.prepareToPlay (sampleRate, blockSize);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    const int total = (int) (seconds * sampleRate);
    std::vector<float> out;
    out.reserve ((size_t) total * (size_t) numChannels);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0, block = 0; start + blockSize <= total; start += blockSize, ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float sine = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * (start + i) / sampleRate);
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, sine + noise (rng));
        }

        if (setting == "moving")
        {
            // Saturation glides every block, the tube changes twice a second
            // and "Tube Hype" switches once a second.
            setParameter (processor, "saturation", 50.0f + 40.0f * std::sin ((float) block * 0.05f));
            if (block % 375 == 0)
                setParameter (processor, "tube", (float) ((block / 375) % 6));
            if (block % 750 == 0)
                setParameter (processor, "hype", (float) ((block / 750) % 2));
        }

        processor.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < numChannels; ++c)
                out.push_back (buffer.getSample (c, i));
    }

    std::ofstream file (path, std::ios::binary);
    file.write (reinterpret_cast<const char*> (out.data()), (std::streamsize) (out.size() * sizeof (float)));
    return file ? 0 : 1;
}

std::vector<float> readSamples (const char* path)
{
    std::ifstream file (path, std::ios::binary | std::ios::ate);
    std::vector<float> samples ((size_t) file.tellg() / sizeof (float));
    file.seekg (0);
    file.read (reinterpret_cast<char*> (samples.data()), (std::streamsize) (samples.size() * sizeof (float)));
    return samples;
}

int compare (const char* pathA, const char* pathB)
{
    const auto a = readSamples (pathA), b = readSamples (pathB);
    if (a.size() != b.size() || a.empty())
    {
        std::printf ("lengths differ: %zu and %zu samples\n", a.size(), b.size());
        return 1;
    }

    double maxDiff = 0.0, peak = 0.0, sumDiff2 = 0.0, sumSignal2 = 0.0;
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double d = std::abs ((double) a[i] - (double) b[i]);
        maxDiff = std::max (maxDiff, d);
        peak = std::max (peak, std::abs ((double) a[i]));
        sumDiff2 += d * d;
        sumSignal2 += (double) a[i] * a[i];
        differing += a[i] != b[i] ? 1 : 0;
    }
    std::printf ("samples %zu, differing %zu, max abs difference %.3g (peak %.3g), difference %.1f dB below the signal\n",
                 a.size(), differing, maxDiff, peak,
                 sumDiff2 > 0.0 ? 10.0 * std::log10 (sumSignal2 / sumDiff2) : INFINITY);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 5 && std::strcmp (argv[1], "render") == 0)
        return render (argv[2], std::atof (argv[3]), argv[4]);
    if (argc == 4 && std::strcmp (argv[1], "compare") == 0)
        return compare (argv[2], argv[3]);
    std::fprintf (stderr, "usage: %s render <defaults|stages|moving|mono> <seconds> <file>\n"
                          "       %s compare <file a> <file b>\n", argv[0], argv[0]);
    return 2;
}
