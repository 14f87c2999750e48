#pragma once

#include "engine/Parameters.h"
#include "engine/SignalChain.h"

#include "EngineTestSupport.h"

#include <memory>
#include <vector>

namespace enginetest
{
// The parameters' defaults, read as the processor reads them.
inline ChainSettings defaultChain()
{
    ChainSettings s;
    s.saturation = params::percentToUnit (25.0f);
    s.air = params::percentToUnit (20.0f);
    s.fatter = params::percentToUnit (20.0f);
    return s;
}

// The defaults reduced to input gain, tube stage and output gain: "Fatter",
// "Air", voicing and "Tube Hype" all off.
inline ChainSettings plainChain()
{
    ChainSettings s = defaultChain();
    s.fatter = 0.0f;
    s.air = 0.0f;
    s.hype = false;
    s.source = 0;
    return s;
}

inline float gainOf (float dB)
{
    return juce::Decibels::decibelsToGain (dB);
}

// A chain prepared at the rate and reset to the settings (on the heap: it
// holds its stages' scratch).
inline std::unique_ptr<SignalChain> makeChain (double sampleRate, const ChainSettings& settings)
{
    auto chain = std::make_unique<SignalChain>();
    chain->prepare (sampleRate);
    chain->reset (settings);
    return chain;
}

// Runs the same signal on every channel through the chain in blocks of
// blockSize with the settings; returns every channel's output.
inline std::vector<Signal> runChain (SignalChain& chain, const Signal& input, int blockSize,
                                     const ChainSettings& settings, int numChannels = 2)
{
    std::vector<Signal> out ((size_t) numChannels, input);
    for (size_t offset = 0; offset < input.size(); offset += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, input.size() - offset);
        float* channels[2] {};
        for (int c = 0; c < numChannels; ++c)
            channels[c] = out[(size_t) c].data() + offset;
        chain.process (channels, numChannels, n, settings);
    }
    return out;
}
} // namespace enginetest
