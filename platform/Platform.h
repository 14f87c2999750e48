#pragma once

// Facts about the platform this binary is built for.
namespace platform
{
#if defined(_WIN32)
inline constexpr const char* updateFeedPlatformKey = "win";
#else
inline constexpr const char* updateFeedPlatformKey = "linux";
#endif
} // namespace platform
