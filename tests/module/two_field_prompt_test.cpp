/*
 * Runs the prompt box with two entry fields on the simulated host and checks what comes back and
 * what was on the screen. Each test first lays down its steps and hooks and then calls Ask, which
 * returns only when the box is done; steps given afterwards would come too late. The hooks copy
 * the state of controls into local variables while the box is up. Values, status and changed flag
 * come from Ask, and the host's transcript shows which events and commands took place. The last
 * test makes host services fail one after another and checks that nothing stays behind on the
 * parent.
 */
#include <cstring>
#include <string>
#include <vector>

#include "simhost/registry/registry.h"
#include "tests/module/prompt_support.h"
#include "tests/support/registry_values.h"

namespace {

using zoltest::ButtonPlace;
using zoltest::CallRoutine;
using zoltest::TestFrame;

struct TwoValues {
  Status status;
  std::string value1, value2;
  uint32_t changed;
};

class TwoFieldPromptTest : public zoltest::PromptTest {
 protected:
  // A positive max2 limits the second value that comes back; a negative one sets the limit by its
  // absolute value and masks the field. The values are copied without a check, so a test must keep
  // them within 254 and 512 bytes.
  TwoValues Ask(const std::string& v1, const std::string& v2, int32_t max2 = 0, int32_t bothRequired = 0,
              HostFrame* parent = nullptr, CallbackHandle extra = nullptr) {
    char value1[254] = {}, value2[512] = {};
    std::memcpy(value1, v1.data(), v1.size());
    std::memcpy(value2, v2.data(), v2.size());
    // The lengths go in with the old values and come back with the new ones. The strings are built
    // from them and not up to a NUL, so trailing blanks the user typed stay visible to the tests.
    int32_t length1 = static_cast<int32_t>(v1.size()), length2 = static_cast<int32_t>(v2.size());
    // Tests expect 0 or 1, so 99 gives away a call that never wrote the flag.
    uint32_t changed = 99;
    Status s = CallRoutine<routine::PromptBox>(parent, "Prompt Box", 0, "Name:", 5, value1, &length1, 0, "Target:", 7,
                                               value2, &length2, max2, bothRequired, &changed, extra);
    return {s, std::string(value1, static_cast<size_t>(length1)), std::string(value2, static_cast<size_t>(length2)),
            changed};
  }
};

TEST_F(TwoFieldPromptTest, ChangedFollowsEachFieldsComparison) {
  struct Case {
    const char* steps;
    uint32_t changed;
    const char *value1, *value2;
  } cases[] = {
      {"press \"OK\"", 0, "abc", "abc"},
      {"type \"ABC\" in entry#1\npress \"OK\"", 0, "ABC", "abc"},  // a name: case does not count
      {"type \"ABC\" in entry#2\npress \"OK\"", 1, "abc", "ABC"},
      {"type \"abc  \" in entry#2\npress \"OK\"", 0, "abc", "abc  "},  // blank padding does not count
      {"type \"abd\" in entry#1\npress \"OK\"", 1, "abd", "abc"},
  };
  for (const Case& c : cases) {
    Steps(c.steps);
    TwoValues o = Ask("abc", "abc");
    EXPECT_EQ(o.status, 0) << c.steps;
    EXPECT_EQ(o.changed, c.changed) << c.steps;
    EXPECT_EQ(o.value1, c.value1) << c.steps;
    EXPECT_EQ(o.value2, c.value2) << c.steps;
  }
}

TEST_F(TwoFieldPromptTest, OnlyEndAcceptsAndACancelLeavesTheValues) {
  struct Case {
    const char* steps;
    Status status;
  } cases[] = {
      {"command \";END;\"", 0},
      {"enter in entry#2", 0},
      {"command \";SAVE;\"\nclose", StatusCancelled},  // ;SAVE; is not for this box: it waits on
      {"command \";CANCEL;\"", StatusCancelled},
      {"press \"Cancel\" twice", StatusCancelled},
  };
  for (const Case& c : cases) {
    // Each case types into the first field before it ends, so that a cancel has an edit to throw
    // away and an accept has one to return.
    Steps(std::string("type \"new\" in entry#1\n") + c.steps);
    TwoValues o = Ask("old", "x");
    EXPECT_EQ(o.status, c.status) << c.steps;
    EXPECT_EQ(o.value1, c.status == 0 ? "new" : "old") << c.steps;
    EXPECT_EQ(o.changed, c.status == 0 ? 1u : 0u) << c.steps;
    // Nothing may stay queued for the window underneath, not even after the second press on
    // Cancel.
    EXPECT_TRUE(TakeQueuedCommands().empty()) << c.steps;
  }
}

TEST_F(TwoFieldPromptTest, AMaskedFieldIsNeverShownOrLogged) {
  char mask = 0;
  When("frame", "shown \"Prompt Box\"", [&] { mask = Control("Prompt Box", "entry#2")->mask; });
  // The field keeps 256 bytes; one more is not taken at all, never cut.
  const std::string secret = "s3cret-" + std::string(249, 'p');
  Steps("type \"" + secret + "p\" in entry#2\ntype \"" + secret + "\" in entry#2\npress \"OK\"");
  TwoValues o = Ask("user", "", -256);
  EXPECT_EQ(mask, '*');
  EXPECT_EQ(o.value2, secret);
  EXPECT_TRUE(host().TranscriptHas("event", "takes at most 256 bytes, not 257: nothing typed"));
  // Searches everything recorded, not just the events, for the readable start of the value. The
  // next line shows that the step itself was logged with asterisks.
  EXPECT_EQ(AllRecorded().find("s3cret"), std::string::npos);
  EXPECT_TRUE(host().TranscriptHas("event", "type \"*******"));
}

TEST_F(TwoFieldPromptTest, BothRequiredKeepsOkUnavailableUntilBothHoldText) {
  // The second field starts empty, so the first press meets a greyed button and Enter is refused.
  // Typing the target makes OK available, and the last press ends the box.
  Steps(R"(press "OK"
           enter in entry#1
           type "target" in entry#2
           press "OK")");
  TwoValues o = Ask("name", "", 0, 1);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.value2, "target");
  EXPECT_EQ(Count("event", "press ignored (greyed)"), 1);
  // Enter with a required value empty tells the frame and submits nothing.
  EXPECT_TRUE(host().TranscriptHas("frame", "\"Prompt Box\" signals"));
  // The list holds exactly one END, so neither the ignored press nor the refused Enter sent a
  // command.
  EXPECT_EQ(Transcript("command"), std::vector<std::string>{zoltest::CommandLine("END", CommandEnd)});
}

TEST_F(TwoFieldPromptTest, AValueOfBlanksIsNoValueForBothRequired) {
  // OK's first state, the fields' events and the save agree: a value is measured without
  // its trailing blanks.  An END that comes all the same is refused as Enter is, and the
  // prompt waits for a value.
  struct Case {
    const char *value1, *value2, *steps;
    int ignored;
  } cases[] = {
      {"name", "   ", "press \"OK\"\ncommand \";END;\"", 1},
      {"  ", "path", "press \"OK\"\nenter in entry#2", 1},
      {"name", "", "type \"  \" in entry#2\npress \"OK\"\ncommand \";END;\"", 1},
      {"name", "path", "type \" \" in entry#1\npress \"OK\"\nenter in entry#1", 1},
  };
  for (const Case& c : cases) {
    // Without this the ignored presses would add up over the cases, and the second would count 2
    // where it expects 1.
    host().ClearTranscript();
    // The added steps fill both fields and press OK, so the box can end after the refused attempts
    // of the case.
    Steps(std::string(c.steps) + "\ntype \"given\" in entry#1\ntype \"given\" in entry#2\npress \"OK\"");
    TwoValues o = Ask(c.value1, c.value2, 0, 1);
    EXPECT_EQ(o.status, 0) << c.steps;
    EXPECT_EQ(o.value1 + "/" + o.value2, "given/given") << c.steps;
    EXPECT_EQ(Count("event", "press ignored (greyed)"), c.ignored) << c.steps;
    EXPECT_TRUE(host().TranscriptHas("frame", "\"Prompt Box\" signals")) << c.steps;
  }
}

TEST_F(TwoFieldPromptTest, TheLoopClearsTheFramesMarkBeforeItWaitsAgain) {
  // Enter with a required value empty marks the frame; the loop clears the mark before
  // the next wait, so that the next step finds it clear.
  uint32_t markAtNextStep = 99;
  When("event", "type \"target\"", [&] { markAtNextStep = Frame("Prompt Box")->record.state & FrameStateEvent; });
  Steps("enter in entry#1\ntype \"target\" in entry#2\npress \"OK\"");
  EXPECT_EQ(Ask("name", "", 0, 1).status, 0);
  // Shows that the mark was really set earlier; without it a clear mark at the next step would
  // prove nothing. The start value of 99 likewise fails the test if the hook never runs.
  EXPECT_TRUE(host().TranscriptHas("frame", "\"Prompt Box\" signals"));
  EXPECT_EQ(markAtNextStep, 0u);
}

TEST_F(TwoFieldPromptTest, FocusEventsMoveForwardAndBackAlongTheRing) {
  // The ring is field 1, field 2, OK, Cancel: forward from field 1 is field 2, back from
  // field 2 is field 1 (a type step goes to the control with the focus).
  const std::string next = "event " + std::to_string(FrameEventFocusNext) + "\n";
  const std::string previous = "event " + std::to_string(FrameEventFocusPrevious) + "\n";
  // The first move leads to field 2, which takes "forward", and the second back to field 1, which
  // takes "back". By the ring the other three moves go to Cancel, OK and Cancel again; no typing
  // follows, so both values have to stay as they are.
  Steps(next + "type \"forward\"\n" + previous + "type \"back\"\n" + previous + previous + next + "press \"OK\"");
  TwoValues o = Ask("a", "b");
  EXPECT_EQ(o.value1, "back");
  EXPECT_EQ(o.value2, "forward");
}

TEST_F(TwoFieldPromptTest, AFocusOutsideTheRingComesBackToTheFirstField) {
  const std::string next = "event " + std::to_string(FrameEventFocusNext);
  // The hook puts the focus on a label, which is not one of the ring's four controls, before the
  // move is handled. The typing step names no control, so its text shows where the focus went.
  When("event", next, [&] { ControlSetFocus(Control("Prompt Box", "text#1")->Handle()); });
  Steps(next + "\ntype \"first\"\npress \"OK\"");
  EXPECT_EQ(Ask("a", "b").value1, "first");
}

TEST_F(TwoFieldPromptTest, TheSecondFieldsCaretStandsAfterItsValue) {
  int32_t caret = -1;
  When("event", "press", [&] { caret = Control("Prompt Box", "entry#2")->caret; });
  Steps("press \"OK\"");
  Ask("a", "path");
  // The caret counts from 1: after the four letters of "path" it stands at 5.
  EXPECT_EQ(caret, 5);
}

TEST_F(TwoFieldPromptTest, OkAndCancelStandAtTheBottomRight) {
  ButtonPlace placed{};
  When("frame", "shown \"Prompt Box\"", [&] { placed = ButtonsOf("Prompt Box"); });
  Steps("press \"Cancel\"");
  Ask("a", "b");
  EXPECT_EQ(placed, (ButtonPlace{30, 20, display().cellWidth, true}));
}

TEST_F(TwoFieldPromptTest, PlacementFollowsTheParent) {
  // The test gives no steps, so each box comes to a wait that nothing answers, and the harness has
  // to be told to expect that.
  ExpectUnscripted(sim::UnscriptedWait);
  Ask("a", "b");
  EXPECT_EQ(GeometryOf("Prompt Box"), "11x38 at 1,1");
  TestFrame parent;
  Ask("a", "b", 0, 0, parent.get());
  EXPECT_EQ(GeometryOf("Prompt Box"), "11x38 at 10,21");
  // Once the box has ended, the parent must carry no block from it.
  EXPECT_EQ(frames().Blocks(parent.get()), 0);
  display().flags |= DisplayFixedSize;  // 80 columns wide: only the row is centred
  Ask("a", "b", 0, 0, parent.get());
  EXPECT_EQ(GeometryOf("Prompt Box"), "11x80 at 10,1");
}

TEST_F(TwoFieldPromptTest, AFrameTooLowForItsFieldsGrows) {
  // The stored size has to be there before the box is made. The test stops if it cannot be
  // written, since the rest would then measure the usual size.
  ASSERT_TRUE(zoltest::SetRegistryNumber("CORE\\WINDOWS\\SIZES\\Prompt Box", "NUMROWS", 8, sim::RegistryView::User));
  int32_t cancelTop = 0, field2Top = 0;
  When("event", "press", [&] {
    cancelTop = Control("Prompt Box", "\"Cancel\"")->y;
    field2Top = Control("Prompt Box", "entry#2")->y;
  });
  Steps("press \"OK\"");
  Ask("a", "b");
  // 8 times 1.7 is 13.6, and the fraction is dropped.
  EXPECT_EQ(GeometryOf("Prompt Box"), "13x38 at 1,1");  // 8 rows, times 1.7
  // Both tops are in pixels; dividing by the cell height turns them into rows. Cancel must stand
  // at least two rows below the second field, which leaves one row between them.
  EXPECT_GT(cancelTop / display().cellHeight, field2Top / display().cellHeight + 1);
}

struct Browse {
  ControlHandle* handles[3] = {};
  // The event carries an array of control handles, the first of which is the second field. The
  // path is set into the control itself and not into the caller's buffer, so it reaches the result
  // only through the save on OK.
  static Status Pressed(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
    auto** handles = static_cast<ControlHandle**>(event->data);
    ControlAttribute path = AttrStr(attr::Text, "/data/sales/quarterly/reports");
    ControlSetAttributes(handles[0], &path, 1);
    return 0;
  }
};

TEST_F(TwoFieldPromptTest, TheExtraButtonSharesTheSecondFieldsLineAndReachesTheFields) {
  CallbackHandle browse = host().MakeHostCallback(&Browse::Pressed, this, "browse");
  int32_t field2Width = 0, buttonX = 0, buttonWidth = 0, fieldX = 0, buttonHeight = 0, field2Height = 0;
  When("frame", "shown \"Prompt Box\"", [&] {
    sim::SimControl* field2 = Control("Prompt Box", "entry#2");
    sim::SimControl* button = Control("Prompt Box", "\"Browse...\"");
    fieldX = field2->x;
    field2Width = field2->width;
    field2Height = field2->height;
    buttonX = button->x;
    buttonWidth = button->width;
    buttonHeight = button->height;
  });
  Steps("press \"Browse...\"\npress \"OK\"");
  // The button sets a path of 29 bytes while the maximum is 11, so only "/data/sales" comes back.
  // The callback has to live until Ask returns and is freed after it.
  TwoValues o = Ask("sales", "", 11, 0, nullptr, browse);
  host().FreeCallback(browse);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.value2, "/data/sales");  // no more than the maximum, whatever the field holds
  const int32_t cw = display().cellWidth;
  // Field, a gap of one cell and button together fill the 38 columns less two, so the field gives
  // up the room that the button takes.
  EXPECT_EQ(field2Width + cw + buttonWidth, 38 * cw - 2 * cw);
  EXPECT_EQ(buttonX, fieldX + field2Width + cw);
  EXPECT_EQ(buttonHeight, field2Height);
}

TEST_F(TwoFieldPromptTest, EveryFailedStepTakesDownWhatWasMade) {
  TestFrame parent;
  for (int nth = 1; nth <= 6; ++nth) {
    // Control creation fails at the nth call, so each round breaks off with n - 1 controls made,
    // and all of them have to go again.
    host().FailService<sim::svc::HostCreateControl>(nth);
    TwoValues o = Ask("old", "x", 0, 0, parent.get());
    EXPECT_EQ(o.status, StatusFailed) << nth;
    EXPECT_EQ(o.changed, 0u);
    EXPECT_EQ(frames().Blocks(parent.get()), 0) << nth;
  }
  // Here all controls exist and only the showing fails, the last point at which the box can still
  // break off before it waits.
  host().FailService<sim::svc::HostFrameShow>(1);
  EXPECT_EQ(Ask("old", "x", 0, 0, parent.get()).status, StatusFailed);
}

}  // namespace
