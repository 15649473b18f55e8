// A long session: the host lets go of what closed windows held, and still catches a
// handle used after its window went and still reports what a window long gone left.
#include <algorithm>
#include <string>
#include <vector>

#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"
#include "tests/support/host_test.h"

namespace {

int32_t Heard(HostWindow*, void*, int32_t) { return 0; }

class LongSessionTest : public zoltest::HostTest {
 protected:
  // A test that leaves something on purpose ends its host itself.
  void TearDown() override {
    if (sim_) HostTest::TearDown();
  }
  // A frame of that title with a button in its window.
  HostFrame* Window(const std::string& title, ControlHandle** button = nullptr, HostWindow** in = nullptr) {
    HostFrame* frame = nullptr;
    EXPECT_EQ(HostFrameCreate(host().Session(), &frame, 0, title.c_str(), 0), 0);
    HostWindow* window = nullptr;
    HostFrameCreateWindow(frame, &window, 1, 1, 10, 40, 0);
    if (in) *in = window;
    ControlHandle* made = nullptr;
    ControlAttribute label = AttrStr(attr::Text, "OK");
    HostCreateControl(&made, window, window, ClassButton, &label, 1, nullptr);
    if (button) *button = made;
    return frame;
  }
  // Windows opened and closed, each with its button.
  void Rounds(int n) {
    for (int i = 0; i < n; ++i) HostFrameDestroy(Window("Round " + std::to_string(i)));
  }
  bool Reports(const std::string& fragment) {
    const std::vector<std::string> problems = host().Accounting();
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(fragment) != std::string::npos; });
  }
};

TEST_F(LongSessionTest, AHandleOfAClosedWindowIsCaughtWhileOthersComeAndGo) {
  ControlHandle* button = nullptr;
  HostFrame* old = Window("Old", &button);
  ASSERT_EQ(HostFrameDestroy(old), 0);
  // Windows come and go, and more handles are released than the host keeps dead ones of
  // their own: the button's methods are its record's, and stay dead with it.
  Rounds(static_cast<int>(sim::Frames::kGoneKept) - 1);
  for (size_t i = 0; i <= sim::Sim::kReleasedKept; ++i) host().FreeCallback(host().MakeHostCallback(&Heard, this));
  EXPECT_EQ(ControlSetGreyed(button, 1), StatusFailed);
  EXPECT_EQ(HostFrameShow(old), StatusFailed);
  const std::vector<std::string> faults = TakeFaults();
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_NE(faults[0].find("released callback handle"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("destroyed frame \"Old\""), std::string::npos) << faults[1];
  // A closed window stays readable a while, then goes.
  const sim::SimFrame* made = host().area<sim::Frames>().Made("Old");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(host().area<sim::Controls>().EverIn(*made).size(), 1u);
  Rounds(1);
  EXPECT_EQ(host().area<sim::Frames>().Made("Old"), nullptr);
}

TEST_F(LongSessionTest, WhatAWindowLongGoneLeftIsStillReported) {
  HostWindow* window = nullptr;
  HostFrame* old = Window("Old", nullptr, &window);
  ControlHandle* field = nullptr;
  ControlAttribute text = AttrStr(attr::Text, "kept");
  HostCreateControl(&field, window, window, ClassEntry, &text, 1, nullptr);
  ControlAttribute read = AttrQuery(attr::Text, AttrText);
  ASSERT_EQ(ControlGetAttributes(field, &read, 1), 0);
  uint64_t registration = 0;
  CallbackHandle handler = host().MakeHostCallback(&Heard, this);
  ASSERT_EQ(HostWindowAddHandler(&registration, window, handler, nullptr, 1), 0);
  ASSERT_EQ(HostFrameDestroy(old), 0);
  Rounds(static_cast<int>(sim::Frames::kGoneKept) + 1);
  ASSERT_EQ(host().area<sim::Frames>().Made("Old"), nullptr);
  EXPECT_TRUE(Reports("1 text (" + std::to_string(attr::Text) + ") of entry (destroyed) handed out by the host and never given back"));
  EXPECT_TRUE(Reports("window handler " + std::to_string(registration) + " of \"Old\" never removed"));
  host().FreeCallback(handler);
  sim_.reset();
}

}  // namespace
