#pragma once

// Points at which a test can hold a thread of its own program, to put two
// threads in an order that a loaded machine can give them. The program is
// linked with --wrap for pthread_mutex_lock and write (see CMakeLists.txt), so
// the points are reached wherever its own code and the JUCE code compiled into
// it lock a mutex or write to a descriptor; shared libraries are untouched.
#include <pthread.h>

namespace schedule
{
// What a test does at the points, on the thread that reaches them. Inside a
// point, the thread's own locks and writes pass straight through.
class Points
{
public:
    virtual ~Points() = default;

    // Locks the mutex for the thread, and returns what its lock returned; a
    // point may hold the thread before.
    virtual int lockMutex (pthread_mutex_t* mutex);

    // After the thread's write returned.
    virtual void afterWrite() {}
};

// The mutex's own lock, past the points.
int lock (pthread_mutex_t* mutex);

// Installs the points for its lifetime; one at a time.
class ScopedPoints
{
public:
    explicit ScopedPoints (Points& points);
    ~ScopedPoints();

    ScopedPoints (const ScopedPoints&) = delete;
    ScopedPoints& operator= (const ScopedPoints&) = delete;
};
} // namespace schedule
