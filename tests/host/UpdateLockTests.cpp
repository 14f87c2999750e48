// The update files' lock as a host that also runs an older build of the
// maker's update code meets it: that build holds a process-wide record lock
// (JUCE's InterProcessLock) on the same lock file, which any descriptor of the
// file the process closes gives up.
#include "MessageThread.h"
#include "PluginFixture.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using namespace hosttest;

// Whether this process holds a process-wide record lock on the file, as the
// system lists every lock it holds ("<n>: POSIX ADVISORY WRITE <pid>
// <major>:<minor>:<inode> <start> <end>"; a waiter's line has "->").
bool processWideLockHeldOn (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/locks").loadFileAsString()))
    {
        auto fields = juce::StringArray::fromTokens (line, " ", {});
        fields.removeEmptyStrings();

        if (fields.size() >= 6 && fields[1] == "POSIX" && fields[4].getIntValue() == static_cast<int> (::getpid())
            && fields[5].fromLastOccurrenceOf (":", false, false).getLargeIntValue() == static_cast<juce::int64> (info.st_ino))
            return true;
    }

    return false;
}

class HostedUpdateLock : public PluginFixture<>
{
protected:
    void SetUp() override
    {
        // The plug-in's update files in a folder of this test's own; its feed
        // on a closed local port, so its check fails at once and records that.
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ::setenv ("HALVERN_UPDATE_DIR", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("HALVERN_UPDATE_FEED", "http://127.0.0.1:9/feed.json", 1);

        // Taken before the plug-in loads, as the older build in the host would.
        ASSERT_TRUE (older.enter (0));
        ASSERT_TRUE (processWideLockHeldOn (lockFile()));
        PluginFixture<>::SetUp();
    }

    void TearDown() override
    {
        plugin.reset();
        ::unsetenv ("HALVERN_UPDATE_DIR");
        ::unsetenv ("HALVERN_UPDATE_FEED");
        folder.deleteRecursively();
    }

    juce::File lockFile() const { return folder.getChildFile (".HalvernUpdatesState"); }

    // Lets the host's message thread run until the condition holds or the time is up.
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs && ! condition(); waited += 20)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            drainMessages();
        }

        return condition();
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("tt_host_updates_" + juce::Uuid().toDashedString());
    juce::InterProcessLock older { lockFile().getFullPathName() };
};

TEST_F (HostedUpdateLock, AnOlderBuildsLockInTheHostOutlastsOurTriesAndHoldsOurWrites)
{
    const auto feedFile = folder.getChildFile ("feed.json");

    // Opening the editor reads the update files and starts the update check,
    // which fails at once; a second is time enough for it to record its
    // attempt, were it to ignore the lock.
    std::unique_ptr<juce::AudioProcessorEditor> editor (onMessageThread ([this] { return plugin->createEditorIfNeeded(); }));
    ASSERT_NE (editor, nullptr);
    pumpUntil ([&] { return feedFile.exists(); }, 1000);
    EXPECT_TRUE (processWideLockHeldOn (lockFile())) << "the plug-in took the older build's lock away";
    EXPECT_FALSE (feedFile.exists()) << "written while the lock was held";

    // Once it is let go, the check's record lands.
    older.exit();
    EXPECT_TRUE (pumpUntil ([&] { return feedFile.existsAsFile(); }, 30000));
    onMessageThread ([&] { editor.reset(); });
}
} // namespace
