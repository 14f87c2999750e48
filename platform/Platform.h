#pragma once

// Facts about the platform this binary is built for.
namespace platform
{
#if defined(_WIN32)
inline constexpr const char* updateFeedPlatformKey = "win";
#else
inline constexpr const char* updateFeedPlatformKey = "linux";
#endif

// JUCE's named inter-process lock is private to the user on Windows (a mutex
// in the session) and macOS (a file under ~/Library); on Linux its file lies
// in /var/tmp for all users, and only the user who created it can lock it, so
// there the update files' lock is a file in the user's own update folder.
#if defined(__linux__)
inline constexpr bool namedLockIsPerUser = false;
#else
inline constexpr bool namedLockIsPerUser = true;
#endif

// JUCE 7.0.5's VST3 host on Windows opens the module inside a bundle
// (<bundle>/Contents/x86_64-win/<name>.vst3), not the bundle folder.
#if defined(_WIN32)
inline constexpr bool vst3HostOpensModuleFile = true;
#else
inline constexpr bool vst3HostOpensModuleFile = false;
#endif
// JUCE 7.0.5 hands the message thread's role to another thread with nothing
// else to do on Linux; on Windows it remakes the message window, and what was
// posted to the old one is lost.
#if defined(_WIN32)
inline constexpr bool messageThreadRoleMovesCleanly = false;
#else
inline constexpr bool messageThreadRoleMovesCleanly = true;
#endif

// glibc never unmaps a shared library while a thread still has thread_local
// objects of that library to destroy, so on Linux a thread of ours that holds
// one can outlive the host's unloading of the plug-in. Windows unloads a DLL
// under its threads.
#if defined(__linux__)
inline constexpr bool threadsCanKeepTheirModuleLoaded = true;
#else
inline constexpr bool threadsCanKeepTheirModuleLoaded = false;
#endif

// JUCE 7.0.5's web streams read their handle without the lock that their
// cancel takes. Its curl stream ends a stalled read by itself (a speed
// floor), so on Linux a request is cancelled only while it connects; WinINet
// has no such floor, so on Windows a cancel still has to reach a read.
#if defined(_WIN32)
inline constexpr bool webReadsNeedCancelling = true;
#else
inline constexpr bool webReadsNeedCancelling = false;
#endif
} // namespace platform
