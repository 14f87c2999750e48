#pragma once

#include "engine/Parameters.h"
#include "engine/TarnelTubeProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>
#include <vector>

namespace enginetest
{
using Signal = std::vector<float>;

// Sets a parameter by plain value, as the host would; unlike the engine's
// helper it does not pass over an unknown ID.
inline void setParameter (TarnelTubeProcessor& processor, const char* id, float plainValue)
{
    setParameterPlain (*processor.apvts.getParameter (id), plainValue);
}

// The chain reduced to input gain, tube stage and output gain: "Fatter",
// "Air", voicing and "Tube Hype" all off.
inline void setPlainChain (TarnelTubeProcessor& processor)
{
    setParameter (processor, "fatter", 0.0f);
    setParameter (processor, "air", 0.0f);
    setParameter (processor, "hype", 0.0f);
    setParameter (processor, "source", 0.0f);
}

inline Signal sine (int numSamples, double frequency, double sampleRate, float amplitude, int startSample = 0)
{
    Signal s ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                     * (startSample + i) / sampleRate);
    return s;
}

inline Signal noise (int numSamples, float amplitude, unsigned seed = 3)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    Signal s ((size_t) numSamples);
    for (auto& x : s)
        x = d (rng);
    return s;
}

// Runs the same signal on every channel through the processor in blocks of
// blockSize; returns every channel's output.
inline std::vector<Signal> run (TarnelTubeProcessor& processor, const Signal& input, int blockSize, int numChannels = 2,
                                bool hostBypassed = false)
{
    std::vector<Signal> out ((size_t) numChannels, Signal (input.size()));
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (size_t offset = 0; offset < input.size(); offset += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, input.size() - offset);
        buffer.setSize (numChannels, n, false, false, true);
        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, 0, input.data() + offset, n);
        if (hostBypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        for (int c = 0; c < numChannels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, out[(size_t) c].begin() + (long) offset);
    }
    return out;
}
} // namespace enginetest
