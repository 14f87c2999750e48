#pragma once

// The product's key in the update feed and its running version: the state,
// the rack's version label, the update pill and the about box use them. The
// version is the plug-in's, which JUCE defines for the shared code and every
// program linking it from the project's version in CMakeLists.txt.
#ifndef JucePlugin_VersionString
 #error "kit/ProductIdentity.h needs the plug-in's definitions: link tt_shared_code"
#endif

inline constexpr const char* productId = "tarneltube";
inline constexpr const char* productVersion = JucePlugin_VersionString;
