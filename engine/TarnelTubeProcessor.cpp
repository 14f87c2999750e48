#include "TarnelTubeProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarnelTubeProcessor();
}
