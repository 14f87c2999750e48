// A broken network as a host meets it: the editor opens, its update check gets
// stuck in the network, and the host closes the editor, deletes the instance
// and unloads the module. Each session runs in a host process of its own,
// inside a network namespace made for it, where the name server and the
// feed's host drop every packet.
#include "HostedPlugin.h"
#include "MessageThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <set>
#include <thread>
#include <unistd.h>

using namespace hosttest;

namespace
{
// Set in the session's process: the address the stuck check waits on, as "<udp|tcp> a.b.c.d:port".
constexpr const char* sessionVariable = "TT_BROKEN_NETWORK_WAITS_ON";
// Set (to any value) in the session's process: the host unloads the module
// only once the stuck check's threads have ended.
constexpr const char* unloadLaterVariable = "TT_BROKEN_NETWORK_UNLOAD_LATER";

// The namespace's interface to this subnet is a tun device that no program
// reads: every packet sent there is dropped without a word.
constexpr const char* droppingSubnet = "10.77.0.1/24";

struct NetworkCase
{
    const char* name;
    const char* feed;
    const char* waitsOn;
    bool unloadsOnceTheCheckHasEnded;
};

const NetworkCase networkCases[] = {
    // No answer to the name lookup: the resolver gives up after 10 s.
    { "NameServerNeverAnswers", "https://updates.halvern.example/updates.json", "udp 10.77.0.53:53", false },
    // No answer to the connection: curl gives up at its connection time-out.
    { "FeedHostDropsEveryPacket", "https://10.77.0.2/updates.json", "tcp 10.77.0.2:443", false },
    // The same, but the host unloads the module only after the check's
    // threads have ended, so that the module's finalisers run at once, after
    // everything those threads did.
    { "UnloadedAfterTheCheckEnds", "https://10.77.0.2/updates.json", "tcp 10.77.0.2:443", true },
};

void PrintTo (const NetworkCase& c, std::ostream* os)
{
    *os << c.name;
}

struct CommandResult
{
    int exitCode = -1;
    juce::String output;
};

// Runs a program to its end; a program that outlasts the limit is killed.
CommandResult runCommand (const juce::StringArray& arguments, int limitMs = 30000)
{
    juce::ChildProcess process;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " + arguments[0] };

    auto output = std::async (std::launch::async, [&process] { return process.readAllProcessOutput(); });

    if (output.wait_for (std::chrono::milliseconds (limitMs)) != std::future_status::ready)
        process.kill();

    auto text = output.get();
    process.waitForProcessToFinish (limitMs);
    return { static_cast<int> (process.getExitCode()), text };
}

// A network namespace of this test's own, with a name no other run uses at
// the same time, an interface that drops what it is sent and a resolver
// pointed into it. Removed again whatever the test's outcome.
class DroppingNamespace
{
public:
    DroppingNamespace()
        : name ("tt-drop-" + juce::String (::getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt64())),
          etcFolder ("/etc/netns/" + name)
    {
        if (auto made = runCommand ({ "ip", "netns", "add", name }); made.exitCode != 0)
        {
            problem = "ip netns add: " + made.output;
            return;
        }

        created = true;

        for (const auto& step : { juce::StringArray { "ip", "-n", name, "link", "set", "lo", "up" },
                                  juce::StringArray { "ip", "-n", name, "tuntap", "add", "mode", "tun", "name", "drop0" },
                                  juce::StringArray { "ip", "-n", name, "addr", "add", droppingSubnet, "dev", "drop0" },
                                  juce::StringArray { "ip", "-n", name, "link", "set", "drop0", "up" } })
        {
            if (auto done = runCommand (step); done.exitCode != 0)
            {
                problem = step.joinIntoString (" ") + ": " + done.output;
                return;
            }
        }

        // "ip netns exec" puts this file in place of /etc/resolv.conf.
        if (! etcFolder.createDirectory() || ! etcFolder.getChildFile ("resolv.conf").replaceWithText ("nameserver 10.77.0.53\n", false, false, nullptr))
            problem = "cannot write " + etcFolder.getFullPathName();
    }

    ~DroppingNamespace()
    {
        if (created)
            runCommand ({ "ip", "netns", "del", name });

        etcFolder.deleteRecursively();
    }

    bool isReady() const { return problem.isEmpty(); }

    const juce::String name;
    const juce::File etcFolder;
    juce::String problem;

private:
    bool created = false;

    JUCE_DECLARE_NON_COPYABLE (DroppingNamespace)
};

// Why this machine cannot make the namespace, or empty when it can.
juce::String whyNoNamespace()
{
    if (::geteuid() != 0)
        return "needs root to make a network namespace";

    if (runCommand ({ "ip", "-V" }).exitCode != 0)
        return "needs iproute2's ip";

    return {};
}

// "<udp|tcp> a.b.c.d:port" as the kernel lists a socket's remote end in /proc/net.
std::pair<juce::String, juce::String> procNetEntry (const juce::String& waitsOn)
{
    const auto protocol = waitsOn.upToFirstOccurrenceOf (" ", false, false);
    const auto address = waitsOn.fromFirstOccurrenceOf (" ", false, false);
    juce::StringArray bytes;
    bytes.addTokens (address.upToFirstOccurrenceOf (":", false, false), ".", {});

    char text[16];
    std::snprintf (text, sizeof (text), "%02X%02X%02X%02X:%04X", bytes[3].getIntValue(), bytes[2].getIntValue(),
                   bytes[1].getIntValue(), bytes[0].getIntValue(), address.fromLastOccurrenceOf (":", false, false).getIntValue());
    return { "/proc/self/net/" + protocol, text };
}

// Whether a socket of this process's namespace has sent to the address (and waits for its answer).
bool socketWaitsOn (const juce::String& waitsOn)
{
    const auto [table, remote] = procNetEntry (waitsOn);
    juce::StringArray lines;
    lines.addLines (juce::File (table).loadFileAsString());

    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, " ", {});
        fields.removeEmptyStrings();

        if (fields.size() > 2 && fields[2] == remote)
            return true;
    }

    return false;
}

// The ids of this process's threads.
std::set<juce::String> threadIds()
{
    std::set<juce::String> ids;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ids.insert (task.getFileName());

    return ids;
}

// The ids of this process's threads whose names begin with the given text.
std::set<juce::String> threadIdsNamed (const juce::String& start)
{
    std::set<juce::String> ids;

    for (const auto& id : threadIds())
        if (juce::File ("/proc/self/task/" + id + "/comm").loadFileAsString().startsWith (start))
            ids.insert (id);

    return ids;
}

bool anyThreadLeft (const std::set<juce::String>& ids)
{
    const auto now = threadIds();
    return std::any_of (ids.begin(), ids.end(), [&] (const auto& id) { return now.count (id) != 0; });
}

int elapsedMs (std::chrono::steady_clock::time_point since)
{
    return static_cast<int> (std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - since).count());
}

// Runs fn on the message thread and returns how long it held it.
template <typename Fn>
int timedOnMessageThread (Fn&& fn)
{
    return onMessageThread ([&fn] {
        const auto start = std::chrono::steady_clock::now();
        fn();
        return elapsedMs (start);
    });
}

class BrokenNetwork : public ::testing::TestWithParam<NetworkCase>
{
};

// Closing, deleting and unloading hold the host for no longer than its own
// work takes, and the check left behind ends by itself in a module that stays
// loaded for it and then goes; the host then exits cleanly.
TEST_P (BrokenNetwork, ClosingDeletingAndUnloadingNeverWaitForIt)
{
    if (const auto why = whyNoNamespace(); why.isNotEmpty())
        GTEST_SKIP() << why;

    const DroppingNamespace space;

    if (! space.isReady())
        GTEST_SKIP() << "cannot make a network namespace here: " << space.problem;

    const auto updates = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("tt_broken_network_" + juce::Uuid().toDashedString());
    ASSERT_TRUE (updates.createDirectory().wasOk());

    const auto& c = GetParam();
    const auto session = runCommand ({ "ip", "netns", "exec", space.name, "env", "-u", "DISPLAY",
                                       "HALVERN_UPDATE_FEED=" + juce::String (c.feed),
                                       "HALVERN_UPDATE_DIR=" + updates.getFullPathName(),
                                       juce::String (sessionVariable) + "=" + c.waitsOn,
                                       juce::String (unloadLaterVariable) + "=" + (c.unloadsOnceTheCheckHasEnded ? "1" : ""),
                                       juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                       "--gtest_filter=BrokenNetworkSession.*" },
                                     120000);
    updates.deleteRecursively();

    std::cout << "---- the host session:\n" << session.output << "---- end of the host session" << std::endl;
    EXPECT_EQ (session.exitCode, 0);
    EXPECT_TRUE (session.output.contains ("[  PASSED  ] 1 test")) << "the session did not run and pass";

    for (const char* fault : { "killing thread by force", "JUCE Assertion failure", "Leaked objects detected",
                               "ThreadSanitizer", "AddressSanitizer", "runtime error" })
        EXPECT_FALSE (session.output.contains (fault)) << fault;
}

INSTANTIATE_TEST_SUITE_P (Host, BrokenNetwork, ::testing::ValuesIn (networkCases),
                          [] (const ::testing::TestParamInfo<NetworkCase>& param) { return std::string (param.param.name); });

// The host session itself, run by the test above in its namespace (skipped elsewhere).
TEST (BrokenNetworkSession, ClosesDeletesAndUnloadsWhileTheCheckIsStuck)
{
    const auto* waitsOn = std::getenv (sessionVariable);

    if (waitsOn == nullptr)
        GTEST_SKIP() << "runs only inside the namespace that BrokenNetwork makes";

    const auto hostThreads = threadIds();
    juce::String error;
    auto plugin = createPlugin (error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (prepare (*plugin, 48000.0, 256));

    // The editor's update check starts as it opens (a fresh update folder: it is due).
    std::unique_ptr<juce::AudioProcessorEditor> editor (onMessageThread ([&] { return plugin->createEditorIfNeeded(); }));
    ASSERT_NE (editor, nullptr);

    const auto opened = std::chrono::steady_clock::now();
    while (! socketWaitsOn (waitsOn) && elapsedMs (opened) < 30000)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    ASSERT_TRUE (socketWaitsOn (waitsOn)) << "the check never reached the network";

    // Waiting for the network would hold each of these for the 8 to 10 s that
    // it holds the check here; their own work takes a fraction of a second,
    // a few times that on a busy machine under a sanitizer.
    constexpr int neverTheNetworkMs = 3000;
    const int closeMs = timedOnMessageThread ([&] { editor.reset(); });
    const auto threadsBeforeDeleting = threadIds();
    const auto checkThreads = threadIdsNamed ("Halvern update");
    const int deleteMs = timedOnMessageThread ([&] { plugin.reset(); });

    const auto* later = std::getenv (unloadLaterVariable);
    const bool unloadsLater = later != nullptr && *later != 0;

    if (unloadsLater)
    {
        // The check's threads and the one the deleting started for it.
        auto ending = checkThreads;

        for (const auto& id : threadIds())
            if (threadsBeforeDeleting.count (id) == 0)
                ending.insert (id);

        const auto deleted = std::chrono::steady_clock::now();
        while (anyThreadLeft (ending) && elapsedMs (deleted) < 60000)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        ASSERT_FALSE (anyThreadLeft (ending)) << "the stuck check never ended";
    }

    // The host unloads the modules it loaded at its own shutdown.
    const int unloadMs = timedOnMessageThread ([] { juce::DeletedAtShutdown::deleteAll(); });

    std::cout << "closing the editor: " << closeMs << " ms, deleting the instance: " << deleteMs
              << " ms, unloading the module: " << unloadMs << " ms" << std::endl;
    EXPECT_LT (closeMs, neverTheNetworkMs);
    EXPECT_LT (deleteMs, neverTheNetworkMs);
    // Once the check has ended, the unloading has nothing to wait for, and
    // runs the module's finalisers at once, which take their own time.
    if (! unloadsLater)
    {
        EXPECT_LT (unloadMs, neverTheNetworkMs);
    }

    // The check ends by itself, and every thread the plug-in started with it;
    // the host then exits cleanly (checked by the test that runs this one).
    const auto unloaded = std::chrono::steady_clock::now();
    const auto pluginThreadsLeft = [&] {
        const auto now = threadIds();
        return std::any_of (now.begin(), now.end(), [&] (const auto& id) { return hostThreads.count (id) == 0; });
    };

    while (pluginThreadsLeft() && elapsedMs (unloaded) < 60000)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    EXPECT_FALSE (pluginThreadsLeft()) << "a thread of the plug-in's never ended";
    std::cout << "the plug-in's last thread ended " << elapsedMs (unloaded) << " ms after the unloading" << std::endl;
}
} // namespace
