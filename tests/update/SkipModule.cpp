// The update files code as a shared library of its own, with JUCE inside, as
// each of our plug-ins carries it: the skip tests load two copies into one
// process, as a host does with two of our plug-ins.
#include "update/Service.h"
#include "update/UpdateFiles.h"

// Records the skip and returns once it is written: 0, or 1 when it never was.
extern "C" __attribute__ ((visibility ("default"))) int ttRecordSkip (const char* productId, const char* version)
{
    hvupdate::Service::setSkipped (productId, version);
    return hvupdate::waitForQueuedWrites (60000) ? 0 : 1;
}
