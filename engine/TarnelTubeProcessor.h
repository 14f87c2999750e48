#pragma once

#include "engine/Biquad.h"
#include "engine/AirStage.h"
#include "engine/DelayedDryMixer.h"
#include "engine/FatterStage.h"
#include "engine/PickupLoad.h"
#include "engine/TubeHype.h"
#include "engine/TubeSwitch.h"
#include "engine/VoicingStage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The audio engine: parameters, the block frame around the processing chain,
// programs, state and the meter values the editor polls.
class TarnelTubeProcessor : public juce::AudioProcessor,
                            public juce::AsyncUpdater
{
public:
    TarnelTubeProcessor();
    ~TarnelTubeProcessor() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The host's own bypass: the same as "Power" off, so the bypassed output
    // stays aligned with the latency the host compensates.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState apvts;

    // Meters, written once per block by the audio thread.
    std::atomic<float> inputLevel { 0.0f };     // input peak, linear
    std::atomic<float> outputLevel { 0.0f };    // output peak, linear
    std::atomic<float> gainReduction { 0.0f };  // largest "Tube Hype" reduction of the last block, dB

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static constexpr int maxChunk = 64;

    void snapSmoothers();
    void runBlock (juce::AudioBuffer<float>& buffer, bool hostBypassed) noexcept;
    void processChunk (float* const* channels, int numChannels, int numSamples) noexcept;
    void clearChainFault() noexcept;
    void setVoicing (int source, int option, bool snap);

    std::atomic<float>* inputRaw = nullptr;
    std::atomic<float>* loadRaw = nullptr;
    std::atomic<float>* tubeRaw = nullptr;
    std::atomic<float>* saturationRaw = nullptr;
    std::atomic<float>* airRaw = nullptr;
    std::atomic<float>* fatterRaw = nullptr;
    std::atomic<float>* hypeRaw = nullptr;
    std::atomic<float>* mixRaw = nullptr;
    std::atomic<float>* outputRaw = nullptr;
    std::atomic<float>* powerRaw = nullptr;
    std::atomic<float>* sourceRaw = nullptr;
    std::atomic<float>* subsourceRaw = nullptr;

    double sampleRate = 48000.0;
    int reportedLatency = 0;
    bool isPrepared = false;

    std::atomic<int> currentProgram { 0 };
    std::atomic<int> pendingProgram { -1 };

    Smoother inputGainSmoother, outputGainSmoother, saturationSmoother, airSmoother, fatterSmoother,
             hypeSmoother;

    PickupLoad pickupLoad;

    TubeSwitch tubes;

    // The low-end and high-end enhancers.
    FatterStage fatter;
    AirStage air;

    // Source voicing: its filters, the installed row, the source and option it
    // was installed for, and its wet and trim smoothers.
    VoicingStage voicing;

    Smoother powerSmoother;
    float mixTarget = 1.0f;

    // The glue compressor.
    TubeHype tubeHype;

    DelayedDryMixer dryWetMixer;

    float blockInputPeak = 0.0f;
    float blockOutputPeak = 0.0f;
    float blockGainReduction = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnelTubeProcessor)
};
