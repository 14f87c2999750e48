#pragma once

// The host's log lives with the helpers every test folder shares; this path
// is kept for the tests that include it from here.
#include "tests/common/HostLog.h"
