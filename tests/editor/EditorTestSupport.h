#pragma once

#include "engine/Parameters.h"
#include "tests/common/HostLog.h"
#include "tests/common/ParameterTestSupport.h"
