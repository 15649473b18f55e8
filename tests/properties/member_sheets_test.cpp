// The member entries (routines 16, 120 and 30): the type and host checks, the queued
// command of style V9, and the classic dialog with its buttons by kind and its end.
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "simhost/controls/controls.h"
#include "simhost/library/libraries.h"
#include "tests/support/host_test.h"
#include "tests/support/registry_values.h"
#include "tests/support/temp_folder.h"

namespace {

using zoltest::CallRoutine;

constexpr char kClass[] = R"({"table": {"label": "Students", "columns": [{"name": "Name"}]}})";

using zoltest::kPropertySheetKey;

class MemberSheetsTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    dir_.File("class.zoldat", "rows");
    dir_.File("class.zoldat.json", kClass);
    dir_.File("roster.zolview", "view");
    dir_.File("roster.zolview.json", kClass);
    host().area<sim::Libraries>().Attach("SCHOOL", dir_.Path());
  }
  void SetStyle(const std::string& style) { zoltest::SetRegistryText(kPropertySheetKey, "Style", style); }
  Status Member(std::string& libref, const std::string& name, const char* type, const char* mode = nullptr) {
    const CountedName member = zoltest::Counted(name);
    return CallRoutine<routine::PropSheetMember>(nullptr, libref.data(), &member, type, mode);
  }
  // The buttons' labels of the dialog of that title.
  std::vector<std::string> Buttons(const std::string& title) {
    std::vector<std::string> out;
    if (const sim::SimFrame* f = host().area<sim::Frames>().Made(title))
      for (const sim::SimControl* c : host().area<sim::Controls>().EverIn(*f))
        if (c->cls == ClassButton) out.push_back(c->text);
    return out;
  }
  zoltest::TempFolder dir_;
};

TEST_F(MemberSheetsTest, ABlankLibrefNamesWork) {
  host().area<sim::Libraries>().CreateCatalog(*host().area<sim::Libraries>().Find("WORK"), "NOTES", nullptr);
  std::string libref = "        ";
  Steps("\"Work.Notes Properties\": command \";END;\"");
  EXPECT_EQ(Member(libref, "NOTES", "CATALOG "), 0);
  EXPECT_EQ(libref, "WORK    ");
  EXPECT_EQ(Buttons("Work.Notes Properties"), std::vector<std::string>{"Close"});
}

TEST_F(MemberSheetsTest, TypesWithoutPropertiesAreRefusedWithAMessage) {
  std::string libref = "SCHOOL  ";
  Steps("answer ok");
  EXPECT_EQ(Member(libref, "STORE", "ITEMSTOR"), StatusFailed);
  ASSERT_FALSE(Transcript("box").empty());
  EXPECT_NE(Transcript("box").front().find("This kind of member has no properties to show."), std::string::npos);
}

// The host's check answers that a member of a read-only library is there to be shown
// only: the sheet opens all the same, in the classic form as in the queued one.
TEST_F(MemberSheetsTest, AMemberShownOnlyStillHasItsSheet) {
  zoltest::TempFolder fixed;
  fixed.File("class.zoldat", "rows");
  sim::LibraryTraits traits;
  traits.readOnly = true;
  ASSERT_NE(host().area<sim::Libraries>().Attach("FIXED", fixed.Path(), traits), nullptr);
  std::string libref = "FIXED   ";
  Steps("\"Fixed.Class Properties [Browse]\": press \"Cancel\"");
  EXPECT_EQ(Member(libref, "CLASS", "DATA    "), 0);
  EXPECT_NE(host().area<sim::Frames>().Made("Fixed.Class Properties [Browse]"), nullptr);
  EXPECT_TRUE(Transcript("box").empty());
  SetStyle("V9");
  EXPECT_EQ(Member(libref, "CLASS", "DATA    "), 0);
  EXPECT_EQ(TakeQueuedCommands().size(), 1u);
}

TEST_F(MemberSheetsTest, ButtonsByKindAndTheEndDecidesTheLabel) {
  std::string libref = "school  ";
  Steps("\"School.Class Properties\": row expand \"Label\" in 8206#1\n"
        "type \"Pupils\"\npress \"OK\"\n"
        "\"School.Class Properties\": press \"Cancel\"");
  EXPECT_EQ(Member(libref, "CLASS", "DATA    "), 0);
  EXPECT_EQ(Buttons("School.Class Properties"), (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_EQ(zoltest::ReadFile(dir_ / "class.zoldat.json"), kClass);
  Steps("\"School.Class Properties\": row expand \"Label\" in 8206#1\n"
        "type \"Pupils\"\npress \"OK\"\n"
        "\"School.Class Properties\": press \"OK\"");
  EXPECT_EQ(Member(libref, "CLASS", "TABLE   "), 0);
  EXPECT_EQ(nlohmann::json::parse(zoltest::ReadFile(dir_ / "class.zoldat.json"))["table"]["label"], "Pupils");
}

// The classic member dialogs by entry and kind: routine 16 titles the names with a capital,
// routine 30 in lower case and then a blank (no session suffix is set), and shows the
// columns first; members whose label may change get OK and Cancel, the others Close.
TEST_F(MemberSheetsTest, ClassicDialogsByEntryAndKind) {
  host().area<sim::Libraries>().CreateCatalog(*host().area<sim::Libraries>().Find("SCHOOL"), "NOTES", nullptr);
  const struct {
    bool data;  // routine 30, else 16
    const char* name;
    const char* type;
    const char* title;
    std::vector<std::string> buttons;
    const char* firstRow;  // a row of the tab shown first; null: none looked for
  } cases[] = {
      {false, "CLASS", "DATA    ", "School.Class Properties", {"OK", "Cancel"}, "Label"},
      {false, "ROSTER", "VIEW    ", "School.Roster Properties", {"OK", "Cancel"}, "Label"},
      {false, "NOTES", "CATALOG ", "School.Notes Properties", {"Close"}, nullptr},
      {true, "CLASS", "DATA    ", "school.class Properties ", {"OK", "Cancel"}, "Name"},
      {true, "ROSTER", "view    ", "school.roster Properties ", {"OK", "Cancel"}, "Name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string frame = "\"" + std::string(c.title) + "\": ";
    Steps((c.firstRow ? frame + "row select \"" + c.firstRow + "\" in 8206#1\n" : std::string()) + frame +
          "command \";CANCEL;\"");
    std::string libref = "SCHOOL  ", type = c.type;
    CountedName member = zoltest::Counted(c.name);
    EXPECT_EQ(c.data ? CallRoutine<routine::PropSheetDataMember>(nullptr, libref.data(), &member, type.data(), nullptr)
                     : CallRoutine<routine::PropSheetMember>(nullptr, libref.data(), &member, c.type, nullptr),
              0);
    EXPECT_EQ(Buttons(c.title), c.buttons);
    EXPECT_EQ(TakeFaults(), std::vector<std::string>{});
  }
}

TEST_F(MemberSheetsTest, ALongNameIsCheckedWholeThenRefusedByTheClassicDialog) {
  std::string libref = "SCHOOL  ";
  const std::string name(40, 'n');
  char type[] = "DATA    ";
  const MemberNameRef ref{static_cast<int16_t>(name.size()), name.data()};
  Steps("answer ok");
  EXPECT_EQ(CallRoutine<routine::PropSheetMemberRef>(nullptr, libref.data(), &ref, type, nullptr), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("library", "member check SCHOOL." + name + " (long name)"));
  EXPECT_NE(zoltest::FirstOf(Transcript("box")).find("longer than 32 characters"), std::string::npos);
}

TEST_F(MemberSheetsTest, StyleV9QueuesOneTokenAfterTheCheck) {
  SetStyle("v9");
  std::string libref = "SCHOOL  ";
  const std::string name = "a\"b;c";
  const MemberNameRef ref{static_cast<int16_t>(name.size()), name.data()};
  char type[] = "DATA    ";
  EXPECT_EQ(CallRoutine<routine::PropSheetMemberRef>(nullptr, libref.data(), &ref, type, nullptr), 0);
  EXPECT_TRUE(host().TranscriptHas("library", "member check SCHOOL.a\"b;c"));
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"DMPROPSHEET SCHOOL.\"a\"\"b;c\".DATA"});
  // An audit trail has its sheet too.
  const std::string trail = "trail";
  const MemberNameRef trailRef{static_cast<int16_t>(trail.size()), trail.data()};
  char audit[] = "AUDIT   ";
  EXPECT_EQ(CallRoutine<routine::PropSheetMemberRef>(nullptr, libref.data(), &trailRef, audit, nullptr), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"DMPROPSHEET SCHOOL.\"trail\".AUDIT"});
  // A refused check queues nothing.
  std::string unknown = "NOLIB   ";
  Steps("answer ok");
  EXPECT_EQ(Member(unknown, "X", "DATA    "), StatusLibraryNotAssigned);
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

}  // namespace
