#pragma once

#include "engine/Parameters.h"
#include "engine/TarnelTubeProcessor.h"

// Parameter settings shared by the benchmark and the render tool.
namespace benchsettings
{
// Every stage on: "Fatter" 60 %, "Air" 50 %, BASS "AMP" voicing, "Tube Hype"
// and "Mix" 80 %.
inline void setEveryStage (TarnelTubeProcessor& processor)
{
    setParameterPlain (processor.apvts, params::id::fatter, 60.0f);
    setParameterPlain (processor.apvts, params::id::air, 50.0f);
    setParameterPlain (processor.apvts, params::id::source, 2.0f);
    setParameterPlain (processor.apvts, params::id::subsource, 1.0f);
    setParameterPlain (processor.apvts, params::id::hype, 1.0f);
    setParameterPlain (processor.apvts, params::id::mix, 80.0f);
}
} // namespace benchsettings
