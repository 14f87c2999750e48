#include "engine/TarnelTubeProcessor.h"
#include "engine/XmlNesting.h"
#include "targets/ProductIdentity.h"
#include "tests/common/StateBlobs.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

using namespace enginetest;

namespace
{
const char* const allIds[] = { "power", "source", "subsource", "input", "load", "tube",
                               "saturation", "air", "fatter", "hype", "mix", "output" };

juce::MemoryBlock save (TarnelTubeProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (TarnelTubeProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

std::vector<float> values (TarnelTubeProcessor& p)
{
    std::vector<float> v;
    for (const char* id : allIds)
        v.push_back (p.apvts.getRawParameterValue (id)->load());
    return v;
}

// A blob built from XML text the way the framework writes it.
juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// A saved state with its root rewritten by edit.
juce::MemoryBlock editedState (TarnelTubeProcessor& p, std::function<void (juce::XmlElement&)> edit)
{
    const auto block = save (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    edit (*xml);
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

void makeNonDefault (TarnelTubeProcessor& p)
{
    p.setCurrentProgram (7);
    const std::pair<const char*, float> edits[] = {
        { "power", 0.0f }, { "source", 5.0f }, { "subsource", 2.0f }, { "input", -6.5f },
        { "load", 2.0f }, { "saturation", 61.3f }, { "hype", 1.0f }, { "output", 3.2f },
    };
    for (const auto& [id, value] : edits)
        setParameter (p, id, value);
}

TEST (State, BlobLayoutAndRoundTripOnAFreshProcessor)
{
    TarnelTubeProcessor original;
    makeNonDefault (original);
    const auto block = save (original);

    // Magic "VC2!", the text length, single-line XML with its declaration, a 0 byte.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("<TarnelTube ")) << text;
    EXPECT_TRUE (text.contains ("program=\"7\"")) << text;
    EXPECT_TRUE (text.contains ("version=\"" + juce::String (productVersion) + "\"")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"saturation\" value=\"61.29")) << text;

    // The live tree is not marked by saving.
    EXPECT_FALSE (original.apvts.state.hasProperty ("program"));

    TarnelTubeProcessor fresh;
    restore (fresh, block);
    EXPECT_EQ (values (fresh), values (original));
    EXPECT_EQ (fresh.getCurrentProgram(), 7);
    // A restore records the program index but does not apply its values.
    EXPECT_FLOAT_EQ (fresh.apvts.getRawParameterValue ("saturation")->load(), 61.3f);

    EXPECT_EQ (save (original), save (original));
    EXPECT_EQ (save (fresh), block);
}

TEST (State, ProgramAttributeIsClampedOrZero)
{
    struct Case { const char* attribute; int expected; };
    // Numbers too long for an int clamp by their size, whatever they wrap to in one.
    const Case cases[] = { { "42", 13 },          { "-2", 0 },           { "13", 13 },
                           { "abc", 0 },          { nullptr, 0 },        { "0000000009", 9 },
                           { "99999999999", 13 }, { "4294967305", 13 },  { "-99999999999", 0 },
                           { "-4294967295", 0 } };
    for (const auto& c : cases)
    {
        TarnelTubeProcessor source, target;
        target.setCurrentProgram (6);
        const auto block = editedState (source, [&] (juce::XmlElement& root) {
            if (c.attribute == nullptr)
                root.removeAttribute ("program");
            else
                root.setAttribute ("program", c.attribute);
        });
        restore (target, block);
        EXPECT_EQ (target.getCurrentProgram(), c.expected) << (c.attribute ? c.attribute : "missing");
    }
}

TEST (State, RootNameIsComparedWithoutLetterCase)
{
    TarnelTubeProcessor source, target;
    setParameter (source, "tube", 3.0f);
    restore (target, editedState (source, [] (juce::XmlElement& root) { root.setTagName ("tarneltube"); }));
    EXPECT_EQ (target.apvts.getRawParameterValue ("tube")->load(), 3.0f);
    EXPECT_EQ (target.apvts.state.getType().toString(), "tarneltube");

    const auto again = save (target);
    const juce::String text (juce::CharPointer_UTF8 ((const char*) again.getData() + 8));
    EXPECT_TRUE (text.contains ("<tarneltube ")) << text;

    // Another name is refused.
    TarnelTubeProcessor other;
    restore (other, editedState (source, [] (juce::XmlElement& root) { root.setTagName ("TarnelTubeX"); }));
    EXPECT_EQ (other.apvts.getRawParameterValue ("tube")->load(), 0.0f);
}

TEST (State, BlobsThatAreNotOursChangeNothing)
{
    TarnelTubeProcessor source;
    makeNonDefault (source);
    const auto good = save (source);

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back (good.getData(), 8);                              // 8 bytes
    bad.emplace_back();                                                // nothing
    {
        auto zeroLength = good;                                        // magic, length 0
        static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;
        bad.push_back (zeroLength);
        auto negative = good;                                          // length below 0
        static_cast<juce::uint32*> (negative.getData())[1] = 0x80000001u;
        bad.push_back (negative);
        auto otherMagic = good;
        static_cast<unsigned char*> (otherMagic.getData())[0] ^= 0x01;
        bad.push_back (otherMagic);
        auto broken = good;                                            // not well-formed XML
        broken.setSize (good.getSize() / 2);
        static_cast<juce::uint32*> (broken.getData())[1] = (juce::uint32) broken.getSize() - 8;
        bad.push_back (broken);
    }
    std::mt19937 rng (17);
    for (int i = 0; i < 20; ++i)
    {
        juce::MemoryBlock random ((size_t) (1 + rng() % 600));
        for (size_t b = 0; b < random.getSize(); ++b)
            static_cast<unsigned char*> (random.getData())[b] = (unsigned char) rng();
        bad.push_back (random);
    }
    bad.push_back (blobOf ("<OtherPlugin program=\"3\"><PARAM id=\"tube\" value=\"4\"/></OtherPlugin>"));
    {
        // Text that is not valid UTF-8 makes the framework's reader run past
        // the end of the data; it must be refused before it is parsed.
        juce::MemoryOutputStream decoded;
        juce::Base64::convertFromBase64 (decoded, "VkMyIUMAAAA8P3ggbXZybGVzaW9uPSL/////////////////////"
                                                  "/////////////////////////////////////zA2Ii8/Pg==");
        bad.push_back (decoded.getMemoryBlock());
        auto invalid = good;                                           // ours, with one byte damaged
        static_cast<unsigned char*> (invalid.getData())[40] = 0xff;
        bad.push_back (invalid);
    }
    {
        // An element that names an attribute twice is not well-formed XML; the
        // framework's reader keeps both, so the live value and the next save
        // would disagree.
        bad.push_back (stateblobs::ofText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><TarnelTube program=\"4\">"
                                      "<PARAM id=\"subsource\" value=\"0\" value=\"1.0\"/></TarnelTube>"));
    }

    // The framework's number reader overflows an int on these exponents
    // (found by fuzzing), however many leading zeros spell them; the last one
    // only with the two digits past the 18 it keeps, which it adds to it.
    for (const char* text : { "-6.1999e9885559082", "1e2147483648", "1e-00000000002147483648",
                              "12345678901234567890e2147483646" })
        bad.push_back (blobOf ("<TarnelTube program=\"4\"><PARAM id=\"input\" value=\"" + juce::String (text)
                               + "\"/></TarnelTube>"));

    // Values the framework reads as not a number: no range clamps them, and
    // the next save could not write them. In one value, in a child of another
    // type that names a parameter (the tree reads its value too), and in all.
    for (const char* text : { "nan", "NaN", "-nan", "+NAN", " \t nan", "nan(123)", "-nan(ind)", "nanosecond" })
    {
        bad.push_back (editedState (source, [text] (juce::XmlElement& root) {
            root.getChildByAttribute ("id", "saturation")->setAttribute ("value", text);
        }));
    }
    bad.push_back (editedState (source, [] (juce::XmlElement& root) {
        auto* other = root.createNewChildElement ("Extra");
        other->setAttribute ("id", "mix");
        other->setAttribute ("value", "nan");
    }));
    bad.push_back (editedState (source, [] (juce::XmlElement& root) {
        for (auto* param : root.getChildIterator())
            param->setAttribute ("value", "nan");
    }));

    TarnelTubeProcessor target;
    target.setCurrentProgram (2);
    setParameter (target, "mix", 33.0f);
    const auto before = save (target);
    for (size_t i = 0; i < bad.size(); ++i)
    {
        restore (target, bad[i]);
        ASSERT_EQ (save (target), before) << "blob " << i;
        ASSERT_EQ (target.getCurrentProgram(), 2) << "blob " << i;
    }
    target.setStateInformation (nullptr, 0);
    EXPECT_EQ (save (target), before);
}

TEST (State, LongNumbersTheReadersTakeRestoreAsTheyRead)
{
    // One attribute of a saved state given a text. A parameter's "value" then
    // holds what the text reads as, clamped to its range; any other attribute
    // is carried to the next save as it stands. The rest restores as saved.
    struct Case
    {
        const char* element; // "root", or the id of a PARAM element
        const char* attribute;
        const char* text;
        float value;
    };
    const Case cases[] = {
        { "root", "build", "1e12345", 0.0f },
        { "tube", "note", "1e99999999999", 0.0f },
        { "tube", "note", "nan", 0.0f },
        { "saturation", "value", "1e-00005", 0.0f },
        { "mix", "value", "5e-77777", 0.0f },
        { "input", "value", "-2.5e-2000000000", 0.0f },
        { "air", "value", "0000000000000000000000042.5", 42.5f },
        { "input", "value", "inf", 24.0f },
        { "input", "value", "-Infinity", -24.0f },
        { "output", "value", "1e400", 24.0f },
        { "mix", "value", "1e2000000000", 100.0f },
    };

    TarnelTubeProcessor source;
    makeNonDefault (source);
    const auto saved = values (source);

    for (const auto& c : cases)
    {
        const juce::String label = juce::String (c.element) + " " + c.attribute + "=\"" + c.text + "\"";
        const bool isRoot = juce::String (c.element) == "root";
        const bool isValue = juce::String (c.attribute) == "value";

        TarnelTubeProcessor target;
        target.setCurrentProgram (2);
        setParameter (target, "mix", 33.0f);
        restore (target, editedState (source, [&] (juce::XmlElement& root) {
            auto* element = isRoot ? &root : root.getChildByAttribute ("id", c.element);
            element->setAttribute (c.attribute, c.text);
        }));

        auto expected = saved;
        if (isValue)
        {
            const auto* id = std::find_if (std::begin (allIds), std::end (allIds),
                                           [&] (const char* i) { return juce::String (i) == c.element; });
            expected[(size_t) (id - std::begin (allIds))] = c.value;
        }
        EXPECT_EQ (values (target), expected) << label;
        EXPECT_EQ (target.getCurrentProgram(), 7) << label;

        if (! isValue)
        {
            const auto again = save (target);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
            ASSERT_NE (xml, nullptr);
            const auto* element = isRoot ? xml.get() : xml->getChildByAttribute ("id", c.element);
            ASSERT_NE (element, nullptr) << label;
            EXPECT_EQ (element->getStringAttribute (c.attribute), c.text) << label;
        }
    }
}

TEST (State, LengthFieldLargerThanTheDataStillRestores)
{
    TarnelTubeProcessor source, target;
    makeNonDefault (source);
    auto block = save (source);
    static_cast<juce::uint32*> (block.getData())[1] = 1000000u;
    restore (target, block);
    EXPECT_EQ (values (target), values (source));
    EXPECT_EQ (target.getCurrentProgram(), 7);
}

TEST (State, ExtraRootAttributesFromALaterVersionAreCarriedThrough)
{
    TarnelTubeProcessor source, target;
    makeNonDefault (source);
    restore (target, editedState (source, [] (juce::XmlElement& root) {
        root.setAttribute ("version", "2.3.0");
        root.setAttribute ("colourScheme", "night");
    }));
    EXPECT_EQ (values (target), values (source));

    const auto again = save (target);
    auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("colourScheme"), "night");
    EXPECT_EQ (xml->getStringAttribute ("version"), productVersion);  // ours, rewritten on save
    EXPECT_EQ (xml->getIntAttribute ("program"), 7);
}

TEST (State, UnpreparedProcessorAnswersNormally)
{
    TarnelTubeProcessor processor;
    const auto block = save (processor);
    EXPECT_GT (block.getSize(), 9u);
    TarnelTubeProcessor other;
    makeNonDefault (other);
    restore (other, block);
    EXPECT_EQ (values (other), values (processor));
    EXPECT_EQ (other.getCurrentProgram(), 0);
}
// Runs fn on a thread whose stack is as small as some hosts give the thread
// they restore a project on.
void onSmallStack (std::function<void()> fn)
{
    struct Runner : juce::Thread
    {
        explicit Runner (std::function<void()> f) : juce::Thread ("small stack", 256 * 1024), fn (std::move (f)) {}
        // After a failed wait too: fn must outlive the thread that runs it.
        ~Runner() override { stopThread (-1); }
        void run() override { fn(); }
        std::function<void()> fn;
    };

    Runner runner (std::move (fn));
    ASSERT_TRUE (runner.startThread());
    ASSERT_TRUE (runner.waitForThreadToExit (120000));
}

// `levels` elements "n", each inside the one before, with `middle` in the
// innermost; `open` may carry more after each opening tag.
juce::String chainOf (int levels, const juce::String& middle = {}, const juce::String& open = "<n>")
{
    return juce::String::repeatedString (open, levels) + middle + juce::String::repeatedString ("</n>", levels);
}

// The processor's saved state with markup put in at the end of its root, and
// a prologue (after the declaration) before the root.
juce::MemoryBlock stateWith (TarnelTubeProcessor& p, const juce::String& underRoot, const juce::String& prologue = {})
{
    const auto block = save (p);
    const auto text = juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9);
    const auto rootStart = text.indexOf ("<TarnelTube ");
    const auto rootEnd = text.lastIndexOf ("</TarnelTube>");
    return stateblobs::ofText (text.substring (0, rootStart) + prologue + text.substring (rootStart, rootEnd) + underRoot
                          + text.substring (rootEnd));
}

// How deep the framework's reader nests the elements it reads from the text
// (the root being level 1), found without recursion; 0 when it reads nothing.
int readerDepth (const juce::String& text)
{
    const auto xml = juce::parseXML (text);
    return xml == nullptr ? 0 : stateblobs::depthOf (*xml);
}

TEST (State, NestingScanFollowsTheReader)
{
    // With a bound of 3: the texts the reader nests 4 deep dress their close
    // tags or their nesting as something else, for a count that does not read
    // as the reader does.
    constexpr int bound = 3;
    struct Case
    {
        const char* label;
        const char* text;
        bool within;
    };
    const Case readerCases[] = {
        { "three levels", "<r><a><b/></a></r>", true },
        { "four levels", "<r><a><b><c/></b></a></r>", false },
        { "declaration, comments, instructions and a document type before the root",
          "<?xml version=\"1.0\"?> <!-- <x><x> --><?pi <x>?><!DOCTYPE r [ <!ENTITY e \"<x>\"> </x></x> ]>"
          "<r><a><b/></a></r>",
          true },
        { "text, entities, comments, CDATA and quoted markup at the bound",
          "<r><a> t &amp;&LT;&#62;&#x3E; <!-- <x> --><![CDATA[ <x> ]]><b c=\"/>\" d = '<x>' /> u</a></r>", true },
        { "close tags in comments", "<r><a><!--</a>--><b><!--</b>--><c/></b></a></r>", false },
        { "close tags in CDATA", "<r><a><![CDATA[</a>]]><b><![CDATA[</b>]]><c/></b></a></r>", false },
        { "close tags in processing instructions", "<r><a><?x </a>?><b><?x </b>?><c/></b></a></r>", false },
        { "\"/>\" and close tags in quoted values", "<r><a x=\"/>\"><b y='</b>'><c z=\">\"/></b></a></r>", false },
        { "close tags in the document type", "<!DOCTYPE r [ </r></r></r> ]><r><a><b><c/></b></a></r>", false },
        { "white space between '<' and the name", "<r><a>< b><c/></b></a></r>", false },
        { "an element that never closes", "<r><a><b>", false },
        { "no element", " <!-- r --> ", false },
    };
    for (const auto& c : readerCases)
    {
        // The reader's own nesting is what the table says.
        const auto depth = readerDepth (c.text);
        EXPECT_EQ (depth >= 1 && depth <= bound, c.within) << c.label << ": the reader nests " << depth << " deep";
        EXPECT_EQ (xmlNestsWithin (c.text, bound), c.within) << c.label;
    }

    // Where the reader's depth cannot be told from the text alone, or it
    // never finishes, the scan refuses however shallow the text.
    const Case refusedCases[] = {
        // An unknown name: the reader skips to the next ';', close tags
        // included, and reads a name that starts with '<' as elements.
        { "an unknown entity", "<r>&e;</r>", false },
        { "an unknown entity in a value", "<r a=\"&e;\"/>", false },
        { "an entity past a close tag", "<r><a>&x</a>;<b/></a></r>", false },
        { "an entity of markup", "<r>&<a><b/></a>;</r>", false },
        { "a character number with no end", "<r>&#x", false },
        // The reader goes round for ever on these.
        { "a processing instruction before text", "<r><?pi?>text</r>", false },
        { "text after a processing instruction", "<r> x <?pi?> y</r>", false },
    };
    for (const auto& c : refusedCases)
        EXPECT_FALSE (xmlNestsWithin (c.text, bound)) << c.label;
}

TEST (State, NestingIsBoundedBeforeTheReaderSeesIt)
{
    // The root is level 1: a chain of `under` elements below it reaches the bound.
    constexpr int bound = TarnelTubeProcessor::deepestStateLevel;
    constexpr int under = bound - 1;

    struct Case
    {
        const char* label;
        juce::String underRoot;
        juce::String prologue;
        bool restores;
    };
    const Case cases[] = {
        { "a chain at the bound", chainOf (under), {}, true },
        { "a chain one over", chainOf (bound), {}, false },
        { "an empty element at the bound", chainOf (under - 1, "<leaf a=\"1\"/>"), {}, true },
        { "an empty element one over", chainOf (under, "<leaf/>"), {}, false },
        { "comments, instructions, a document type and quoted markup at the bound",
          chainOf (under, "<!-- <n> --> <?pi <n>?>", "<n a=\"/>&lt;&#62;&#x3e;&AMP;\" b = '</n>' >"),
          "<!DOCTYPE TarnelTube [ <!ELEMENT n ANY> </n></n> ]><!-- <n> --><?pi <n>?>", true },
        { "close tags in comments, one over", chainOf (bound, {}, "<n><!-- </n> -->"), {}, false },
        { "two hundred thousand levels", chainOf (200000), {}, false },
        // The reader goes round for ever on text after a processing instruction.
        { "text after a processing instruction", chainOf (1, "<?pi?>text"), {}, false },
    };

    TarnelTubeProcessor source;
    makeNonDefault (source);

    for (const auto& c : cases)
    {
        TarnelTubeProcessor target;
        target.setCurrentProgram (2);
        setParameter (target, "mix", 33.0f);
        const auto before = save (target);

        const auto state = stateWith (source, c.underRoot, c.prologue);
        onSmallStack ([&] { restore (target, state); });

        if (c.restores)
        {
            EXPECT_EQ (values (target), values (source)) << c.label;
            EXPECT_EQ (target.getCurrentProgram(), 7) << c.label;
        }
        else
        {
            EXPECT_EQ (save (target), before) << c.label;
            EXPECT_EQ (target.getCurrentProgram(), 2) << c.label;
        }
    }
}

TEST (State, TextIsBoundedBeforeTheReaderSeesIt)
{
    // Filled to the bound, and one byte past it, with what the framework's XML
    // reader is slowest on.
    constexpr int bound = TarnelTubeProcessor::largestStateText;
    TarnelTubeProcessor source;
    makeNonDefault (source);

    for (const auto& [length, restores] : { std::pair { bound, true }, std::pair { bound + 1, false } })
    {
        TarnelTubeProcessor target;
        target.setCurrentProgram (2);
        setParameter (target, "mix", 33.0f);
        const auto before = save (target);

        const auto state = stateblobs::withEntitiesToLength (save (source), length);
        ASSERT_EQ ((int) state.getSize() - 9, length);
        restore (target, state);

        if (restores)
        {
            EXPECT_EQ (values (target), values (source)) << length;
            EXPECT_EQ (target.getCurrentProgram(), 7) << length;
        }
        else
        {
            EXPECT_EQ (save (target), before) << length;
            EXPECT_EQ (target.getCurrentProgram(), 2) << length;
        }
    }
}

TEST (State, ForeignLevelsUpToTheBoundAreSavedBack)
{
    constexpr int under = TarnelTubeProcessor::deepestStateLevel - 1;
    TarnelTubeProcessor source, target;
    makeNonDefault (source);

    juce::MemoryBlock again;
    onSmallStack ([&] {
        restore (target, stateWith (source, chainOf (under, {}, "<n note=\"kept\">")));
        again = save (target);
    });

    const juce::String text (juce::CharPointer_UTF8 ((const char*) again.getData() + 8));
    EXPECT_TRUE (text.contains (chainOf (under - 1, "<n note=\"kept\"/>", "<n note=\"kept\">") + "</TarnelTube>")) << text;
    EXPECT_EQ (values (target), values (source));
}
} // namespace
