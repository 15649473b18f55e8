#include "module/routine_vector.h"

#include "module/routines.h"

namespace zolzu2 {

namespace {

// A routine whose work is not built yet.
template <int N>
Status Placeholder() {
  return StatusNotSupported;
}

}  // namespace

// Filled at load time by the static linker's relocations: loading runs no code.
RoutineVector g_routineVector = {
    {0, 0, 0, 0},
    {
#define ROUTINE(n, name, ...) reinterpret_cast<RoutineEntry>(&zolzu2::name),
#define PLACEHOLDER(n, name) reinterpret_cast<RoutineEntry>(&Placeholder<n>),
#define EMPTY(n) nullptr,
#include "module/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
    }};

}  // namespace zolzu2
