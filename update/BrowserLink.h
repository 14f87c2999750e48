#pragma once

#include <juce_core/juce_core.h>

namespace hvupdate
{
// Opens a link in the default browser; false when no launcher could be started.
// The link comes from the update feed, so on Linux it is handed to the launcher
// as one argument and never passes through a shell.
bool openLinkInBrowser (const juce::String& link);
} // namespace hvupdate
