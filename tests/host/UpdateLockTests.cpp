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

    // Opening the editor reads the update files and starts the update check.
    void editorSession (const std::function<bool()>& until)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (onMessageThread ([this] { return plugin->createEditorIfNeeded(); }));
        ASSERT_NE (editor, nullptr);

        for (int waited = 0; waited < 30000 && ! until(); waited += 20)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            drainMessages();
        }

        onMessageThread ([&] { editor.reset(); });
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("tt_host_updates_" + juce::Uuid().toDashedString());
    juce::InterProcessLock older { lockFile().getFullPathName() };
};

TEST_F (HostedUpdateLock, AnOlderBuildsLockInTheHostOutlivesAnEditorSessionAndHoldsItsWrites)
{
    const auto feedFile = folder.getChildFile ("feed.json");

    // A second is time enough for the check to record its attempt, were it to
    // ignore the lock.
    const auto start = juce::Time::getMillisecondCounter();
    editorSession ([&] { return feedFile.exists() || juce::Time::getMillisecondCounter() - start >= 1000; });
    EXPECT_TRUE (processWideLockHeldOn (lockFile())) << "the plug-in took the older build's lock away";
    EXPECT_FALSE (feedFile.exists()) << "written while the lock was held";

    // Once it is let go, the check's record lands.
    older.exit();
    editorSession ([&] { return feedFile.exists(); });
    EXPECT_TRUE (feedFile.existsAsFile());
}
} // namespace
