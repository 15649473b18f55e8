// The module's built routines, zolzu2::<Name>, each of the signature that its tag
// routine::<Name> (host/routines.h) gives it.  Code calls a routine by name when it stands
// on the routine's floor or above it; a routine on a floor above the caller is reached
// through a callee table, whose slot calls the routine vector (wiring/callees.cpp).
#pragma once
#include "host/routines.h"

namespace zolzu2 {
#define ROUTINE(n, name, ...) routine::name::Sig name;
#define PLACEHOLDER(n, name, ...)
#define EMPTY(n)
#include "host/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
}  // namespace zolzu2
