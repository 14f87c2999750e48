// What a host learns from scanning and instantiating the bundle: identity,
// channel layouts, MIDI and latency.
#include "MessageThread.h"
#include "PluginFixture.h"

using namespace hosttest;

// Fails at once if the built bundle directory is missing, printing its path, so the scan is never
// run against nothing. The description must then exist before any of its fields are read.
TEST (PluginScan, FindsOneEffectWithTheProductIdentity)
{
    ASSERT_TRUE (pluginBundle().isDirectory()) << pluginBundle().getFullPathName();
    const auto description = scannedDescription();
    ASSERT_TRUE (description.has_value());

    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->name, "Tarnel Tube");
    EXPECT_EQ (description->manufacturerName, "Halvern");
    // The version must equal the TT_PROJECT_VERSION build macro, so the scanned bundle and the
    // test are built from the same project version.
    EXPECT_EQ (description->version, TT_PROJECT_VERSION);
    EXPECT_EQ (description->category, "Fx");
    EXPECT_FALSE (description->isInstrument);
    // The scan reports two channels each way, matching the one stereo bus per direction checked
    // below.
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
}

using PluginInstance = PluginFixture<>;

// Each test gets a new, unprepared instance from the fixture. The tail length is compared exactly
// with zero.
TEST_F (PluginInstance, TakesNoMidiSendsNoneAndHasNoTail)
{
    EXPECT_EQ (plugin->getName(), "Tarnel Tube");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_FALSE (plugin->isMidiEffect());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

// True selects input buses and false selects output buses.
TEST_F (PluginInstance, StartsWithOneStereoBusEachWay)
{
    EXPECT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
}

namespace
{
// Channel sets are made on use: a static AudioChannelSet would outlive JUCE's leak check.
using ChannelSetMaker = juce::AudioChannelSet (*)();

// One bus layout to try. The two makers build the input and output sets, and accepted is the
// result expected from both the check and the set call.
struct LayoutCase
{
    const char* label;
    ChannelSetMaker input, output;
    bool accepted;
};

// Lets gtest print a failing case by its label instead of its raw bytes.
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.label;
}

// Only matching mono or stereo pairs are accepted. Mismatched pairs are refused, and so are
// matching sets with more channels.
const LayoutCase layoutCases[] = {
    { "MonoToMono", &juce::AudioChannelSet::mono, &juce::AudioChannelSet::mono, true },
    { "StereoToStereo", &juce::AudioChannelSet::stereo, &juce::AudioChannelSet::stereo, true },
    { "MonoToStereo", &juce::AudioChannelSet::mono, &juce::AudioChannelSet::stereo, false },
    { "StereoToMono", &juce::AudioChannelSet::stereo, &juce::AudioChannelSet::mono, false },
    { "QuadToQuad", &juce::AudioChannelSet::quadraphonic, &juce::AudioChannelSet::quadraphonic, false },
    { "SurroundToSurround", &juce::AudioChannelSet::create5point1, &juce::AudioChannelSet::create5point1, false },
};
} // namespace

// The fixture's Base is TestWithParam, so each layout case gets its own fresh instance and no
// prepare.
class PluginLayout : public PluginFixture<::testing::TestWithParam<LayoutCase>>
{
};

TEST_P (PluginLayout, IsAcceptedOnlyWhenInputMatchesMonoOrStereoOutput)
{
    const auto& c = GetParam();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input());
    layout.outputBuses.add (c.output());

    // Layout queries and changes run on the message thread, and the lambda's result is handed
    // back.
    const bool supported = onMessageThread ([&] { return plugin->checkBusesLayoutSupported (layout); });
    EXPECT_EQ (supported, c.accepted);

    // A refused layout must leave the plug-in as it was; an accepted one must be taken.
    const bool applied = onMessageThread ([&] { return plugin->setBusesLayout (layout); });
    // Setting the layout must agree with the check: taken exactly when the check accepted it.
    EXPECT_EQ (applied, c.accepted);
    const auto now = onMessageThread ([&] { return plugin->getBusesLayout(); });
    if (c.accepted)
    {
        EXPECT_EQ (now.getMainInputChannelSet(), c.input());
        EXPECT_EQ (now.getMainOutputChannelSet(), c.output());
    }
    else
    {
        // A refused layout leaves the stereo layout the instance starts with, as checked in
        // StartsWithOneStereoBusEachWay.
        EXPECT_EQ (now.getMainInputChannelSet(), juce::AudioChannelSet::stereo());
        EXPECT_EQ (now.getMainOutputChannelSet(), juce::AudioChannelSet::stereo());
    }
}

// The label names each case, as in Host/PluginLayout.IsAccepted...MonoToMono.
INSTANTIATE_TEST_SUITE_P (Host, PluginLayout, ::testing::ValuesIn (layoutCases),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

// The parameter is the sample rate to prepare at.
class PluginLatency : public PluginFixture<::testing::TestWithParam<double>>
{
};

TEST_P (PluginLatency, IsTheOversamplingDelayAtEveryRate)
{
    const int expected = oversamplingLatency();
    // A zero expectation would let an instance that reports no latency pass, so it stops the test.
    ASSERT_GT (expected, 0);

    ASSERT_TRUE (prepare (*plugin, GetParam(), 512));
    EXPECT_EQ (plugin->getLatencySamples(), expected);

    // A second prepare at another block size keeps it.
    ASSERT_TRUE (prepare (*plugin, GetParam(), 64));
    EXPECT_EQ (plugin->getLatencySamples(), expected);
    // This fixture has no TearDown of its own, so the prepared instance is released here.
    release (*plugin);
}

// Rates are truncated to whole numbers for the name, so 44100.0 becomes "44100Hz".
INSTANTIATE_TEST_SUITE_P (Host, PluginLatency, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& testCase) { return std::to_string ((int) testCase.param) + "Hz"; });
