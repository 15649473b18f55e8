#include "module/routine_vector.h"

#include "module/routines.h"

namespace zolzu2 {

namespace {

// A routine whose work is not built yet, with the parameters it will take.
template <class Sig>
struct Placeholder;
template <class R, class... A>
struct Placeholder<R(A...)> {
  static R Run(A...) { return host::RefusedCall<R>(StatusNotSupported); }
};

}  // namespace

// Filled at load time by the static linker's relocations: loading runs no code.
RoutineVector g_routineVector = {
    {0, 0, 0, 0},
    {
#define ROUTINE(n, name, ...) reinterpret_cast<RoutineEntry>(&zolzu2::name),
#define PLACEHOLDER(n, name, ...) reinterpret_cast<RoutineEntry>(&Placeholder<routine::name::Sig>::Run),
#define EMPTY(n) nullptr,
#include "module/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
    }};

}  // namespace zolzu2
