/*
 * Builds a simulated host for each test, loads the module into it and fails the test for whatever
 * is left behind at the end. In between, the helpers reach the host's script, frames and command
 * queue through sim_.
 */
#include "tests/support/host_test.h"

#include "simhost/commands/commands.h"
#include "simhost/script/script.h"

namespace zoltest {

// Reads options_ and initialise_, so a derived fixture must set them before this runs.
void HostTest::SetUp() {
  sim_ = std::make_unique<sim::Sim>(options_);
  image_ = mcn_main(sim_->Context(), sim_->HostModuleHandle());
  if (initialise_) {
    auto* descriptor = *static_cast<const ModuleDescriptor* const*>(image_->descriptorList);
    ASSERT_EQ(descriptor->init(), 0);
  }
}

void HostTest::TearDown() {
  // Taken before the reset, which destroys the host being asked.
  std::vector<std::string> problems = sim_->Accounting();
  for (const auto& p : problems) ADD_FAILURE() << "left behind: " << p;
  sim_.reset();
}

void HostTest::Steps(std::string_view text) {
  std::string error = sim_->area<sim::Script>().PushText(text);
  // A fatal failure here leaves only Steps; the calling test runs on.
  ASSERT_TRUE(error.empty()) << "script " << error;
}

void HostTest::ExpectUnscripted(unsigned kinds) { sim_->area<sim::Script>().Expect(kinds); }

std::vector<std::string> HostTest::TakePendingSteps() { return sim_->area<sim::Script>().TakePending(); }

sim::SimFrame* HostTest::Frame(const std::string& title) { return sim_->area<sim::Frames>().ByTitle(title); }

// Null also when no frame has the title or the reference does not parse.
sim::SimControl* HostTest::Control(const std::string& frameTitle, std::string_view control) {
  sim::SimFrame* f = Frame(frameTitle);
  auto ref = sim::ParseControlRef(control);
  return f && ref ? sim_->area<sim::Script>().FindControl(*f, *ref) : nullptr;
}

std::vector<std::string> HostTest::TakeQueuedCommands() { return sim_->area<sim::Commands>().TakeQueued(); }

}  // namespace zoltest
