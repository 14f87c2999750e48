#pragma once

// The product's name, its maker, its key in the update feed and its running
// version: the host, the about box, the rack, the state and the update pill
// use them. Name, maker and version are the build's, from targets/CMakeLists.txt
// and CMakeLists.txt, defined for whoever links tt_identity; the deliverables'
// settings take the same values.
#if ! defined(TT_PRODUCT_NAME) || ! defined(TT_VENDOR) || ! defined(TT_PRODUCT_VERSION)
 #error "targets/ProductIdentity.h needs the product's name, maker and version: link tt_identity"
#endif

inline constexpr const char* productName = TT_PRODUCT_NAME;
inline constexpr const char* vendorName = TT_VENDOR;
inline constexpr const char* productId = "tarneltube";
inline constexpr const char* productVersion = TT_PRODUCT_VERSION;
