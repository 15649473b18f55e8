// The host's Options window: the OPTIONS word opens a frame whose node-list control the
// module's routine 18 fills with the system options.  The loop ends on END, CANCEL and the
// host's closing command; the frame takes the control and its nodes down with it.
#pragma once
#include "simhost/core/sim.h"

namespace sim {

class OptionsWindows : public Area {
 public:
  explicit OptionsWindows(Sim& sim) : sim_(sim) {}
  // Opens a window and runs its loop until it ends.
  void Run();

  static constexpr char kTitle[] = "Options";

 private:
  Sim& sim_;
};

// Makes OPTIONS open the window.
void BindOptionsWindow(Sim& sim);

}  // namespace sim
