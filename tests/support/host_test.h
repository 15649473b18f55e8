// Test fixture: a fresh simulated host with the module bound and initialised; on
// teardown the host's accounting must find nothing left behind.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "host/image.h"
#include "module/routines.h"
#include "simhost/core/sim.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);
extern "C" int32_t tkvercn1(void* buffer);

namespace zoltest {

// Calls a routine of the module's registered vector, as another host module would.
template <class R, class... Args>
auto CallRoutine(Args&&... args) {
  using Sig = typename R::Sig;
  const HostModuleSlot& slot = sim::Sim::Current().Context()->modules[ModuleSlotIndex(ModuleNumber)];
  auto entry = reinterpret_cast<Sig*>(slot.routines[R::number]);
  return entry(std::forward<Args>(args)...);
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  sim::Sim& host() { return *sim_; }
  // The faults seen so far, taken so that teardown does not report them again.
  std::vector<std::string> TakeFaults() { return sim_->TakeFaults(); }

  const ImageInformationBlock* image_ = nullptr;
  std::unique_ptr<sim::Sim> sim_;
  bool initialise_ = true;
};

}  // namespace zoltest
