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
// A block tree the split lets through must be as small as the wrapper's own.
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
        const auto tree = juce::ValueTree::readFromData (parts.privateData, parts.privateDataSize);
        if (! tree.isValid() || tree.getNumChildren() > 0
            || tree.getNumProperties() > juce::vst3_state_detail::maxPrivateDataProperties)
            fault ("the wrapper's split passed a block tree unlike its own");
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
