// The editor's Options dialog: what OK stores and restarts, the reset to the site's
// options, the system registry's switch and the writes the registry refuses.
#include <string>

#include "simhost/windows/frames.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using zoltest::kTop;
using Lines = std::vector<std::string>;

constexpr char kDialogTitle[] = "Registry Editor Options";
const std::string kUserInit = "HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT";
const std::string kSystemBox = "\"The system registry may be changed\"";

class OptionsDialogTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    ASSERT_EQ(Open(), 0);
    Select(kTop);
  }
  // REGOPT with the steps the user takes.
  void Options(const std::string& steps) {
    Steps(steps);
    Type("REGOPT");
  }
  // A control of the newest dialog, by its class and label.
  const sim::SimControl& Made(int32_t cls, const std::string& label) {
    const sim::SimFrame* frame = host().area<sim::Frames>().Made(kDialogTitle);
    std::string seen;
    if (frame)
      for (const sim::SimControl* c : controls().EverIn(*frame)) {
        if (c->cls == cls && c->text == label) return *c;
        seen += " " + std::to_string(c->cls) + ":" + c->text;
      }
    ADD_FAILURE() << "no " << label << " among" << seen;
    static ControlHandle noHandle{};
    static const sim::SimControl none(noHandle);
    return none;
  }
};

TEST_F(OptionsDialogTest, OkStoresTheOptionsAndRestartsOnlyForAnotherViewType) {
  Options("press \"OK\"");
  EXPECT_EQ(Key(kUserInit), "[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:1\n"
                            "\"Fullstatus\"=signed:0\n\"Viewhex\"=signed:0\n");
  EXPECT_TRUE(TakeQueuedCommands().empty());
  // The boxes change the view at once; the view type only through the restart.
  Options("select 2 in radio#1\npress \"Unsigned numbers in hexadecimal\"\npress \"OK\"");
  EXPECT_EQ(Key(kUserInit), "[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n"
                            "\"Fullstatus\"=signed:0\n\"Viewhex\"=signed:1\n");
  EXPECT_EQ(view_.viewHex, 1u);
  EXPECT_EQ(view_.viewType, 1u);
  EXPECT_EQ(TakeQueuedCommands(), (Lines{"END", "REGEDIT"}));
}

TEST_F(OptionsDialogTest, ResetBringsBackTheSitesOptionsOnlyWhenAccepted) {
  AddKeys("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:1\n\"Viewhex\"=signed:1\n");
  const std::string mine = Key(kUserInit);
  struct Case {
    const char* steps;
    bool deleted;
  } cases[] = {{"press \"Reset\"\npress \"Cancel\"", false}, {"close", false}, {"press \"Reset\"\npress \"OK\"", true}};
  for (const Case& c : cases) {
    Options(c.steps);
    EXPECT_EQ(Key(kUserInit), c.deleted ? "" : mine) << c.steps;
  }
  // Without a copy of the user's there is nothing to reset.
  Options("press \"Cancel\"");
  EXPECT_TRUE(Made(ClassButton, "Reset").greyed);
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(OptionsDialogTest, TheSystemSwitchChangesTheRegistrysAccessOrSaysWhyNot) {
  // Refused: the status is shown, the box unchecked, and the dialog waits again.
  host().FailService<host::svc::HostRegistrySetKeyFlags>(1);
  Options("press " + kSystemBox + "\npress \"OK\"\nanswer ok\npress \"Cancel\"");
  EXPECT_EQ(BoxesWith("The operation failed."), 1u);
  EXPECT_EQ(Made(ClassCheckBox, "The system registry may be changed").state, 0);
  EXPECT_EQ(view_.systemWritable, 0u);
  EXPECT_EQ(Key(kUserInit), "");
  // Accepted: the system registry is writable and its menu items are enabled.
  Options("press " + kSystemBox + "\npress \"OK\"");
  EXPECT_EQ(view_.systemWritable, 1u);
  EXPECT_TRUE(host().area<sim::Registry>().Writable(sim::RegistryView::System));
  EXPECT_EQ(Grey(zolzu2::RegeditItem2704), 0);
  Options("press " + kSystemBox + "\npress \"OK\"");
  EXPECT_FALSE(host().area<sim::Registry>().Writable(sim::RegistryView::System));
  EXPECT_EQ(Grey(zolzu2::RegeditItem2704), 1);
}

TEST_F(OptionsDialogTest, ARefusedWriteIsShownAndNothingRestarts) {
  // The third write is Viewhex.
  host().FailService<host::svc::HostRegistrySetValue>(3);
  Options("select 2 in radio#1\npress \"Unsigned numbers in hexadecimal\"\npress \"OK\"\nanswer ok");
  EXPECT_EQ(BoxesWith("The operation failed."), 1u);
  EXPECT_EQ(view_.viewHex, 0u);
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(OptionsDialogTest, TheMergedViewShowsNoStateForTheSystemSwitch) {
  view_.systemWritable = 1;
  Options("press \"Cancel\"");
  EXPECT_EQ(Made(ClassCheckBox, "The system registry may be changed").state, 1);
  AddKeys("[CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n");
  Recreate();
  ASSERT_EQ(Open(), 0);
  Select(kTop);
  view_.systemWritable = 1;
  Options("press \"Cancel\"");
  EXPECT_EQ(Made(ClassCheckBox, "The system registry may be changed").state, 0);
}

}  // namespace
