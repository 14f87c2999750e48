#include "engine/TarnelTubeProcessor.h"

#include "engine/FactoryPrograms.h"
#include "engine/Parameters.h"
#include "engine/XmlNesting.h"
#include "targets/ProductIdentity.h"

#include <algorithm>
#include <cmath>
#include <limits>

TarnelTubeProcessor::TarnelTubeProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "TarnelTube", createParameterLayout())
{
    inputRaw = apvts.getRawParameterValue (params::id::input);
    loadRaw = apvts.getRawParameterValue (params::id::load);
    tubeRaw = apvts.getRawParameterValue (params::id::tube);
    saturationRaw = apvts.getRawParameterValue (params::id::saturation);
    airRaw = apvts.getRawParameterValue (params::id::air);
    fatterRaw = apvts.getRawParameterValue (params::id::fatter);
    hypeRaw = apvts.getRawParameterValue (params::id::hype);
    mixRaw = apvts.getRawParameterValue (params::id::mix);
    outputRaw = apvts.getRawParameterValue (params::id::output);
    powerRaw = apvts.getRawParameterValue (params::id::power);
    sourceRaw = apvts.getRawParameterValue (params::id::source);
    subsourceRaw = apvts.getRawParameterValue (params::id::subsource);

    // Hosts ask for the latency before they prepare us.
    setLatencySamples (chain.getLatency());
}

TarnelTubeProcessor::~TarnelTubeProcessor()
{
    // A program hand-over still queued must not run against a dead processor.
    cancelPendingUpdate();
}

const juce::String TarnelTubeProcessor::getName() const
{
    return productName;
}

void TarnelTubeProcessor::prepareToPlay (double sampleRate, int)
{
    chain.prepare (sampleRate);
    setLatencySamples (chain.getLatency());

    isPrepared = true;
    reset();
}

void TarnelTubeProcessor::releaseResources() {}

void TarnelTubeProcessor::reset()
{
    if (! isPrepared)
        return;

    chain.reset (readSettings (false));
    inputLevel = 0.0f;
    outputLevel = 0.0f;
    gainReduction = 0.0f;
}

void TarnelTubeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, false);
}

void TarnelTubeProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, true);
}

void TarnelTubeProcessor::runBlock (juce::AudioBuffer<float>& buffer, bool hostBypassed) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (! isPrepared || numChannels == 0 || numSamples == 0)
        return;

    for (int c = 2; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, numSamples);

    // Parameters are read once per block; a change inside a block counts at the next one.
    chain.process (buffer.getArrayOfWritePointers(), numChannels, numSamples, readSettings (hostBypassed));

    const auto& meters = chain.getMeters();
    inputLevel = meters.inputLevel;
    outputLevel = meters.outputLevel;
    gainReduction = meters.gainReduction;
}

ChainSettings TarnelTubeProcessor::readSettings (bool hostBypassed) const noexcept
{
    ChainSettings s;
    s.inputGain = juce::Decibels::decibelsToGain (inputRaw->load());
    s.load = params::choiceIndex (loadRaw->load(), params::maxLoad);
    s.tube = params::choiceIndex (tubeRaw->load(), params::maxTube);
    s.saturation = params::percentToUnit (saturationRaw->load());
    s.air = params::percentToUnit (airRaw->load());
    s.fatter = params::percentToUnit (fatterRaw->load());
    s.hype = params::isOn (hypeRaw->load());
    s.source = params::choiceIndex (sourceRaw->load(), params::maxSource);
    s.option = params::choiceIndex (subsourceRaw->load(), params::maxOption);
    s.mix = params::mixProportion (mixRaw->load());
    s.outputGain = juce::Decibels::decibelsToGain (outputRaw->load());
    s.power = ! hostBypassed && params::isOn (powerRaw->load());
    return s;
}

double TarnelTubeProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool TarnelTubeProcessor::acceptsMidi() const
{
    return false;
}

bool TarnelTubeProcessor::producesMidi() const
{
    return false;
}

bool TarnelTubeProcessor::hasEditor() const
{
    return true;
}

int TarnelTubeProcessor::getNumPrograms()
{
    return numFactoryPrograms;
}

int TarnelTubeProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

// Hosts may choose a program from any thread, the audio thread included;
// parameters are written on the message thread only.
void TarnelTubeProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= numFactoryPrograms)
        return;

    currentProgram.store (index);

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        // A hand-over still queued is older than this choice.
        pendingProgram.store (-1);
        applyProgram (apvts, factoryPrograms[index]);
        return;
    }

    pendingProgram.store (index);
    triggerAsyncUpdate();
}

const juce::String TarnelTubeProcessor::getProgramName (int index)
{
    if (index < 0 || index >= numFactoryPrograms)
        return {};
    return juce::String::fromUTF8 (factoryPrograms[index].name);
}

void TarnelTubeProcessor::changeProgramName (int, const juce::String&) {}

// A limit of the framework's Linux VST3 wrapper: with no editor open, its message
// thread is a private one, and the values written here reach the host's edit
// controller from it. The wrapper's only other route (output parameter changes)
// serves writes made off the message thread, which programs must not make.
void TarnelTubeProcessor::handleAsyncUpdate()
{
    // Several hand-overs before we run collapse into one: the last wins.
    const int index = pendingProgram.exchange (-1);
    if (index >= 0 && index < numFactoryPrograms)
        applyProgram (apvts, factoryPrograms[index]);
}

void TarnelTubeProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("program", currentProgram.load(), nullptr);
    state.setProperty ("version", productVersion, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

namespace
{
// The largest value of the int the framework's number readers keep.
constexpr auto intLimit = (juce::int64) std::numeric_limits<int>::max();

bool isDecimalDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// The decimal digits at p, read on to the first other character; the value is
// held at cap however many digits follow.
juce::int64 readDigitsHeldAt (juce::String::CharPointerType& p, juce::int64 cap)
{
    juce::int64 value = 0;
    for (; isDecimalDigit (*p); ++p)
        value = std::min (value * 10 + (juce::int64) (*p - '0'), cap);
    return value;
}

// An element naming an attribute twice is not well-formed XML, but the
// framework's reader keeps both: the parameter would take one value and the
// next save write the other. It recurses per level, as the reader does: the
// nesting bound in setStateInformation keeps both shallow.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    names.sort (false);
    for (int i = 1; i < names.size(); ++i)
        if (names[i] == names[i - 1])
            return true;

    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;
    return false;
}

// The framework's decimal reader keeps the exponent in an int and then moves
// it by up to one for each digit of the number: an exponent within that many
// of the int's limit overflows it (undefined behaviour). What counts is the
// size the exponent denotes, not how many digits spell it, and only where the
// text is read as a number; no state we write comes near it.
bool overflowsTheDecimalReader (const juce::String& text)
{
    juce::int64 digits = 0;  // bounds every shift the reader makes
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isDecimalDigit (*p))
            ++digits;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c != 'e' && c != 'E')
            continue;
        if (*p == '+' || *p == '-')
            ++p;

        const auto exponent = readDigitsHeldAt (p, intLimit + 1);
        if (exponent + digits > intLimit)
            return true;
    }
    return false;
}

// A value the parameter tree cannot take: one that overflows the reader, or
// one it reads as not a number ("nan" in any case, signed or not, whatever
// follows), which no range clamps, silences the chain and cannot be saved.
// An infinite value is clamped to the range like any other beyond it.
bool holdsAValueNoParameterCanTake (const juce::ValueTree& state, const juce::AudioProcessorValueTreeState& apvts)
{
    // The tree hands every child whose "id" names a parameter its "value",
    // whatever the child's type.
    for (const auto& child : state)
    {
        if (apvts.getParameter (child.getProperty ("id").toString()) == nullptr)
            continue;
        const auto& value = child.getProperty ("value");
        if (value.isString() && (overflowsTheDecimalReader (value.toString()) || std::isnan ((double) value)))
            return true;
    }
    return false;
}

// The program index read as the framework reads an integer (white space, a
// sign, digits), but where its reader (atoi) is undefined, for a number beyond
// an int, the size is held at the int's limit: any length clamps as 42 does.
int programIndexOf (const juce::var& property)
{
    if (! property.isString())
        return (int) property;

    const auto text = property.toString();
    auto p = text.getCharPointer();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    const auto magnitude = readDigitsHeldAt (p, intLimit);
    return (int) (negative ? -magnitude : magnitude);
}
} // namespace

void TarnelTubeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything that is not our XML is ignored and changes nothing.
    if (data == nullptr || sizeInBytes <= 8)
        return;
    const auto* bytes = static_cast<const char*> (data);
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (textLength > 0)
    {
        // The framework's XML reader copies all it has of an attribute's value
        // again for each entity in it, a time that grows with the square of
        // the text: a long one would hold the host's thread.
        const auto textBytes = std::min (textLength, sizeInBytes - 8);
        if (textBytes > largestStateText)
            return;

        // That reader can run past the end of text that is not valid UTF-8, so
        // a damaged blob is refused before it is parsed.
        if (! juce::CharPointer_UTF8::isValidString (bytes + 8, textBytes))
            return;

        // That reader, the tree made from what it reads, and our own check
        // below recurse once per level of nesting: a state nested deeper than
        // any we could take would overflow the stack of the host's thread.
        // The text is measured as getXmlFromBinary reads it, before it does.
        if (! xmlNestsWithin (juce::String::fromUTF8 (bytes + 8, textBytes), deepestStateLevel))
            return;
    }

    // The root name is compared without regard to case, as hasTagName does;
    // hasTagName itself asserts in debug builds on a case-only difference.
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString())
        || repeatsAnAttribute (*xml))
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    if (holdsAValueNoParameterCanTake (tree, apvts))
        return;

    const int program = programIndexOf (tree.getProperty ("program"));
    currentProgram.store (juce::jlimit (0, numFactoryPrograms - 1, program));
    pendingProgram.store (-1);  // an older queued program must not land on the restored values
    apvts.replaceState (tree);
}

bool TarnelTubeProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarnelTubeProcessor();
}
