// Add, Modify and Reset on the type pages, and the list's pop-up menu and double-click.
#include <string>
#include <vector>

#include "host/files.h"
#include "simhost/registry/type_icons.h"
#include "tests/explorer_options/options_fixture.h"
#include "tests/support/registry_values.h"

namespace {

using Rows = std::vector<std::string>;

// Scripts here name rows by number, so they rest on page 1's order: CATALOG is 1, TABLE 2 and VIEW
// 3. VIEW is there only because SetUp gives it an icon; without that, every "select 3 in list#1"
// would have no row to act on.
class OptionsActionsTest : public zoltest::OptionsTest {
 protected:
  // VIEW gets an icon of the user's: page 1 then lists CATALOG, TABLE and VIEW.
  void SetUp() override {
    OptionsTest::SetUp();
    // The type's name is padded with blanks to 8 bytes, as the editor in the fixture pads it
    // before storing.
    ASSERT_EQ(sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Members, "VIEW    ", 500), 0);
  }
  // Asks the registry, not the list, so a test can tell what is stored from what is shown. A type
  // left without an icon gives NoIcon.
  int32_t MemberIcon(const char* type8) { return sim::LookupTypeIcon(registry(), sim::TypeIconKind::Members, type8); }
  // The items of the latest pop-up menu as the transcript shows them.
  std::string Menu() {
    std::string last;
    // Lines with " -> " are passed over, and each other menu line replaces the one before. The
    // transcript grows over several openings in one test, so only the last menu may count.
    for (const std::string& line : Transcript("menu"))
      if (line.find(" -> ") == std::string::npos) last = line;
    // Keeps what follows the first colon, its leading blank included, which is why the expected
    // texts begin with a blank. With no menu line at all, npos + 1 wraps to 0 and the result is
    // empty.
    return last.substr(last.find(':') + 1);
  }
};

// The list with the box clear holds only types that have an icon, so taking VIEW's away also drops
// its row. "Close" beside a greyed Cancel is the window's changed state.
TEST_F(OptionsActionsTest, ResetRemovesTheUsersIconAfterAsking) {
  ASSERT_EQ(Open("select 3 in list#1\npress \"Remove\"\nanswer ok"), StatusCancelled);
  EXPECT_EQ(MemberIcon("VIEW    "), NoIcon);
  EXPECT_EQ(seen_.rows, (Rows{"CATALOG |Catalog|10", "TABLE   |Data table|6"}));
  EXPECT_EQ(seen_.ok, "Close");
  EXPECT_TRUE(seen_.cancelGreyed);
  EXPECT_TRUE(host().TranscriptHas("box", "Do you want to remove it?"));
}

// An icon the system registers is removed as the user's is: the type shows none after,
// by the button or the list's menu.
TEST_F(OptionsActionsTest, RemoveTakesAwayAnIconTheSystemRegisters) {
  for (const char* steps : {"select 2 in list#1\npress \"Remove\"\nanswer ok",
                            "select 2 in list#1\npopup list#1\npick 3\nanswer ok"}) {
    // The second pass needs TABLE as the first one found it. Dropping the user's key for it lets
    // the system's icon 6 show again, which the next assertion checks before the window opens.
    registry().RemoveAt({sim::RegistryView::User, {"CORE", "EXPLORER", "ICONS", "MEMBERS", "TABLE"}}, true);
    ASSERT_EQ(MemberIcon("TABLE   "), 6);
    ASSERT_EQ(Open(steps), StatusCancelled) << steps;
    EXPECT_EQ(MemberIcon("TABLE   "), NoIcon) << steps;
    EXPECT_EQ(seen_.rows, (Rows{"CATALOG |Catalog|10", "VIEW    |Data view|500"})) << steps;
  }
}

TEST_F(OptionsActionsTest, ResetCancelledChangesNothing) {
  ASSERT_EQ(Open("select 3 in list#1\npress \"Remove\"\nanswer cancel"), StatusCancelled);
  EXPECT_EQ(MemberIcon("VIEW    "), 500);
  EXPECT_EQ(seen_.rows.size(), 3u);
  // The button still reads "OK", so a question answered with cancel does not put the window in its
  // changed state.
  EXPECT_EQ(seen_.ok, "OK");
}

TEST_F(OptionsActionsTest, ResetOfATypeWithoutAnIconStoresNothingButCountsAsAChange) {
  // The icon goes after the list was filled and before Remove is pressed, so row 3 still shows an
  // icon that is no longer stored.
  Midway([this] { sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Members, "VIEW    ", NoIcon); },
         "press \"Remove\"\nanswer ok");
  ASSERT_EQ(Open("select 3 in list#1"), StatusCancelled);
  EXPECT_EQ(seen_.rows.size(), 3u);  // not refilled
  // The button counts this as a change though nothing was left to remove. The menu's item, met
  // with the same state in RemovingAMissingIconByMenuChangesNothing, does not.
  EXPECT_EQ(seen_.ok, "Close");
  EXPECT_TRUE(seen_.cancelGreyed);
}

// A key of the file-type menus whose name no type has (longer than 8 bytes, or with a
// trailing blank) is listed once, as itself, among the types without an icon, and every
// act on its row is refused: its first 8 bytes name another key's type, MARKDOWN, whose
// icon and menu stay as they are.
TEST_F(OptionsActionsTest, AFileTypeKeyNoTypeNamesStandsForNoOtherType) {
  for (const char* key : {"MARKDOWNX", "MARKDOWN "}) {
    // Clears what the pass before left under the file-type menus, so that each key is tried beside
    // a fresh MARKDOWN.
    registry().RemoveAt({sim::RegistryView::User, {"CORE", "EXPLORER", "MENUS", "FILES"}}, true);
    registry().CreatePath({sim::RegistryView::User, {"CORE", "EXPLORER", "MENUS", "FILES", "MARKDOWN"}}, nullptr);
    // MARKDOWN gets a menu and icon 501 of its own, so that an act which cut the longer key to 8
    // bytes would find a real type to change.
    ASSERT_TRUE(zoltest::SetRegistryText("CORE\\EXPLORER\\MENUS\\FILES\\MARKDOWN", "1;&Read", "READ '%s'",
                                         sim::RegistryView::User));
    ASSERT_EQ(sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Files, "MARKDOWN", 501), 0);
    registry().CreatePath({sim::RegistryView::User, {"CORE", "EXPLORER", "MENUS", "FILES", "MARKDOWNX"}}, nullptr);
    if (std::string(key) != "MARKDOWNX") {
      registry().RemoveAt({sim::RegistryView::User, {"CORE", "EXPLORER", "MENUS", "FILES", "MARKDOWNX"}}, true);
      registry().CreatePath({sim::RegistryView::User, {"CORE", "EXPLORER", "MENUS", "FILES", key}}, nullptr);
    }
    // The first opening looks at the types with an icon: MARKDOWN is there with 501, and the
    // unusable key is not.
    ASSERT_EQ(Open("select 3 in choice#1"), StatusCancelled) << key;
    EXPECT_EQ(seen_.rows, (Rows{"HTML|HTML Files|26", "MARKDOWN|MARKDOWN Files|501", "TXT|TXT Files|23",
                                "ZOL|ZOL Files|662"}))
        << key;
    const std::string unusable = std::string(key) + "|Not used: a type's name has at most 8 characters and no trailing blank|99";
    // Its Remove button and menu item are greyed, as for every type without an icon.
    for (const char* act :
         {"press \"Modify...\"\nanswer ok", "popup list#1\npick 2\nanswer ok", "activate 2 in list#1\nanswer ok"}) {
      // Open does not clear the recorded calls, so each act starts with none and the check for an
      // empty list speaks of this act alone.
      calls_.clear();
      // The transcript keeps the boxes of earlier acts. Their number before the opening is also
      // the index of the first box this act shows, which is read below.
      const size_t boxes = Transcript("box").size();
      ASSERT_EQ(Open(std::string("select 3 in choice#1\npress checkbox#1\nselect 2 in list#1\n") + act),
                StatusCancelled)
          << key << ": " << act;
      EXPECT_EQ(seen_.rows, (Rows{"*|UNKNOWN Files|99", unusable})) << key << ": " << act;
      EXPECT_TRUE(calls_.empty()) << key << ": " << act;
      ASSERT_GT(Transcript("box").size(), boxes) << key << ": " << act;
      EXPECT_NE(Transcript("box")[boxes].find("No file has this type"), std::string::npos) << key << ": " << act;
      EXPECT_EQ(seen_.ok, "OK") << key << ": " << act;
    }
    EXPECT_EQ(sim::LookupTypeIcon(registry(), sim::TypeIconKind::Files, "MARKDOWN"), 501) << key;
  }
}

// The icon a row showed is the one Remove takes away: one another session set since is
// left, the user is told, and the list shows the type as it is now.
TEST_F(OptionsActionsTest, AnIconChangedSinceTheListShowedItIsNotRemoved) {
  // The first ok answers the question whether to remove the icon, the second the box that tells of
  // the other session's change.
  for (const char* steps : {"press \"Remove\"\nanswer ok\nanswer ok", "popup list#1\npick 3\nanswer ok\nanswer ok"}) {
    // The pass before ended with 510 stored, so 500 is set again for the list to show.
    ASSERT_EQ(sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Members, "VIEW    ", 500), 0);
    Midway([this] { sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Members, "VIEW    ", 510); }, steps);
    ASSERT_EQ(Open("select 3 in list#1"), StatusCancelled) << steps;
    EXPECT_EQ(MemberIcon("VIEW    "), 510) << steps;
    EXPECT_TRUE(host().TranscriptHas("box", "The type's icon was changed in another session")) << steps;
    EXPECT_EQ(seen_.rows.at(2), "VIEW    |Data view|510") << steps;
    EXPECT_EQ(seen_.ok, "OK") << steps;
  }
}

TEST_F(OptionsActionsTest, NothingSelectedIsToldAndChangesNothing) {
  ASSERT_EQ(Open("press \"Modify...\"\nanswer ok\npress \"Remove\"\nanswer ok"), StatusCancelled);
  EXPECT_EQ(Transcript("box").size(), 4u);  // two boxes, each shown and answered
  EXPECT_TRUE(host().TranscriptHas("box", "Select a row first."));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(seen_.ok, "OK");
}

TEST_F(OptionsActionsTest, AddOnTheFilePageSelectsTheNewType) {
  store_ = true;
  storeType_ = "CSVX";
  ASSERT_EQ(Open("select 3 in choice#1\npress \"Add...\""), StatusCancelled);
  ASSERT_EQ(calls_.size(), 1u);
  // The window hands the editor mode 1 for Add, with an empty type and NoIcon, and mode 0 for
  // Modify, with the selected row's values.
  EXPECT_EQ(calls_[0].mode, 1);
  EXPECT_EQ(calls_[0].type, "");
  EXPECT_EQ(calls_[0].icon, NoIcon);
  EXPECT_EQ(seen_.rows, (Rows{"CSVX|CSVX Files|700", "HTML|HTML Files|26", "TXT|TXT Files|23",
                              "ZOL|ZOL Files|662"}));
  // CSVX comes before HTML, so the new type's row is number 1. Nothing was selected before, so the
  // selection comes from the name the editor wrote back.
  EXPECT_EQ(seen_.selected, std::vector<int32_t>{1});
  EXPECT_EQ(seen_.ok, "Close");
}

TEST_F(OptionsActionsTest, ModifySelectsTheSameRowNumberAgain) {
  // No storeType_ is needed: in mode 0 the editor stores icon 700 for the type it was handed, here
  // in place of TABLE's 6.
  store_ = true;
  ASSERT_EQ(Open("select 2 in list#1\npress \"Modify...\""), StatusCancelled);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].mode, 0);
  EXPECT_EQ(calls_[0].type, "TABLE   ");
  EXPECT_EQ(calls_[0].description, "Data table");
  EXPECT_EQ(calls_[0].icon, 6);
  EXPECT_EQ(seen_.rows.at(1), "TABLE   |Data table|700");
  EXPECT_EQ(seen_.selected, std::vector<int32_t>{2});
  EXPECT_EQ(seen_.ok, "Close");
}

TEST_F(OptionsActionsTest, AnEditorThatStoresNothingLeavesTheWindowAsItWas) {
  // With store_ left false by SetUp, the editor records the call and returns 0 without touching
  // the changed flag. The window goes by that flag, not by the result.
  ASSERT_EQ(Open("select 2 in list#1\npress \"Modify...\""), StatusCancelled);
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(seen_.selected, std::vector<int32_t>{2});  // not refilled
  EXPECT_EQ(seen_.ok, "OK");
}

TEST_F(OptionsActionsTest, TheMenuGreysWhatCannotApply) {
  struct Case {
    const char* steps;
    std::string items;
  } cases[] = {
      {"popup list#1", R"( "Add..." (greyed), "Modify..." (greyed), "Remove Icon" (greyed))"},
      {"select 1 in list#1\npopup list#1", R"( "Add..." (greyed), "Modify...", "Remove Icon")"},
      {"select 3 in choice#1\nselect 1 in list#1\npopup list#1", R"( "Add...", "Modify...", "Remove Icon")"},
      {"press checkbox#1\nselect 1 in list#1\npopup list#1", R"( "Add..." (greyed), "Modify...", "Remove Icon" (greyed))"},
      {"select 4 in choice#1\npopup list#1", R"( "Switch On" (greyed), "Switch Off" (greyed))"},
      {"select 4 in choice#1\nselect 1 in list#1\npopup list#1", R"( "Switch On", "Switch Off")"},
  };
  // Add is open to page 3 alone of the type pages, Modify needs a selected row, and Remove Icon
  // also needs the box clear. Page 4 has a menu of two items instead, both greyed until a row is
  // selected.
  for (const Case& c : cases) {
    ASSERT_EQ(Open(std::string(c.steps) + "\npick none"), StatusCancelled) << c.steps;
    EXPECT_EQ(Menu(), c.items) << c.steps;
  }
}

TEST_F(OptionsActionsTest, RemovingAMissingIconByMenuChangesNothing) {
  // Item 3 of the menu is "Remove Icon". The row still shows 500 when it is picked, as the icon is
  // taken away only after the steps have selected the row.
  Midway([this] { sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Members, "VIEW    ", NoIcon); },
         "popup list#1\npick 3\nanswer ok");
  ASSERT_EQ(Open("select 3 in list#1"), StatusCancelled);
  EXPECT_EQ(seen_.rows.size(), 3u);  // not refilled
  EXPECT_EQ(seen_.selected, std::vector<int32_t>{3});
  EXPECT_EQ(seen_.ok, "OK");
}

TEST_F(OptionsActionsTest, RemovingAnIconByMenuRefills) {
  ASSERT_EQ(Open("select 3 in list#1\npopup list#1\npick 3\nanswer ok"), StatusCancelled);
  EXPECT_EQ(MemberIcon("VIEW    "), NoIcon);
  EXPECT_EQ(seen_.rows.size(), 2u);
}

TEST_F(OptionsActionsTest, ModifyByMenuOrDoubleClickKeepsTheRowNumber) {
  store_ = true;
  for (const char* steps : {"select 1 in list#1\npopup list#1\npick 2", "activate 1 in list#1"}) {
    // Both passes work on the same registry, so the second finds CATALOG already at 700. The calls
    // are cleared to count one for each way of asking.
    calls_.clear();
    ASSERT_EQ(Open(steps), StatusCancelled) << steps;
    ASSERT_EQ(calls_.size(), 1u) << steps;
    EXPECT_EQ(calls_[0].type, "CATALOG ") << steps;
    EXPECT_EQ(seen_.rows.at(0), "CATALOG |Catalog|700") << steps;
    EXPECT_EQ(seen_.selected, std::vector<int32_t>{1}) << steps;
  }
}

}  // namespace
