#include "update/UpdateFiles.h"

#include "platform/Compat.h"
#include "platform/Platform.h"
#include "update/JsonObject.h"
#include "update/JsonText.h"
#include "update/ModuleAnchor.h"
#include "update/UpdateLock.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace hvupdate
{
namespace
{
constexpr juce::int64 maxReadableFileBytes = 2 * 1024 * 1024;
constexpr size_t writeBufferBytes = 16384;

// The writer waits for the lock in short turns: a read on the message thread
// waits for the same lock and must not be held up for long, and between turns
// the writer notices a shutdown.
constexpr int lockTurnMs = 50;
constexpr int lockPauseMs = 10;
// After the shutdown wait, how long the writer's thread gets to drop the
// writes left and end.
constexpr int writerStopMs = 1000;
// Where no lock can be had at all (the folder cannot be made, so neither can
// the lock file), the writer goes ahead without it after this long rather
// than wait for good; the writes then fail quietly.
constexpr int unguardedAfterMs = 1000;

// One lock object per folder for the process, used by one thread at a time:
// hence a mutex in front of it. Windows needs that too: its mutex belongs to
// the thread that took it, and only that thread can give it back. The writer
// makes it first, so it is destroyed after the writer's thread has ended (a
// mutex the module allocated and never freed would be a leak once a host
// unloads the plug-in).
juce::CriticalSection& threadMutex()
{
    static juce::CriticalSection mutex;
    return mutex;
}

// The lock that guards a folder's files. It is named "HalvernUpdatesState"
// where named locks are per user, and elsewhere is a hidden file of that name
// in the folder, which belongs to the user (builds before this one lock the
// same file). The folder can only change when HALVERN_UPDATE_DIR does, so
// there is one object per folder, kept, with its descriptor of the lock file,
// until the module unloads. Shared, so that queued writes keep it for as long
// as they need it.
std::shared_ptr<UpdateLock> lockForFolder (const juce::File& folder)
{
    constexpr const char* lockName = "HalvernUpdatesState";

    const auto name = platform::namedLockIsPerUser ? juce::String (lockName)
                                                   : folder.getChildFile ("." + juce::String (lockName)).getFullPathName();

    static juce::CriticalSection mapLock;
    static std::map<juce::String, std::shared_ptr<UpdateLock>> locks;

    const juce::ScopedLock sl (mapLock);
    auto& lock = locks[name];

    if (lock == nullptr)
        lock = std::make_shared<UpdateLock> (name);

    return lock;
}

// The hidden temporary files that writeJsonFile makes for the two files:
// ".state_temp<hex>.json", with "<n>" or "_<n>" added when a name was taken.
// Nothing else in the folder matches.
bool isTemporaryFileName (const juce::String& name)
{
    for (const char* target : { "state", "feed" })
    {
        const auto prefix = "." + juce::String (target) + "_temp";

        if (name.startsWith (prefix) && name.endsWith (".json"))
        {
            const auto middle = name.substring (prefix.length(), name.length() - 5);
            return middle.isNotEmpty() && middle.containsOnly ("0123456789abcdef_");
        }
    }

    return false;
}

// Only while the lock is truly held: every process writes under it, and in
// this process only the writer writes, so no temporary file is being written now.
void removeLeftTemporaryFiles (const juce::File& folder)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*_temp*.json"))
        if (isTemporaryFileName (file.getFileName()))
            file.deleteFile();
}

struct QueuedWrite
{
    juce::File folder;
    std::shared_ptr<UpdateLock> lock;
    std::function<void()> write;
};

// One queue for the process, so writes land in the order they were made. Its
// thread runs only while writes wait; the next write starts it again.
class Writer
{
public:
    Writer() { idle.signal(); }

    ~Writer() { jassert (! worker.isThreadRunning()); }

    void add (QueuedWrite item)
    {
        {
            const juce::ScopedLock sl (queueLock);

            if (stopping.load())
                return;

            queue.push_back (std::move (item));

            if (draining)
                return;

            draining = true;
            idle.reset();
        }

        start();
    }

    bool waitUntilIdle (int timeoutMs) { return idle.wait (timeoutMs); }

    // Lets waiting writes land for shutdownWaitMs, then drops those whose lock
    // is still held elsewhere: once stopping, the thread gives the queue up at
    // its next turn. False when the thread has still not ended.
    bool shutDown()
    {
        idle.wait (shutdownWaitMs);
        stopping.store (true);
        return worker.waitForThreadToExit (writerStopMs);
    }

private:
    struct Worker : public juce::Thread
    {
        explicit Worker (Writer& w) : juce::Thread ("Halvern update writer"), writer (w) {}
        void run() override
        {
            // A host may unload the plug-in while a write runs or this thread returns.
            keepModuleLoadedWhileThisThreadRuns();
            writer.drain();
        }
        Writer& writer;
    };

    void start()
    {
        const juce::ScopedLock sl (startLock);

        // The previous run has already given the queue up and is only returning.
        worker.waitForThreadToExit (-1);

        if (worker.startThread (juce::Thread::Priority::normal))
            return;

        // The writes stay queued, and the next one tries to start the thread again.
        const juce::ScopedLock ql (queueLock);
        draining = false;
    }

    void drain()
    {
        for (;;)
        {
            std::shared_ptr<UpdateLock> lock;
            std::deque<QueuedWrite> dropped;

            {
                const juce::ScopedLock sl (queueLock);

                if (queue.empty() || stopping.load())
                {
                    dropped.swap (queue);
                    draining = false;
                    idle.signal();
                    return;
                }

                lock = queue.front().lock;
            }

            const auto turn = enter (*lock);

            if (turn == Turn::stopped)
                continue;

            runWhileHeld (lock, turn == Turn::held);

            if (turn == Turn::held)
                lock->exit();

            threadMutex().exit();
        }
    }

    enum class Turn
    {
        held,
        unguarded, // no lock can be had: the writes go ahead without it
        stopped
    };

    // Unless stopped, the caller holds threadMutex, and the lock when held.
    // Between turns it holds neither, so a read on another thread can go ahead.
    Turn enter (UpdateLock& lock)
    {
        std::optional<juce::uint32> unavailableSince;

        for (;;)
        {
            threadMutex().enter();
            const auto entry = lock.enter (lockTurnMs);

            if (entry == UpdateLock::Entry::held)
                return Turn::held;

            if (entry == UpdateLock::Entry::busy)
                unavailableSince.reset();
            else if (! unavailableSince.has_value())
                unavailableSince = juce::Time::getMillisecondCounter();
            else if (juce::Time::getMillisecondCounter() - *unavailableSince >= static_cast<juce::uint32> (unguardedAfterMs))
                return Turn::unguarded;

            threadMutex().exit();

            if (stopping.load())
                return Turn::stopped;

            juce::Thread::sleep (lockPauseMs);
        }
    }

    // Everything queued for this lock meanwhile goes in the same turn, in order.
    void runWhileHeld (const std::shared_ptr<UpdateLock>& lock, bool held)
    {
        juce::File tidied;

        for (;;)
        {
            QueuedWrite item;

            {
                const juce::ScopedLock sl (queueLock);

                if (queue.empty() || queue.front().lock != lock)
                    return;

                item = std::move (queue.front());
                queue.pop_front();
            }

            if (held && item.folder != tidied)
            {
                removeLeftTemporaryFiles (item.folder);
                tidied = item.folder;
            }

            item.write();
        }
    }

    juce::CriticalSection queueLock, startLock;
    std::deque<QueuedWrite> queue;
    bool draining = false;
    std::atomic<bool> stopping { false };
    juce::WaitableEvent idle { true };
    Worker worker { *this };
};

Writer& writer()
{
    // Made and ended with the process's static objects, on the thread that
    // ends them: at exit, or when the host unloads the plug-in.
    struct Holder
    {
        Writer* const writer = new Writer();

        ~Holder()
        {
            // A thread stuck in the file system past the wait is left to the
            // end of the process rather than destroyed under it.
            if (writer->shutDown())
                delete writer;
        }
    };

    // Made before the holder, so they outlive the writer's thread: the mutex,
    // and JUCE's record of the current thread, which that thread registers
    // when it starts (first used there, it would put its end before the holder's).
    threadMutex();
    juce::Thread::getCurrentThread();
    static Holder holder;
    return *holder.writer;
}
} // namespace

juce::File getUpdateFolder()
{
    const auto overrideDir = juce::SystemStats::getEnvironmentVariable ("HALVERN_UPDATE_DIR", {}).trim();

    const auto folder = overrideDir.isNotEmpty() && juce::File::isAbsolutePath (overrideDir)
                            ? juce::File (overrideDir)
                            : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                  .getChildFile ("Halvern")
                                  .getChildFile ("Updates");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File getStateFile()
{
    return getUpdateFolder().getChildFile ("state.json");
}

juce::File getFeedFile()
{
    return getUpdateFolder().getChildFile ("feed.json");
}

void queueLockedWrite (std::function<void()> write)
{
    const auto folder = getUpdateFolder();
    writer().add ({ folder, lockForFolder (folder), std::move (write) });
}

bool waitForQueuedWrites (int timeoutMs)
{
    return writer().waitUntilIdle (timeoutMs);
}

ScopedStateLock::ScopedStateLock (int waitMs)
    : threadLock (threadMutex()),
      lock (*lockForFolder (getUpdateFolder())), // the map keeps the object
      entered (lock.enter (waitMs) == UpdateLock::Entry::held)
{
}

ScopedStateLock::~ScopedStateLock()
{
    if (entered)
        lock.exit();
}

juce::var readJsonFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};

    if (file.getSize() > maxReadableFileBytes)
        return {};

    return parseJsonText (file.loadFileAsString());
}

bool writeJsonFile (const juce::File& file, const juce::var& value, bool* refused)
{
    // The multi-line layout can be many times larger than the text that was
    // read; a file the read rule would refuse must never replace a good one.
    const auto text = compat::toJsonUtf8 (value);
    juce::MemoryOutputStream bytes;

    const bool readable = static_cast<juce::int64> (text.getNumBytesAsUTF8()) <= maxReadableFileBytes && isSafeJsonText (text)
                          && bytes.writeText (text, false, false, "\r\n")
                          && static_cast<juce::int64> (bytes.getDataSize()) <= maxReadableFileBytes;

    if (refused != nullptr)
        *refused = ! readable;

    if (! readable)
        return false;

    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    {
        juce::FileOutputStream out (temp.getFile(), writeBufferBytes);

        if (out.openedOk())
        {
            written = out.write (bytes.getData(), bytes.getDataSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // A half-written file never replaces a good one.
    return written && temp.overwriteTargetFileWithTemporary();
}

juce::var readState()
{
    juce::var state;

    {
        const ScopedStateLock lock (ScopedStateLock::readWaitMs);
        state = readJsonFile (getStateFile());
    }

    if (! isJsonObject (state))
        return new juce::DynamicObject();

    return state;
}

juce::var readFeedFile()
{
    const ScopedStateLock lock (ScopedStateLock::readWaitMs);
    return readJsonFile (getFeedFile());
}

juce::var getOrCreateObjectProperty (juce::DynamicObject& object, const juce::Identifier& name)
{
    const auto existing = object.getProperty (name);

    if (isJsonObject (existing))
        return existing;

    juce::var created (new juce::DynamicObject());
    object.setProperty (name, created);
    return created;
}
} // namespace hvupdate
