// Every kit editor creates an update pill, and with it a feed check. Point the
// update files at a temporary folder and the feed at a closed local port for
// the whole program, so no test touches the user's files or the network.
#include "KitTestEnvironment.h"

#include "../update/LocalHttpServer.h"
#include "update/Fetcher.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
juce::File isolatedDir;
juce::String closedFeed;

class IsolatedUpdateFiles : public ::testing::Environment
{
public:
    void SetUp() override
    {
        isolatedDir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("tt_kit_", "", false);
        isolatedDir.createDirectory();
        closedFeed = "http://127.0.0.1:" + juce::String (updatetest::findClosedPort()) + "/updates.json";
        kittest::isolateUpdateFiles();
    }

    void TearDown() override
    {
        // The last editor's check may still be recording its attempt here;
        // removing the folder under it would fail the write.
        EXPECT_TRUE (hvupdate::waitForUpdateWork (30000)) << "the update work never ended";
        isolatedDir.deleteRecursively();
    }
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment (new IsolatedUpdateFiles());
} // namespace

void kittest::isolateUpdateFiles()
{
    ::setenv ("HALVERN_UPDATE_DIR", isolatedDir.getFullPathName().toRawUTF8(), 1);
    ::setenv ("HALVERN_UPDATE_FEED", closedFeed.toRawUTF8(), 1);
}
