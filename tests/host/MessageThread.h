#pragma once

// The host's message thread is the program's main thread; the tests run on a
// second thread and hand every call that a VST3 host must make on the message
// thread over to it.
//
// The host's own work runs between the rounds in which the message loop hands
// ready descriptors out, never inside one. In a round, JUCE 7.0.5's VST3 host
// run loop still calls the plug-in's descriptors that were ready when the
// round began; one that host work earlier in the round unregistered (closing
// the editor does that) is entered again into the run loop's table without
// being registered, and the run loop then unregisters it when the last
// instance goes, which asserts. Had the last instance gone earlier in that
// round, the call lands in the deleted run loop.
#include <juce_events/juce_events.h>

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace hosttest
{
// Runs the message loop on the calling thread until MessageManager::stopDispatchLoop().
void runMessageLoop();

// Runs the task on the message thread after every message posted before it,
// and between two rounds of the message loop.
void postToMessageThread (std::function<void()> task);

template <typename Fn>
auto onMessageThread (Fn&& fn) -> std::invoke_result_t<Fn&>
{
    using Result = std::invoke_result_t<Fn&>;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        return fn();

    auto task = std::make_shared<std::packaged_task<Result()>> (std::forward<Fn> (fn));
    auto result = task->get_future();
    postToMessageThread ([task] { (*task)(); });
    return result.get();
}

// Lets queued messages run (the plug-in's parameter hand-over goes through them).
inline void drainMessages()
{
    onMessageThread ([] {});
}

// From a test's thread: lets queued messages run, and `between` when given, a
// few milliseconds apart until done() holds; false when the generous wait for
// an event (eventWaitMs) passed first.
bool waitFor (const std::function<bool()>& done, const std::function<void()>& between = {});
} // namespace hosttest
