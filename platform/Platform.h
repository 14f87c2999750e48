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
// in /var/tmp for all users, and only the user who created it can lock it.
#if defined(__linux__)
inline constexpr bool namedLockIsPerUser = false;
#else
inline constexpr bool namedLockIsPerUser = true;
#endif
} // namespace platform
