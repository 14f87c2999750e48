#include "engine/TarnelTubeProcessor.h"

// Programs without the product's editor (tests, benchmarks, the fuzzer) get
// JUCE's generic one; the deliverables define this in editor/ instead.
juce::AudioProcessorEditor* TarnelTubeProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
