// Control services.
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

Status CreateControl(ControlHandle** out, HostWindow* window, void* parent, int32_t cls, ControlAttribute* list,
                     int32_t count, CallbackHandle callback) {
  // Cleared before the window is looked up, so a call refused for its window leaves null in the
  // caller's handle.
  if (!out) return StatusFailed;
  *out = nullptr;
  Sim& s = Sim::Current();
  SimWindow* w = s.area<Frames>().LiveWindow(window, "HostCreateControl");
  if (!w) return StatusFailed;
  return s.area<Controls>().Create(out, *w, parent, cls, list, count, callback);
}

Status ReleaseInstance(ControlHandle* control) { return Sim::Current().area<Controls>().Release(control); }
// Answers 0 whatever the handle was, because the refusal is reported elsewhere and this only
// brings the records up to date.
Status ReleaseRefused(ControlHandle* control) {
  Sim::Current().area<Controls>().ReleaseRefused(control);
  return 0;
}

// The window manager's service, but the focus is a control's.
int32_t FocusMove(HostWindow* window, ControlHandle** ring, int32_t count, int32_t forward) {
  Sim& s = Sim::Current();
  SimWindow* w = s.area<Frames>().LiveWindow(window, "HostFocusMove");
  // 0 tells the caller that the focus did not move, as it does when the ring has nowhere to go.
  if (!w || !ring || count <= 0) return 0;
  return s.area<Controls>().FocusMove(*w, ring, count, forward != 0);
}

}  // namespace

void BindControlServices(Sim& sim) {
  sim.Bind<host::svc::HostCreateControl>(&CreateControl);
  sim.Bind<host::svc::HostReleaseInstance>(&ReleaseInstance);
  // The refused call has a handler of its own, which lets go of the control without a second
  // fault.
  sim.OnRefused<host::svc::HostReleaseInstance>(&ReleaseRefused);
  sim.Bind<host::svc::HostFocusMove>(&FocusMove);
}

}  // namespace sim
