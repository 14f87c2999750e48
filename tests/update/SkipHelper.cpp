// Child process for the cross-process tests. The update folder comes from
// HALVERN_UPDATE_DIR.
//   <product id> <count> <start time>: waits for the start time (ms since 1970),
//     then records many skips for its own product and waits until they are written.
//   hold <max ms>: takes the update files' lock, creates "held" in the update
//     folder and keeps the lock until killed or the time is up.
//   hold-flock <max ms>, hold-record <max ms> (Linux): the same with only a
//     whole-file lock on the lock file, as another tool might take, or only the
//     record lock that builds before the whole-file lock took (JUCE's
//     InterProcessLock on the lock file).
//   skip-and-quit <product id> <version>: records one skip and returns at once,
//     as a program that quits right after the user's choice; creates "exited"
//     in the update folder once the update files' static objects have ended.
//   record-holder <lock file> (Linux): prints the id of the process that holds
//     a record lock on the file (-1: an open file's own lock, 0: none).
#include "update/Service.h"
#include "update/UpdateFiles.h"

#include <cstdio>
#include <optional>

#if defined(__linux__)
    #include <fcntl.h>
    #include <sys/file.h>
    #include <unistd.h>
#endif

namespace
{
// Takes the kind of lock `mode` names and keeps it while it lives; false when
// the mode is unknown or the lock could not be taken.
class OutsideHolder
{
public:
    bool enter (const juce::String& mode)
    {
        if (mode == "hold")
        {
            ours.emplace (-1);
            return true;
        }

#if defined(__linux__)
        const auto lockFile = hvupdate::getUpdateFolder().getChildFile (".HalvernUpdatesState");

        if (mode == "hold-record")
        {
            older.emplace (lockFile.getFullPathName());
            return older->enter (-1);
        }

        if (mode == "hold-flock")
        {
            fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            return fd >= 0 && ::flock (fd, LOCK_EX) == 0;
        }
#endif

        return false;
    }

    ~OutsideHolder()
    {
        if (older.has_value())
            older->exit();

#if defined(__linux__)
        if (fd >= 0)
            ::close (fd);
#endif
    }

private:
    std::optional<hvupdate::ScopedStateLock> ours;
    std::optional<juce::InterProcessLock> older;
    int fd = -1;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && juce::String (argv[1]).startsWith ("hold"))
    {
        const auto endAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::String (argv[2]).getIntValue());
        OutsideHolder lock;

        if (! lock.enter (argv[1]))
            return 5;

        if (! hvupdate::getUpdateFolder().getChildFile ("held").create().wasOk())
            return 3;

        while (juce::Time::getMillisecondCounter() < endAt)
            juce::Thread::sleep (10);

        return 0;
    }

#if defined(__linux__)
    if (argc == 3 && juce::String (argv[1]) == "record-holder")
    {
        const int fd = ::open (argv[2], O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct flock record {};
        record.l_type = F_WRLCK;
        record.l_whence = SEEK_SET;

        if (fd < 0 || ::fcntl (fd, F_GETLK, &record) != 0)
            return 6;

        std::printf ("%d\n", record.l_type == F_UNLCK ? 0 : static_cast<int> (record.l_pid));
        return 0;
    }
#endif

    if (argc == 4 && juce::String (argv[1]) == "skip-and-quit")
    {
        // Made before the update files' objects, so it ends after them.
        struct ExitMark
        {
            ~ExitMark() { folder.getChildFile ("exited").create(); }
            juce::File folder;
        };

        static const ExitMark mark { hvupdate::getUpdateFolder() };
        hvupdate::Service::setSkipped (argv[2], argv[3]);
        return 0;
    }

    if (argc != 4)
        return 2;

    const juce::String product (argv[1]);
    const int count = juce::String (argv[2]).getIntValue();
    const auto startAt = juce::String (argv[3]).getLargeIntValue();

    while (juce::Time::currentTimeMillis() < startAt)
        juce::Thread::sleep (1);

    for (int i = 1; i <= count; ++i)
        hvupdate::Service::setSkipped (product, "1.0." + juce::String (i));

    // Quitting drops writes that have waited too long; these must all land.
    return hvupdate::waitForQueuedWrites (120000) ? 0 : 4;
}
