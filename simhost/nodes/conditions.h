// The host's condition handlers: what runs when a host service fails under a routine that
// was called under one.  No jump crosses the module's frames: the handler's long jump marks
// the failure, and the routine in progress comes back with its status.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "simhost/core/sim.h"

namespace sim {

class Conditions : public Area {
 public:
  explicit Conditions(Sim& sim) : sim_(sim) {}

  Status Push(int32_t kind, int32_t flags, CallbackHandle handler);
  Status Pop(int32_t kind, int32_t flags);
  Status LongJump(void* resumption, Status status);
  // A host service failed with the condition inside the protected call: the handler pushed
  // last is called.  Answers the status the call comes back with (the jump's, or the
  // condition when no handler jumped).
  Status Raise(Status condition);

  int Depth() const { return static_cast<int>(stack_.size()); }
  int Pushes() const { return pushes_; }
  void Account(std::vector<std::string>& problems) const override;

 private:
  struct Handler {
    int32_t kind, flags;
    CallbackHandle handler;
  };
  Sim& sim_;
  std::vector<Handler> stack_;
  int pushes_ = 0;
  bool handling_ = false;
  bool jumped_ = false;
  Status jumpStatus_ = 0;
};

// The option and choice routines that other modules would provide, by name: BRIDGE builds
// an options control of its own; TEXTSET lists encodings; TEXTONLY answers no list;
// BADLIST fails inside a host service; NOENTRY has no entry.
void DefineOptionRoutines(Sim& sim);

void BindConditionServices(Sim& sim);

}  // namespace sim
