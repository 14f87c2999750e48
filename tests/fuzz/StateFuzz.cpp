// libFuzzer target: arbitrary bytes handed to the processor's state restore,
// as a host hands over a project's saved blob: through the VST3 wrapper's own
// split, which cuts its block off the end and reads that block's tree first
// (the wrapper's split is compiled from the patched wrapper in the build).
//
// Whatever the bytes, nothing may crash, leak or touch undefined behaviour; a
// blob that is not the effect's own must leave the values, the program index
// and the saved state byte for byte as they were; after an accepted one, every
// value must be a number, two saves must give the same bytes, and that state
// must bring every value and the program index back in a fresh processor.
// A block tree the split lets through must be as small as the wrapper's own,
// end where the block does, have its names valid UTF-8 and its values only
// bools, ints, int64s or doubles.
// The nesting scan must never pass a text the framework's reader nests deeper
// than the bound, and what it refuses must change nothing.
//
// With TT_FUZZ_SEEDS=<folder> in the environment the program first writes a
// small seed corpus there.
#include "engine/TarnelTubeProcessor.h"
#include "engine/XmlNesting.h"
#include "tests/common/StateBlobs.h"

#include <juce_events/juce_events.h>

#include "juce_VST3_StateParts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// MemoryBlock's own comparison hands memcmp a null pointer for empty blocks.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

std::vector<float> valuesOf (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// What each parameter means (a switch at 0.37 is off), in its own units.
std::vector<float> plainValuesOf (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    return values;
}

// A processor away from its defaults, so that a refused blob which still
// resets something shows up.
void moveAwayFromDefaults (juce::AudioProcessor& processor)
{
    processor.setCurrentProgram (12);
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); i += 3)
        parameters[i]->setValueNotifyingHost (0.37f);
}

// XML that names an attribute twice in one element is not well-formed, though
// JUCE's reader takes it.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (names.contains (element.getAttributeName (i)))
            return true;
        names.add (element.getAttributeName (i));
    }
    for (auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;
    return false;
}

[[noreturn]] void fault (const char* what)
{
    std::fprintf (stderr, "STATE FAULT: %s\n", what);
    std::abort();
}

// Well-formed UTF-8, found by decoding each sequence and judging the code
// point it gives: the shortest form, no surrogate, at most U+10FFFF.
bool isWellFormedUtf8 (const juce::uint8* bytes, size_t size)
{
    static constexpr juce::uint32 smallestOfLength[] = { 0, 0x80, 0x800, 0x10000 };
    size_t i = 0;
    while (i < size)
    {
        const auto lead = bytes[i];
        int extra = 0;
        juce::uint32 codePoint = lead;
        if (lead >= 0x80)
        {
            if ((lead & 0xe0) == 0xc0)
                extra = 1;
            else if ((lead & 0xf0) == 0xe0)
                extra = 2;
            else if ((lead & 0xf8) == 0xf0)
                extra = 3;
            else
                return false;
            codePoint = lead & (0x3fu >> extra);
        }
        if (size - i <= (size_t) extra)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + (size_t) k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        if (codePoint < smallestOfLength[extra] || (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
            return false;
        i += (size_t) extra + 1;
    }
    return true;
}

// Every name in an accepted block tree (its type and property names), as
// JUCE's own stream reader finds them there: the bytes before each 0 byte.
bool namesAreWellFormed (const char* block, size_t size)
{
    juce::MemoryInputStream in (block, size, false);
    const auto* bytes = reinterpret_cast<const juce::uint8*> (block);
    auto nameIsWellFormed = [&] {
        const auto start = (size_t) in.getPosition();
        in.readString();
        const auto stop = (size_t) in.getPosition();
        return stop > start + 1 && bytes[stop - 1] == 0 && isWellFormedUtf8 (bytes + start, stop - 1 - start);
    };

    if (! nameIsWellFormed())
        return false;
    const int numProperties = in.readCompressedInt();
    for (int i = 0; i < juce::jmin (numProperties, juce::vst3_state_detail::maxPrivateDataProperties); ++i)
    {
        if (! nameIsWellFormed())
            return false;
        juce::var::readFromStream (in);
    }
    return true;
}

bool isPlainValue (const juce::var& value)
{
    return value.isBool() || value.isInt() || value.isInt64() || value.isDouble();
}

enum class Verdict
{
    refuse,
    accept,
    either
};

const char* textStart (const std::uint8_t* blob)
{
    return reinterpret_cast<const char*> (blob + 8);
}

// The effect's own blob: the XML wrapper's magic, a positive length, XML text
// whose root is the state's type in any letter case. Text that is not valid
// UTF-8 may be refused or read leniently, but must never be read out of bounds.
Verdict verdictFor (const std::uint8_t* data, size_t size)
{
    if (size <= 8 || size > (size_t) std::numeric_limits<int>::max())
        return Verdict::refuse;
    if (juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return Verdict::refuse;
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (data + 4);
    if (length <= 0)
        return Verdict::refuse;

    if (juce::jmin (length, (int) size - 8) > TarnelTubeProcessor::largestStateText)
        return Verdict::refuse;
    if (! juce::CharPointer_UTF8::isValidString (textStart (data), juce::jmin (length, (int) size - 8)))
        return Verdict::either;

    // The reader recurses per level (and loops for ever on some texts), so it
    // sees only what the scan passes; our inputs are too short to overflow it.
    const auto text = juce::String::fromUTF8 (textStart (data), juce::jmin (length, (int) size - 8));
    if (! xmlNestsWithin (text, TarnelTubeProcessor::deepestStateLevel))
        return Verdict::refuse;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    if (xml != nullptr && stateblobs::depthOf (*xml) > TarnelTubeProcessor::deepestStateLevel)
        fault ("the nesting scan passed a state deeper than the bound");
    if (xml == nullptr || repeatsAnAttribute (*xml))
        return Verdict::refuse;
    return xml->getTagName().equalsIgnoreCase ("TarnelTube") ? Verdict::accept : Verdict::refuse;
}

juce::String textOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 ((const char*) blob.getData() + 8, juce::jmax (0, (int) blob.getSize() - 9));
}

void writeSeed (const juce::File& folder, const char* name, const juce::MemoryBlock& block)
{
    folder.getChildFile (name).replaceWithData (block.getData(), block.getSize());
}

juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();

    TarnelTubeProcessor processor;
    writeSeed (folder, "fresh", stateOf (processor));

    moveAwayFromDefaults (processor);
    const auto edited = stateOf (processor);
    writeSeed (folder, "edited", edited);

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (edited.getData(), (int) edited.getSize()))
    {
        xml->setAttribute ("program", 42);
        xml->setAttribute ("extra", "kept");
        if (auto* first = xml->getFirstChildElement())
            xml->addChildElement (new juce::XmlElement (*first)); // the same parameter twice
        writeSeed (folder, "odd-attributes", blobOf (*xml));

        // A length field larger than the data that follows it, and no final 0 byte.
        auto truncated = blobOf (*xml);
        truncated.setSize (truncated.getSize() - 1);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) truncated.getSize() + 100);
        truncated.copyFrom (&length, 4, sizeof (length));
        writeSeed (folder, "long-length", truncated);
    }

    // A value the framework reads as not a number, and long numbers that it reads.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (edited.getData(), (int) edited.getSize()))
    {
        auto nan = *xml;
        if (auto* first = nan.getFirstChildElement())
            first->setAttribute ("value", "-nan(ind)");
        writeSeed (folder, "nan-value", blobOf (nan));

        xml->setAttribute ("program", "0000000000099999999999");
        xml->setAttribute ("build", "1e12345");
        if (auto* first = xml->getFirstChildElement())
            first->setAttribute ("value", "1e-0000000000000000000005");
        writeSeed (folder, "long-numbers", blobOf (*xml));
    }

    // Foreign elements nested under the root, one level past the bound; and
    // to the bound, under opening tags and between markup that a count not
    // reading as the framework's reader does takes for close tags.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (edited.getData(), (int) edited.getSize()))
    {
        auto* level = xml.get();
        for (int i = 0; i < TarnelTubeProcessor::deepestStateLevel; ++i)
            level = level->createNewChildElement ("n");
        writeSeed (folder, "nested-past-bound", blobOf (*xml));
    }
    {
        const int under = TarnelTubeProcessor::deepestStateLevel - 1;
        const auto markup = juce::String::repeatedString ("<n a=\"/>\" b='</n>'><!-- </n> --><?pi </n>?>", under)
                            + juce::String::repeatedString ("</n>", under);
        writeSeed (folder, "nested-to-bound", stateblobs::ofText (textOf (edited).replace ("</TarnelTube>", markup + "</TarnelTube>")));
    }

    juce::XmlElement foreign ("SomethingElse");
    foreign.setAttribute ("program", 3);
    writeSeed (folder, "foreign-root", blobOf (foreign));

    // The wrapper's block after the state: as it writes it, stating more than
    // the state holds, and trees deeper or with more claimed than it writes.
    using stateblobs::withWrapperBlock, stateblobs::wrapperTree;
    writeSeed (folder, "wrapper-block", withWrapperBlock (edited, wrapperTree (1, 0)));
    writeSeed (folder, "wrapper-block-past-start", withWrapperBlock (edited, wrapperTree (1, 0), edited.getSize() + 100));
    writeSeed (folder, "wrapper-block-nested", withWrapperBlock (edited, wrapperTree (1, 0, 40)));
    writeSeed (folder, "wrapper-block-claims-properties", withWrapperBlock (edited, wrapperTree (0x7fffffff, 0)));
    writeSeed (folder, "wrapper-block-claims-children", withWrapperBlock (edited, wrapperTree (1, 0x7fffffff)));
    auto byteAfter = wrapperTree (1, 0);
    byteAfter.append ("", 1);
    writeSeed (folder, "wrapper-block-byte-after-tree", withWrapperBlock (edited, byteAfter));

    // A block property of each kind var writes, so that mutations reach the
    // reader's text, binary and array paths; and names that are not UTF-8.
    using stateblobs::wrapperTreeWithProperty, stateblobs::streamFormOf, stateblobs::bytesOf;
    const auto bypass = bytesOf ({ 'B', 'y', 'p', 'a', 's', 's' });
    juce::var array;
    array.append (true);
    array.append ("text");
    const std::pair<const char*, juce::var> kinds[] = {
        { "wrapper-value-true", true },
        { "wrapper-value-false", false },
        { "wrapper-value-int", 1 },
        { "wrapper-value-int64", (juce::int64) 1 << 40 },
        { "wrapper-value-double", 0.5 },
        { "wrapper-value-string", "true" },
        { "wrapper-value-binary", bytesOf ({ 1, 0, 0, 0 }) },
        { "wrapper-value-array", array },
        { "wrapper-value-void", juce::var() },
        { "wrapper-value-undefined", juce::var::undefined() },
    };
    for (const auto& [name, value] : kinds)
        writeSeed (folder, name, withWrapperBlock (edited, wrapperTreeWithProperty (bypass, streamFormOf (value))));
    writeSeed (folder, "wrapper-value-string-not-utf8",
               withWrapperBlock (edited, wrapperTreeWithProperty (bypass, bytesOf ({ 1, 5, 5, 0xca, 0x73, 0xec, 0xff }))));
    writeSeed (folder, "wrapper-name-overlong",
               withWrapperBlock (edited, wrapperTreeWithProperty (bytesOf ({ 'B', 'y', 'p', 'a', 0xc1, 0xb3, 's' }),
                                                                  streamFormOf (true))));
    writeSeed (folder, "wrapper-name-multibyte",
               withWrapperBlock (edited, wrapperTreeWithProperty (bytesOf ({ 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9d, 0x84, 0x9e }),
                                                                  streamFormOf (true))));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // JUCE is shut down by an exit handler registered after a first processor
    // has created JUCE's own process-wide objects, so that it runs before their
    // static storage is destroyed.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    {
        TarnelTubeProcessor first;
    }
    std::atexit ([] { delete juceInitialiser; });

    if (const char* seeds = std::getenv ("TT_FUZZ_SEEDS"))
        writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (seeds))));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t wholeSize)
{
    if (wholeSize > (size_t) std::numeric_limits<int>::max())
        return 0;

    // The wrapper ignores a state whose block it may not read; else it reads
    // the block's tree and hands the rest to the processor.
    const auto parts = juce::splitVST3State (data, (int) wholeSize, "JUCEPrivateData");
    if (! parts.readable)
        return 0;
    if (parts.privateDataSize > 0)
    {
        juce::MemoryInputStream in (parts.privateData, parts.privateDataSize, false);
        const auto tree = juce::ValueTree::readFromStream (in);
        if (! tree.isValid() || tree.getNumChildren() > 0
            || tree.getNumProperties() > juce::vst3_state_detail::maxPrivateDataProperties
            || parts.privateDataSize > juce::vst3_state_detail::maxPrivateDataSize)
            fault ("the wrapper's split passed a block tree unlike its own");
        if (! in.isExhausted())
            fault ("the wrapper's split passed a block with bytes after its tree");
        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (! isPlainValue (tree.getProperty (tree.getPropertyName (i))))
                fault ("the wrapper's split passed a block value that is not a bool or a number");
        if (! namesAreWellFormed (parts.privateData, parts.privateDataSize))
            fault ("the wrapper's split passed a block name that is not valid UTF-8");
    }
    const auto size = parts.pluginStateSize;

    TarnelTubeProcessor processor;
    moveAwayFromDefaults (processor);
    const auto before = stateOf (processor);
    const auto valuesBefore = valuesOf (processor);
    const int programBefore = processor.getCurrentProgram();

    processor.setStateInformation (data, (int) size);
    const auto after = stateOf (processor);
    const bool unchanged = sameBytes (after, before) && valuesOf (processor) == valuesBefore
                           && processor.getCurrentProgram() == programBefore;

    switch (verdictFor (data, size))
    {
        case Verdict::refuse:
            if (! unchanged)
                fault ("a refused blob changed the state");
            return 0;
        case Verdict::either:
            if (unchanged)
                return 0;
            break;
        case Verdict::accept:
            break;
    }

    const int program = processor.getCurrentProgram();
    if (program < 0 || program >= processor.getNumPrograms())
        fault ("restored program index out of range");
    for (auto* parameter : processor.getParameters())
        if (! std::isfinite (parameter->getValue()))
            fault ("a restored parameter value is not a number");
    if (! sameBytes (stateOf (processor), after))
        fault ("saving twice without a change gave different bytes");

    // The saved state must bring back every value the processor had when it was saved.
    TarnelTubeProcessor reopened;
    reopened.setStateInformation (after.getData(), (int) after.getSize());
    const auto savedValues = plainValuesOf (processor);
    const auto restoredValues = plainValuesOf (reopened);
    for (size_t i = 0; i < savedValues.size(); ++i)
    {
        if (std::abs (savedValues[i] - restoredValues[i]) > 1.0e-4f)
        {
            std::fprintf (stderr, "parameter %d: saved with %g, restored as %g, from %s\n", (int) i,
                          (double) savedValues[i], (double) restoredValues[i], textOf (after).toRawUTF8());
            fault ("a saved state did not restore the values it was saved with");
        }
    }
    if (reopened.getCurrentProgram() != program)
        fault ("a saved state did not restore its program index");

    return 0;
}
