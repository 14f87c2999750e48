/*
 * Routes every wrapped pthread_mutex_lock and write call through the installed Points, if any, on
 * the calling thread. A thread-local flag makes a point's own locks and writes pass straight
 * through, and ScopedPoints installs at most one Points at a time.
 */
#include "SchedulePoints.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <sys/types.h>

extern "C"
{
int __real_pthread_mutex_lock (pthread_mutex_t* mutex);
ssize_t __real_write (int fd, const void* data, size_t size);
int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex);
ssize_t __wrap_write (int fd, const void* data, size_t size);
}

namespace schedule
{
namespace
{
std::atomic<Points*> installed { nullptr };

// Set while a thread runs a point, so that the mutexes and writes the point itself uses go to the
// real calls instead of re-entering it.
thread_local bool insidePoint = false;

class InsidePoint
{
public:
    InsidePoint() { insidePoint = true; }
    ~InsidePoint() { insidePoint = false; }

    InsidePoint (const InsidePoint&) = delete;
    InsidePoint& operator= (const InsidePoint&) = delete;
};

Points* pointsToReach()
{
    return insidePoint ? nullptr : installed.load (std::memory_order_acquire);
}
} // namespace

int Points::lockMutex (pthread_mutex_t* mutex)
{
    return lock (mutex);
}

int lock (pthread_mutex_t* mutex)
{
    return __real_pthread_mutex_lock (mutex);
}

ScopedPoints::ScopedPoints (Points& points)
{
    [[maybe_unused]] Points* none = nullptr;
    // Succeeds only when nothing is installed; a second ScopedPoints leaves the first in place and
    // trips the assert.
    [[maybe_unused]] const bool wasFree = installed.compare_exchange_strong (none, &points);
    assert (wasFree);
}

ScopedPoints::~ScopedPoints()
{
    installed.store (nullptr, std::memory_order_release);
}
} // namespace schedule

int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (auto* points = schedule::pointsToReach())
    {
        const schedule::InsidePoint inside;
        return points->lockMutex (mutex);
    }

    return __real_pthread_mutex_lock (mutex);
}

ssize_t __wrap_write (int fd, const void* data, size_t size)
{
    const auto written = __real_write (fd, data, size);

    if (auto* points = schedule::pointsToReach())
    {
        // The point may change errno, so the write's own errno is put back for the caller.
        const auto writeErrno = errno;
        {
            const schedule::InsidePoint inside;
            points->afterWrite();
        }
        errno = writeErrno;
    }

    return written;
}
