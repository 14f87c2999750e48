// The update files: where they live, the read and write rules, and the skip list.
#include "UpdateTestSupport.h"

#include "LocalHttpServer.h"
#include "update/Service.h"
#include "update/UpdateFiles.h"

namespace
{
using updatetest::parseJson;

// Adds nothing to the shared fixture. The tests below use its dir, stateFile(), feedFile() and
// eventWaitMs without declaring them.
class UpdateFiles : public updatetest::UpdateDirTest
{
};

struct FolderCase
{
    const char* label;
    const char* env; // "%" stands for the test's folder; nullptr: unset
    // True only for a value that is an absolute path once trimmed. Here "  %/over ride  " becomes
    // the test folder's "over ride", so the outer spaces are dropped and the inner one is kept.
    // Relative and blank values fall back to the default folder.
    bool usesOverride;
};

const FolderCase folderCases[] = {
    { "absolute with spaces around", "  %/over ride  ", true },
    { "relative", "relative/updates", false },
    { "spaces only", "   ", false },
    { "unset", nullptr, false },
};

TEST_F (UpdateFiles, FolderFromEnvironmentOrPerUserDefault)
{
#if defined(_WIN32)
    // No variable moves %APPDATA%: the default is the user's own folder, so it
    // is looked at but never removed.
    const auto defaultFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                   .getChildFile ("Halvern").getChildFile ("Updates");
    // Off on Windows, so the loop never deletes the real per-user folder.
    constexpr bool defaultIsOurs = false;
#else
    // The default folder lives under $HOME; point HOME here so the user's own
    // folder is never created.
    const auto home = dir.getChildFile ("home");
    // The default folder is derived from HOME, so this keeps the default inside the test's folder,
    // where it can be deleted.
    updatetest::setEnv ("HOME", home.getFullPathName());
    const auto defaultFolder = home.getChildFile (".config/Halvern/Updates");
    constexpr bool defaultIsOurs = true;
#endif

    for (const auto& c : folderCases)
    {
        SCOPED_TRACE (c.label);
        const auto expected = c.usesOverride ? dir.getChildFile ("over ride") : defaultFolder;
        // Deleting first means the isDirectory check below shows that getUpdateFolder made the
        // folder, rather than that an earlier case left it behind.
        if (c.usesOverride || defaultIsOurs)
            expected.deleteRecursively();

        if (c.env != nullptr)
        {
            // For example "  %/over ride  " becomes "  <test folder>/over ride  ", keeping the
            // outer spaces so that the trimming is exercised.
            updatetest::setEnv ("HALVERN_UPDATE_DIR", juce::String (c.env).replace ("%", dir.getFullPathName()));
        }
        else
        {
            ::unsetenv ("HALVERN_UPDATE_DIR");
        }

        // Asking for the folder also creates it, which the next check relies on.
        EXPECT_EQ (hvupdate::getUpdateFolder(), expected);
        EXPECT_TRUE (expected.isDirectory());
        EXPECT_EQ (hvupdate::getStateFile(), expected.getChildFile ("state.json"));
        EXPECT_EQ (hvupdate::getFeedFile(), expected.getChildFile ("feed.json"));
    }
}

// Text of a JSON object that is exactly `size` bytes long.
juce::String jsonOfSize (size_t size)
{
    const juce::String head = R"({"k": ")", tail = "\"}";
    // The head is 7 bytes and the tail 2, so `size` 10 gives a single "x". Every character is
    // ASCII, so characters and bytes agree.
    return head + juce::String::repeatedString ("x", static_cast<int> (size) - head.length() - tail.length()) + tail;
}

TEST_F (UpdateFiles, ReadTakesUpTo2MiBOfJsonAndGivesNothingForLargerBrokenOrMissingFiles)
{
    // 2 MiB is 2,097,152 bytes. A file of exactly this size must still be read.
    constexpr size_t limit = 2 * 1024 * 1024;
    const auto file = dir.getChildFile ("some.json");

    ASSERT_TRUE (file.replaceWithText (jsonOfSize (limit)));
    ASSERT_EQ (file.getSize(), static_cast<juce::int64> (limit));
    // A value of limit − 9 = 2,097,143 characters shows the whole file was parsed and not cut
    // short.
    EXPECT_EQ (hvupdate::readJsonFile (file).getProperty ("k", {}).toString().length(), static_cast<int> (limit) - 9);

    // One byte over the limit gives void, as a missing file does.
    ASSERT_TRUE (file.replaceWithText (jsonOfSize (limit + 1)));
    EXPECT_TRUE (hvupdate::readJsonFile (file).isVoid());

    ASSERT_TRUE (file.replaceWithText ("{\"k\": "));
    EXPECT_TRUE (hvupdate::readJsonFile (file).isVoid());

    EXPECT_TRUE (hvupdate::readJsonFile (dir.getChildFile ("missing.json")).isVoid());
    // A folder and a default-constructed File also give void rather than an error.
    EXPECT_TRUE (hvupdate::readJsonFile (dir).isVoid());
    EXPECT_TRUE (hvupdate::readJsonFile (juce::File()).isVoid());
}

struct NestingCase
{
    const char* label;
    juce::String text;
    // Whether readJsonFile gives a value, rather than void, for this text.
    bool readable;
};

TEST_F (UpdateFiles, NestingBeyondThirtyTwoLevelsIsRefusedBeforeParsing)
{
    using updatetest::nestedArrays;
    // These are 80 openers, far past 32 levels if they were counted. They sit inside texts to show
    // that the depth scan skips text contents.
    const juce::String brackets = juce::String::repeatedString ("[{", 40);

    // In the rows, an escaped quote does not end a text, while an escaped backslash does, so the
    // 40 levels after "a\\" are counted and refused. Single-quoted texts are texts too, and a
    // double quote inside one opens nothing.
    const NestingCase cases[] = {
        { "32 levels", nestedArrays (32), true },
        { "33 levels", nestedArrays (33), false },
        { "33 levels of objects", juce::String::repeatedString ("{\"a\": ", 33) + "1" + juce::String::repeatedString ("}", 33), false },
        // About 2 MB, inside the size limit: this used to overflow the stack.
        { "a million levels", nestedArrays (1000000), false },
        { "brackets inside a text", "{\"k\": \"" + brackets + "\"}", true },
        { "brackets after an escaped quote", "{\"k\": \"a\\\"" + brackets + "\", \"b\": 1}", true },
        { "brackets inside a single-quoted text", "['\"" + brackets + "']", true },
        { "an escaped backslash ends the text", "{\"k\": \"a\\\\\", \"d\": " + nestedArrays (40) + "}", false },
        { "a quote inside a single-quoted text", "['\"', " + nestedArrays (40) + "]", false },
    };

    const auto file = dir.getChildFile ("nested.json");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (file.replaceWithText (c.text));
        // Readable means not void.
        EXPECT_EQ (hvupdate::readJsonFile (file).isVoid(), ! c.readable);
    }

    // Both update files, read on the message thread by the service and the skip list.
    const auto deep = nestedArrays (1000000);
    ASSERT_TRUE (stateFile().replaceWithText (deep));
    ASSERT_TRUE (feedFile().replaceWithText (deep));
    // An unreadable state file counts as no file, which leaves checks on, as in the nullptr row of
    // enabledCases.
    EXPECT_TRUE (hvupdate::Service::isEnabled());
    EXPECT_FALSE (hvupdate::Service::isSkipped ("tarneltube", "1.0.0"));
    // An unreadable feed gives no valid update info.
    EXPECT_FALSE (hvupdate::Service::getShared()->getUpdateInfo ("tarneltube", "0.0.1").isValid());
}

TEST_F (UpdateFiles, WrittenFilesUseCrLfAndPlainUtf8)
{
    const auto file = dir.getChildFile ("written.json");
    // Mixes non-ASCII UTF-8 with a quote, a backslash and a newline, so that the escaping of each
    // is checked.
    const juce::String unusual = juce::CharPointer_UTF8 ("Zo\xc3\xab \xe2\x80\x94 \xf0\x9f\x8e\x9b \"q\" a\\b\nline");

    juce::var value (new juce::DynamicObject());
    value.getDynamicObject()->setProperty ("text", unusual);
    value.getDynamicObject()->setProperty ("list", juce::Array<juce::var> { 1, 2.5, "three" });
    hvupdate::writeJsonFile (file, value);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const std::string raw (static_cast<const char*> (bytes.getData()), bytes.getSize());

    ASSERT_FALSE (raw.empty());
    // 0xef is the first byte of a UTF-8 byte-order mark.
    EXPECT_NE (static_cast<unsigned char> (raw[0]), 0xef) << "no byte-order mark";
    // At least one line feed must exist, so that the loop below checks something.
    EXPECT_NE (raw.find ('\n'), std::string::npos);

    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] == '\n')
        {
            // The i > 0 test keeps the look-back inside the buffer for a line feed at byte 0.
            ASSERT_TRUE (i > 0 && raw[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }

    // Non-ASCII characters are written as their raw bytes.
    EXPECT_NE (raw.find ("Zo\xc3\xab \xe2\x80\x94 \xf0\x9f\x8e\x9b"), std::string::npos) << raw;
    EXPECT_EQ (raw.find ("\\u"), std::string::npos) << raw;

    const auto back = hvupdate::readJsonFile (file);
    EXPECT_EQ (back.getProperty ("text", {}).toString(), unusual);
    // The numbers keep their integer and decimal forms through the round trip.
    EXPECT_EQ (juce::JSON::toString (back.getProperty ("list", {}), true), R"([1, 2.5, "three"])");

    // Only the target is left: the hidden temporary file is gone.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counting hidden entries as well catches a leftover temporary file that the first count
    // skips.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (UpdateFiles, ObjectPropertyIsSharedOrReplaced)
{
    auto parent = parseJson (R"({"obj": {"a": 1}, "arr": [1], "num": 3})");
    auto& object = *parent.getDynamicObject();

    // An existing object is handed back shared, so a property set through the returned var shows
    // up in the parent.
    hvupdate::getOrCreateObjectProperty (object, "obj").getDynamicObject()->setProperty ("b", 2);
    EXPECT_EQ (static_cast<int> (parent["obj"]["b"]), 2);

    // An array, a number or a missing name is replaced in the parent by a new empty object. The
    // size of 1 shows that nothing from the old value was kept.
    for (const char* name : { "arr", "num", "missing" })
    {
        auto created = hvupdate::getOrCreateObjectProperty (object, name);
        created.getDynamicObject()->setProperty ("c", 3);
        EXPECT_EQ (static_cast<int> (parent[name]["c"]), 3) << name;
        EXPECT_EQ (parent[name].getDynamicObject()->getProperties().size(), 1) << name;
    }
}

struct EnabledCase
{
    const char* stateJson; // nullptr: no file
    bool enabled;
};

// Checks go off only for an object whose "enabled" is false or 0. A top-level array, null or
// unparsable text counts as on.
const EnabledCase enabledCases[] = {
    { nullptr, true },
    { R"({"skipped": {}})", true },
    { R"({"enabled": false})", false },
    { R"({"enabled": 0})", false },
    { R"({"enabled": true})", true },
    { R"([{"enabled": false}])", true },
    { "null", true },
    { "not json", true },
};

TEST_F (UpdateFiles, ChecksAreOffOnlyWhenTheStateFileSetsEnabledToFalseOrZero)
{
    for (const auto& c : enabledCases)
    {
        // Each row rewrites the state file, or removes it for nullptr.
        ASSERT_TRUE (updatetest::setFileText (stateFile(), c.stateJson));

        // No reset happens between rows, so isEnabled reflects the file as it is on each call.
        EXPECT_EQ (hvupdate::Service::isEnabled(), c.enabled) << (c.stateJson != nullptr ? c.stateJson : "(no file)");
    }
}

struct SkipCase
{
    const char* stateJson; // nullptr: no file
    // The version on offer, compared against the recorded skip.
    const char* offered;
    bool skipped;
};

// A skip covers the versions up to and including its own. "1.2" equals "1.2.0", a leading "v" is
// ignored, and the number 2 covers 1.9. An empty text covers nothing, not even 0.0.1. Skips for
// other products, and a "skipped" value or a file that is not an object, skip nothing.
const SkipCase skipCases[] = {
    { nullptr, "1.2.0", false },
    { R"({"skipped": {"tarneltube": "1.2.0"}})", "1.2", true },
    { R"({"skipped": {"tarneltube": "1.2.0"}})", "1.2.0", true },
    { R"({"skipped": {"tarneltube": "1.2.0"}})", "1.1.9", true },
    { R"({"skipped": {"tarneltube": "1.2.0"}})", "1.2.1", false },
    { R"({"skipped": {"tarneltube": "v1.3"}})", "1.2.9", true },
    { R"({"skipped": {"tarneltube": "v1.3"}})", "1.3.1", false },
    { R"({"skipped": {"tarneltube": 2}})", "1.9", true },
    { R"({"skipped": {"tarneltube": ""}})", "0.0.1", false },
    { R"({"skipped": {"otherproduct": "9.0"}})", "1.2.0", false },
    { R"({"skipped": ["tarneltube", "9.0"]})", "1.2.0", false },
    { R"({"skipped": "9.0"})", "1.2.0", false },
    { R"([{"skipped": {"tarneltube": "9.0"}}])", "1.2.0", false },
};

TEST_F (UpdateFiles, SkippedVersionCoversItselfAndEarlierOnes)
{
    for (const auto& c : skipCases)
    {
        ASSERT_TRUE (updatetest::setFileText (stateFile(), c.stateJson));

        EXPECT_EQ (hvupdate::Service::isSkipped ("tarneltube", c.offered), c.skipped)
            << (c.stateJson != nullptr ? c.stateJson : "(no file)") << " offered " << c.offered;
    }
}

struct SetSkippedCase
{
    const char* before; // nullptr: no file
    const char* after;  // the whole file afterwards, compact
};

// A non-object or unreadable file becomes a fresh object, and a non-object "skipped" becomes an
// object. Other keys keep their place, and only this product's entry is overwritten.
const SetSkippedCase setSkippedCases[] = {
    { nullptr, R"({"skipped": {"tarneltube": "1.2.0"}})" },
    { "[1, 2]", R"({"skipped": {"tarneltube": "1.2.0"}})" },
    { "null", R"({"skipped": {"tarneltube": "1.2.0"}})" },
    { "garbage", R"({"skipped": {"tarneltube": "1.2.0"}})" },
    { R"({"enabled": false, "skipped": [1], "theme": "dark"})", R"({"enabled": false, "skipped": {"tarneltube": "1.2.0"}, "theme": "dark"})" },
    { R"({"skipped": {"other": "3.0", "tarneltube": "1.1.0"}})", R"({"skipped": {"other": "3.0", "tarneltube": "1.2.0"}})" },
};

TEST_F (UpdateFiles, RecordingASkipKeepsEverythingElse)
{
    for (const auto& c : setSkippedCases)
    {
        ASSERT_TRUE (updatetest::setFileText (stateFile(), c.before));

        // The write is queued. The wait blocks until queued writes finish or eventWaitMs runs out,
        // so the file is read only afterwards.
        hvupdate::Service::setSkipped ("tarneltube", "1.2.0");
        ASSERT_TRUE (hvupdate::waitForQueuedWrites (eventWaitMs));

        // Compact text keeps stored key order, so "theme" still following "skipped" shows that the
        // order was kept.
        EXPECT_EQ (juce::JSON::toString (hvupdate::readJsonFile (stateFile()), true), c.after)
            << (c.before != nullptr ? c.before : "(no file)");
        EXPECT_TRUE (hvupdate::Service::isSkipped ("tarneltube", "1.2.0"));
    }
}
// A compact "state.json" with checks turned off, one skip, and a fill of
// `controls` control characters, each of which is written as a six-character escape.
juce::String stateWithControls (int controls)
{
    const juce::String text = R"({"enabled": false, "skipped": {"tarneltube": "1.2.0"}, "fill": ")";
    // Each \x01 is one byte when read.
    return text + juce::String::repeatedString ("\x01", controls) + "\"}";
}

TEST_F (UpdateFiles, AWriteTheReadRuleWouldRefuseKeepsTheOldFile)
{
    // Read well inside the 2 MiB the read takes, written just over it.
    constexpr int readLimit = 2 * 1024 * 1024;
    // 2,097,152 / 6 + 1 = 349,526 controls, which is well under 2 MiB as read. Written as 349,526
    // × 6 = 2,097,156 bytes of escapes, the fill alone passes the limit.
    const auto before = stateWithControls (readLimit / 6 + 1);
    ASSERT_TRUE (stateFile().replaceWithText (before));
    // Checks being off proves the large file was read.
    ASSERT_FALSE (hvupdate::Service::isEnabled());

    // Recording another product's skip rewrites the whole file, fill included. That text would be
    // too long to read back, so the write must not replace the file.
    hvupdate::Service::setSkipped ("otherproduct", "2.0");
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (eventWaitMs));

    // Compared byte for byte against the text first written.
    EXPECT_TRUE (stateFile().loadFileAsString() == before) << "the old file was replaced";
    EXPECT_FALSE (hvupdate::Service::isEnabled());
    EXPECT_TRUE (hvupdate::Service::isSkipped ("tarneltube", "1.2.0"));

    // Nesting is part of the read rule too.
    juce::var deep (juce::Array<juce::var> {});

    // Starting from one empty array, 39 wraps give 40 levels, past the 32 that a read accepts.
    for (int i = 1; i < 40; ++i)
        deep = juce::var (juce::Array<juce::var> { deep });

    EXPECT_FALSE (hvupdate::writeJsonFile (stateFile(), deep));
    EXPECT_TRUE (stateFile().loadFileAsString() == before) << "the old file was replaced";

    // The skip that could not be written is written at the next try.
    ASSERT_TRUE (stateFile().replaceWithText ("{}"));
    // The expected text also holds "otherproduct" 2.0. So the skip whose write was refused is kept
    // and written along with this one.
    hvupdate::Service::setSkipped ("tarneltube", "1.3.0");
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (eventWaitMs));
    EXPECT_EQ (juce::JSON::toString (hvupdate::readJsonFile (stateFile()), true),
               R"({"skipped": {"otherproduct": "2.0", "tarneltube": "1.3.0"}})");
}
// A program killed in the middle of a write leaves its hidden temporary file
// behind; the next write clears such files, and only those.
TEST_F (UpdateFiles, AWriteClearsTemporaryFilesThatAKilledWriteLeftBehind)
{
    struct NameCase
    {
        const char* name;
        bool cleared;
    };

    // Going by the rows, only names made of a dot, "state" or "feed", "_temp", hex digits, an
    // optional "_" plus a number, and then ".json" are cleared.
    const NameCase cases[] = {
        { ".state_temp1f3a9c2e.json", true },
        { ".feed_temp7b.json", true },
        { ".state_temp1f3a9c2e_2.json", true }, // the name above was taken
        { ".feed_tempab2.json", true },
        { ".state_temp.json", false },
        { "state_temp1f3a.json", false },
        { ".state_temp1f3a.json.bak", false },
        { ".state_tempnotes.json", false },
        { ".state_temp1f3a.txt", false },
        { ".presets_temp1f3a.json", false },
        { ".HalvernUpdatesState", false },
        { "notes.json", false },
    };

    for (const auto& c : cases)
        ASSERT_TRUE (dir.getChildFile (c.name).replaceWithText ("{\"skipped\": {\"tarneltube\": \"0.9")) << c.name;

    // A folder with a matching name must survive, because only files are cleared.
    const auto folder = dir.getChildFile (".state_temp99.json");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    hvupdate::Service::setSkipped ("tarneltube", "1.2.0");
    ASSERT_TRUE (hvupdate::waitForQueuedWrites (eventWaitMs));

    for (const auto& c : cases)
        EXPECT_EQ (dir.getChildFile (c.name).exists(), ! c.cleared) << c.name;

    EXPECT_TRUE (folder.isDirectory());
    // The state holds only the new skip, so no leftover was read as the old state.
    EXPECT_EQ (juce::JSON::toString (hvupdate::readJsonFile (stateFile()), true), R"({"skipped": {"tarneltube": "1.2.0"}})");
}

// With a plain file where the update folder should be, no lock file can exist
// and nothing can be written: a check still reports, and its offer is shown.
TEST_F (UpdateFiles, ACheckReportsItsOfferWhereTheUpdateFolderCannotBeMade)
{
    const auto plain = dir.getChildFile ("plain");
    ASSERT_TRUE (plain.replaceWithText ("not a folder"));
    // The update folder would sit inside a regular file, so it cannot be created.
    updatetest::setEnv ("HALVERN_UPDATE_DIR", plain.getChildFile ("Updates").getFullPathName());

    updatetest::LocalHttpServer server;
    ASSERT_TRUE (server.isListening());
    // The feed answers 200 with JSON offering version 1.3.0.
    server.setRoute ("/feed", { 200, { { "Content-Type", "application/json" } }, updatetest::feedJson ("1.3.0").toStdString() });
    updatetest::setEnv ("HALVERN_UPDATE_FEED", server.urlFor ("/feed"));

    auto service = hvupdate::Service::getShared();
    updatetest::RecordingListener listener;
    service->addListener (&listener);
    service->checkIfDue();
    // The check starts even though nothing can be saved.
    ASSERT_TRUE (service->isChecking());

    // Pumps messages for up to 30 seconds until the listener is called.
    EXPECT_TRUE (updatetest::pumpUntil ([&] { return listener.calls > 0; }, 30000)) << "the check never reported";
    EXPECT_EQ (service->getLastError(), "");
    // The offer is available for an installed 1.0.0 even though the feed could not be saved to a
    // file.
    EXPECT_EQ (service->getUpdateInfo ("tarneltube", "1.0.0").version, "1.3.0");
    // The listener is removed before it goes out of scope.
    service->removeListener (&listener);
    // The plain file is still a file, so nothing replaced it with a folder.
    EXPECT_TRUE (plain.existsAsFile());
}
} // namespace
