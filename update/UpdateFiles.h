#pragma once

#include <juce_core/juce_core.h>

namespace hvupdate
{
// The per-user folder of the update files (HALVERN_UPDATE_DIR when it names an
// absolute path), created when missing.
juce::File getUpdateFolder();
juce::File getStateFile();
juce::File getFeedFile();

// The lock object that guards both files against other processes. It is named
// "HalvernUpdatesState" where named locks are per user, and elsewhere is a
// file of that name in the update folder, which belongs to the user.
juce::InterProcessLock& getStateLock();

// Holds the update files for this thread: serialises the threads of this
// process, then waits at most waitMs for the inter-process lock, so a process
// that holds it and hangs cannot freeze the editor. Reads may go ahead without
// it (a file is only ever replaced whole); a read-modify-write must not.
class ScopedStateLock
{
public:
    static constexpr int readWaitMs = 250;
    static constexpr int writeWaitMs = 1000;

    explicit ScopedStateLock (int waitMs = writeWaitMs);
    ~ScopedStateLock();

    bool isHeld() const noexcept { return entered; }

private:
    const juce::ScopedLock threadLock;
    juce::InterProcessLock& lock;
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
