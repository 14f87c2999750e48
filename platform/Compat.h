#pragma once

// Differences between the JUCE version we build on (7.0.5) and the newer API
// the code is written against. Everything version-specific lives here.
#include <juce_core/juce_core.h>
