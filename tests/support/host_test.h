// Test fixture: a fresh simulated host with the module bound and initialised; on
// teardown the host's accounting must find nothing left behind, no script step unused.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/attributes.h"
#include "host/image.h"
#include "host/messages.h"
#include "host/records.h"
#include "module/routines.h"
#include "simhost/controls/controls.h"
#include "simhost/core/sim.h"
#include "simhost/script/script.h"
#include "simhost/windows/frames.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);
extern "C" int32_t tkvercn1(void* buffer);

namespace attr = zolzu2::attr;
namespace msg = zolzu2::msg;

namespace zoltest {

// Calls a routine of the module's registered vector, as another host module would.
// A loop that the host stops (it ignored the closing command) ends the call with a zero
// answer; the fault is in the host's accounting.
template <class R, class... Args>
auto CallRoutine(Args&&... args) {
  using Sig = typename R::Sig;
  const HostModuleSlot& slot = sim::Sim::Current().Context()->modules[ModuleSlotIndex(ModuleNumber)];
  auto entry = reinterpret_cast<Sig*>(slot.routines[R::number]);
  using Result = decltype(entry(std::forward<Args>(args)...));
  try {
    return entry(std::forward<Args>(args)...);
  } catch (const sim::LoopStopped&) {
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
}

// A command as the transcript shows it once the host took it: "SAVE (3008)".
inline std::string CommandLine(const std::string& text, int32_t number) {
  return text + " (" + std::to_string(number) + ")";
}

// A counted name as a caller fills one: the text cut to the field, the rest `pad`.
inline CountedName Counted(const std::string& text, char pad = '\0') {
  CountedName n{};
  n.length = static_cast<int16_t>(std::min(text.size(), sizeof n.text));
  std::memset(n.text, pad, sizeof n.text);
  std::memcpy(n.text, text.data(), static_cast<size_t>(n.length));
  return n;
}

// Cells over the names, which must outlive them.
inline std::vector<NameCell> NameCells(const std::vector<std::string>& names) {
  std::vector<NameCell> cells;
  for (const std::string& n : names) cells.push_back(NameCell{static_cast<uint32_t>(n.size()), 0, n.data()});
  return cells;
}

// The last (or first) of what the code under test left.  When it left nothing, the test
// fails there and goes on with an empty element instead of reading past an empty list.
template <class T>
T LastOf(const std::vector<T>& items) {
  if (!items.empty()) return items.back();
  ADD_FAILURE() << "expected at least one element, found none";
  return T{};
}
template <class T>
T FirstOf(const std::vector<T>& items) {
  if (!items.empty()) return items.front();
  ADD_FAILURE() << "expected at least one element, found none";
  return T{};
}

// A catalog message's number as the transcript shows it: "426/92".
inline std::string MessageNumber(msg::MessageId id) {
  return std::to_string(id.set) + "/" + std::to_string(id.number);
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  sim::Sim& host() { return *sim_; }
  // The faults seen so far, taken so that teardown does not report them again.
  std::vector<std::string> TakeFaults() { return sim_->TakeFaults(); }

  // Queues the steps of a script (one step per line, simhost/script/script.h); the loops,
  // boxes and menus of the test take them.  A bad line fails the test.
  void Steps(std::string_view text);
  // Declares that the host answers on its own at least once, for want of a step: a
  // frame's wait (sim::UnscriptedWait, the closing command), a message box or a pop-up
  // menu.  Undeclared, each fails the test; declared and never seen, too.
  void ExpectUnscripted(unsigned kinds);
  // Script steps not taken, taken out of the queue.
  std::vector<std::string> TakePendingSteps();
  // The newest open frame with that title, or null.
  sim::SimFrame* Frame(const std::string& title);
  // A live control of that frame as a step names it ("Save", entry#1, #3), or null.
  sim::SimControl* Control(const std::string& frameTitle, std::string_view control);
  std::vector<std::string> Transcript(const std::string& kind) const { return sim_->TranscriptOf(kind); }
  // Commands submitted and not yet run, taken out of the host's queue.
  std::vector<std::string> TakeQueuedCommands();

  const ImageInformationBlock* image_ = nullptr;
  std::unique_ptr<sim::Sim> sim_;
  sim::SimOptions options_;  // what SetUp starts the host with
  bool initialise_ = true;
};

}  // namespace zoltest
