/*
 * Builds dialogs from declarative specs and checks where the controls land and what remains after
 * a failure. A spec names the frame, its buttons and its body, and each control may be placed
 * relative to another through that control's handle variable, which Build fills as it goes. The
 * order of the body therefore matters: a control can only follow one listed before it. The failure
 * test breaks a single host service per run and expects the frame to be gone and the parent usable
 * again.
 */
#include "module/dialog_builder.h"

#include <string>

#include "tests/support/test_frame.h"

namespace {

using zolzu2::Below;
using zolzu2::DialogControl;
using zolzu2::Edge;
using zolzu2::Filled;
namespace attr = zolzu2::attr;

class DialogBuilderTest : public zoltest::HostTest {
 protected:
  // Goes from the handle Build stored to the simulated control, whose coordinates are the ones the
  // host received.
  sim::SimControl* Made(ControlHandle* handle) { return host().area<sim::Controls>().Find(handle); }
};

TEST_F(DialogBuilderTest, ControlsFollowEarlierOnesAndFillTheWidth) {
  // Below a made control, below one left out, level with one, and inset from the sides.
  ControlHandle *title = nullptr, *left = nullptr, *field = nullptr, *after = nullptr, *level = nullptr;
  const ControlAttribute titleList[] = {AttrInt(attr::X, 8), AttrInt(attr::Y, 10), AttrStr(attr::Text, "Name:")};
  // Filled leaves the number to Build: its second argument is added to the edge the control
  // follows, and for the width the frame's columns are used less the inset.
  const ControlAttribute fieldList[] = {AttrInt(attr::X, 8), Filled(attr::Y, 4), Filled(attr::Width)};
  const ControlAttribute afterList[] = {AttrInt(attr::X, 8), Filled(attr::Y, 2)};
  const ControlAttribute levelList[] = {AttrInt(attr::X, 200), Filled(attr::Y), AttrStr(attr::Text, "Pick")};
  const DialogControl body[] = {
      {.cls = ClassText, .out = &title, .attributes = titleList},
      {.cls = ClassText, .out = &left, .attributes = titleList, .skip = true},
      {.cls = ClassEntry, .out = &field, .attributes = fieldList, .below = {.control = &title}, .inset = 16},
      {.cls = ClassEntry,
       .out = &after,
       .attributes = afterList,
       .below = Below{.control = &left, .edge = Edge::Height, .absent = 50}},
      {.cls = ClassButton, .out = &level, .attributes = levelList, .below = {.control = &field, .edge = Edge::Top}},
  };
  const zolzu2::DialogSpec spec{.frame = {.title = "Built", .owner = zolzu2::Session(), .rows = 10, .columns = 40},
                                .body = body};
  zolzu2::Dialog dialog;
  ASSERT_EQ(dialog.Build(spec), 0);
  // A skipped control leaves its handle null, and that is how a follower knows to use its absent
  // value instead.
  EXPECT_EQ(left, nullptr);
  const zolzu2::ControlBox t = zolzu2::BoxOf(title);
  EXPECT_EQ(t.y, 10);
  EXPECT_EQ(Made(field)->y, 10 + t.height + 4);
  EXPECT_EQ(Made(field)->width, 40 * HostDisplayContext()->cellWidth - 16);
  // Nothing was made above it, so the absent position of 50 stands in for the edge, plus the 2
  // given to Filled.
  EXPECT_EQ(Made(after)->y, 52);
  // Edge::Top takes the other control's own Y, which puts the button level with the field, not
  // below it.
  EXPECT_EQ(Made(level)->y, Made(field)->y);
}

TEST_F(DialogBuilderTest, AFailedStepTakesDownWhatWasMadeAndUnblocksTheParent) {
  zoltest::TestFrame parent;
  uint32_t once = 0;
  ControlHandle *ok = nullptr, *cancel = nullptr, *field = nullptr;
  const ControlAttribute okList[] = {AttrStr(attr::Text, "OK"), AttrPtr(attr::CallbackData, &once)};
  const ControlAttribute cancelList[] = {AttrStr(attr::Text, "Cancel"), AttrPtr(attr::CallbackData, &once)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &ok, .attributes = okList, .event = &zolzu2::EndButton},
      {.cls = ClassButton, .out = &cancel, .attributes = cancelList, .event = &zolzu2::CancelButton},
  };
  const DialogControl body[] = {{.cls = ClassEntry, .out = &field}};
  const zolzu2::DialogSpec spec{
      .frame = {.title = "Failing", .owner = zolzu2::Session(), .parent = parent.get(), .rows = 8, .columns = 38},
      .buttons = buttons,
      .bar = {.ok = &ok, .cancel = &cancel, .bottom = 20, .gap = 8},
      .body = body,
  };
  // The nth count picks the call to fail. The later counts matter most, because by the second
  // callback or the third control earlier ones already exist and must be taken down.
  struct Case {
    host::ServiceIndex service;
    int nth;
  } cases[] = {{host::ServiceIndex::HostFrameCheck, 1},        {host::ServiceIndex::HostFrameCreate, 1},          {host::ServiceIndex::HostFrameSetGeometry, 1},
               {host::ServiceIndex::HostFrameCreateWindow, 1}, {host::ServiceIndex::HostCreateCallbackHandle, 2}, {host::ServiceIndex::HostCreateControl, 2},
               {host::ServiceIndex::HostCreateControl, 3}};
  for (const Case& c : cases) {
    host().FailServiceAt(c.service, c.nth, false);
    // A new dialog for each case, still in scope during the checks below. Build itself must
    // therefore have cleaned up, as the destructor has not yet run.
    zolzu2::Dialog dialog;
    EXPECT_EQ(dialog.Build(spec), StatusFailed) << host::kServices[static_cast<int>(c.service)].name << " " << c.nth;
    EXPECT_EQ(host().area<sim::Frames>().ByTitle("Failing"), nullptr) << host::kServices[static_cast<int>(c.service)].name;
    // The parent is blocked while its dialog is up, so a count left above 0 would keep it from
    // taking input after the failed build.
    EXPECT_EQ(host().area<sim::Frames>().Blocks(parent.get()), 0) << host::kServices[static_cast<int>(c.service)].name;
  }
}

}  // namespace
