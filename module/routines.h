// The module's routines as the host and other modules call them: routine::<Name> carries
// the number and the signature of each built routine; zolzu2::<Name> is the routine.
#pragma once
#include <cstdint>

#include "host/context.h"
#include "host/files.h"
#include "host/records.h"
#include "host/status.h"
#include "host/windows.h"

namespace routine {
#define ROUTINE(n, name, ...)                    \
  struct name {                                  \
    static constexpr int number = n;             \
    static constexpr const char* text = #name;   \
    static constexpr bool placeholder = false;   \
    using Sig = __VA_ARGS__;                     \
  };
#define PLACEHOLDER(n, name)                     \
  struct name {                                  \
    static constexpr int number = n;             \
    static constexpr const char* text = #name;   \
    static constexpr bool placeholder = true;    \
    using Sig = Status();                        \
  };
#define EMPTY(n)
#include "module/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY

struct Entry {
  int number;
  const char* name;
  bool placeholder;
};
inline constexpr Entry kAll[] = {
#define ROUTINE(n, name, ...) {n, #name, false},
#define PLACEHOLDER(n, name) {n, #name, true},
#define EMPTY(n) {n, nullptr, false},
#include "module/routines.def"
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

namespace zolzu2 {
#define ROUTINE(n, name, ...) routine::name::Sig name;
#define PLACEHOLDER(n, name)
#define EMPTY(n)
#include "module/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
}  // namespace zolzu2
