#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "simhost/core/sanitizers.h"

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

// An allocator whose large blocks lie on whole, aligned 2 MB pages: a block of some
// megabytes then costs a fault per 2 MB, where PreferLargePages leaves its unaligned ends
// to small pages.  Small blocks come from the heap as usual, and every block does under
// the address sanitizer, which watches only the heap: a mapped block's end is not guarded.
template <class T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr size_t kLarge = size_t{2} << 20;
  static constexpr size_t kFrom = size_t{1} << 20;

  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n > (SIZE_MAX - 2 * kLarge) / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
    if (bytes < kFrom || ZOL_ADDRESS_SANITIZER) return std::allocator<T>().allocate(n);
    // Mapped with room to move to a 2 MB boundary, the rest given back.
    const size_t size = Rounded(bytes);
    void* mapped = ::mmap(nullptr, size + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t from = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t at = (from + kLarge - 1) & ~uintptr_t{kLarge - 1};
    if (at > from) ::munmap(mapped, at - from);
    ::munmap(reinterpret_cast<void*>(at + size), from + kLarge - at);
    ::madvise(reinterpret_cast<void*>(at), size, MADV_HUGEPAGE);
    return reinterpret_cast<T*>(at);
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kFrom || ZOL_ADDRESS_SANITIZER) std::allocator<T>().deallocate(p, n);
    else ::munmap(p, Rounded(bytes));
  }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }

 private:
  static size_t Rounded(size_t bytes) { return (bytes + kLarge - 1) & ~(kLarge - 1); }
};

template <class T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;
using LargeText = std::basic_string<char, std::char_traits<char>, LargePageAllocator<char>>;

}  // namespace sim
