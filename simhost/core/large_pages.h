#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace sim {

// Asks for large pages over the whole 2 MB stretches of a block about to be filled: a large
// table then costs a page fault per 2 MB rather than per 4 KB, where faults are dear.  A
// hint only; what the system does not take changes nothing.
inline void PreferLargePages(const void* at, size_t bytes) {
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(at) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(at) + bytes) & ~(kLarge - 1);
  if (at && to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Room for `count` items in a vector or text, on large pages where it is large.
template <class Container>
void ReserveLarge(Container& c, size_t count) {
  c.reserve(count);
  PreferLargePages(c.data(), c.capacity() * sizeof(*c.data()));
}

}  // namespace sim
