// The module's routines as the host and other modules call them, taken from the one list
// in host/routines.def: routine::<Name> carries the number and the signature of each
// routine of the vector, built or not; routine::kAll lists them by number.
#pragma once
#include <cstdint>

#include "host/context.h"
#include "host/entries.h"
#include "host/explorer.h"
#include "host/files.h"
#include "host/folders.h"
#include "host/library.h"
#include "host/nodes.h"
#include "host/options.h"
#include "host/records.h"
#include "host/selectors.h"
#include "host/status.h"
#include "host/windows.h"

namespace routine {

// A function type from its result and its parameter types.
template <class R, class... A>
struct Fn {
  using type = R(A...);
};

#define P(type, name, ...) , type
#define ROUTINE(n, name, result, ...)                       \
  struct name {                                             \
    static constexpr int number = n;                        \
    static constexpr const char* text = #name;              \
    static constexpr bool placeholder = false;              \
    using Sig = typename Fn<result __VA_ARGS__>::type;      \
  };
#define PLACEHOLDER(n, name, result, ...)                   \
  struct name {                                             \
    static constexpr int number = n;                        \
    static constexpr const char* text = #name;              \
    static constexpr bool placeholder = true;               \
    using Sig = typename Fn<result __VA_ARGS__>::type;      \
  };
#define EMPTY(n)
#include "host/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
#undef P

struct Entry {
  int number;
  const char* name;
  bool placeholder;
};
inline constexpr Entry kAll[] = {
#define ROUTINE(n, name, ...) {n, #name, false},
#define PLACEHOLDER(n, name, ...) {n, #name, true},
#define EMPTY(n) {n, nullptr, false},
#include "host/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
};

constexpr bool NumberedInOrder() {
  int i = 0;
  for (const Entry& e : kAll)
    if (e.number != i++) return false;
  return i == RoutineCount;
}
static_assert(NumberedInOrder(), "the routine list must hold routines 0 to 120 in order");
static_assert(kAll[100].name == nullptr, "routine 100 is the empty entry");
}  // namespace routine
