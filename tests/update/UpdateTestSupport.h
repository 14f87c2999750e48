#pragma once

#include "update/FeedRules.h"
#include "update/Fetcher.h"
#include "update/JsonText.h"
#include "update/Service.h"
#include "update/UpdateFiles.h"
#include "tests/common/ComponentTestSupport.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace updatetest
{
inline void setEnv (const char* name, const juce::String& value)
{
    ::setenv (name, value.toRawUTF8(), 1);
}

// Points the update files at a fresh temporary folder, so no test ever touches
// the user's own update state, and keeps the feed address from leaking between tests.
class UpdateDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test processes run in parallel: a random name keeps their folders apart.
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("tt_update_" + juce::Uuid().toDashedString());
        ASSERT_TRUE (dir.createDirectory().wasOk());
        setEnv ("HALVERN_UPDATE_DIR", dir.getFullPathName());
        ::unsetenv ("HALVERN_UPDATE_FEED");
        setEnv ("NO_PROXY", "127.0.0.1,localhost");
        setEnv ("no_proxy", "127.0.0.1,localhost");
    }

    void TearDown() override
    {
        // A write still queued would land in the next test's time.
        EXPECT_TRUE (hvupdate::waitForUpdateWork (eventWaitMs)) << "a queued write never landed";
        ::unsetenv ("HALVERN_UPDATE_DIR");
        ::unsetenv ("HALVERN_UPDATE_FEED");
        dir.deleteRecursively();
    }

    juce::File stateFile() const { return dir.getChildFile ("state.json"); }
    juce::File feedFile() const { return dir.getChildFile ("feed.json"); }

    juce::File dir;
};

// Replaces the file with the text, or removes it when text is null.
inline bool setFileText (const juce::File& file, const char* text)
{
    file.deleteFile();
    return text == nullptr || file.replaceWithText (text);
}

// Parsed as the update files and the fetcher parse.
inline juce::var parseJson (const juce::String& text)
{
    return hvupdate::parseJsonText (text);
}

using ::pumpUntil;

// A feed offering `version` of "tarneltube" for this build's platform.
inline juce::String feedJson (const juce::String& version, bool critical = false)
{
    return juce::String (R"({"schema": 1, "products": {"tarneltube": {"name": "Tarnel Tube", "critical": CRITICAL,
                             "PLATFORM": {"version": "VERSION", "url": "https://halvern.example/dl"}}}})")
        .replace ("PLATFORM", hvupdate::getPlatformKey())
        .replace ("VERSION", version)
        .replace ("CRITICAL", critical ? "true" : "false");
}

// `depth` arrays, one inside the other, around `inner`.
inline juce::String nestedArrays (int depth, const juce::String& inner = "1")
{
    return juce::String::repeatedString ("[", depth) + inner + juce::String::repeatedString ("]", depth);
}

// Counts finished checks and notes whether each arrived on the message thread.
struct RecordingListener : hvupdate::Service::Listener
{
    void updateCheckFinished() override
    {
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    int calls = 0;
    bool onMessageThread = true;
};

inline juce::int64 nowMs()
{
    return juce::Time::currentTimeMillis();
}

constexpr juce::int64 minuteMs = 60 * 1000;
constexpr juce::int64 hourMs = 60 * minuteMs;
} // namespace updatetest
