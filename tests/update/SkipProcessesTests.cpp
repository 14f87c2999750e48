// The update files shared between processes: skips recorded at once by several
// processes, and writes made while another process holds the lock.
#include "UpdateTestSupport.h"

#include "LocalHttpServer.h"
#include "platform/Platform.h"
#include "update/UpdateFiles.h"

#include <functional>
#include <memory>
#include <vector>

#if defined(__linux__)
    #include "update/UpdateLock.h"

    #include <atomic>
    #include <chrono>
    #include <future>
    #include <optional>
    #include <thread>

    #include <dlfcn.h>
    #include <fcntl.h>
    #include <linux/fs.h>
    #include <sys/fsuid.h>
    #include <sys/ioctl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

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
    // minute) and waits until it holds it. `mode` is one of the helper's hold modes.
    static std::unique_ptr<juce::ChildProcess> holdLock (const juce::File& folder, const char* mode = "hold")
    {
        const auto held = folder.getChildFile ("held");
        held.deleteFile();

        updatetest::setEnv ("HALVERN_UPDATE_DIR", folder.getFullPathName());
        auto child = std::make_unique<juce::ChildProcess>();
        const bool started = child->start (juce::StringArray { helper().getFullPathName(), mode, "60000" }, 0);
        updatetest::setEnv ("HALVERN_UPDATE_DIR", dirPath);

        if (! started)
            return {};

        for (int i = 0; i < 1000 && ! held.exists() && child->isRunning(); ++i)
            juce::Thread::sleep (10);

        return held.exists() ? std::move (child) : nullptr;
    }

    juce::String skippedVersion (const char* productId = "tarneltube") const
    {
        return hvupdate::readJsonFile (stateFile()).getProperty ("skipped", {}).getProperty (productId, {}).toString();
    }

    // A skip made while the lock is held elsewhere is not written, and neither
    // it nor a read meanwhile takes the lock from its holder (`stillHeld`);
    // once `release` lets it go, the skip is written.
    void expectSkipWaitsFor (const std::function<bool()>& stillHeld, const std::function<void()>& release,
                             const juce::String& version)
    {
        hvupdate::Service::setSkipped ("tarneltube", version);

        // The read tries the lock before it goes ahead without it.
        EXPECT_TRUE (hvupdate::Service::isEnabled());

        // Time enough for a write that ignores the lock to land.
        EXPECT_FALSE (hvupdate::waitForQueuedWrites (500)) << "written while the lock was held";
        EXPECT_TRUE (stillHeld()) << "the holder lost its lock";
        EXPECT_NE (skippedVersion(), version);

        release();
        ASSERT_TRUE (hvupdate::waitForQueuedWrites (30000)) << "the skip never reached the file";
        EXPECT_EQ (skippedVersion(), version);
    }

    // The same with a helper process as the holder, until it is killed.
    void expectSkipWaitsFor (std::unique_ptr<juce::ChildProcess> holder, const juce::String& version)
    {
        ASSERT_NE (holder, nullptr);
        expectSkipWaitsFor ([&] { return holder->isRunning(); },
                            [&] {
                                holder->kill();
                                EXPECT_TRUE (holder->waitForProcessToFinish (10000));
                            },
                            version);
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

#if defined(__linux__)
using RecordSkip = int (*) (const char*, const char*);

// Loads a copy of the update code, as each of our plug-ins carries it, from
// a file of its own (one file would be loaded only once); null when it fails.
void* loadUpdateCode (const juce::File& helperProgram, const juce::File& copy)
{
    const auto module = helperProgram.getSiblingFile ("libtt_update_skip_module.so");
    return module.copyFileTo (copy) ? ::dlopen (copy.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL) : nullptr;
}

// Each of our plug-ins carries its own copy of this code; two of them in one
// host exclude each other as two processes do.
TEST_F (SkipProcesses, TwoCopiesOfTheUpdateCodeInOneProcessLoseNoSkip)
{
    const char* const products[] = { "first", "second" };
    std::vector<void*> handles;
    std::vector<RecordSkip> copies;

    for (const char* product : products)
    {
        handles.push_back (loadUpdateCode (helper(), dir.getChildFile (juce::String (product) + ".so")));
        ASSERT_NE (handles.back(), nullptr) << ::dlerror();
        copies.push_back (reinterpret_cast<RecordSkip> (::dlsym (handles.back(), "ttRecordSkip")));
        ASSERT_NE (copies.back(), nullptr);
    }

    constexpr int rounds = 40;
    int lost = 0;

    for (int round = 1; round <= rounds; ++round)
    {
        const auto version = "1.0." + juce::String (round);
        std::atomic<int> ready { 0 }, unwritten { 0 };
        std::vector<std::thread> threads;

        for (size_t i = 0; i < copies.size(); ++i)
        {
            threads.emplace_back ([&, i] {
                // Both start together, so their read-modify-write cycles overlap.
                ++ready;

                while (ready.load() < static_cast<int> (copies.size()))
                    std::this_thread::yield();

                if (copies[i] (products[i], version.toRawUTF8()) != 0)
                    ++unwritten;
            });
        }

        for (auto& thread : threads)
            thread.join();

        ASSERT_EQ (unwritten.load(), 0);

        for (const char* product : products)
            if (skippedVersion (product) != version)
                ++lost;
    }

    EXPECT_EQ (lost, 0) << "skips lost in " << rounds << " rounds";

    for (auto* handle : handles)
        EXPECT_EQ (::dlclose (handle), 0);
}

// Builds before this one take only the record lock; another tool may take
// only the whole-file lock. Either holder keeps our skip waiting.
TEST_F (SkipProcesses, ASkipWaitsForAnOutsideRecordOrWholeFileLock)
{
    for (const char* mode : { "hold-record", "hold-flock" })
    {
        SCOPED_TRACE (mode);
        expectSkipWaitsFor (holdLock (dir, mode), juce::String (mode) + "-1.0");
    }
}

juce::File lockFileOf (const juce::File& folder)
{
    return folder.getChildFile (".HalvernUpdatesState");
}

// The process that holds a record lock on the lock file, as another process
// sees it: -1 for a lock of an open file rather than of a process, 0 for none.
int recordLockHolder (const juce::File& helperProgram, const juce::File& folder)
{
    juce::ChildProcess probe;

    if (! probe.start (juce::StringArray { helperProgram.getFullPathName(), "record-holder",
                                           lockFileOf (folder).getFullPathName() },
                       juce::ChildProcess::wantStdOut))
        return 0;

    const auto output = probe.readAllProcessOutput();
    return probe.waitForProcessToFinish (30000) && probe.getExitCode() == 0 ? output.trim().getIntValue() : 0;
}

// Builds before this one, in the same host as ours, hold a process-wide record
// lock (JUCE's InterProcessLock on the lock file), which any descriptor of the
// file that the process closes gives up. Our tries leave it in place.
TEST_F (SkipProcesses, ARecordLockOfThisProcessStaysHeldWhileOurSkipWaits)
{
    juce::InterProcessLock older (lockFileOf (dir).getFullPathName());
    ASSERT_TRUE (older.enter (0));
    ASSERT_EQ (recordLockHolder (helper(), dir), ::getpid());

    expectSkipWaitsFor ([&] { return recordLockHolder (helper(), dir) == ::getpid(); }, [&] { older.exit(); }, "1.2.0");
}

// A read nested in a locked section on the same thread leaves the section's
// lock held for as long as the section lasts.
TEST_F (SkipProcesses, AReadNestedInALockedSectionLeavesItsLockHeld)
{
    const hvupdate::ScopedStateLock section (-1);
    ASSERT_EQ (recordLockHolder (helper(), dir), -1);

    EXPECT_TRUE (hvupdate::Service::isEnabled());
    EXPECT_EQ (recordLockHolder (helper(), dir), -1) << "the nested read freed the lock";
}

// The numbers of this process's descriptors of the file, in order: "5 9".
juce::String descriptorsOn (const juce::File& file)
{
    juce::StringArray numbers;

    for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
        if (entry.getLinkedTarget() == file)
            numbers.add (entry.getFileName());

    numbers.sortNatural();
    return numbers.joinIntoString (" ");
}

int descriptorsOpenOn (const juce::File& file)
{
    return juce::StringArray::fromTokens (descriptorsOn (file), false).size();
}

// Our plug-in unloaded from a host: where an older build there holds its lock
// then, that lock stays held; otherwise, with the lock free or held by another
// process, our copy leaves no descriptor behind.
TEST_F (SkipProcesses, UnloadingOurCodeLeavesARecordLockOfThisProcessHeld)
{
    enum class Holder
    {
        nobody,
        olderBuildHere,
        anotherProcess
    };

    struct Case
    {
        const char* what;
        Holder holder;
        const char* copyName;
    };

    const Case cases[] = {
        { "nothing holds the lock", Holder::nobody, "free.so" },
        { "an older build holds the lock", Holder::olderBuildHere, "held.so" },
        { "another process holds an older build's lock", Holder::anotherProcess, "other.so" },
    };

    // The first copy in a process defines symbols the process then shares
    // (GNU_UNIQUE), which keeps it loaded for good; later copies unload.
    ASSERT_NE (loadUpdateCode (helper(), dir.getChildFile ("first.so")), nullptr) << ::dlerror();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = descriptorsOn (lockFileOf (dir)); // a copy before this one may have left its own
        const auto copy = dir.getChildFile (c.copyName);
        auto* const handle = loadUpdateCode (helper(), copy);
        ASSERT_NE (handle, nullptr) << ::dlerror();
        // A read under the lock, on this thread: a thread of the module's
        // still ending could keep it loaded.
        const auto readUnderLock = reinterpret_cast<int (*)()> (::dlsym (handle, "ttIsEnabled"));
        ASSERT_NE (readUnderLock, nullptr);
        EXPECT_EQ (readUnderLock(), 1);
        ASSERT_EQ (descriptorsOpenOn (lockFileOf (dir)), juce::StringArray::fromTokens (before, false).size() + 1);

        std::optional<juce::InterProcessLock> older;
        std::unique_ptr<juce::ChildProcess> other;

        if (c.holder == Holder::olderBuildHere)
        {
            ASSERT_TRUE (older.emplace (lockFileOf (dir).getFullPathName()).enter (0));
        }
        else if (c.holder == Holder::anotherProcess)
        {
            other = holdLock (dir, "hold-record");
            ASSERT_NE (other, nullptr);
        }

        ASSERT_EQ (::dlclose (handle), 0);
        ASSERT_EQ (::dlopen (copy.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "not unloaded";

        if (c.holder == Holder::olderBuildHere)
        {
            EXPECT_EQ (recordLockHolder (helper(), dir), ::getpid()) << "unloading took the lock away";
            older->exit();
            continue;
        }

        EXPECT_EQ (descriptorsOn (lockFileOf (dir)), before) << "the lock file was left open";

        if (other != nullptr)
        {
            const auto holder = recordLockHolder (helper(), dir);
            EXPECT_TRUE (holder > 0 && holder != ::getpid()) << "the other process lost its lock: " << holder;
            other->kill();
            EXPECT_TRUE (other->waitForProcessToFinish (10000));
        }
    }
}

// A host that unloads our plug-in while the update writer's thread still runs
// our code (here a write held up as by a stuck file system; a thread that has
// just finished its writes is still returning through our code too) leaves it
// loaded until that thread ends: unloaded, the thread would run on in code
// that is gone.
TEST_F (SkipProcesses, UnloadingOurCodeWhileItsWriterRunsLeavesItLoaded)
{
    // The first copy in a process stays loaded for good (see above).
    ASSERT_NE (loadUpdateCode (helper(), dir.getChildFile ("first.so")), nullptr) << ::dlerror();
    const auto copy = dir.getChildFile ("writing.so");
    auto* const handle = loadUpdateCode (helper(), copy);
    ASSERT_NE (handle, nullptr) << ::dlerror();
    const auto queueHeldWrite = reinterpret_cast<void (*) (int, int)> (::dlsym (handle, "ttQueueHeldWrite"));
    ASSERT_NE (queueHeldWrite, nullptr);

    int entered[2], release[2];
    ASSERT_EQ (::pipe (entered), 0);
    ASSERT_EQ (::pipe (release), 0);
    queueHeldWrite (entered[1], release[0]);
    char byte = 0;
    ASSERT_EQ (::read (entered[0], &byte, 1), 1) << "the write never ran";

    ASSERT_EQ (::dlclose (handle), 0);
    auto* const stillLoaded = ::dlopen (copy.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    // Unloaded, the writer must never wake: its release stays open and unwritten.
    ASSERT_NE (stillLoaded, nullptr) << "unloaded while its writer thread ran in it";

    EXPECT_EQ (::dlclose (stillLoaded), 0);
    ASSERT_EQ (::write (release[1], &byte, 1), 1);
    ASSERT_EQ (::read (entered[0], &byte, 1), 1) << "the write never ended";

    for (const int fd : { entered[0], entered[1], release[0], release[1] })
        ::close (fd);
}

// Giving our lock back leaves the lock file open, on the same descriptor, for
// the next turn and until unloading: an older build in this process may take
// its lock the moment ours is free, and a close then would give that up.
TEST_F (SkipProcesses, GivingTheLockBackLeavesTheLockFileOpen)
{
    juce::String during;

    {
        const hvupdate::ScopedStateLock section (-1);
        ASSERT_EQ (recordLockHolder (helper(), dir), -1);
        during = descriptorsOn (lockFileOf (dir));
        ASSERT_EQ (descriptorsOpenOn (lockFileOf (dir)), 1);
    }

    EXPECT_EQ (descriptorsOn (lockFileOf (dir)), during) << "a read's turn closed the lock file";

    // The writer's turn, on its own thread, ends the same way.
    hvupdate::Service::setSkipped ("tarneltube", "1.2.0");
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (30000));
    EXPECT_EQ (skippedVersion(), "1.2.0");
    EXPECT_EQ (descriptorsOn (lockFileOf (dir)), during) << "a write's turn closed the lock file";
}

// The lock file removed and made anew after we used it (the folder cleared
// while the host runs): the lock is the new file's.
TEST_F (SkipProcesses, ALockFileMadeAnewStillExcludes)
{
    hvupdate::Service::setSkipped ("tarneltube", "1.1.0");
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (30000));
    ASSERT_TRUE (lockFileOf (dir).deleteFile());

    expectSkipWaitsFor (holdLock (dir), "1.2.0");
}

// A link where the lock file should be is not followed: nothing is made where
// it points, and the skip is written without the lock, as where no lock file
// can be had at all.
TEST_F (SkipProcesses, ALinkInPlaceOfTheLockFileIsNotFollowed)
{
    const auto target = dir.getChildFile ("elsewhere");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), lockFileOf (dir).getFullPathName().toRawUTF8()), 0);

    hvupdate::Service::setSkipped ("tarneltube", "1.2.0");
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (30000));
    EXPECT_EQ (skippedVersion(), "1.2.0");
    EXPECT_FALSE (target.exists()) << "the link was followed";
    EXPECT_TRUE (lockFileOf (dir).isSymbolicLink());
}

// A FIFO where the lock file should be. Opened as it was, it could wait for a
// writer for good, and with it the message thread; it is no lock file, so the
// lock is unavailable, as where none can be had, and skips are written without
// it. Both opens: for writing, and for reading only where writing is refused.
TEST_F (SkipProcesses, AFifoInPlaceOfTheLockFileNeverBlocks)
{
    using Entry = hvupdate::UpdateLock::Entry;
    const auto fifo = lockFileOf (dir);
    const auto path = fifo.getFullPathName();

    for (const bool onlyReadable : { false, true })
    {
        SCOPED_TRACE (onlyReadable ? "opens only for reading" : "opens for writing");
        fifo.deleteFile();
        ASSERT_EQ (::mkfifo (path.toRawUTF8(), onlyReadable ? 0444 : 0644), 0);

        std::promise<std::optional<Entry>> result;
        auto entry = result.get_future();

        std::thread caller ([&] {
            // Root may write any file: on this thread only, act as a user who
            // does not own it (the kernel's file user id is per thread).
            if (onlyReadable && ::geteuid() == 0)
                ::setfsuid (65534);

            const int probe = ::open (path.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

            if (probe >= 0)
                ::close (probe);

            if ((probe < 0) != onlyReadable)
            {
                result.set_value (std::nullopt);
                return;
            }

            hvupdate::UpdateLock lock (path);
            result.set_value (lock.enter (0));
        });

        const bool returned = entry.wait_for (std::chrono::milliseconds (eventWaitMs)) == std::future_status::ready;
        int writer = -1;

        // An open that waits for a writer goes on once one comes.
        if (! returned)
        {
            ::chmod (path.toRawUTF8(), 0644);
            writer = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        }

        caller.join();

        if (writer >= 0)
            ::close (writer);

        ASSERT_TRUE (returned) << "the lock's open waited for a writer";
        const auto got = entry.get();

        if (! got.has_value())
            GTEST_SKIP() << "cannot make the lock file open only for reading here";

        EXPECT_EQ (*got, Entry::unavailable);
    }

    hvupdate::Service::setSkipped ("tarneltube", "1.2.0");
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (30000));
    EXPECT_EQ (skippedVersion(), "1.2.0");
    struct stat info {};
    ASSERT_EQ (::lstat (path.toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}

// Makes a file impossible to open for writing while it lives, for root too
// (whom the file's mode does not stop); false when that cannot be done here.
class WriteProtectedFile
{
public:
    explicit WriteProtectedFile (const juce::File& f) : file (f)
    {
        file.setReadOnly (true);

        if (::geteuid() == 0)
            immutable = setImmutable (true);
    }

    ~WriteProtectedFile()
    {
        if (immutable)
            setImmutable (false);
    }

    bool opensOnlyForReading() const
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);

        if (fd < 0)
            return true;

        ::close (fd);
        return false;
    }

private:
    bool setImmutable (bool on) const
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return false;

        int flags = 0;
        bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;

        if (done)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }

        ::close (fd);
        return done;
    }

    juce::File file;
    bool immutable = false;
};

// Where the lock file can only be read (made by another user, or on a
// read-only mount), the lock still excludes.
TEST_F (SkipProcesses, ALockFileThatOpensOnlyForReadingStillExcludes)
{
    const auto lockFile = lockFileOf (dir);
    ASSERT_TRUE (lockFile.create().wasOk());
    const WriteProtectedFile protectedLock (lockFile);

    if (! protectedLock.opensOnlyForReading())
        GTEST_SKIP() << "cannot keep this user from writing a file";

    expectSkipWaitsFor (holdLock (dir), "1.2.0");
}
#endif
} // namespace
