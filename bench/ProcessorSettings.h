#pragma once

#include "engine/TarnelTubeProcessor.h"

// Parameter settings shared by the benchmark and the render tool.
namespace benchsettings
{
inline void setParameter (TarnelTubeProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Every stage on: "Fatter" 60 %, "Air" 50 %, BASS "AMP" voicing, "Tube Hype"
// and "Mix" 80 %.
inline void setEveryStage (TarnelTubeProcessor& processor)
{
    setParameter (processor, "fatter", 60.0f);
    setParameter (processor, "air", 50.0f);
    setParameter (processor, "source", 2.0f);
    setParameter (processor, "subsource", 1.0f);
    setParameter (processor, "hype", 1.0f);
    setParameter (processor, "mix", 80.0f);
}
} // namespace benchsettings
