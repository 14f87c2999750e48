// Factory programs and saved sessions, as a host drives them.
#include "MessageThread.h"
#include "PluginFixture.h"

#include "platform/Platform.h"
#include "tests/common/StateBlobs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

using namespace hosttest;

namespace
{
// The nine parameters a program sets, in the order of ProgramRow::values.
const char* const programParameterNames[] = { "Input", "Pickup Load", "Tube",      "Saturation", "Air",
                                              "Fatter", "Tube Hype",  "Mix",       "Output" };

struct ProgramRow
{
    const char* name; // UTF-8
    std::array<const char*, 9> values; // as the host shows them
};

const ProgramRow programRows[] = {
    { "Default", { "0.0 dB", "DI", "12AX7", "25 %", "20 %", "20 %", "Off", "100 %", "0.0 dB" } },
    { "Vocal \u203a Warm Chain", { "0.0 dB", "DI", "12AU7", "20 %", "35 %", "20 %", "Off", "100 %", "0.0 dB" } },
    { "Vocal \u203a Air and Body", { "0.0 dB", "DI", "12AT7", "30 %", "55 %", "35 %", "Off", "100 %", "0.0 dB" } },
    { "Drums \u203a Glue Bus", { "0.0 dB", "DI", "EL84", "35 %", "20 %", "30 %", "On", "60 %", "0.0 dB" } },
    { "Drums \u203a Fat Snare", { "0.0 dB", "DI", "EL84", "60 %", "30 %", "45 %", "On", "75 %", "0.0 dB" } },
    { "Bass \u203a Round and Heavy", { "0.0 dB", "DI", "6SN7", "40 %", "0 %", "60 %", "Off", "100 %", "0.0 dB" } },
    { "Keys \u203a Tube Piano", { "0.0 dB", "DI", "12AX7", "40 %", "25 %", "20 %", "Off", "100 %", "0.0 dB" } },
    { "Synth \u203a Thick Pad", { "0.0 dB", "DI", "6V6", "50 %", "15 %", "45 %", "Off", "100 %", "0.0 dB" } },
    { "Mix Bus \u203a Tube Glue", { "0.0 dB", "DI", "12AX7", "18 %", "15 %", "15 %", "Off", "100 %", "0.0 dB" } },
    { "Mix Bus \u203a Hype It", { "0.0 dB", "DI", "6V6", "25 %", "20 %", "20 %", "On", "50 %", "0.0 dB" } },
    { "Master \u203a Gentle Glow", { "0.0 dB", "DI", "12AU7", "12 %", "20 %", "10 %", "Off", "40 %", "0.0 dB" } },
    { "Master \u203a Air and Weight", { "0.0 dB", "DI", "12AU7", "10 %", "40 %", "35 %", "Off", "100 %", "0.0 dB" } },
    { "Guitar \u203a Amp-Like Buffer", { "0.0 dB", "AMP", "12AX7", "15 %", "10 %", "10 %", "Off", "100 %", "0.0 dB" } },
    { "Guitar \u203a Fat Lead", { "0.0 dB", "DI", "6SN7", "55 %", "20 %", "45 %", "On", "100 %", "0.0 dB" } },
};

constexpr int numPrograms = (int) std::size (programRows);

// Hand edits on all twelve parameters (normalised values); load "CABLE" and input 6 dB are in no
// program row, so a program choice always shows.
struct Edit
{
    const char* name;
    float value;
};

const Edit handEdits[] = {
    { "Power", 0.0f },        { "Source", 5.0f / 6 }, { "Source Option", 2.0f / 3 }, { "Input", 30.0f / 48 },
    { "Pickup Load", 1.0f },  { "Tube", 0.4f },       { "Saturation", 0.77f },        { "Air", 0.88f },
    { "Fatter", 0.66f },      { "Tube Hype", 1.0f },  { "Mix", 0.33f },               { "Output", 21.0f / 48 },
};

std::vector<std::string> shownValues (juce::AudioPluginInstance& plugin, const std::vector<const char*>& names)
{
    std::vector<std::string> texts;
    for (const auto* name : names)
    {
        auto* p = findParameter (plugin, name);
        texts.push_back (p == nullptr ? std::string ("<missing>") : textOf (*p, p->getValue()).toStdString());
    }
    return texts;
}

std::vector<std::string> programValues (juce::AudioPluginInstance& plugin)
{
    return shownValues (plugin, { std::begin (programParameterNames), std::end (programParameterNames) });
}

std::vector<std::string> expectedValues (const ProgramRow& row)
{
    return { row.values.begin(), row.values.end() };
}

std::vector<float> allOwnValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (const auto& e : handEdits)
    {
        auto* p = findParameter (plugin, e.name);
        values.push_back (p == nullptr ? -1.0f : p->getValue());
    }
    return values;
}

void expectSameValues (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << handEdits[i].name;
}

class ProgramFixtureBase
{
protected:
    static bool choose (juce::AudioPluginInstance& plugin, int index)
    {
        onMessageThread ([&] { plugin.setCurrentProgram (index); });
        const auto applied = [&] {
            return plugin.getCurrentProgram() == index && programValues (plugin) == expectedValues (programRows[index]);
        };
        if (! waitUntil (plugin, applied))
            return false;

        // The values echo between the plug-in, the wrapper and the host for a while
        // after a program change; a user's next edit comes later than that.
        for (int i = 0; i < 5; ++i)
            settle (plugin);
        return applied();
    }

    static void editAll (juce::AudioPluginInstance& plugin)
    {
        for (const auto& e : handEdits)
            if (auto* p = findParameter (plugin, e.name))
                setFromHost (*p, e.value);
        settle (plugin);
    }
};
} // namespace

class PluginPrograms : public PreparedPluginFixture<>, protected ProgramFixtureBase
{
};

TEST_F (PluginPrograms, ListsTheFourteenFactoryNames)
{
    ASSERT_EQ (plugin->getNumPrograms(), numPrograms);
    for (int i = 0; i < numPrograms; ++i)
        EXPECT_EQ (plugin->getProgramName (i), juce::String (juce::CharPointer_UTF8 (programRows[i].name))) << "program " << i;
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

class PluginProgramChoice : public PreparedPluginFixture<::testing::TestWithParam<int>>, protected ProgramFixtureBase
{
};

TEST_P (PluginProgramChoice, SetsItsNineValuesOverHandEditsAndLeavesPowerAndSourceAlone)
{
    const int index = GetParam();
    const int before = (index + 7) % numPrograms;

    ASSERT_TRUE (choose (*plugin, before)) << "program " << before << " was not applied";
    editAll (*plugin);
    const std::vector<const char*> untouched = { "Power", "Source", "Source Option" };
    const auto untouchedBefore = shownValues (*plugin, untouched);

    EXPECT_TRUE (choose (*plugin, index)) << "program " << index << " was not applied";
    EXPECT_EQ (programValues (*plugin), expectedValues (programRows[index]));
    EXPECT_EQ (plugin->getCurrentProgram(), index);
    EXPECT_EQ (shownValues (*plugin, untouched), untouchedBefore);
}

INSTANTIATE_TEST_SUITE_P (Host, PluginProgramChoice, ::testing::Range (0, numPrograms));

namespace
{
struct StateCase
{
    const char* label;
    int program;     // chosen before saving; -1 keeps the fresh instance's
    bool handEdited; // all twelve values edited after the choice
    bool bypassed;   // the host's bypass on when saving (the wrapper keeps it in a block of its own)
};

void PrintTo (const StateCase& c, std::ostream* os)
{
    *os << c.label;
}

const StateCase stateCases[] = {
    { "Fresh", -1, false, false },
    { "ProgramOnly", 13, false, false },
    { "ProgramThenHandEdits", 5, true, false },
    { "ProgramHandEditsAndBypass", 5, true, true },
};
} // namespace

class PluginState : public PreparedPluginFixture<::testing::TestWithParam<StateCase>>, protected ProgramFixtureBase
{
};

TEST_P (PluginState, RoundTripsAllTwelveValuesAndTheProgramIndex)
{
    const auto& c = GetParam();
    if (c.program >= 0)
    {
        ASSERT_TRUE (choose (*plugin, c.program));
    }
    if (c.handEdited)
        editAll (*plugin);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    setFromHost (*plugin->getBypassParameter(), c.bypassed ? 1.0f : 0.0f);
    settle (*plugin);

    const auto savedValues = allOwnValues (*plugin);
    const int savedProgram = c.program >= 0 ? c.program : 0;
    ASSERT_EQ (plugin->getCurrentProgram(), savedProgram);

    juce::MemoryBlock first, second;
    onMessageThread ([&] { plugin->getStateInformation (first); });
    onMessageThread ([&] { plugin->getStateInformation (second); });
    EXPECT_EQ (first, second) << "saving twice without a change must give the same bytes";
    release (*plugin);

    // Restore into an instance that is somewhere else entirely.
    juce::String error;
    auto restored = createPlugin (error);
    ASSERT_NE (restored, nullptr) << error;
    ASSERT_TRUE (prepare (*restored, 44100.0, 512));
    ASSERT_TRUE (choose (*restored, 9));
    auto* power = findParameter (*restored, "Power");
    ASSERT_NE (power, nullptr);
    setFromHost (*power, c.handEdited ? 1.0f : 0.0f);
    auto* bypass = restored->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    setFromHost (*bypass, c.bypassed ? 0.0f : 1.0f);
    settle (*restored);

    onMessageThread ([&] { restored->setStateInformation (first.getData(), (int) first.getSize()); });
    settle (*restored);

    expectSameValues (allOwnValues (*restored), savedValues);
    EXPECT_EQ (restored->getCurrentProgram(), savedProgram);
    EXPECT_EQ (bypass->getValue() >= 0.5f, c.bypassed);

    release (*restored);
}

INSTANTIATE_TEST_SUITE_P (Host, PluginState, ::testing::ValuesIn (stateCases),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

namespace
{
// What a damaged or foreign project may hold where the effect's state belongs.
struct ForeignBlob
{
    const char* label;
    juce::MemoryBlock (*make)();
};

void PrintTo (const ForeignBlob& b, std::ostream* os)
{
    *os << b.label;
}

juce::MemoryBlock header (juce::uint32 magic, juce::int32 length)
{
    const auto littleMagic = juce::ByteOrder::swapIfBigEndian (magic);
    const auto littleLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
    juce::MemoryBlock block;
    block.append (&littleMagic, sizeof (littleMagic));
    block.append (&littleLength, sizeof (littleLength));
    return block;
}

juce::MemoryBlock xmlBlob (const char* rootName)
{
    juce::XmlElement root (rootName);
    root.setAttribute ("program", 3);
    auto* param = root.createNewChildElement ("PARAM");
    param->setAttribute ("id", "saturation");
    param->setAttribute ("value", 99.0);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

const ForeignBlob foreignBlobs[] = {
    { "HeaderOnly", [] { return header (0x21324356, 20); } },
    { "ZeroLength", [] { auto b = header (0x21324356, 0); b.append ("<TarnelTube/>", 14); return b; } },
    { "NegativeLength", [] { auto b = header (0x21324356, -5); b.append ("<TarnelTube/>", 14); return b; } },
    { "OtherMagic", [] { auto b = xmlBlob ("TarnelTube"); b[0] = 'X'; return b; } },
    { "OtherRoot", [] { return xmlBlob ("SomeOtherEffect"); } },
    { "NotXml", [] { auto b = header (0x21324356, 12); b.append ("not xml at all", 14); return b; } },
    { "Noise", [] {
          juce::MemoryBlock b (300);
          juce::Random random (42);
          random.fillBitsRandomly (b.getData(), b.getSize());
          return b;
      } },
};

// A host's own state around the effect's blob, as a project file holds it.
juce::MemoryBlock hostStateAround (const juce::MemoryBlock& componentState)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (head, block);
    return block;
}
} // namespace

class PluginForeignState : public PreparedPluginFixture<::testing::TestWithParam<ForeignBlob>>, protected ProgramFixtureBase
{
};

TEST_P (PluginForeignState, LeavesEveryValueAndTheProgramAsTheyWere)
{
    ASSERT_TRUE (choose (*plugin, 5));
    editAll (*plugin);
    const auto before = allOwnValues (*plugin);

    const auto state = hostStateAround (GetParam().make());
    onMessageThread ([&] { plugin->setStateInformation (state.getData(), (int) state.getSize()); });
    settle (*plugin);

    expectSameValues (allOwnValues (*plugin), before);
    EXPECT_EQ (plugin->getCurrentProgram(), 5);
}

INSTANTIATE_TEST_SUITE_P (Host, PluginForeignState, ::testing::ValuesIn (foreignBlobs),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

namespace
{
// The effect's own state with every value set, "saturation" to the given text.
juce::XmlElement stateWithSaturation (const char* saturation)
{
    juce::XmlElement root ("TarnelTube");
    root.setAttribute ("program", 3);
    for (const char* id : { "power", "source", "subsource", "input", "load", "tube", "saturation", "air", "fatter",
                            "hype", "mix", "output" })
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", juce::String (id) == "saturation" ? saturation : "1");
    }
    return root;
}

juce::MemoryBlock blobOf (const juce::XmlElement& root)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

// The same state with a chain of foreign elements under its root, `levels`
// elements deep, written as the framework writes XML. The framework's own
// writer and reader recurse once per level, so the deep text is written here.
juce::MemoryBlock stateNestedBelowRoot (int levels)
{
    auto text = stateWithSaturation ("40").toString (juce::XmlElement::TextFormat().singleLine());
    const auto chain = juce::String::repeatedString ("<n>", levels) + juce::String::repeatedString ("</n>", levels);
    return stateblobs::ofText (text.replace ("</TarnelTube>", chain + "</TarnelTube>"));
}

// The effect's own state followed by the wrapper's block.
juce::MemoryBlock withBlock (const juce::MemoryBlock& tree)
{
    return stateblobs::withWrapperBlock (blobOf (stateWithSaturation ("40")), tree);
}

// The same, the block stating another size than its tree's.
juce::MemoryBlock withBlockStating (juce::uint64 statedSize)
{
    return stateblobs::withWrapperBlock (blobOf (stateWithSaturation ("40")), stateblobs::wrapperTree (1, 0), statedSize);
}

// The longest XML text the effect reads from a state; a real one is about 540 bytes.
constexpr int largestStateText = 64 * 1024;

// The wrapper's tree with four int64 properties, as ValueTree writes it: well
// formed, and larger than any tree the wrapper writes.
juce::MemoryBlock wrapperTreeOfFourInt64s()
{
    juce::ValueTree tree ("JUCEPrivateData");
    for (const char* name : { "Bypass", "Second", "Third", "Fourth" })
        tree.setProperty (name, (juce::int64) 1 << 40, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// What a damaged or hostile project may hold as the effect's own state, and
// the host's bypass switch after it (off before).
struct DamagedState
{
    const char* label;
    juce::MemoryBlock (*make)();
    bool bypassedAfter = false;
};

void PrintTo (const DamagedState& d, std::ostream* os)
{
    *os << d.label;
}

const DamagedState damagedStates[] = {
    { "NanInOneValue", [] { return blobOf (stateWithSaturation ("nan")); } },
    { "NanInEveryValue", [] {
          auto root = stateWithSaturation ("nan");
          for (auto* param : root.getChildIterator())
              param->setAttribute ("value", "nan");
          return blobOf (root);
      } },
    // Each level costs the framework's reader a stack frame: far more than any
    // host thread has.
    { "NestedTwoHundredThousandLevels", [] { return stateNestedBelowRoot (200000); } },
    // The framework's wrapper took its block's stated size as given and read
    // 2 GiB before the state; or, with a size that wraps its arithmetic (the
    // tree's own 29 bytes in the int it reads), outside the address space.
    { "BlockStatesTwoToThe31Bytes", [] { return withBlockStating (juce::uint64 (1) << 31); } },
    { "BlockSizeWrapsPastTheStart", [] { return withBlockStating ((juce::uint64 (1) << 63) + 29); } },
    // Its reader of the block's tree recursed per level and trusted its counts.
    { "BlockTreeThreeThousandLevels", [] { return withBlock (stateblobs::wrapperTree (1, 0, 3000)); } },
    { "BlockTreeFiftyThousandLevels", [] { return withBlock (stateblobs::wrapperTree (1, 0, 50000)); } },
    { "BlockTreeClaimsTwoToThe31Properties", [] { return withBlock (stateblobs::wrapperTree (0x7fffffff, 0)); } },
    { "BlockTreeClaimsTwoToThe31Children", [] { return withBlock (stateblobs::wrapperTree (1, 0x7fffffff)); } },
    // The wrapper writes only a bool there. Text that is not UTF-8 made the
    // framework build a string with no end inside the block and read past it;
    // a name spelt with an overlong 's' reads as "Bypass"; text "true" would
    // switch the bypass on.
    { "BlockBypassIsTextNotUtf8", [] {
          using namespace stateblobs;
          return withBlock (wrapperTreeWithProperty (bytesOf ({ 'B', 'y', 'p', 'a', 's', 's' }),
                                                     bytesOf ({ 1, 5, 5, 0xca, 0x73, 0xec, 0xff })));
      } },
    { "BlockPropertyNameNotUtf8", [] {
          using namespace stateblobs;
          return withBlock (wrapperTreeWithProperty (bytesOf ({ 'B', 'y', 'p', 'a', 0xc1, 0xb3, 's' }),
                                                     streamFormOf (true)));
      } },
    { "BlockBypassIsBinary", [] {
          using namespace stateblobs;
          return withBlock (wrapperTreeWithProperty (bytesOf ({ 'B', 'y', 'p', 'a', 's', 's' }),
                                                     streamFormOf (bytesOf ({ 1, 0, 0, 0 }))));
      } },
    { "BlockBypassIsText", [] {
          using namespace stateblobs;
          return withBlock (wrapperTreeWithProperty (bytesOf ({ 'B', 'y', 'p', 'a', 's', 's' }), streamFormOf ("true")));
      } },
    // The wrapper's tree is at most 64 bytes (its own is 29) and nothing follows it.
    { "BlockHasAByteAfterItsTree", [] {
          auto tree = stateblobs::wrapperTree (1, 0);
          tree.append ("", 1);
          return withBlock (tree);
      } },
    { "BlockOfFourInt64sIsOver64Bytes", [] { return withBlock (wrapperTreeOfFourInt64s()); } },
    // The effect refuses its own part, but the wrapper's good block still
    // restores the host's bypass, as the wrapper always has.
    { "RefusedWithAGoodBlockSayingBypassOn",
      [] { return stateblobs::withWrapperBlock (blobOf (stateWithSaturation ("nan")), stateblobs::wrapperTree (1, 0)); },
      true },
    // Just over the text the effect reads, in pieces the framework's XML reader appends one by one.
    { "AttributeOfEntitiesOverTheBound",
      [] { return stateblobs::withEntitiesToLength (blobOf (stateWithSaturation ("40")), largestStateText + 1); } },
};

// Restores the state as a host may: on a thread with a small stack, which
// takes the message thread's role while the message thread waits for it.
// Where the role cannot move, on the message thread itself (its stack on
// Windows is 1 MiB).
bool restoreOnSmallStack (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    if constexpr (! platform::messageThreadRoleMovesCleanly)
    {
        onMessageThread ([&] { plugin.setStateInformation (state.getData(), (int) state.getSize()); });
        return true;
    }

    struct Restorer : juce::Thread
    {
        Restorer (juce::AudioPluginInstance& p, const juce::MemoryBlock& s)
            : juce::Thread ("state restore", 256 * 1024), plugin (p), state (s)
        {
        }

        // After a failed wait too: `restored` must outlive the thread that sets it.
        ~Restorer() override { stopThread (-1); }

        void run() override
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            plugin.setStateInformation (state.getData(), (int) state.getSize());
            restored = true;
        }

        juce::AudioPluginInstance& plugin;
        const juce::MemoryBlock& state;
        std::atomic<bool> restored { false };
    };

    return onMessageThread ([&] {
        Restorer restorer (plugin, state);
        const bool finished = restorer.startThread() && restorer.waitForThreadToExit (120000);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        return finished && restorer.restored;
    });
}
} // namespace

class PluginDamagedState : public PreparedPluginFixture<::testing::TestWithParam<DamagedState>>, protected ProgramFixtureBase
{
};

TEST_P (PluginDamagedState, IsRefusedAndTheEffectPlaysOn)
{
    ASSERT_TRUE (choose (*plugin, 5));
    const auto before = allOwnValues (*plugin);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_LT (bypass->getValue(), 0.5f);
    const auto input = noise (plugin->getMainBusNumInputChannels(), 24000, 0.5f, 99);
    const auto reference = run (*plugin, input, 256);
    const float referenceLevel = rms (reference, 12000, 24000);
    ASSERT_GT (referenceLevel, 0.05f);

    ASSERT_TRUE (restoreOnSmallStack (*plugin, hostStateAround (GetParam().make())));
    settle (*plugin);

    expectSameValues (allOwnValues (*plugin), before);
    EXPECT_EQ (plugin->getCurrentProgram(), 5);
    EXPECT_EQ (bypass->getValue() >= 0.5f, GetParam().bypassedAfter);

    // Bypassed, it plays its input through.
    const auto after = run (*plugin, input, 256);
    EXPECT_TRUE (allFinite (after));
    const float expectedLevel = GetParam().bypassedAfter ? rms (input, 12000, 24000) : referenceLevel;
    EXPECT_NEAR (rms (after, 12000, 24000) / expectedLevel, 1.0f, 0.02f) << "the effect must sound as before";
}

INSTANTIATE_TEST_SUITE_P (Host, PluginDamagedState, ::testing::ValuesIn (damagedStates),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

class PluginNestedState : public PreparedPluginFixture<>, protected ProgramFixtureBase
{
};

TEST_F (PluginNestedState, WithAFewForeignLevelsRestoresAndSavesThemBack)
{
    ASSERT_TRUE (choose (*plugin, 5));

    ASSERT_TRUE (restoreOnSmallStack (*plugin, hostStateAround (stateNestedBelowRoot (6))));
    settle (*plugin);

    EXPECT_EQ (plugin->getCurrentProgram(), 3);
    EXPECT_EQ (textOf (*findParameter (*plugin, "Saturation"), findParameter (*plugin, "Saturation")->getValue()),
               "40 %");

    // The host keeps the effect's blob in its own XML, and the wrapper puts
    // its own data around it; the effect's XML text is found by its bytes.
    juce::MemoryBlock saved;
    onMessageThread ([&] { plugin->getStateInformation (saved); });
    const auto head = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (head, nullptr);
    juce::MemoryBlock component;
    ASSERT_TRUE (component.fromBase64Encoding (head->getChildElementAllSubText ("IComponent", {})));
    const auto* bytes = static_cast<const char*> (component.getData());
    const std::string chain = "<n><n><n><n><n><n/></n></n></n></n></n></TarnelTube>";
    EXPECT_NE (std::search (bytes, bytes + component.getSize(), chain.begin(), chain.end()),
               bytes + component.getSize())
        << "the foreign levels must be saved back";
}
