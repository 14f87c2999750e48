// Several processes recording skips at once must not lose each other's entries.
#include "UpdateTestSupport.h"

#include "platform/Platform.h"
#include "update/UpdateFiles.h"

#include <memory>
#include <vector>

namespace
{
class SkipProcesses : public updatetest::UpdateDirTest
{
protected:
    static juce::File helper()
    {
        // With this program's suffix: ".exe" on Windows.
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        return self.getSiblingFile ("tt_update_skip_helper" + self.getFileExtension());
    }

    // Starts a helper that holds the lock of `folder` until killed (at most a
    // minute) and waits until it holds it.
    static std::unique_ptr<juce::ChildProcess> holdLock (const juce::File& folder)
    {
        updatetest::setEnv ("HALVERN_UPDATE_DIR", folder.getFullPathName());
        auto child = std::make_unique<juce::ChildProcess>();
        const bool started = child->start (juce::StringArray { helper().getFullPathName(), "hold", "60000" }, 0);
        updatetest::setEnv ("HALVERN_UPDATE_DIR", dirPath);

        if (! started)
            return {};

        const auto held = folder.getChildFile ("held");

        for (int i = 0; i < 1000 && ! held.exists() && child->isRunning(); ++i)
            juce::Thread::sleep (10);

        return held.exists() ? std::move (child) : nullptr;
    }

    void SetUp() override
    {
        UpdateDirTest::SetUp();
        dirPath = dir.getFullPathName();
        ASSERT_TRUE (helper().existsAsFile()) << helper().getFullPathName();
    }

    static inline juce::String dirPath;
};

TEST_F (SkipProcesses, ConcurrentSkipsForDifferentProductsAllLand)
{
    constexpr int processCount = 4;
    constexpr int skipsEach = 40;

    // Children inherit HALVERN_UPDATE_DIR and start together, so their
    // read-modify-write cycles overlap.
    const auto startAt = updatetest::nowMs() + 500;
    std::vector<std::unique_ptr<juce::ChildProcess>> children;

    for (int i = 0; i < processCount; ++i)
    {
        auto child = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE (child->start (juce::StringArray { helper().getFullPathName(), "product" + juce::String (i),
                                                       juce::String (skipsEach), juce::String (startAt) },
                                   0));
        children.push_back (std::move (child));
    }

    for (auto& child : children)
    {
        ASSERT_TRUE (child->waitForProcessToFinish (60000));
        EXPECT_EQ (child->getExitCode(), 0u);
    }

    const auto skipped = hvupdate::readJsonFile (stateFile()).getProperty ("skipped", {});
    ASSERT_NE (skipped.getDynamicObject(), nullptr) << stateFile().loadFileAsString();
    EXPECT_EQ (skipped.getDynamicObject()->getProperties().size(), processCount);

    for (int i = 0; i < processCount; ++i)
        EXPECT_EQ (skipped.getProperty (juce::Identifier ("product" + juce::String (i)), {}).toString(),
                   "1.0." + juce::String (skipsEach))
            << "product" << i;
}

// Every user and every update folder has a lock of its own: a lock held for
// another folder (as another user's would be) does not hold us up.
TEST_F (SkipProcesses, ALockHeldForAnotherFolderDoesNotBlock)
{
    if (platform::namedLockIsPerUser)
        GTEST_SKIP() << "the lock is the user's own, one for all of the user's folders";

    const auto otherFolder = dir.getChildFile ("other user");
    ASSERT_TRUE (otherFolder.createDirectory().wasOk());
    auto holder = holdLock (otherFolder);
    ASSERT_NE (holder, nullptr);

    EXPECT_TRUE (hvupdate::Service::setSkipped ("tarneltube", "1.2.0"));
    EXPECT_TRUE (holder->isRunning()) << "the skip waited for the other folder's lock";
    EXPECT_EQ (hvupdate::readJsonFile (stateFile()).getProperty ("skipped", {}).getProperty ("tarneltube", {}).toString(), "1.2.0");

    holder->kill();
}

// A process that holds the lock and hangs (stopped in a debugger, say) only
// delays the user's skip: it counts at once and is written at the next try.
TEST_F (SkipProcesses, AHungLockHolderDelaysASkipWithoutLosingIt)
{
    ASSERT_TRUE (stateFile().replaceWithText (R"({"enabled": false})"));
    auto holder = holdLock (dir);
    ASSERT_NE (holder, nullptr);

    EXPECT_FALSE (hvupdate::Service::setSkipped ("tarneltube", "1.2.0"));
    EXPECT_TRUE (holder->isRunning()) << "the skip waited for the hung holder";
    EXPECT_TRUE (hvupdate::Service::isSkipped ("tarneltube", "1.2.0"));
    EXPECT_FALSE (hvupdate::Service::isEnabled()) << "reads go ahead";
    EXPECT_EQ (stateFile().loadFileAsString(), R"({"enabled": false})");

    holder->kill();
    ASSERT_TRUE (holder->waitForProcessToFinish (10000));

    // The next editor to open asks for a check, which writes the skip.
    hvupdate::Service::getShared()->checkIfDue();
    const auto state = hvupdate::readJsonFile (stateFile());
    EXPECT_EQ (state.getProperty ("skipped", {}).getProperty ("tarneltube", {}).toString(), "1.2.0");
    EXPECT_FALSE (static_cast<bool> (state.getProperty ("enabled", true)));
}
} // namespace
