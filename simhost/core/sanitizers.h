// Whether this build runs under the address sanitizer, which must see every block the host
// hands out and every stack it switches to.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZOL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOL_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZOL_ADDRESS_SANITIZER
#define ZOL_ADDRESS_SANITIZER 0
#endif
