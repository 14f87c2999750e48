#pragma once

#include "engine/Parameters.h"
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
    setParameter (processor, params::id::fatter, 60.0f);
    setParameter (processor, params::id::air, 50.0f);
    setParameter (processor, params::id::source, 2.0f);
    setParameter (processor, params::id::subsource, 1.0f);
    setParameter (processor, params::id::hype, 1.0f);
    setParameter (processor, params::id::mix, 80.0f);
}
} // namespace benchsettings
