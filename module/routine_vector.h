// The module's routine vector, and calls through it.  A caller on a lower floor than the
// routine it needs reaches the routine here, by number, as the host does: so building the
// routine later, or a test installing a stand-in in the vector, changes no caller.
#pragma once
#include "host/context.h"
#include "host/routines.h"

namespace zolzu2 {

extern RoutineVector g_routineVector;

// The vector's entry of routine R, of R's signature.
template <class R>
typename R::Sig* RoutineEntryOf() {
  return reinterpret_cast<typename R::Sig*>(g_routineVector.entries[R::number]);
}

// A function of R's signature that calls R's entry of the vector: what a callee table's
// slot holds where the callee is a routine.
template <class R, class Sig = typename R::Sig>
struct ThroughVector;
template <class R, class Result, class... A>
struct ThroughVector<R, Result(A...)> {
  static Result Call(A... args) { return RoutineEntryOf<R>()(args...); }
};

}  // namespace zolzu2
