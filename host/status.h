// Status words that cross the boundary between the module and the host.
#pragma once
#include <cstdint>

using Status = int32_t;

inline constexpr Status StatusOk = 0;
inline constexpr Status StatusFailed = static_cast<Status>(0x8000480cu);
inline constexpr Status StatusCancelled = 0x4814;
inline constexpr Status StatusAttributeUnsupported = static_cast<Status>(0x80004819u);
inline constexpr Status StatusNotSupported = 0x80b;
inline constexpr Status StatusOutOfMemory = static_cast<Status>(0x80000803u);
inline constexpr uint32_t StatusCodeMask = 0x803fffffu;
inline constexpr Status StatusKeyNotFound = static_cast<Status>(0x8001b004u);
inline constexpr Status StatusFieldOverflow = static_cast<Status>(0x8000200du);

// Host statuses are compared after masking.
constexpr uint32_t StatusCode(Status s) { return static_cast<uint32_t>(s) & StatusCodeMask; }
constexpr bool StatusIs(Status s, Status expected) { return StatusCode(s) == StatusCode(expected); }
