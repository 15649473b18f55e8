// Stand-ins for work that is not built yet: a function of any signature that answers
// StatusNotSupported, so a table of workers or callees has no null entry.
#pragma once
#include "host/status.h"

namespace zolzu2 {

template <class R, class... A>
R NotBuilt(A...) {
  return static_cast<R>(StatusNotSupported);
}

// The stand-in of the slot's own type: `slot = Placeholder(slot);`
template <class R, class... A>
auto Placeholder(R (*)(A...)) -> R (*)(A...) {
  return &NotBuilt<R, A...>;
}

}  // namespace zolzu2
