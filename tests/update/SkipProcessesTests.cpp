// The update files shared between processes: skips recorded at once by several
// processes, and writes made while another process holds the lock.
#include "UpdateTestSupport.h"

#include "LocalHttpServer.h"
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

    juce::String skippedVersion() const
    {
        return hvupdate::readJsonFile (stateFile()).getProperty ("skipped", {}).getProperty ("tarneltube", {}).toString();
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

    hvupdate::Service::setSkipped ("tarneltube", "1.2.0");
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (30000));
    EXPECT_TRUE (holder->isRunning()) << "the skip waited for the other folder's lock";
    EXPECT_EQ (skippedVersion(), "1.2.0");

    holder->kill();
}

// A process that holds the lock (busy, or stopped in a debugger) only delays
// the user's skip: the call returns at once, the skip counts at once, and it
// reaches the file by itself as soon as the lock is free.
TEST_F (SkipProcesses, ASkipMadeWhileAnotherProcessHoldsTheLockLandsOnceItIsFree)
{
    ASSERT_TRUE (stateFile().replaceWithText (R"({"enabled": false})"));
    // Left by a program killed while writing; not touched while another process holds the lock.
    const auto leftOver = dir.getChildFile (".state_temp5eed.json");
    ASSERT_TRUE (leftOver.replaceWithText (R"({"skipped": {"tarneltube": "0.9)"));
    auto holder = holdLock (dir);
    ASSERT_NE (holder, nullptr);

    hvupdate::Service::setSkipped ("tarneltube", "1.1.0");
    hvupdate::Service::setSkipped ("tarneltube", "1.2.0");

    EXPECT_TRUE (holder->isRunning()) << "the skip waited for the lock holder";
    EXPECT_TRUE (hvupdate::Service::isSkipped ("tarneltube", "1.2.0"));
    EXPECT_FALSE (hvupdate::Service::isEnabled()) << "reads go ahead";
    EXPECT_FALSE (hvupdate::waitForQueuedWrites (0)) << "written without the lock";
    EXPECT_EQ (stateFile().loadFileAsString(), R"({"enabled": false})");
    EXPECT_TRUE (leftOver.exists());

    holder->kill();
    ASSERT_TRUE (holder->waitForProcessToFinish (10000));

    // Only waiting here: the writer lands the skip by itself.
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (30000)) << "the skip never reached the file";
    EXPECT_EQ (skippedVersion(), "1.2.0") << "the later skip wins";
    EXPECT_FALSE (static_cast<bool> (hvupdate::readJsonFile (stateFile()).getProperty ("enabled", true)));
    EXPECT_FALSE (leftOver.exists());
}

// A program that quits while its skip still waits for another process's lock
// exits cleanly after a bounded wait; the skip is dropped.
TEST_F (SkipProcesses, QuittingWhileTheLockIsHeldElsewhereEndsCleanlyAndDropsTheSkip)
{
    auto holder = holdLock (dir);
    ASSERT_NE (holder, nullptr);

    juce::ChildProcess quitter;
    ASSERT_TRUE (quitter.start (juce::StringArray { helper().getFullPathName(), "skip-and-quit", "tarneltube", "1.2.0" }));
    ASSERT_TRUE (quitter.waitForProcessToFinish (30000)) << "quitting hangs on the lock";
    const auto output = quitter.readAllProcessOutput();
    EXPECT_EQ (quitter.getExitCode(), 0u);
    EXPECT_TRUE (dir.getChildFile ("exited").exists()) << "the program did not end its static objects: " << output;
    EXPECT_FALSE (output.contains ("JUCE Assertion failure") || output.contains ("Leaked objects")) << output;
    EXPECT_TRUE (holder->isRunning()) << "the lock was freed before the program quit";
    EXPECT_FALSE (stateFile().exists());

    holder->kill();
}

// A check that finishes while another process holds the lock records its
// attempt once the lock is free, and only then reports; so the hourly limit
// holds even when the lock was busy.
TEST_F (SkipProcesses, ACheckMadeWhileAnotherProcessHoldsTheLockIsRecordedOnceItIsFree)
{
    updatetest::LocalHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.setRoute ("/feed", { 200, { { "Content-Type", "application/json" } }, updatetest::feedJson ("1.3.0").toStdString() });
    updatetest::setEnv ("HALVERN_UPDATE_FEED", server.urlFor ("/feed"));

    auto holder = holdLock (dir);
    ASSERT_NE (holder, nullptr);

    auto service = hvupdate::Service::getShared();
    updatetest::RecordingListener listener;
    service->addListener (&listener);
    const auto startedAt = updatetest::nowMs();
    service->checkIfDue();
    ASSERT_TRUE (service->isChecking());
    ASSERT_TRUE (updatetest::pumpUntil ([&] { return server.countRequests ("/feed") > 0; }, 20000));

    // However long the lock stays held (here longer than any wait the check
    // could give up after), nothing is reported before the attempt is recorded.
    updatetest::pumpUntil ([&] { return listener.calls > 0; }, 2500);
    EXPECT_EQ (listener.calls, 0) << "reported before the attempt was recorded";
    EXPECT_TRUE (holder->isRunning());
    EXPECT_FALSE (feedFile().exists());

    holder->kill();
    ASSERT_TRUE (holder->waitForProcessToFinish (10000));
    ASSERT_TRUE (updatetest::pumpUntil ([&] { return listener.calls > 0; }, 30000));

    const auto record = hvupdate::readJsonFile (feedFile());
    const auto attemptedAt = static_cast<juce::int64> (record.getProperty ("attemptedAt", 0));
    EXPECT_GE (attemptedAt, startedAt);
    EXPECT_EQ (static_cast<juce::int64> (record.getProperty ("fetchedAt", 0)), attemptedAt);
    EXPECT_EQ (service->getLastError(), "");
    EXPECT_EQ (service->getUpdateInfo ("tarneltube", "1.0.0").version, "1.3.0");

    // Within the hour no new check starts.
    service->checkIfDue();
    EXPECT_FALSE (service->isChecking());
    service->removeListener (&listener);
    EXPECT_EQ (server.countRequests ("/feed"), 1);
}
} // namespace
