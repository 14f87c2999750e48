#pragma once

#include <juce_core/juce_core.h>

// Whether the framework's XML reader (juce::XmlDocument), given this text,
// would read it without error and meet no element deeper than maxLevels, the
// root being level 1. That reader, and everything made from what it reads,
// recurses once per level, so this is found without recursion, before it
// sees the text.
//
// The scan follows the reader's own rules: white space, comments and
// processing instructions where the reader skips them, a document type that
// ends where its '<' and '>' balance, quoted attribute values, CDATA, and
// close tags that end at their first '>'. What it cannot follow exactly
// counts as too deep: an entity other than the five predefined ones or a
// plain character number (the reader expands an unknown name to markup or
// skips to the next ';' for it), and anything on which the reader stops with
// an error, ends an element early or loops.
bool xmlNestsWithin (const juce::String& text, int maxLevels);
