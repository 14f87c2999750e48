// Renders the engine's output for a fixed test signal, so that a speed change
// can be checked against the output of the code before it:
//   tt_render_output render <setting> <seconds> <file>
//   tt_render_output hash <setting|all> <seconds>
//   tt_render_output compare <file a> <file b>
// The render is the golden render of the engine tests (bench/GoldenRender.h);
// "hash" prints the same hashes as that test for the same duration; the
// settings are listed there.
#include "bench/GoldenRender.h"

#include <juce_events/juce_events.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
int render (const std::string& setting, double seconds, const char* path)
{
    std::vector<float> out;
    const auto hash = goldenrender::render (setting, seconds, &out);
    std::ofstream file (path, std::ios::binary);
    file.write (reinterpret_cast<const char*> (out.data()), (std::streamsize) (out.size() * sizeof (float)));
    std::printf ("%s %g s: %016" PRIx64 "\n", setting.c_str(), seconds, hash);
    return file ? 0 : 1;
}

int printHashes (const std::string& setting, double seconds)
{
    for (const auto& s : goldenrender::settings)
        if (setting == "all" || setting == s.name)
            std::printf ("%s %g s: %016" PRIx64 "\n", s.name, seconds, goldenrender::render (s.name, seconds));
    return 0;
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
        differing += std::memcmp (&a[i], &b[i], sizeof (float)) != 0 ? 1 : 0;
    }
    std::printf ("samples %zu, differing bits in %zu, max abs difference %.3g (peak %.3g), difference %.1f dB below the signal\n",
                 a.size(), differing, maxDiff, peak,
                 sumDiff2 > 0.0 ? 10.0 * std::log10 (sumSignal2 / sumDiff2) : INFINITY);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    if (argc == 5 && std::strcmp (argv[1], "render") == 0 && goldenrender::isSetting (argv[2]))
        return render (argv[2], std::atof (argv[3]), argv[4]);
    if (argc == 4 && std::strcmp (argv[1], "hash") == 0 && (goldenrender::isSetting (argv[2]) || std::strcmp (argv[2], "all") == 0))
        return printHashes (argv[2], std::atof (argv[3]));
    if (argc == 4 && std::strcmp (argv[1], "compare") == 0)
        return compare (argv[2], argv[3]);
    std::fprintf (stderr, "usage: %s render <setting> <seconds> <file>\n"
                          "       %s hash <setting|all> <seconds>\n"
                          "       %s compare <file a> <file b>\n"
                          "settings:", argv[0], argv[0], argv[0]);
    for (const auto& s : goldenrender::settings)
        std::fprintf (stderr, " %s", s.name);
    std::fprintf (stderr, "\n");
    return 2;
}
