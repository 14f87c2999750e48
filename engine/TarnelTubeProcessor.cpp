#include "engine/TarnelTubeProcessor.h"

#include "engine/Parameters.h"

#include <cmath>

TarnelTubeProcessor::TarnelTubeProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "TarnelTube", createParameterLayout())
{
    inputRaw = apvts.getRawParameterValue ("input");
    loadRaw = apvts.getRawParameterValue ("load");
    tubeRaw = apvts.getRawParameterValue ("tube");
    saturationRaw = apvts.getRawParameterValue ("saturation");
    airRaw = apvts.getRawParameterValue ("air");
    fatterRaw = apvts.getRawParameterValue ("fatter");
    hypeRaw = apvts.getRawParameterValue ("hype");
    mixRaw = apvts.getRawParameterValue ("mix");
    outputRaw = apvts.getRawParameterValue ("output");
    powerRaw = apvts.getRawParameterValue ("power");
    sourceRaw = apvts.getRawParameterValue ("source");
    subsourceRaw = apvts.getRawParameterValue ("subsource");

    // Hosts ask for the latency before they prepare us.
    tubeStages[0].prepare (48000.0);
    reportedLatency = tubeStages[0].getLatency();
    if (reportedLatency != getLatencySamples())
        setLatencySamples (reportedLatency);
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

void TarnelTubeProcessor::releaseResources() {}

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
    return new juce::GenericAudioProcessorEditor (*this);
}

bool TarnelTubeProcessor::hasEditor() const
{
    return true;
}

int TarnelTubeProcessor::getNumPrograms()
{
    return 1;
}

int TarnelTubeProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void TarnelTubeProcessor::setCurrentProgram (int) {}

const juce::String TarnelTubeProcessor::getProgramName (int)
{
    return {};
}

void TarnelTubeProcessor::changeProgramName (int, const juce::String&) {}

void TarnelTubeProcessor::handleAsyncUpdate() {}

void TarnelTubeProcessor::getStateInformation (juce::MemoryBlock&) {}

void TarnelTubeProcessor::setStateInformation (const void*, int) {}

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
