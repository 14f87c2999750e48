// The update files code as a shared library of its own, with JUCE inside, as
// each of our plug-ins carries it: the skip tests load copies of it into one
// process, and unload them, as a host does with our plug-ins.
#include "update/Service.h"
#include "update/UpdateFiles.h"

#include <unistd.h>

// Records the skip and returns once it is written: 0, or 1 when it never was.
extern "C" __attribute__ ((visibility ("default"))) int ttRecordSkip (const char* productId, const char* version)
{
    hvupdate::Service::setSkipped (productId, version);
    return hvupdate::waitForQueuedWrites (60000) ? 0 : 1;
}

// Reads "state.json" under the lock on the calling thread: 1 when checks are on.
extern "C" __attribute__ ((visibility ("default"))) int ttIsEnabled()
{
    return hvupdate::Service::isEnabled() ? 1 : 0;
}

// Queues a write that writes a byte to `entered`, waits for one from `release`
// and writes another to `entered`: until then the module's writer thread runs
// inside the module, and it uses the descriptors no more after that.
extern "C" __attribute__ ((visibility ("default"))) void ttQueueHeldWrite (int entered, int release)
{
    hvupdate::queueLockedWrite ([entered, release] {
        char byte = 1;
        [[maybe_unused]] const auto started = ::write (entered, &byte, 1);
        [[maybe_unused]] const auto released = ::read (release, &byte, 1);
        [[maybe_unused]] const auto ended = ::write (entered, &byte, 1);
    });
}
