#include "editor/TarnelEditor.h"

// The processor's editor is the product's face. It is defined here rather than
// in engine/, so that the engine builds and is tested without the GUI code.
juce::AudioProcessorEditor* TarnelTubeProcessor::createEditor()
{
    return new TarnelEditor (*this);
}
