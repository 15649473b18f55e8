// Message catalog numbers (set, number) that the module, the simulated host and the tests name.
#pragma once
#include <cstdint>

namespace zolzu2::msg {

struct MessageId {
  int32_t set;
  int32_t number;
};

inline constexpr MessageId OkLabel{614, 680};
// Registry key prefixes of stored library definitions: the usual one and the second.
inline constexpr MessageId LibraryDefinitionKey{634, 13};
inline constexpr MessageId LibraryDefinitionKeyAlt{634, 14};

}  // namespace zolzu2::msg
