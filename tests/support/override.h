// Slots of the module's callee tables, and routines of its vector, replaced for as long as
// the Overrides object lives; each is put back when it ends, the last one set first.
#pragma once
#include <functional>
#include <type_traits>
#include <vector>

#include "module/routine_vector.h"

namespace zoltest {

class Overrides {
 public:
  Overrides() = default;
  Overrides(const Overrides&) = delete;
  Overrides& operator=(const Overrides&) = delete;
  ~Overrides() {
    for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
  }

  template <class T>
  void Set(T& slot, std::type_identity_t<T> value) {
    undo_.push_back([&slot, saved = slot] { slot = saved; });
    slot = value;
  }
  // Routine R of the vector, as the host and the module's own callers reach it.
  template <class R>
  void SetRoutine(typename R::Sig* routine) {
    Set(zolzu2::g_routineVector.entries[R::number], reinterpret_cast<RoutineEntry>(routine));
  }

 private:
  std::vector<std::function<void()>> undo_;
};

}  // namespace zoltest
