// Control services.
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

Status CreateControl(ControlHandle** out, HostWindow* window, void* parent, int32_t cls, ControlAttribute* list,
                     int32_t count, CallbackHandle callback) {
  if (!out) return StatusFailed;
  *out = nullptr;
  Sim& s = Sim::Current();
  SimWindow* w = s.area<Frames>().LiveWindow(window, "HostCreateControl");
  if (!w) return StatusFailed;
  return s.area<Controls>().Create(out, *w, parent, cls, list, count, callback);
}

Status ReleaseInstance(ControlHandle* control) { return Sim::Current().area<Controls>().Release(control); }

}  // namespace

void BindControlServices(Sim& sim) {
  sim.Bind<host::svc::HostCreateControl>(&CreateControl);
  sim.Bind<host::svc::HostReleaseInstance>(&ReleaseInstance);
}

}  // namespace sim
