#pragma once

#include "engine/AirStage.h"
#include "engine/ChunkRamp.h"
#include "engine/DelayedDryMixer.h"
#include "engine/FatterStage.h"
#include "engine/PickupLoad.h"
#include "engine/TubeHype.h"
#include "engine/TubeSwitch.h"
#include "engine/VoicingStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The controls in working units, as the processor reads them from its
// parameters once per block. The defaults are unity gains, saturation 0,
// every optional stage off ("DI", no "Air", "Fatter" or "Tube Hype", the
// INPUT source), fully wet and the power on.
struct ChainSettings
{
    float inputGain = 1.0f;    // linear
    int load = 0;              // "DI", "AMP", "CABLE"
    int tube = 0;              // index into the tube models
    float saturation = 0.0f;   // 0..1
    float air = 0.0f;          // 0..1
    float fatter = 0.0f;       // 0..1
    bool hype = false;
    int source = 0;            // source voicing: source and its option
    int option = 0;
    float mix = 1.0f;          // wet proportion, 0..1
    float outputGain = 1.0f;   // linear
    bool power = true;         // "Power" on and the host not bypassing
};

// What the meters show after a block.
struct ChainMeters
{
    float inputLevel = 0.0f;     // input peak, linear, falling with a 0.3 s time constant
    float outputLevel = 0.0f;    // output peak, the same way
    float gainReduction = 0.0f;  // the block's largest "Tube Hype" reduction, dB; 0 while the power is off
};

// The engine's signal path, DSP only: the block frame (targets once per
// block, chunks of 64 samples, meters) around the chain of stages.
class SignalChain
{
public:
    // A rate of 0 or less counts as 48 kHz. Call reset afterwards.
    void prepare (double sampleRate);
    // Every control at its setting at once, every state cleared, the meters at 0.
    void reset (const ChainSettings& settings);
    // One or two channels of any length, in place. The settings are the
    // block's targets: changes glide from there.
    void process (float* const* channels, int numChannels, int numSamples, const ChainSettings& settings) noexcept;

    // The wet path's delay in samples, which the dry path matches.
    int getLatency() const { return tubes.getLatency(); }
    const ChainMeters& getMeters() const noexcept { return meters; }

private:
    // Calls apply (smoother, value) for each smoothed control and the value
    // the settings give it.
    template <typename Apply>
    void forEachSmoothed (const ChainSettings& settings, Apply apply) noexcept;
    void setTargets (const ChainSettings& settings) noexcept;
    void processChunk (float* const* channels, int numChannels, int numSamples) noexcept;
    void clearAfterFault() noexcept;

    double sampleRate = 48000.0;

    LinearSmoother inputGain, saturation, hype, fatterAmount, airAmount, outputGain, power;
    float mixTarget = 1.0f;

    PickupLoad pickupLoad;
    TubeSwitch tubes;
    FatterStage fatter;
    AirStage air;
    VoicingStage voicing;
    TubeHype tubeHype;
    DelayedDryMixer dryWetMixer;

    struct Peaks
    {
        float input = 0.0f, output = 0.0f, gainReduction = 0.0f;
    };
    Peaks blockPeaks;
    ChainMeters meters;
};
