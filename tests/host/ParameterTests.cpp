// The parameters as a host lists, names, shows and automates them.
#include "MessageThread.h"
#include "PluginFixture.h"

#include <vector>

using namespace hosttest;

namespace
{
// One shown text and the normalised value that must produce it.
struct ValueText
{
    float normalised;
    const char* text;
};

// The host's view of one of the plug-in's own parameters, checked against a fresh instance.
struct ParameterCase
{
    const char* id;
    const char* name;
    const char* label;
    float defaultValue; // normalised
    int steps;          // 0 where the host sees a continuous parameter (the framework shows integers so)
    std::vector<ValueText> texts;
};

// GoogleTest prints a case through this overload, so failure messages name the parameter by its ID
// instead of dumping every field.
void PrintTo (const ParameterCase& c, std::ostream* os)
{
    *os << c.id;
}

// The order of these entries must match the host's parameter list. Some texts test rounding: input
// at 17.5/48 is 17.5 - 24 = -6.5 dB on the -24 to 24 dB scale, saturation 0.125 shows 12.5 as "13
// %", and mix 0.995 shows 99.5 as "100 %".
const ParameterCase parameterCases[] = {
    { "power", "Power", "", 1.0f, 2, { { 0.0f, "Off" }, { 1.0f, "On" } } },
    { "source", "Source", "", 0.0f, 7,
      { { 0.0f, "INPUT" }, { 1.0f / 6, "GUITAR" }, { 2.0f / 6, "BASS" }, { 3.0f / 6, "PIANO" },
        { 4.0f / 6, "VOCALS" }, { 5.0f / 6, "DRUMS" }, { 1.0f, "MIX" } } },
    { "subsource", "Source Option", "", 0.0f, 0, { { 0.0f, "0" }, { 1.0f / 3, "1" }, { 1.0f, "3" } } },
    { "input", "Input", "dB", 0.5f, 0,
      { { 0.5f, "0.0 dB" }, { 1.0f, "24.0 dB" }, { 0.0f, "-24.0 dB" }, { 17.5f / 48, "-6.5 dB" } } },
    { "load", "Pickup Load", "", 0.0f, 3, { { 0.0f, "DI" }, { 0.5f, "AMP" }, { 1.0f, "CABLE" } } },
    { "tube", "Tube", "", 0.0f, 6,
      { { 0.0f, "12AX7" }, { 0.2f, "12AU7" }, { 0.4f, "12AT7" }, { 0.6f, "6SN7" }, { 0.8f, "EL84" }, { 1.0f, "6V6" } } },
    { "saturation", "Saturation", "%", 0.25f, 0,
      { { 0.25f, "25 %" }, { 0.004f, "0 %" }, { 0.125f, "13 %" }, { 1.0f, "100 %" } } },
    { "air", "Air", "%", 0.2f, 0, { { 0.2f, "20 %" }, { 0.0f, "0 %" } } },
    { "fatter", "Fatter", "%", 0.2f, 0, { { 0.2f, "20 %" }, { 0.555f, "56 %" } } },
    { "hype", "Tube Hype", "", 0.0f, 2, { { 0.0f, "Off" }, { 1.0f, "On" } } },
    { "mix", "Mix", "%", 1.0f, 0, { { 1.0f, "100 %" }, { 0.995f, "100 %" }, { 0.0f, "0 %" } } },
    { "output", "Output", "dB", 0.5f, 0, { { 0.5f, "0.0 dB" }, { 0.0f, "-24.0 dB" }, { 0.75f, "12.0 dB" } } },
};

// There are twelve cases. The wrapper appends Bypass and Program after them.
constexpr int ownParameterCount = (int) std::size (parameterCases);

// The number a VST3 host stores in its projects for a parameter with this ID.
juce::String hostNumberFor (const char* id)
{
    // The ID's hashCode is masked to 31 bits and cast to unsigned, so it prints as a non-negative
    // decimal.
    return juce::String ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);
}
} // namespace

using PluginParameters = PluginFixture<>;

// The names must match exactly in order, and the wrapper's bypass parameter must be the entry
// straight after the plug-in's own parameters.
TEST_F (PluginParameters, AreTheTwelveInOrderThenTheWrappersBypassAndProgram)
{
    const auto& parameters = plugin->getParameters();

    std::vector<std::string> names;
    for (auto* p : parameters)
        names.push_back (p->getName (1024).toStdString());

    std::vector<std::string> expected;
    for (const auto& c : parameterCases)
        expected.push_back (c.name);
    expected.push_back ("Bypass");
    expected.push_back ("Program");

    EXPECT_EQ (names, expected);

    ASSERT_EQ (parameters.size(), ownParameterCount + 2);
    EXPECT_EQ (plugin->getBypassParameter(), parameters[ownParameterCount]);
}

class PluginParameter : public PluginFixture<::testing::TestWithParam<ParameterCase>>
{
};

TEST_P (PluginParameter, HasItsNameUnitDefaultAndSteps)
{
    const auto& c = GetParam();
    auto* p = findParameter (*plugin, c.name);
    ASSERT_NE (p, nullptr);

    // Only the hosted wrapper type exposes the number the host stores, so the cast must succeed
    // before that number can be checked.
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
    ASSERT_NE (hosted, nullptr);
    EXPECT_EQ (hosted->getParameterID(), hostNumberFor (c.id)) << "the host number comes from the ID \"" << c.id << "\"";
    EXPECT_EQ (p->getLabel(), c.label);
    EXPECT_TRUE (p->isAutomatable());
    EXPECT_FLOAT_EQ (p->getDefaultValue(), c.defaultValue);
    EXPECT_FLOAT_EQ (p->getValue(), c.defaultValue) << "a fresh instance starts at the default";

    // For continuous parameters the step count is not checked, only that the parameter is not
    // discrete.
    if (c.steps == 0)
    {
        EXPECT_FALSE (p->isDiscrete());
    }
    else
    {
        EXPECT_TRUE (p->isDiscrete());
        EXPECT_EQ (p->getNumSteps(), c.steps);
    }
}

TEST_P (PluginParameter, ShowsItsValueTexts)
{
    const auto& c = GetParam();
    auto* p = findParameter (*plugin, c.name);
    ASSERT_NE (p, nullptr);

    // Each text is read through textOf, so it is computed on the message thread.
    for (const auto& t : c.texts)
        EXPECT_EQ (textOf (*p, t.normalised), t.text) << "at normalised value " << t.normalised;
}

TEST_P (PluginParameter, TurnsItsOwnTextsBackIntoValues)
{
    // Hosts let users type a value: each shown text must lead back to the value shown.
    const auto& c = GetParam();
    auto* p = findParameter (*plugin, c.name);
    ASSERT_NE (p, nullptr);

    for (const auto& t : c.texts)
    {
        // On the message thread, as a host parses typed text (see textOf).
        const float parsed = onMessageThread ([&] { return p->getValueForText (t.text); });
        // The round trip compares texts, not values. A parsed value anywhere that shows the same
        // text passes; for example, mix "100 %" may parse to 1.0 rather than 0.995.
        EXPECT_EQ (textOf (*p, parsed), t.text) << "typing \"" << t.text << "\"";
    }
}

// Each instance takes the parameter's ID as its name suffix, for example
// Host/PluginParameter.ShowsItsValueTexts/input.
INSTANTIATE_TEST_SUITE_P (Host, PluginParameter, ::testing::ValuesIn (parameterCases),
                          [] (const auto& testCase) { return std::string (testCase.param.id); });
