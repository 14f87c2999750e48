#pragma once

// The product's key in the update feed and its running version: the rack's
// version label and the update pill use them.
inline constexpr const char* productId = "tarneltube";
inline constexpr const char* productVersion = "1.0.0";
