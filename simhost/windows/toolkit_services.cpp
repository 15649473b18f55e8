// The control toolkit's frames.  This host has no toolkit: it answers that it cannot
// make such a frame, and callers make a plain frame instead.
#include "simhost/core/sim.h"

namespace sim {

namespace {

Status ToolkitSetMode(int32_t, int32_t) { return StatusNotSupported; }

Status ToolkitFrameCreate(HostFrame** frame, uint32_t, const char*, int32_t) {
  if (frame) *frame = nullptr;
  return StatusNotSupported;
}

}  // namespace

void BindToolkitServices(Sim& sim) {
  sim.Bind<host::svc::HostToolkitSetMode>(&ToolkitSetMode);
  sim.Bind<host::svc::HostToolkitFrameCreate>(&ToolkitFrameCreate);
}

}  // namespace sim
