#pragma once

#include <juce_core/juce_core.h>

namespace hvupdate
{
// The per-user folder of the update files (HALVERN_UPDATE_DIR when it names an
// absolute path), created when missing.
juce::File getUpdateFolder();
juce::File getStateFile();
juce::File getFeedFile();

// The one process-wide lock object that guards both files against other processes.
juce::InterProcessLock& getStateLock();

// Holds the update files for this thread: serialises the threads of this
// process, then takes the inter-process lock (waiting as long as it takes).
// File work goes ahead even when the named lock cannot be had.
class ScopedStateLock
{
public:
    ScopedStateLock();
    ~ScopedStateLock();

private:
    const juce::ScopedLock threadLock;
    const bool entered;

    JUCE_DECLARE_NON_COPYABLE (ScopedStateLock)
};

// The file's JSON value; void when missing, over 2 MiB, nested too deep or not JSON.
juce::var readJsonFile (const juce::File& file);

// Writes the value as JSON through a hidden temporary file that replaces the
// target. False, with the old file left in place, when the text would be more
// than readJsonFile accepts or could not be written.
bool writeJsonFile (const juce::File& file, const juce::var& value);

// "state.json" under the lock; always an object.
juce::var readState();

// "feed.json" under the lock, as it stands (may be void).
juce::var readFeedFile();

// The named property when it is an object, else a new empty object set as that property.
juce::var getOrCreateObjectProperty (juce::DynamicObject& object, const juce::Identifier& name);
} // namespace hvupdate
