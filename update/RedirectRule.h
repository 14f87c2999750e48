#pragma once

#include <juce_core/juce_core.h>

namespace hvupdate
{
// The address a redirect leads to, resolved against the address that answered
// with it; empty when the target is not an allowed link or would turn an https
// request into plain http.
juce::String resolveRedirect (const juce::String& fromUrl, const juce::String& location);
} // namespace hvupdate
