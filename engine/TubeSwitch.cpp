/*
 * Changes tubes by running two TubeStages. One is heard, and during a fade the other processes a
 * copy of the input in scratch before the two are blended per sample. setTarget starts a fade only
 * when none is running; process counts the fade down and makes the incoming stage the heard one
 * when it ends.
 */
#include "engine/TubeSwitch.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

TubeSwitch::TubeSwitch()
{
    prepare (48000.0);
}

void TubeSwitch::prepare (double fs)
{
    for (auto& stage : stages)
        stage.prepare (fs);
    // The fade lasts 20 ms of samples, which is 960 at 48 kHz. The minimum of 1 keeps the fade
    // weight from dividing by zero.
    crossfadeLength = std::max (1, (int) std::lround (0.02 * fs));
}

void TubeSwitch::reset (int tube)
{
    activeStage = 0;
    crossfadeRemaining = 0;
    stages[0].setTubeType (tube);
    stages[0].reset();
    stages[1].reset();
}

void TubeSwitch::setTarget (int tube) noexcept
{
    // A request during a fade, or for the tube already heard, changes nothing.
    if (crossfadeRemaining <= 0 && tube != stages[activeStage].getTubeType())
    {
        auto& incoming = stages[1 - activeStage];
        incoming.setTubeType (tube);
        incoming.reset();
        crossfadeRemaining = crossfadeLength;
    }
}

void TubeSwitch::process (float* const* channels, int numChannels, int numSamples,
                          float saturation, float hype) noexcept
{
    assert (numSamples > 0 && numSamples <= maxChunkSamples);
    auto& active = stages[activeStage];
    if (crossfadeRemaining <= 0)
    {
        active.process (channels, numChannels, numSamples, saturation, hype);
        return;
    }

    for (int c = 0; c < numChannels; ++c)
        std::memcpy (scratch[c], channels[c], (size_t) numSamples * sizeof (float));

    active.process (channels, numChannels, numSamples, saturation, hype);
    stages[1 - activeStage].process (scratchChannels, numChannels, numSamples, saturation, hype);

    // Sample k of the fade (from 1) takes k / length of the incoming stage.
    const int remaining = crossfadeRemaining;
    const float length = (float) crossfadeLength;
    for (int c = 0; c < numChannels; ++c)
    {
        float* a = channels[c];
        const float* b = scratch[c];
        for (int i = 0; i < numSamples; ++i)
        {
            // With length 960 and 960 remaining, the first sample takes 1/960 of the incoming
            // stage. The clamp holds w at 1 past the fade's end within its last chunk.
            const float w = juce::jlimit (0.0f, 1.0f, 1.0f - (float) (remaining - 1 - i) / length);
            a[i] += (b[i] - a[i]) * w;
        }
    }

    crossfadeRemaining -= numSamples;
    if (crossfadeRemaining <= 0)
    {
        activeStage = 1 - activeStage;
        crossfadeRemaining = 0;
    }
}

void TubeSwitch::clearAfterFault() noexcept
{
    stages[0].reset();
    stages[1].reset();
}

int TubeSwitch::getLatency() const
{
    return stages[0].getLatency();
}
