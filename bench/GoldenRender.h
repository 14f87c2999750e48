#pragma once

// A fixed render of the whole engine, shared by the golden render test and
// tt_render_output, so that a speed change can be checked bit for bit.
#include "bench/ProcessorSettings.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace goldenrender
{
// One fixed render: its rate, its channels, whether every stage is on,
// whether the controls move (see automate) and whether their changes overlap.
// The moving settings also fold the three meter values read after each block
// into the hash.
struct Setting
{
    const char* name;
    double sampleRate;
    int numChannels;
    bool everyStage;
    bool moving;
    bool overlapping;
};

constexpr Setting settings[] = {
    { "defaults", 48000.0, 2, false, false, false },
    { "stages", 48000.0, 2, true, false, false },
    { "moving", 48000.0, 2, true, true, false },
    { "mono", 48000.0, 1, true, false, false },
    { "moving-44k", 44100.0, 2, true, true, true },
    { "moving-mono-96k", 96000.0, 1, true, true, true },
};

inline const Setting* findSetting (const std::string& name)
{
    for (const auto& s : settings)
        if (name == s.name)
            return &s;
    return nullptr;
}

inline bool isSetting (const std::string& s)
{
    return findSetting (s) != nullptr;
}

// FNV-1a 64 over the raw bits of every sample, in the order given.
struct Fnv1a64
{
    std::uint64_t value = 0xcbf29ce484222325ull;

    void add (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            value ^= (bits >> (8 * b)) & 0xffu;
            value *= 0x100000001b3ull;
        }
    }
};

// Block lengths of the moving settings: below, at and above the engine's
// 64-sample chunk, so odd chunk lengths run too.
constexpr int movingBlockSizes[] = { 64, 37, 1, 200, 13, 64, 511, 2, 96, 63 };

// Parameters of a moving setting at a block starting at sample t: the
// saturation glides every block; on a slower grid the tube, "Tube Hype", the
// load, the source, "Power", "Mix", "Fatter", "Air" and the gains move too.
// With overlapping changes the first 8 ms of each tube change ask for the
// tube three further on, the next 8 ms for the next one, then for the tube
// itself (requests that arrive while a 20 ms crossfade runs), and "Power"
// goes off while "Tube Hype" reduces.
inline void automate (TarnelTubeProcessor& processor, int block, long t, double sampleRate, bool overlapping)
{
    const double seconds = (double) t / sampleRate;
    int tube = (int) (seconds * 2.0);
    if (overlapping)
    {
        const double sinceChange = std::fmod (seconds, 0.5);
        tube += sinceChange < 0.008 ? 3 : sinceChange < 0.016 ? 1 : 0;
    }
    setParameterPlain (processor.apvts, params::id::saturation, 50.0f + 40.0f * std::sin ((float) block * 0.05f));
    setParameterPlain (processor.apvts, params::id::tube, (float) (tube % 6));
    setParameterPlain (processor.apvts, params::id::hype, (float) ((int) seconds % 2));
    setParameterPlain (processor.apvts, params::id::load, (float) ((int) (seconds / 0.7) % 3));
    setParameterPlain (processor.apvts, params::id::source, (float) ((int) (seconds / 1.1) % 7));
    setParameterPlain (processor.apvts, params::id::subsource, (float) ((int) (seconds / 0.9) % 4));
    const double powerPhase = overlapping ? 0.5 : 0.0;
    setParameterPlain (processor.apvts, params::id::power, std::fmod (seconds + powerPhase, 1.3) < 1.1 ? 1.0f : 0.0f);
    setParameterPlain (processor.apvts, params::id::mix, 60.0f + 40.0f * (float) std::sin (seconds * 3.0));
    setParameterPlain (processor.apvts, params::id::fatter, 50.0f + 50.0f * (float) std::sin (seconds * 2.3));
    setParameterPlain (processor.apvts, params::id::air, 50.0f + 50.0f * (float) std::cos (seconds * 1.7));
    setParameterPlain (processor.apvts, params::id::input, 6.0f * (float) std::sin (seconds * 4.1));
    setParameterPlain (processor.apvts, params::id::output, -3.0f * (float) std::sin (seconds * 2.9));
}

// Renders <seconds> of noise plus a 110 Hz sine (a seeded noise per channel)
// through a fresh engine in one of the settings above: "defaults"; "stages"
// (every stage on); "moving" (every stage on, automated, odd block lengths);
// "mono" (every stage on, one channel); "moving-44k" and "moving-mono-96k"
// (as "moving", with overlapping changes, at other rates and in mono).
// Returns the hash of the interleaved output (and, in the moving settings, of
// the meters after each block); the samples go to *out when given.
inline std::uint64_t render (const std::string& name, double seconds, std::vector<float>* out = nullptr)
{
    const Setting& setting = *findSetting (name);
    const double sampleRate = setting.sampleRate;
    const int numChannels = setting.numChannels;

    TarnelTubeProcessor processor;
    if (setting.everyStage)
        benchsettings::setEveryStage (processor);
    processor.prepareToPlay (sampleRate, 64);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    const long total = (long) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, 512);
    juce::MidiBuffer midi;
    Fnv1a64 hash;
    if (out != nullptr)
        out->clear();

    long start = 0;
    for (int block = 0; start < total; ++block)
    {
        const int wanted = setting.moving ? movingBlockSizes[(size_t) block % std::size (movingBlockSizes)] : 64;
        const int n = (int) std::min ((long) wanted, total - start);
        buffer.setSize (numChannels, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const float sine = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0
                                                        * (double) (start + i) / sampleRate);
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, sine + noise (rng));
        }

        if (setting.moving)
            automate (processor, block, start, sampleRate, setting.overlapping);

        processor.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < numChannels; ++c)
            {
                const float y = buffer.getSample (c, i);
                hash.add (y);
                if (out != nullptr)
                    out->push_back (y);
            }
        if (setting.moving)
        {
            hash.add (processor.inputLevel.load());
            hash.add (processor.outputLevel.load());
            hash.add (processor.gainReduction.load());
        }
        start += n;
    }
    return hash.value;
}
} // namespace goldenrender
