#include "update/UpdateLock.h"

#if defined(__linux__)
    #include <cerrno>
    #include <fcntl.h>
    #include <sys/file.h>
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
} // namespace

// A whole-file lock (flock) on the lock file, which excludes every other open
// description of it, in this process or another, and works on a file opened
// only for reading; and the record lock that builds before this one honour.
struct UpdateLock::Pimpl
{
    explicit Pimpl (const juce::String& name) : path (name) {}

    ~Pimpl()
    {
        if (fd >= 0)
            release();
    }

    Entry tryOnce()
    {
        bool writable = true;
        int handle = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

        // Made by another user, or on a read-only mount.
        if (handle < 0)
        {
            writable = false;
            handle = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
        }

        if (handle < 0)
            return Entry::unavailable;

        if (retryInterrupted ([&] { return ::flock (handle, LOCK_EX | LOCK_NB); }) != 0)
        {
            const bool heldElsewhere = errno == EWOULDBLOCK;
            ::close (handle);
            return heldElsewhere ? Entry::busy : Entry::unavailable;
        }

        // Opened for reading only, it is a read lock, which still keeps out an
        // older build's write lock. Where record locks are not supported at
        // all, the whole-file lock holds alone.
        if (! setRecordLock (handle, writable ? F_WRLCK : F_RDLCK) && (errno == EAGAIN || errno == EACCES))
        {
            ::close (handle);
            return Entry::busy;
        }

        fd = handle;
        return Entry::held;
    }

    // Unlocked before closing, in case a child process forked meanwhile still
    // shares the description.
    void release()
    {
        setRecordLock (fd, F_UNLCK);
        ::flock (fd, LOCK_UN);
        ::close (fd);
        fd = -1;
    }

    const juce::String path;
    int fd = -1;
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
    jassert (pimpl->fd >= 0);

    if (pimpl->fd >= 0)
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
