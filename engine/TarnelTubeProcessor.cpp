#include "engine/TarnelTubeProcessor.h"

#include "editor/TarnelEditor.h"
#include "engine/FactoryPrograms.h"
#include "engine/Parameters.h"
#include "kit/ProductIdentity.h"

#include <cmath>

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
    return "Tarnel Tube";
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

juce::AudioProcessorEditor* TarnelTubeProcessor::createEditor()
{
    return new TarnelEditor (*this);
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
// An element naming an attribute twice is not well-formed XML, but the
// framework's reader keeps both: the parameter would take one value and the
// next save write the other.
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

// The framework's number readers accumulate digits in a signed int: an
// exponent, or the program number, with enough digits overflows it
// (undefined behaviour). No state we write holds such a number.
bool holdsAnOverlongNumber (const juce::XmlElement& element, bool isRoot)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const bool isProgram = isRoot && element.getAttributeName (i) == "program";
        int run = 0;
        bool inExponent = false;
        juce::juce_wchar previous = 0;

        for (auto p = element.getAttributeValue (i).getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (juce::CharacterFunctions::isDigit (c))
            {
                ++run;
                if ((inExponent && run > 4) || (isProgram && run > 9))
                    return true;
            }
            else
            {
                const bool sign = (c == '+' || c == '-') && (previous == 'e' || previous == 'E');
                if (! sign)
                {
                    inExponent = (c == 'e' || c == 'E');
                    run = 0;
                }
            }

            previous = c;
        }
    }

    for (const auto* child : element.getChildIterator())
        if (holdsAnOverlongNumber (*child, false))
            return true;
    return false;
}
} // namespace

void TarnelTubeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything that is not our XML is ignored and changes nothing.
    // The framework's XML reader can run past the end of text that is not
    // valid UTF-8, so a damaged blob is refused before it is parsed.
    if (data == nullptr || sizeInBytes <= 8)
        return;
    const auto* bytes = static_cast<const char*> (data);
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (textLength > 0
        && ! juce::CharPointer_UTF8::isValidString (bytes + 8, std::min (textLength, sizeInBytes - 8)))
        return;

    // The root name is compared without regard to case, as hasTagName does;
    // hasTagName itself asserts in debug builds on a case-only difference.
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString())
        || repeatsAnAttribute (*xml) || holdsAnOverlongNumber (*xml, true))
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    const int program = (int) tree.getProperty ("program", 0);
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
