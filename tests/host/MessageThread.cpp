#include "MessageThread.h"

#include "tests/common/ComponentTestSupport.h"

#include <chrono>
#include <deque>
#include <thread>

namespace juce
{
// One round of the message loop: waits for ready descriptors (or the next
// message) and dispatches them. JUCE's own loops are made of these.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace hosttest
{
namespace
{
// Tasks whose turn in the message queue has come; touched on the message thread only.
std::deque<std::function<void()>>& dueTasks()
{
    static std::deque<std::function<void()>> tasks;
    return tasks;
}
} // namespace

void postToMessageThread (std::function<void()> task)
{
    // A message holds the task's place in the queue; the task itself waits
    // for the end of the round that message arrives in.
    juce::MessageManager::callAsync ([task = std::move (task)]() mutable {
        dueTasks().push_back (std::move (task));
    });
}

bool waitFor (const std::function<bool()>& done, const std::function<void()>& between)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (eventWaitMs);

    for (;;)
    {
        drainMessages();

        if (done())
            return true;

        if (std::chrono::steady_clock::now() >= end)
            return false;

        if (between)
            between();

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

void runMessageLoop()
{
    auto* messageManager = juce::MessageManager::getInstance();
    jassert (messageManager->isThisTheMessageThread());

    while (! messageManager->hasStopMessageBeenSent())
    {
        juce::dispatchNextMessageOnSystemQueue (false);

        auto& due = dueTasks();
        while (! due.empty())
        {
            auto task = std::move (due.front());
            due.pop_front();
            task();
        }
    }
}
} // namespace hosttest
