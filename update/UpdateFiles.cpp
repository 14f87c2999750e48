#include "update/UpdateFiles.h"

#include "platform/Compat.h"
#include "platform/Platform.h"
#include "update/JsonObject.h"
#include "update/JsonText.h"

#include <map>
#include <memory>

namespace hvupdate
{
namespace
{
constexpr juce::int64 maxReadableFileBytes = 2 * 1024 * 1024;
constexpr size_t writeBufferBytes = 16384;

// Two InterProcessLock objects of one name in one process release each other's
// lock, and one object lets every thread of its process in at once; hence one
// object for the process and a mutex in front of it.
juce::CriticalSection& threadMutex()
{
    static juce::CriticalSection mutex;
    return mutex;
}
} // namespace

juce::File getUpdateFolder()
{
    const auto overrideDir = juce::SystemStats::getEnvironmentVariable ("HALVERN_UPDATE_DIR", {}).trim();

    const auto folder = overrideDir.isNotEmpty() && juce::File::isAbsolutePath (overrideDir)
                            ? juce::File (overrideDir)
                            : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                  .getChildFile ("Halvern")
                                  .getChildFile ("Updates");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File getStateFile()
{
    return getUpdateFolder().getChildFile ("state.json");
}

juce::File getFeedFile()
{
    return getUpdateFolder().getChildFile ("feed.json");
}

juce::InterProcessLock& getStateLock()
{
    constexpr const char* lockName = "HalvernUpdatesState";

    // A path is taken as the lock file itself. The folder can only change when
    // HALVERN_UPDATE_DIR does, so there is one object per folder.
    const auto name = platform::namedLockIsPerUser ? juce::String (lockName)
                                                   : getUpdateFolder().getChildFile ("." + juce::String (lockName)).getFullPathName();

    static juce::CriticalSection mapLock;
    static std::map<juce::String, std::unique_ptr<juce::InterProcessLock>> locks;

    const juce::ScopedLock sl (mapLock);
    auto& lock = locks[name];

    if (lock == nullptr)
        lock = std::make_unique<juce::InterProcessLock> (name);

    return *lock;
}

ScopedStateLock::ScopedStateLock (int waitMs)
    : threadLock (threadMutex()),
      lock (getStateLock()),
      entered (lock.enter (waitMs))
{
}

ScopedStateLock::~ScopedStateLock()
{
    if (entered)
        lock.exit();
}

juce::var readJsonFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};

    if (file.getSize() > maxReadableFileBytes)
        return {};

    return parseJsonText (file.loadFileAsString());
}

bool writeJsonFile (const juce::File& file, const juce::var& value)
{
    // The multi-line layout can be many times larger than the text that was
    // read; a file the read rule would refuse must never replace a good one.
    const auto text = compat::toJsonUtf8 (value);

    if (static_cast<juce::int64> (text.getNumBytesAsUTF8()) > maxReadableFileBytes || ! isSafeJsonText (text))
        return false;

    juce::MemoryOutputStream bytes;

    if (! bytes.writeText (text, false, false, "\r\n") || static_cast<juce::int64> (bytes.getDataSize()) > maxReadableFileBytes)
        return false;

    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    {
        juce::FileOutputStream out (temp.getFile(), writeBufferBytes);

        if (out.openedOk())
        {
            written = out.write (bytes.getData(), bytes.getDataSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // A half-written file never replaces a good one.
    return written && temp.overwriteTargetFileWithTemporary();
}

juce::var readState()
{
    juce::var state;

    {
        const ScopedStateLock lock (ScopedStateLock::readWaitMs);
        state = readJsonFile (getStateFile());
    }

    if (! isJsonObject (state))
        return new juce::DynamicObject();

    return state;
}

juce::var readFeedFile()
{
    const ScopedStateLock lock (ScopedStateLock::readWaitMs);
    return readJsonFile (getFeedFile());
}

juce::var getOrCreateObjectProperty (juce::DynamicObject& object, const juce::Identifier& name)
{
    const auto existing = object.getProperty (name);

    if (isJsonObject (existing))
        return existing;

    juce::var created (new juce::DynamicObject());
    object.setProperty (name, created);
    return created;
}
} // namespace hvupdate
