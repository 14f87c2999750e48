// The message manager's lock as this build patches it: a thread that took it
// leaves only once the message thread is done with it, and everything callers
// relied on before holds.
#include "SchedulePoints.h"

#include "tests/common/ComponentTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

namespace
{
constexpr auto eventWait = std::chrono::milliseconds (eventWaitMs);

// Lets every message posted so far run.
void dispatchPostedMessages()
{
    std::atomic<bool> reached { false };
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    EXPECT_TRUE (pumpUntil ([&reached] { return reached.load(); }, eventWaitMs));
}

class WorkThread : public juce::Thread
{
public:
    explicit WorkThread (std::function<void()> workIn)
        : juce::Thread ("message manager lock test"), work (std::move (workIn))
    {
    }

    ~WorkThread() override { stopThread (-1); }

    void run() override { work(); }

private:
    std::function<void()> work;
};

// Runs the work on a thread of its own, and the message loop until it has ended.
void runWhileDispatching (std::function<void()> work)
{
    WorkThread thread (std::move (work));
    ASSERT_TRUE (thread.startThread());
    EXPECT_TRUE (pumpUntil ([&thread] { return ! thread.isThreadRunning(); }, eventWaitMs)) << "the work never ended";
}

//==============================================================================
// The lock's forms, each taken and let go as callers do; each keeps its lock
// object here, so that the test can tell where it lies.
struct HeldLock
{
    std::optional<juce::MessageManager::Lock> lock;
    std::optional<juce::MessageManagerLock> scoped;
};

struct LockForm
{
    const char* name;
    void (*take) (HeldLock&);
    void (*letGo) (HeldLock&);
};

const LockForm lockForms[] = {
    { "LockEnterAndExit",
      [] (HeldLock& h) { h.lock.emplace().enter(); },
      [] (HeldLock& h) {
          h.lock->exit();
          h.lock.reset();
      } },
    { "MessageManagerLock",
      [] (HeldLock& h) { h.scoped.emplace(); },
      [] (HeldLock& h) { h.scoped.reset(); } },
    // Taken with tryEnter, until gained or the thread is asked to stop.
    { "MessageManagerLockCheckingItsThread",
      [] (HeldLock& h) { h.scoped.emplace (juce::Thread::getCurrentThread()); },
      [] (HeldLock& h) { h.scoped.reset(); } },
};

void PrintTo (const LockForm& form, std::ostream* out)
{
    *out << form.name;
}

// Holds the lock's hand-over open as wide as a loaded machine can. The
// message thread's callback has told the waiting thread that the lock is
// gained and has yet to signal the lock's event, which starts by locking the
// event's mutex, inside the lock object: the message thread is held there.
// The thread that takes the lock is held after its post (its write) until
// then, so it finds the lock gained without waiting for the signal. The
// message thread goes on once the owner has let the lock go and left, or once
// the owner, letting it go, is about to wait for a mutex another thread holds.
class HandOverWindow : public schedule::Points
{
public:
    explicit HandOverWindow (const HeldLock& held)
        : lockBegin (reinterpret_cast<const char*> (&held)),
          lockEnd (lockBegin + sizeof (held)),
          messageThread (pthread_self())
    {
    }

    // On the thread that takes the lock: before it takes it, before it lets
    // it go, and once it has let it go.
    void ownerTakes()
    {
        owner = pthread_self();
        phase = Phase::taking;
    }

    void ownerLetsGo() { phase = Phase::lettingGo; }

    void ownerHasLeft()
    {
        phase = Phase::left;
        const std::lock_guard<std::mutex> hold (mutex);
        ownerLeft = true;
        changed.notify_all();
    }

    int lockMutex (pthread_mutex_t* m) override
    {
        const auto self = pthread_self();

        if (pthread_equal (self, messageThread) && insideLock (m))
            holdMessageThread();
        else if (isOwner (self) && phase == Phase::lettingGo && pthread_mutex_trylock (m) == 0)
            return 0;
        else if (isOwner (self) && phase == Phase::lettingGo)
            ownerWaits();

        return schedule::lock (m);
    }

    void afterWrite() override
    {
        if (! isOwner (pthread_self()) || phase != Phase::taking)
            return;

        std::unique_lock<std::mutex> hold (mutex);
        ownerPosted = true;

        if (! changed.wait_for (hold, eventWait, [this] { return messageThreadHeld; }))
            fault = "the message thread never reached the lock's signal";
    }

    // Whether the schedule happened: the message thread was held in the lock's
    // signal while its owner took the lock without waiting, then let it go.
    bool wasHeldOpen() const
    {
        const std::lock_guard<std::mutex> hold (mutex);
        return ownerPosted && messageThreadHeld && fault.empty();
    }

    std::string scheduleFault() const
    {
        const std::lock_guard<std::mutex> hold (mutex);
        return fault;
    }

    bool signalledAfterOwnerLeft() const
    {
        const std::lock_guard<std::mutex> hold (mutex);
        return lateSignal;
    }

private:
    enum class Phase
    {
        none,
        taking,
        lettingGo,
        left
    };

    bool insideLock (const pthread_mutex_t* m) const
    {
        const auto* p = reinterpret_cast<const char*> (m);
        return p >= lockBegin && p < lockEnd;
    }

    bool isOwner (pthread_t self) const { return phase != Phase::none && pthread_equal (self, owner.load()); }

    void holdMessageThread()
    {
        std::unique_lock<std::mutex> hold (mutex);
        messageThreadHeld = true;
        changed.notify_all();

        if (! changed.wait_for (hold, eventWait, [this] { return ownerLeft || ownerWaiting; }))
            fault = "the lock's owner neither left nor waited";

        lateSignal = lateSignal || ownerLeft;
    }

    void ownerWaits()
    {
        const std::lock_guard<std::mutex> hold (mutex);
        ownerWaiting = true;
        changed.notify_all();
    }

    const char* const lockBegin;
    const char* const lockEnd;
    const pthread_t messageThread;
    std::atomic<pthread_t> owner {};
    std::atomic<Phase> phase { Phase::none };

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool ownerPosted = false, messageThreadHeld = false, ownerLeft = false, ownerWaiting = false, lateSignal = false;
    std::string fault;
};

class MessageManagerLockHandOver : public ::testing::TestWithParam<LockForm>
{
};

TEST_P (MessageManagerLockHandOver, TheOwnerLeavesOnlyOnceTheMessageThreadIsDoneWithTheLock)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const auto& form = GetParam();
    HeldLock held;
    HandOverWindow window (held);
    bool heldByOwner = false;

    {
        const schedule::ScopedPoints points (window);
        runWhileDispatching ([&] {
            window.ownerTakes();
            form.take (held);
            heldByOwner = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
            window.ownerLetsGo();
            form.letGo (held);
            window.ownerHasLeft();
        });
    }

    EXPECT_TRUE (heldByOwner);
    EXPECT_EQ (window.scheduleFault(), "");
    EXPECT_TRUE (window.wasHeldOpen()) << "the schedule this test widens did not happen";
    EXPECT_FALSE (window.signalledAfterOwnerLeft())
        << "the message thread signalled the lock after its owner had let it go and left";
}

INSTANTIATE_TEST_SUITE_P (Forms, MessageManagerLockHandOver, ::testing::ValuesIn (lockForms),
                          [] (const auto& form) { return std::string (form.param.name); });

//==============================================================================
// A lock waited for on a thread or job that is asked to stop gives up, and
// the message thread later passes its message by.
class PostSeen : public schedule::Points
{
public:
    void afterWrite() override
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;

        const std::lock_guard<std::mutex> hold (mutex);
        posted = true;
        changed.notify_all();
    }

    bool waitForPost()
    {
        std::unique_lock<std::mutex> hold (mutex);
        return changed.wait_for (hold, eventWait, [this] { return posted; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool posted = false;
};

// A lock that checks a thread or job of its own, which can be asked to stop.
class StoppableLock
{
public:
    virtual ~StoppableLock() = default;
    virtual void start() = 0;
    // Asks the thread or job to stop and waits until it has.
    virtual void stop() = 0;

    std::atomic<int> gained { -1 };
};

class LockCheckingItsThread : public StoppableLock, private juce::Thread
{
public:
    LockCheckingItsThread() : juce::Thread ("locking thread") {}
    ~LockCheckingItsThread() override { stopThread (-1); }

    void start() override { startThread(); }
    void stop() override { stopThread (-1); }

private:
    void run() override
    {
        const juce::MessageManagerLock lock (this);
        gained = lock.lockWasGained() ? 1 : 0;
    }
};

class LockCheckingItsJob : public StoppableLock
{
public:
    void start() override { pool.addJob (&job, false); }
    void stop() override { pool.removeJob (&job, true, -1); }

private:
    class Job : public juce::ThreadPoolJob
    {
    public:
        explicit Job (std::atomic<int>& gainedIn) : juce::ThreadPoolJob ("locking job"), gained (gainedIn) {}

        JobStatus runJob() override
        {
            const juce::MessageManagerLock lock (this);
            gained = lock.lockWasGained() ? 1 : 0;
            return jobHasFinished;
        }

    private:
        std::atomic<int>& gained;
    };

    Job job { gained };
    juce::ThreadPool pool { 1 };
};

struct Waiter
{
    const char* name;
    std::unique_ptr<StoppableLock> (*make)();
};

const Waiter waiters[] = {
    { "Thread", [] { return std::unique_ptr<StoppableLock> (new LockCheckingItsThread()); } },
    { "Job", [] { return std::unique_ptr<StoppableLock> (new LockCheckingItsJob()); } },
};

void PrintTo (const Waiter& waiter, std::ostream* out)
{
    *out << waiter.name;
}

class MessageManagerLockGivingUp : public ::testing::TestWithParam<Waiter>
{
};

TEST_P (MessageManagerLockGivingUp, ALockCheckingAThreadOrJobGivesUpWhenItIsAskedToStop)
{
    const auto waiting = GetParam().make();

    {
        // The message thread dispatches nothing until the lock has been asked to give up.
        PostSeen points;
        const schedule::ScopedPoints installed (points);
        waiting->start();
        ASSERT_TRUE (points.waitForPost()) << "the lock never posted its message";
        waiting->stop();
    }

    EXPECT_EQ (waiting->gained.load(), 0);
    // The message it left behind holds up no other.
    dispatchPostedMessages();
}

INSTANTIATE_TEST_SUITE_P (Waiters, MessageManagerLockGivingUp, ::testing::ValuesIn (waiters),
                          [] (const auto& waiter) { return std::string (waiter.param.name); });

//==============================================================================
TEST (MessageManagerLock, IsTakenAtOnceOnTheMessageThreadAndInsideALockAlreadyHeld)
{
    // Neither waits for a message: one that did would wait here forever, as no
    // one dispatches on the message thread while it or the holder waits.
    {
        const juce::MessageManagerLock onMessageThread;
        EXPECT_TRUE (onMessageThread.lockWasGained());
        juce::MessageManager::Lock lock;
        lock.enter();
        lock.exit();
    }

    bool nestedHeld = false;
    runWhileDispatching ([&nestedHeld] {
        const juce::MessageManagerLock outer;
        {
            const juce::MessageManagerLock inner;
            juce::MessageManager::Lock lock;
            lock.enter();
            lock.exit();
        }
        nestedHeld = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
    });

    EXPECT_TRUE (nestedHeld);
}
} // namespace
