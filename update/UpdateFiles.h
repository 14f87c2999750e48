#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace hvupdate
{
class UpdateLock;

// The per-user folder of the update files (HALVERN_UPDATE_DIR when it names an
// absolute path), created when missing.
juce::File getUpdateFolder();
juce::File getStateFile();
juce::File getFeedFile();

// Holds the update files for a read on this thread: serialises the threads of
// this process, then waits at most waitMs while another process (or another
// plug-in of ours in this one) holds the lock (-1: as long as it takes), so
// one that holds it and hangs cannot freeze the editor. Where no lock can be
// had at all, it goes ahead at once. A read may go ahead without it, as a file
// is only ever replaced whole; writes go through queueLockedWrite instead.
class ScopedStateLock
{
public:
    static constexpr int readWaitMs = 250;

    explicit ScopedStateLock (int waitMs);
    ~ScopedStateLock();

private:
    const juce::ScopedLock threadLock;
    UpdateLock& lock;
    const bool entered;

    JUCE_DECLARE_NON_COPYABLE (ScopedStateLock)
};

// Every read-modify-write of the update files goes through here. The call
// returns at once; the update files' writer thread runs `write` as soon as it
// holds the lock of the current update folder, waiting for it as long as
// another holds it, so the editor never waits on another process. Where no
// lock can be had at all (the folder cannot be made), the writes go ahead
// without it after a short wait, and fail quietly. Writes run one at a time in
// the order they were queued, from whichever thread. While it holds the lock
// the writer also removes temporary files that a process killed in the middle
// of a write left behind.
// When the process exits or the plug-in is unloaded, writes still waiting get
// shutdownWaitMs to land; then the ones whose lock is still held elsewhere
// are dropped, so quitting never hangs on another process.
void queueLockedWrite (std::function<void()> write);

// True once every write queued so far has run or been dropped; false when
// timeoutMs (-1: no limit) passed first.
bool waitForQueuedWrites (int timeoutMs);

constexpr int shutdownWaitMs = 2000;

// The file's JSON value; void when missing, over 2 MiB, nested too deep or not JSON.
juce::var readJsonFile (const juce::File& file);

// Writes the value as JSON through a hidden temporary file that replaces the
// target. False, with the old file left in place, when the text would be more
// than readJsonFile accepts (then *refused is set, when given) or could not be
// written (no folder, a full disk).
bool writeJsonFile (const juce::File& file, const juce::var& value, bool* refused = nullptr);

// "state.json" under the lock; always an object.
juce::var readState();

// "feed.json" under the lock, as it stands (may be void).
juce::var readFeedFile();

// The named property when it is an object, else a new empty object set as that property.
juce::var getOrCreateObjectProperty (juce::DynamicObject& object, const juce::Identifier& name);
} // namespace hvupdate
