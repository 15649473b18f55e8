#include "module/routine_vector.h"

#include "module/not_built.h"
#include "module/routines.h"

namespace zolzu2 {

// Filled at load time by the static linker's relocations: loading runs no code.  A
// routine whose work is not built yet answers StatusNotSupported, whatever it is handed.
RoutineVector g_routineVector = {
    {0, 0, 0, 0},
    {
#define ROUTINE(n, name, ...) reinterpret_cast<RoutineEntry>(&zolzu2::name),
#define PLACEHOLDER(n, name, ...) reinterpret_cast<RoutineEntry>(static_cast<routine::name::Sig*>(kNotBuilt)),
#define EMPTY(n) nullptr,
#include "host/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
    }};

}  // namespace zolzu2
