#pragma once

// The host's message thread is the program's main thread; the tests run on a
// second thread and hand every call that a VST3 host must make on the message
// thread over to it.
#include <juce_events/juce_events.h>

#include <future>
#include <type_traits>
#include <utility>

namespace hosttest
{
template <typename Fn>
auto onMessageThread (Fn&& fn) -> std::invoke_result_t<Fn&>
{
    using Result = std::invoke_result_t<Fn&>;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        return fn();

    auto task = std::make_shared<std::packaged_task<Result()>> (std::forward<Fn> (fn));
    auto result = task->get_future();
    juce::MessageManager::callAsync ([task] { (*task)(); });
    return result.get();
}

// Lets queued messages run (the plug-in's parameter hand-over goes through them).
inline void drainMessages()
{
    onMessageThread ([] {});
}
} // namespace hosttest
