#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <utility>
#include <vector>

// Plug-in state blobs as a host may hand them over, shared by the engine's
// state tests, the hosted-plug-in tests and the state fuzzer.
namespace stateblobs
{
// The processor's blob ("VC2!", length, text, 0) around XML text as it
// stands, however it is formed; the framework's writer would tidy it.
inline juce::MemoryBlock ofText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// How deep the elements under root nest, the root being level 1; found
// without recursion, so it is safe on whatever the reader built.
inline int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    while (! pending.empty())
    {
        const auto [element, level] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, level);
        for (const auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.emplace_back (child, level + 1);
    }
    return deepest;
}
} // namespace stateblobs
