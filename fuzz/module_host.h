// A simulated host with the module bound, for the fuzz targets that call the module
// directly.
#pragma once
#include <memory>

#include "host/image.h"
#include "simhost/core/sim.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

namespace zolfuzz {

// The host keeps a record of every pool it made: a fresh one now and then keeps the
// fuzzer's memory flat.
inline sim::Sim& ModuleHost() {
  static std::unique_ptr<sim::Sim> host;
  static int uses = 0;
  if (!host || ++uses % 4096 == 0) {
    host.reset();
    host = std::make_unique<sim::Sim>();
    mcn_main(host->Context(), host->HostModuleHandle());
  }
  return *host;
}

}  // namespace zolfuzz
