#pragma once

#include <juce_core/juce_core.h>

namespace hvupdate
{
// A JSON object: var::isObject() is also true for arrays, so ask for the
// DynamicObject itself.
inline bool isJsonObject (const juce::var& value)
{
    return ! value.isArray() && value.getDynamicObject() != nullptr;
}
} // namespace hvupdate
