#pragma once

// The product's key in the update feed and its running version: the state,
// the rack's version label, the update pill and the about box use them. The
// version is the project's, from CMakeLists.txt, defined for whoever links
// tt_identity (targets/CMakeLists.txt).
#ifndef TT_PRODUCT_VERSION
 #error "targets/ProductIdentity.h needs the product's version: link tt_identity"
#endif

inline constexpr const char* productId = "tarneltube";
inline constexpr const char* productVersion = TT_PRODUCT_VERSION;
