#include "update/UpdateLock.h"

#if defined(__linux__)
    #include <cerrno>
    #include <fcntl.h>
    #include <sys/file.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace hvupdate
{
#if defined(__linux__)
namespace
{
constexpr int retryMs = 10;

// A call that a signal broke off is made again.
template <typename Call>
int retryInterrupted (Call&& call)
{
    int result;

    do
        result = call();
    while (result != 0 && errno == EINTR);

    return result;
}

// Record locks over the whole file, owned by the open description rather than
// by the process: JUCE's InterProcessLock, which builds before this one take
// on the same file, is a process-wide write lock over the whole file, and the
// two kinds conflict even within one process. A process-wide lock of our own
// would not exclude another copy of this code in our process, and would be
// given up whenever any descriptor of the file in the process closes.
bool setRecordLock (int fd, short type)
{
    struct flock record {};
    record.l_type = type;
    record.l_whence = SEEK_SET;
    return retryInterrupted ([&] { return ::fcntl (fd, F_OFD_SETLK, &record); }) == 0;
}

// Whether another process holds a process-wide write lock over the whole file:
// no record lock of this process can be on it beside that one. The system
// names the holder of a process-wide lock; a lock of an open file it gives as
// -1, which may be this process's. A read lock, or one over part of the file,
// would leave room for one of this process's.
bool wholeFileHeldByAnotherProcess (int fd)
{
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;

    if (retryInterrupted ([&] { return ::fcntl (fd, F_OFD_GETLK, &record); }) != 0)
        return false;

    return record.l_type == F_WRLCK && record.l_start == 0 && record.l_len == 0 && record.l_pid > 0
           && record.l_pid != ::getpid();
}
} // namespace

// A whole-file lock (flock) on the lock file, which excludes every other open
// description of it, in this process or another, and works on a file opened
// only for reading; and the record lock that builds before this one honour.
//
// Closing any descriptor of the file gives up every process-wide record lock
// the process holds on it, an older build's in the same host among them. So
// the object keeps one descriptor for its life, opened on the first try and
// reused by every later one, and unlocks without closing. It closes it only
// where that cannot drop such a lock (see retire); otherwise the descriptor
// stays open until the process ends.
struct UpdateLock::Pimpl
{
    explicit Pimpl (const juce::String& name) : path (name) {}

    ~Pimpl() { retire(); }

    Entry tryOnce()
    {
        // Already held here (a try nested in a locked section on this thread):
        // busy, as it was when each try opened the file anew, so the inner
        // exit cannot free the outer section's lock.
        if (held)
            return Entry::busy;

        if (! openCurrentFile())
            return Entry::unavailable;

        if (retryInterrupted ([&] { return ::flock (fd, LOCK_EX | LOCK_NB); }) != 0)
            return errno == EWOULDBLOCK ? Entry::busy : Entry::unavailable;

        // Opened for reading only, it is a read lock, which still keeps out an
        // older build's write lock. Where record locks are not supported at
        // all, the whole-file lock holds alone.
        if (! setRecordLock (fd, writable ? F_WRLCK : F_RDLCK) && (errno == EAGAIN || errno == EACCES))
        {
            ::flock (fd, LOCK_UN);
            return Entry::busy;
        }

        held = true;
        return Entry::held;
    }

    void release()
    {
        setRecordLock (fd, F_UNLCK);
        ::flock (fd, LOCK_UN);
        held = false;
    }

    // Opens the lock file once, and again only when the path no longer names
    // the file open here (the folder was cleared): every process must lock the
    // file that is there now. A link in its place is not followed, so nothing
    // is ever made where it points; the lock is then unavailable. True when a
    // regular file is open.
    bool openCurrentFile()
    {
        if (fd >= 0 && pathNamesOpenFile())
            return regularFile;

        retire();
        writable = true;
        // Never waits: a FIFO or a device in the file's place could hold the
        // calling thread, the message thread among them, for good.
        fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);

        // Made by another user, or on a read-only mount.
        if (fd < 0 && errno != ELOOP)
        {
            writable = false;
            fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        }

        // Anything else is no lock file, and the lock is unavailable. Its
        // descriptor is kept all the same, and retired like the file's: a
        // close could drop a lock this process holds on what is there.
        struct stat opened {};
        regularFile = fd >= 0 && ::fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode);
        return regularFile;
    }

    bool pathNamesOpenFile() const
    {
        struct stat opened {}, named {};
        return ::fstat (fd, &opened) == 0 && ::lstat (path.toRawUTF8(), &named) == 0 && opened.st_dev == named.st_dev
               && opened.st_ino == named.st_ino;
    }

    // Closes the descriptor under a record lock of its own, which a
    // process-wide write lock (the kind builds before this one take) can
    // neither exist beside nor be taken during: so the close drops none. It
    // goes with the close; given back before, it would let one in between.
    // Where it cannot be had because another process holds such a lock over
    // the whole file, that lock keeps this process's out too, and the
    // descriptor closes at once: only that lock given back in the instant
    // before the close would leave a gap. Otherwise this process may hold the
    // lock in the way, and the descriptor is left open, unlocked, for the life
    // of the process.
    void retire()
    {
        if (fd < 0)
            return;

        if (setRecordLock (fd, writable ? F_WRLCK : F_RDLCK) || wholeFileHeldByAnotherProcess (fd))
            ::close (fd);
        else
            ::flock (fd, LOCK_UN);

        fd = -1;
        held = false;
    }

    const juce::String path;
    int fd = -1;
    bool writable = true, held = false, regularFile = false;
};

UpdateLock::Entry UpdateLock::enter (int waitMs)
{
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        const auto entry = pimpl->tryOnce();

        if (entry != Entry::busy
            || (waitMs >= 0 && juce::Time::getMillisecondCounter() - start >= static_cast<juce::uint32> (waitMs)))
            return entry;

        juce::Thread::sleep (retryMs);
    }
}

void UpdateLock::exit()
{
    jassert (pimpl->held);

    if (pimpl->held)
        pimpl->release();
}
#else
// JUCE's named lock: on Windows a mutex of the session, which excludes other
// threads, and so other copies of this code, in the same process too.
struct UpdateLock::Pimpl
{
    explicit Pimpl (const juce::String& name) : lock (name) {}
    juce::InterProcessLock lock;
};

UpdateLock::Entry UpdateLock::enter (int waitMs)
{
    return pimpl->lock.enter (waitMs) ? Entry::held : Entry::busy;
}

void UpdateLock::exit()
{
    pimpl->lock.exit();
}
#endif

UpdateLock::UpdateLock (const juce::String& name) : pimpl (std::make_unique<Pimpl> (name)) {}

UpdateLock::~UpdateLock() = default;
} // namespace hvupdate
