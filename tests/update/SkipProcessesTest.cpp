// Several processes recording skips at once must not lose each other's entries.
#include "UpdateTestSupport.h"

#include "update/UpdateFiles.h"

#include <memory>
#include <vector>

namespace
{
// Adds nothing to UpdateDirTest, which supplies the folder and stateFile.
class SkipProcesses : public updatetest::UpdateDirTest
{
};

// Four helpers each record 40 skips for their own product, 1.0.1 to 1.0.40. An overlapping
// read-modify-write that lost another's entry would leave a product missing or at an earlier
// version.
TEST_F (SkipProcesses, ConcurrentSkipsForDifferentProductsAllLand)
{
    constexpr int processCount = 4;
    constexpr int skipsEach = 40;

    // The helper must be built next to the test executable.
    const auto helper = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getSiblingFile ("tt_update_skip_helper");
    ASSERT_TRUE (helper.existsAsFile()) << helper.getFullPathName();

    // Children inherit HALVERN_UPDATE_DIR and start together, so their
    // read-modify-write cycles overlap.
    const auto startAt = updatetest::nowMs() + 500;
    std::vector<std::unique_ptr<juce::ChildProcess>> children;

    for (int i = 0; i < processCount; ++i)
    {
        auto child = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE (child->start (juce::StringArray { helper.getFullPathName(), "product" + juce::String (i),
                                                       juce::String (skipsEach), juce::String (startAt) },
                                   0));
        children.push_back (std::move (child));
    }

    for (auto& child : children)
    {
        // Exit code 0 means the helper's waitForQueuedWrites finished within its bound. Exit code
        // 4 means some write never landed.
        ASSERT_TRUE (child->waitForProcessToFinish (60000));
        EXPECT_EQ (child->getExitCode(), 0u);
    }

    const auto skipped = hvupdate::readJsonFile (stateFile()).getProperty ("skipped", {});
    ASSERT_NE (skipped.getDynamicObject(), nullptr) << stateFile().loadFileAsString();
    // There must be exactly one entry per process, and no leftovers from other products.
    EXPECT_EQ (skipped.getDynamicObject()->getProperties().size(), processCount);

    for (int i = 0; i < processCount; ++i)
        EXPECT_EQ (skipped.getProperty (juce::Identifier ("product" + juce::String (i)), {}).toString(),
                   "1.0." + juce::String (skipsEach))
            << "product" << i;
}
} // namespace
