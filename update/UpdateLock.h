#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace hvupdate
{
// The lock that guards the update files against other processes and against
// other copies of this code in the same process (two of our plug-ins in one
// host). Not for threads: one thread at a time uses an object, and enters and
// leaves it on that thread.
class UpdateLock
{
public:
    enum class Entry
    {
        held,
        busy,       // held elsewhere for as long as the caller would wait
        unavailable // no lock can be had at all here (no lock file)
    };

    // On Linux `name` is the lock file's path, which the object keeps open
    // from its first try (a closed descriptor would give up the process's
    // record locks on the file); elsewhere the name of a lock of the system's.
    explicit UpdateLock (const juce::String& name);
    ~UpdateLock();

    // Waits at most waitMs (-1: as long as it takes) while the lock is held elsewhere.
    Entry enter (int waitMs);

    // Only after enter gave `held`.
    void exit();

private:
    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (UpdateLock)
};
} // namespace hvupdate
