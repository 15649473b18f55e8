// The editor's Options dialog: what OK stores and restarts, the reset to the site's
// options, the system registry's switch and the writes the registry refuses.
#include <string>
#include <string_view>
#include <vector>

#include "host/services.h"
#include "simhost/script/script.h"
#include "simhost/windows/frames.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using zoltest::kTop;
using Lines = std::vector<std::string>;

constexpr char kDialogTitle[] = "Registry Editor Options";
const std::string kUserInit = "HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT";
const std::string kSystemBox = "\"The system registry may be changed\"";
constexpr char kNotStored[] = "The options were not stored";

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

// The site's copy may lack a value, or be gone: Reset shows what the editor starts with
// once the user's copy is deleted (the site's values as far as they read, then the
// editor's own), or says that it cannot read them and leaves the user's copy alone.
TEST_F(OptionsDialogTest, ResetOfASiteCopyThatCannotBeReadWhole) {
  const std::string mine = "[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:1\n\"Viewhex\"=signed:1\n"
                           "\"Fullstatus\"=signed:1\n";
  struct Case {
    const char* what;
    std::string site;   // what becomes of the system's copy
    std::string steps;  // after Reset
    bool deleted;       // the user's copy
    int hex, status;    // the boxes as the dialog ended
    bool resetGreyed;
  } cases[] = {
      {"the site has no Viewhex", "[CORE\\REGEDIT\\INIT]\n\"Viewhex\"=-\n", "press \"OK\"", true, 0, 0, true},
      {"the site has no Fullstatus", "[CORE\\REGEDIT\\INIT]\n\"Viewhex\"=signed:1\n\"Fullstatus\"=-\n",
       "press \"OK\"", true, 1, 0, true},
      {"the site has no copy at all", "[-CORE\\REGEDIT\\INIT]\n", "answer ok\npress \"OK\"", false, 1, 1, false},
  };
  for (const Case& c : cases) {
    AddKeys(mine + c.site);
    const std::string before = Key(kUserInit);
    const size_t told = BoxesWith("The site's options cannot be read");
    Options("press \"Reset\"\n" + c.steps);
    EXPECT_EQ(Key(kUserInit), c.deleted ? "" : before) << c.what;
    EXPECT_EQ(Made(ClassCheckBox, "Unsigned numbers in hexadecimal").state, c.hex) << c.what;
    EXPECT_EQ(Made(ClassCheckBox, "Full status messages").state, c.status) << c.what;
    EXPECT_EQ(Made(ClassButton, "Reset").greyed, c.resetGreyed) << c.what;
    EXPECT_EQ(BoxesWith("The site's options cannot be read") - told, c.deleted ? 0u : 1u) << c.what;
    EXPECT_EQ(view_.viewHex, static_cast<uint32_t>(c.hex)) << c.what;
  }
  // A deletion the registry refuses is told, and the user's copy stays.
  AddKeys(mine + "[CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:1\n\"Viewhex\"=signed:0\n\"Fullstatus\"=signed:0\n");
  host().FailService<host::svc::HostRegistryDeleteKey>(1, StatusRegistryReadOnly);
  Options("press \"Reset\"\npress \"OK\"\nanswer ok\nanswer ok");
  EXPECT_EQ(BoxesWith("The registry is read-only."), 1u);
  EXPECT_EQ(BoxesWith(kNotStored), 1u);
  EXPECT_EQ(Key(kUserInit), mine);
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
  // The fourth write is Viewhex (the first names the key in the stage): the two before it
  // are taken back.
  AddKeys("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:1\n");
  const std::string mine = Key(kUserInit);
  host().FailService<host::svc::HostRegistrySetValue>(4);
  Options("select 2 in radio#1\npress \"Unsigned numbers in hexadecimal\"\npress \"OK\"\nanswer ok\nanswer ok");
  EXPECT_EQ(BoxesWith("The operation failed."), 1u);
  EXPECT_EQ(BoxesWith(kNotStored), 1u);
  EXPECT_EQ(Key(kUserInit), mine);
  EXPECT_EQ(view_.viewHex, 0u);
  EXPECT_TRUE(TakeQueuedCommands().empty());
  // Refused twice (the write, then its undoing: the delete of the key it made, after those
  // of the stage's slot and the stage): the user is told what stays.
  AddKeys("[-HKEY_USER_ROOT\\CORE\\REGEDIT]\n");
  host().FailService<host::svc::HostRegistrySetValue>(3);
  host().FailService<host::svc::HostRegistryDeleteKey>(3);
  Options("press \"OK\"\nanswer ok\nanswer ok\nanswer ok");
  EXPECT_EQ(BoxesWith("Some of the options were stored and could not be taken back."), 1u);
  EXPECT_EQ(Key(kUserInit), "[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:1\n");
}

// OK stores the options whole or not at all.  The dialog is run again with each registry
// call it makes refused in turn (but the closing of a key and the release of a hold, which
// change nothing), over
// the user's own copy of the options and over none: the copy is then as it was, the user
// told that nothing was stored, or as OK writes it.
TEST_F(OptionsDialogTest, EachRefusedCallLeavesTheOptionsAsTheyWereOrAsWritten) {
  const std::string steps = "select 2 in radio#1\npress \"Unsigned numbers in hexadecimal\"\npress \"OK\"";
  const std::string starts[] = {
      "", "[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewhex\"=string:\"no\"\n\"Fullstatus\"=signed:1\n"};
  host().area<sim::Script>().Allow(sim::UnscriptedBox);
  for (const std::string& start : starts) {
    // The boxes start as the view was before the dialog read the options into it.
    auto fresh = [&] {
      AddKeys("[-HKEY_USER_ROOT\\CORE\\REGEDIT]\n" + start);
      TakeQueuedCommands();
      view_.viewType = 1;
      view_.viewHex = view_.fullStatus = view_.systemWritable = 0;
      return Key(kUserInit);
    };
    const std::string before = fresh();
    const std::vector<int64_t> counted = host().CallCounts();
    Options(steps);
    const std::string written = Key(kUserInit);
    ASSERT_NE(written, before);
    ASSERT_NE(written.find("\"Viewhex\"=signed:1"), std::string::npos) << written;
    std::vector<int64_t> calls = host().CallCounts();
    for (size_t i = 0; i < calls.size(); ++i) calls[i] -= counted[i];
    for (size_t service = 0; service < calls.size(); ++service) {
      const std::string_view name = host::kServices[service].name;
      if (name.find("HostRegistry") != 0 || name == "HostRegistryCloseKey" || name == "HostRegistryRelease") continue;
      for (int64_t nth = 1; nth <= calls[service]; ++nth) {
        fresh();
        const size_t told = BoxesWith(kNotStored);
        host().FailServiceAt(static_cast<host::ServiceIndex>(service), static_cast<int>(nth), false);
        Options(steps);
        // Steps left over: the dialog was never there to take OK.
        const bool pressed = host().area<sim::Script>().TakePending().empty();
        host().ClearServiceFaults();
        const std::string after = Key(kUserInit);
        const std::string what = std::string(name) + " call " + std::to_string(nth) + " over " +
                                 (start.empty() ? "no copy" : "a copy");
        EXPECT_TRUE(after == before || after == written) << what << ":\n" << after;
        if (after != written && pressed) {
          EXPECT_EQ(BoxesWith(kNotStored) - told, 1u) << what;
        }
      }
    }
  }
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
