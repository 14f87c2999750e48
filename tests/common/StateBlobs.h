#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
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

// The effect's state with a foreign attribute on its root, filled with
// entities until the XML text is `length` bytes long: the framework's XML
// reader appends each entity, and each piece between, to the value it
// builds, copying all it has so far every time.
inline juce::MemoryBlock withEntitiesToLength (const juce::MemoryBlock& state, int length)
{
    const auto text = juce::String::fromUTF8 ((const char*) state.getData() + 8, (int) state.getSize() - 9);
    const auto fill = length - text.getNumBytesAsUTF8() - (int) std::strlen (" note=\"\"");
    const auto value = juce::String::repeatedString ("a&lt;", fill / 5) + juce::String::repeatedString ("a", fill % 5);
    return ofText (text.replaceFirstOccurrenceOf ("<TarnelTube ", "<TarnelTube note=\"" + value + "\" "));
}

// The VST3 wrapper's own block after a plug-in's state, as the wrapper cuts
// it off the end before the plug-in sees the rest: a zero word, a tree in
// ValueTree's stream form (where the wrapper keeps the host's bypass), the
// size the block states for that tree, and the marker "JUCEPrivateData".
inline juce::MemoryBlock withWrapperBlock (const juce::MemoryBlock& state, const juce::MemoryBlock& tree,
                                           juce::uint64 statedSize)
{
    juce::MemoryOutputStream out;
    out << state;
    out.writeInt64 (0);
    out << tree;
    out.writeInt64 ((juce::int64) statedSize);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

inline juce::MemoryBlock withWrapperBlock (const juce::MemoryBlock& state, const juce::MemoryBlock& tree)
{
    return withWrapperBlock (state, tree, tree.getSize());
}

// The wrapper's tree with the bypass on, written piece by piece as ValueTree
// writes it, so that its counts can claim more than follows: its type, the
// properties it claims and the flag, then the children it claims, of which
// the first `levels` - 1 follow, each the only child of the one before.
// (1, 0) is the tree the wrapper itself writes.
inline juce::MemoryBlock wrapperTree (int claimedProperties, int claimedChildren, int levels = 1)
{
    juce::MemoryOutputStream tree;
    tree.writeString ("JUCEPrivateData");
    tree.writeCompressedInt (claimedProperties);
    tree.writeString ("Bypass");
    tree.writeCompressedInt (1);
    tree.writeByte (2); // true
    tree.writeCompressedInt (levels > 1 ? 1 : claimedChildren);
    for (int level = 2; level <= levels; ++level)
    {
        tree.writeString ("n");
        tree.writeCompressedInt (0);
        tree.writeCompressedInt (level < levels ? 1 : 0);
    }
    return tree.getMemoryBlock();
}

// The wrapper's tree holding one property whose name and value are the bytes
// given, unchecked: the name's bytes before its 0 byte, the value in var's
// stream form (a byte count, a type marker, the payload).
inline juce::MemoryBlock wrapperTreeWithProperty (const juce::MemoryBlock& nameBytes, const juce::MemoryBlock& valueBytes)
{
    juce::MemoryOutputStream tree;
    tree.writeString ("JUCEPrivateData");
    tree.writeCompressedInt (1);
    tree << nameBytes;
    tree.writeByte (0);
    tree << valueBytes;
    tree.writeCompressedInt (0);
    return tree.getMemoryBlock();
}

inline juce::MemoryBlock bytesOf (std::initializer_list<juce::uint8> bytes)
{
    return juce::MemoryBlock (bytes.begin(), bytes.size());
}

// A value as var writes it to a stream.
inline juce::MemoryBlock streamFormOf (const juce::var& value)
{
    juce::MemoryOutputStream out;
    value.writeToStream (out);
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
