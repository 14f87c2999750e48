#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace hosttest
{
// One fresh instance of the built plug-in per test.
template <typename Base = ::testing::Test>
class PluginFixture : public Base
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = createPlugin (error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        auto* found = findParameter (*plugin, name);
        if (found == nullptr)
            throw std::runtime_error (("no parameter named " + name).toStdString());
        return *found;
    }

    PluginPtr plugin;
};

// The same, prepared to play at 48 kHz as a host does before it runs audio.
template <typename Base = ::testing::Test>
class PreparedPluginFixture : public PluginFixture<Base>
{
protected:
    void SetUp() override
    {
        PluginFixture<Base>::SetUp();
        if (this->HasFatalFailure())
            return;
        ASSERT_TRUE (prepare (*this->plugin, 48000.0, 256));
    }

    void TearDown() override
    {
        if (this->plugin != nullptr)
            release (*this->plugin);
    }
};
} // namespace hosttest
