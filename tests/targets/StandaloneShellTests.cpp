// The standalone program's shell (JUCE's StandalonePluginHolder, patched in
// platform/) between an audio device and the effect. A device can hand a block
// over with other channel counts than it started with: JACK recounts its ports
// on the message thread while its process thread plays. It also restarts with
// whatever ports are connected at the moment, counts the effect may not take.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "tests/common/BareProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace
{
constexpr int deviceBlockSize = 64;
constexpr double deviceSampleRate = 48000.0;
constexpr float garbage = 123.0f;

// Mono to mono or stereo to stereo, as the product takes, stereo at first; the
// input goes through untouched: the device's outputs show what the shell
// handed the effect.
class PassThroughProcessor final : public BareProcessor
{
public:
    PassThroughProcessor()
        : BareProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        const auto output = layout.getMainOutputChannelSet();
        return (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo())
               && layout.getMainInputChannelSet() == output;
    }

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        lastBlockChannels = buffer.getNumChannels();
    }

    void prepareToPlay (double, int) override
    {
        preparedIns = getTotalNumInputChannels();
        preparedOuts = getTotalNumOutputChannels();
        preparedSupported = isBusesLayoutSupported (getBusesLayout());
    }

    // The layout it was last prepared with, and the channels of its last block.
    int preparedIns = -1, preparedOuts = -1, lastBlockChannels = -1;
    bool preparedSupported = false;

    void releaseResources() override {}

    const juce::String getName() const override { return "Pass-through"; }
};

// Two inputs and two outputs; it plays only when the test hands it a block.
class TestDevice final : public juce::AudioIODevice
{
public:
    TestDevice() : AudioIODevice ("Test device", "Test") {}
    ~TestDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "in 1", "in 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { deviceSampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { deviceBlockSize }; }
    int getDefaultBufferSize() override { return deviceBlockSize; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        activeIns = ins;
        activeOuts = outs;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr && callback == nullptr)
        {
            newCallback->audioDeviceAboutToStart (this);
            callback = newCallback;
        }
    }

    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return deviceBlockSize; }
    double getCurrentSampleRate() override { return deviceSampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Ports connected or disconnected: JACK restarts with the ones now connected.
    void reconnect (int numIns, int numOuts)
    {
        auto* old = callback;
        stop();
        activeIns.clear();
        activeIns.setRange (0, numIns, true);
        activeOuts.clear();
        activeOuts.setRange (0, numOuts, true);
        start (old);
    }

    // One block, as the device's own thread would hand it over.
    void play (const float* const* ins, int numIns, float* const* outs, int numOuts, int numSamples)
    {
        callback->audioDeviceIOCallbackWithContext (ins, numIns, outs, numOuts, numSamples, {});
    }

private:
    juce::BigInteger activeIns, activeOuts;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class TestDeviceType final : public juce::AudioIODeviceType
{
public:
    TestDeviceType() : AudioIODeviceType ("Test") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Test device" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new TestDevice(); }
};

// A block handed over with these counts; the device started with 2 and 2.
struct BlockCase
{
    const char* name;
    int numIns, numOuts, numSamples;
};

std::ostream& operator<< (std::ostream& out, const BlockCase& c)
{
    return out << c.name << " (" << c.numIns << " in, " << c.numOuts << " out, " << c.numSamples << " samples)";
}

const BlockCase blockCases[] = {
    { "AsStarted", 2, 2, deviceBlockSize },
    { "FewerChannels", 1, 1, deviceBlockSize },
    // The effect's second input is missing: silence, not the first one again.
    { "FewerInputs", 1, 2, deviceBlockSize },
    { "MoreChannels", 3, 3, deviceBlockSize },
    { "NoInputs", 0, 2, deviceBlockSize },
    { "FewerOutputsThanInputs", 2, 1, deviceBlockSize },
    // Longer than the device's block size: the shell splits it.
    { "FewerChannelsInALongBlock", 1, 1, deviceBlockSize * 5 / 2 },
    { "MoreChannelsInALongBlock", 3, 3, deviceBlockSize * 5 / 2 },
};

// Each input channel carries its own ramp, so a channel that lands elsewhere shows.
float inputSample (int channel, int index)
{
    return 0.25f * (float) (channel + 1) + 0.0001f * (float) index;
}

// The device, playing `fromChannels` in and out (2, as set up, or 1: a mono
// device, or JACK with one port connected), restarted with these active
// channels; the effect should then play the counts it is prepared with.
struct DeviceCase
{
    const char* name;
    int fromChannels, numIns, numOuts, effectChannels;
};

std::ostream& operator<< (std::ostream& out, const DeviceCase& c)
{
    return out << c.name << " (from " << c.fromChannels << ", then " << c.numIns << " in, " << c.numOuts << " out)";
}

const DeviceCase deviceCases[] = {
    // Counts the effect cannot take, with fewer than two outputs: it goes on
    // in the layout it had.
    { "NothingConnected", 2, 0, 0, 2 },
    { "NoOutputs", 2, 2, 0, 2 },
    { "OneOutput", 2, 2, 1, 2 },
    { "OneInputNoOutputs", 2, 1, 0, 2 },
    { "NothingConnectedAfterMono", 1, 0, 0, 1 },
    { "NoOutputsAfterMono", 1, 2, 0, 1 },
    { "OneOutputAfterMono", 1, 2, 1, 1 },
    // Counts it takes are played as they are.
    { "Mono", 2, 1, 1, 1 },
    { "StereoAfterMono", 1, 2, 2, 2 },
    { "OneInTwoOutAfterMono", 1, 1, 2, 2 },
    // Two outputs or more: its first two channels are played in stereo, the
    // rest are silent, whatever it played before.
    { "FourChannels", 2, 4, 4, 2 },
    { "FourChannelsAfterMono", 1, 4, 4, 2 },
    { "TwoInThreeOutAfterMono", 1, 2, 3, 2 },
    { "ThreeInTwoOutAfterMono", 1, 3, 2, 2 },
    { "NoInputsThreeOutAfterMono", 1, 0, 3, 2 },
};

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        holder = std::make_unique<juce::StandalonePluginHolder> (nullptr, false);
        // The user unticked "Mute audio input".
        holder->getMuteInputValue() = false;
        holder->muteInput = false;

        auto& devices = holder->deviceManager;
        devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
        devices.setCurrentAudioDeviceType ("Test", true);
        auto setup = devices.getAudioDeviceSetup();
        setup.inputDeviceName = setup.outputDeviceName = "Test device";
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, 2, true);
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, 2, true);
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        setup.sampleRate = deviceSampleRate;
        setup.bufferSize = deviceBlockSize;
        ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");

        device = dynamic_cast<TestDevice*> (devices.getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
        ASSERT_TRUE (device->isPlaying());
        ASSERT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2);
        ASSERT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    }

    // Plays one block with these counts and checks what comes out of the
    // device, the effect playing `effectChannels` in and out. JUCE's player
    // feeds the one input of a device that started with one to every input of
    // the effect (`oneInputToAll`).
    void playAndCheck (int numIns, int numOuts, int numSamples, int effectChannels, bool oneInputToAll = false)
    {
        juce::AudioBuffer<float> inputs (numIns, numSamples), outputs (numOuts, numSamples);
        for (int ch = 0; ch < numIns; ++ch)
            for (int i = 0; i < numSamples; ++i)
                inputs.setSample (ch, i, inputSample (ch, i));
        for (int ch = 0; ch < numOuts; ++ch)
            juce::FloatVectorOperations::fill (outputs.getWritePointer (ch), garbage, numSamples);

        // Pointer arrays exactly as long as the counts handed over, so that a read
        // past them is a heap overflow to AddressSanitizer.
        std::unique_ptr<const float*[]> inPointers (new const float*[(size_t) numIns]);
        std::unique_ptr<float*[]> outPointers (new float*[(size_t) numOuts]);
        for (int ch = 0; ch < numIns; ++ch)
            inPointers[(size_t) ch] = inputs.getReadPointer (ch);
        for (int ch = 0; ch < numOuts; ++ch)
            outPointers[(size_t) ch] = outputs.getWritePointer (ch);

        // The effect must still be fed the counts it was started with: JUCE's
        // player asserts that, and an assertion in the output fails the test.
        device->play (inPointers.get(), numIns, outPointers.get(), numOuts, numSamples);

        for (int ch = 0; ch < numOuts; ++ch)
        {
            // An output the effect plays carries its input, or silence where the
            // device handed over no such input; the others are zeroed.
            const int input = oneInputToAll ? 0 : ch;
            const bool heard = ch < effectChannels && input < numIns;
            for (int i = 0; i < numSamples; ++i)
            {
                const float expected = heard ? inputSample (input, i) : 0.0f;
                ASSERT_EQ (outputs.getSample (ch, i), expected) << "output " << ch + 1 << ", sample " << i;
            }
        }
    }

    std::unique_ptr<juce::StandalonePluginHolder> holder;
    TestDevice* device = nullptr;
};

class StandaloneShell : public ShellFixture, public ::testing::WithParamInterface<BlockCase>
{
};

TEST_P (StandaloneShell, PlaysTheChannelsTheDeviceHandsOverAndSilenceForTheRest)
{
    const auto& c = GetParam();
    playAndCheck (c.numIns, c.numOuts, c.numSamples, 2);
}

class StandaloneShellRestart : public ShellFixture, public ::testing::WithParamInterface<DeviceCase>
{
};

TEST_P (StandaloneShellRestart, PreparesTheEffectWithALayoutItTakesAndPlaysTheDevicesChannels)
{
    const auto& c = GetParam();
    auto& effect = dynamic_cast<PassThroughProcessor&> (*holder->processor);

    if (c.fromChannels != 2)
    {
        device->reconnect (c.fromChannels, c.fromChannels);
        ASSERT_EQ (effect.preparedOuts, c.fromChannels);
    }

    device->reconnect (c.numIns, c.numOuts);
    ASSERT_TRUE (device->isPlaying());

    // JUCE's player, left to itself, would ask for the device's counts and
    // assert when the effect refuses them.
    EXPECT_TRUE (effect.preparedSupported);
    EXPECT_EQ (effect.preparedIns, c.effectChannels);
    EXPECT_EQ (effect.preparedOuts, c.effectChannels);

    playAndCheck (c.numIns, c.numOuts, deviceBlockSize, c.effectChannels, c.numIns == 1);
    // The player hands the effect the channels it was prepared with.
    EXPECT_EQ (effect.lastBlockChannels, c.effectChannels);
}

INSTANTIATE_TEST_SUITE_P (BlockCounts,
                          StandaloneShell,
                          ::testing::ValuesIn (blockCases),
                          [] (const ::testing::TestParamInfo<BlockCase>& param) { return std::string (param.param.name); });

INSTANTIATE_TEST_SUITE_P (DeviceCounts,
                          StandaloneShellRestart,
                          ::testing::ValuesIn (deviceCases),
                          [] (const ::testing::TestParamInfo<DeviceCase>& param) { return std::string (param.param.name); });
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PassThroughProcessor();
}
