#pragma once

namespace hvupdate
{
// Keeps this module (the plug-in, or a program) loaded until the calling
// thread ends, where the platform allows it; a no-op elsewhere. A thread of
// ours that a host's unloading of the plug-in can overtake calls it first,
// so that it never runs on in code, or with static objects, that are gone.
void keepModuleLoadedWhileThisThreadRuns();
} // namespace hvupdate
