// What the benchmarks that run the module's windows share: the module loaded and started
// in a fresh host, and a modal frame with its client window to put controls in.
#pragma once
#include "host/image.h"
#include "module/host_calls.h"
#include "simhost/core/sim.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

namespace zolbench {

inline HostFrame* StartWithFrame(sim::Sim& host, const char* title) {
  auto* image = mcn_main(host.Context(), host.HostModuleHandle());
  (*static_cast<const ModuleDescriptor* const*>(image->descriptorList))->init();
  HostFrame* frame = nullptr;
  HostFrameCreate(zolzu2::Session(), &frame, FrameCreateModal, title, 0);
  HostFrameSetGeometry(frame, 1, 1, 40, 100);
  HostFrameCreateWindow(frame, &frame->client, 1, 1, 999, 999, 0);
  return frame;
}

}  // namespace zolbench
