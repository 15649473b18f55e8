// Records whose address is a handle the module only hands back, never reads (an open
// catalog, an entry, a listing, a table, an MDDB, a listener) take their memory from a
// stretch of address space that hands each address out once: a handle kept past its
// record's end is never a newer record's, while the pages of records gone are given back.
// Under the address sanitizer they come from the heap, whose quarantine keeps a freed
// address from new blocks a long while and reports a use of it.
#pragma once
#include <cstddef>

namespace sim {

struct HeldAtOwnAddress {
  static void* operator new(std::size_t bytes);
  static void operator delete(void* record, std::size_t bytes) noexcept;
};

}  // namespace sim
