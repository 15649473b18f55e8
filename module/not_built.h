// The stand-in for work that is not built yet: a function of any signature that answers
// StatusNotSupported, so that neither the routine vector nor a table of callees has a
// null entry.  `slot = kNotBuilt` takes the slot's own type.
#pragma once
#include "host/callbacks.h"
#include "host/status.h"

namespace zolzu2 {

template <class R, class... A>
R NotBuilt(A...) {
  return host::RefusedCall<R>(StatusNotSupported);
}

struct NotBuiltYet {
  template <class R, class... A>
  using Function = R (*)(A...);
  template <class R, class... A>
  constexpr operator Function<R, A...>() const {
    return &NotBuilt<R, A...>;
  }
};
inline constexpr NotBuiltYet kNotBuilt{};

}  // namespace zolzu2
