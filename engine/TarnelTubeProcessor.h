#pragma once

#include "engine/SignalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The plug-in around the signal chain: parameters, read once per block into
// the chain's settings; programs, state, buses, the editor and the meter
// values the editor polls.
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

    // The deepest element a restored state may hold, the root being level 1:
    // ours hold two, the rest is room for elements of a later version.
    static constexpr int deepestStateLevel = 32;

    // The longest XML text a restored state may hold: ours hold about 540
    // bytes, the rest is room for attributes of a later version.
    static constexpr int largestStateText = 64 * 1024;

    juce::AudioProcessorValueTreeState apvts;

    // Meters, written once per block by the audio thread.
    std::atomic<float> inputLevel { 0.0f };     // input peak, linear
    std::atomic<float> outputLevel { 0.0f };    // output peak, linear
    std::atomic<float> gainReduction { 0.0f };  // largest "Tube Hype" reduction of the last block, dB

private:
    void runBlock (juce::AudioBuffer<float>& buffer, bool hostBypassed) noexcept;
    // The parameters' values as the chain's settings; the host's bypass turns
    // the power off.
    ChainSettings readSettings (bool hostBypassed) const noexcept;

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

    bool isPrepared = false;

    std::atomic<int> currentProgram { 0 };
    std::atomic<int> pendingProgram { -1 };

    SignalChain chain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnelTubeProcessor)
};
