/*
 * Builds short chains of controls whose callbacks belong to the test, then has the focus routines
 * walk them from a given control. The routines see a control through its method table: they ask
 * for its neighbours, whether it is shown and its state, and set the focus through the same table.
 * Each control counts how often it was given the focus, so a test compares the whole chain's
 * counts as well as the returned status.
 */
#include <deque>
#include <string>
#include <vector>

#include "tests/support/host_test.h"

namespace {

using zoltest::CallRoutine;

// A control of the test's own: its neighbours, whether it takes the focus, its state.
struct ChainControl {
  ControlHandle handle{};
  ControlMethodTable methods{};
  ControlHandle* next = nullptr;
  ControlHandle* previous = nullptr;
  int16_t takesFocus = 1;
  Status state = 0;
  int focused = 0;
};

Status ChainGetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  auto* c = static_cast<ChainControl*>(instance);
  for (int32_t i = 0; i < count; ++i) {
    switch (list[i].code) {
      case attr::NextControl:
        list[i].value = reinterpret_cast<intptr_t>(c->next);
        break;
      case attr::PreviousControl:
        list[i].value = reinterpret_cast<intptr_t>(c->previous);
        break;
      case attr::Shown:
        list[i].value = c->takesFocus;
        break;
      default:
        // The list's other codes are marked on the item itself and the call still returns 0, so
        // one unknown attribute does not spoil the answers beside it.
        list[i].status = static_cast<uint32_t>(StatusAttributeUnsupported);
    }
  }
  return 0;
}
Status ChainGetState(void* instance) { return static_cast<ChainControl*>(instance)->state; }
// Takes the control handle, unlike the two callbacks above, which are given the instance directly;
// the instance is reached through the handle.
Status ChainSetFocus(ControlHandle* control) {
  ++static_cast<ChainControl*>(control->instance)->focused;
  return 0;
}

class FocusWalkTest : public zoltest::HostTest {
 protected:
  void TearDown() override {
    // Frees the callbacks made with this fixture as their owner, while the host that made them is
    // still up.
    host().FreeCallbacksOf(this);
    HostTest::TearDown();
  }
  // Controls 0..n-1 linked in order, both ways.
  std::deque<ChainControl>& Chain(int n) {
    // Call once in a test: the linking loop counts from the first control, not from the first one
    // just added.
    for (int i = 0; i < n; ++i) {
      // A deque keeps its elements in place as it grows at the end, so the instance, method table
      // and neighbour pointers stay good.
      ChainControl& c = controls_.emplace_back();
      c.handle.instance = &c;
      c.handle.methods = &c.methods;
      c.methods.slot[SlotGetAttributes] = host().MakeHostCallback(&ChainGetAttributes, this);
      c.methods.slot[SlotGetState] = host().MakeHostCallback(&ChainGetState, this);
      c.methods.slot[SlotSetFocus] = host().MakeHostCallback(&ChainSetFocus, this);
    }
    for (int i = 0; i + 1 < n; ++i) {
      controls_[i].next = &controls_[i + 1].handle;
      controls_[i + 1].previous = &controls_[i].handle;
    }
    return controls_;
  }
  std::vector<int> Focused() const {
    std::vector<int> out;
    for (const ChainControl& c : controls_) out.push_back(c.focused);
    return out;
  }
  std::deque<ChainControl> controls_;
};

TEST_F(FocusWalkTest, ControlsThatRefuseTheFocusArePassedOver) {
  auto& c = Chain(4);
  c[1].state = 1;       // greyed
  c[2].takesFocus = 0;  // never takes it
  EXPECT_EQ(CallRoutine<routine::FocusNextControl>(&c[0].handle), 0);
  EXPECT_EQ(Focused(), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(CallRoutine<routine::FocusPreviousControl>(&c[3].handle), 0);
  // Going back from control 3 passes 2 and 1 and ends on 0, whose count becomes 1; control 3 keeps
  // its earlier 1.
  EXPECT_EQ(Focused(), (std::vector<int>{1, 0, 0, 1}));
}

TEST_F(FocusWalkTest, AChainWithoutATakerFails) {
  auto& c = Chain(3);
  c[1].state = 1;
  c[2].takesFocus = 0;
  EXPECT_EQ(CallRoutine<routine::FocusNextControl>(&c[0].handle), StatusFailed);
  // Control 0 has no previous neighbour. It would take the focus itself, but an open chain never
  // leads back to it.
  EXPECT_EQ(CallRoutine<routine::FocusPreviousControl>(&c[0].handle), StatusFailed);
  EXPECT_EQ(Focused(), (std::vector<int>{0, 0, 0}));
}

TEST_F(FocusWalkTest, RingsEndWhenTheyComeRound) {
  auto& c = Chain(4);
  c[3].next = &c[0].handle;
  for (auto& control : c) control.takesFocus = 0;
  EXPECT_EQ(CallRoutine<routine::FocusNextControl>(&c[0].handle), StatusFailed);
  // A loop that does not pass the start again.
  c[3].next = &c[1].handle;
  EXPECT_EQ(CallRoutine<routine::FocusNextControl>(&c[0].handle), StatusFailed);
  // Round a ring, the control the walk started from may take the focus back.
  c[3].next = &c[0].handle;
  c[0].takesFocus = 1;
  EXPECT_EQ(CallRoutine<routine::FocusNextControl>(&c[0].handle), 0);
  EXPECT_EQ(Focused(), (std::vector<int>{1, 0, 0, 0}));
}

}  // namespace
