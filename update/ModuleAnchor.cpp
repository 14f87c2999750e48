#include "update/ModuleAnchor.h"

#include "platform/Platform.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace hvupdate
{
namespace
{
// Where each anchor's end meets the module's finalisers.
std::mutex anchorsEnded;

// Held by a thread as a thread_local: a destructor of its own (not a
// defaulted one, which would need no call) is registered with this module,
// and until the thread ends and runs it, glibc keeps the module mapped,
// whoever unloads it, and runs none of the module's finalisers.
struct ModuleAnchor
{
    // Everything the thread did happens before the finalisers in fact; the
    // mutex shows ThreadSanitizer that order, which glibc's own count hides.
    ~ModuleAnchor() { const std::lock_guard<std::mutex> handOver (anchorsEnded); }
};

#if defined(__linux__)
// A finaliser of this module, run at its unloading before any of its static
// destructors (the C++ runtime runs those as the module's last finaliser).
[[gnu::destructor]] void takeOverFromEndedAnchors()
{
    const std::lock_guard<std::mutex> handOver (anchorsEnded);
}
#endif
} // namespace

void keepModuleLoadedWhileThisThreadRuns()
{
    if constexpr (platform::threadsCanKeepTheirModuleLoaded)
    {
        static thread_local const ModuleAnchor anchor;
        juce::ignoreUnused (anchor);
    }
}
} // namespace hvupdate
