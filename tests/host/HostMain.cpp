// Entry point of the VST3 host tests: the main thread becomes the message
// thread and runs the dispatch loop while the tests run on a worker thread.
#include "MessageThread.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    int result = 1;
    std::thread tests ([&result] {
        result = RUN_ALL_TESTS();
        juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    });

    hosttest::runMessageLoop();
    tests.join();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
