#include "tests/support/host_test.h"

namespace zoltest {

void HostTest::SetUp() {
  sim_ = std::make_unique<sim::Sim>();
  image_ = mcn_main(sim_->Context(), sim_->HostModuleHandle());
  if (initialise_) {
    auto* descriptor = *static_cast<const ModuleDescriptor* const*>(image_->descriptorList);
    ASSERT_EQ(descriptor->init(), 0);
  }
}

void HostTest::TearDown() {
  std::vector<std::string> problems = sim_->Accounting();
  for (const auto& p : problems) ADD_FAILURE() << "left behind: " << p;
  sim_.reset();
}

}  // namespace zoltest
