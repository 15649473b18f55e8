// The window: its size and place, its buttons, its pages and their rows, its result.
#include <string>
#include <vector>

#include "host/files.h"
#include "simhost/registry/type_icons.h"
#include "tests/explorer_options/options_fixture.h"

namespace {

using zoltest::kOptionsTitle;
using Rows = std::vector<std::string>;

// Adds nothing to the fixture, so VIEW has no icon here and page 1 opens with two rows, CATALOG
// and TABLE.
class OptionsWindowTest : public zoltest::OptionsTest {};

TEST_F(OptionsWindowTest, StandsCentredOnItsParentAtItsSavedOrDefaultSize) {
  // The parent: 30 x 100 at 5,10.
  struct Case {
    const char* what;
    bool saved, fixed;
    int32_t rows, columns, row, column;
  } cases[] = {
      {"saved size", true, false, 28, 80, 6, 20},
      {"default size", false, false, 24, 60, 8, 30},
      {"default on the fixed-size display", false, true, 24, 70, 8, 25},
  };
  // Centred means moved in by half of what the parent has to spare: 80 of 100 columns leave 20, so
  // the column is 10 + 10 = 20, and 28 of 30 rows give 5 + 1 = 6. The order of the cases matters,
  // as the removed size and the display's flag both stay for those after.
  for (const Case& c : cases) {
    if (!c.saved) {
      // The system layer takes writes only for as long as the removal needs.
      registry().SetWritable(sim::RegistryView::System, true);
      registry().RemoveAt({sim::RegistryView::System, {"CORE", "WINDOWS", "SIZES", "Explorer Options Window"}}, true);
      registry().SetWritable(sim::RegistryView::System, false);
    }
    if (c.fixed) display().flags |= DisplayFixedSize;
    EXPECT_EQ(Open(""), StatusCancelled) << c.what;
    EXPECT_EQ(seen_.frame.rows, c.rows) << c.what;
    EXPECT_EQ(seen_.frame.columns, c.columns) << c.what;
    EXPECT_EQ(seen_.frame.row, c.row) << c.what;
    EXPECT_EQ(seen_.frame.column, c.column) << c.what;
  }
  ExpectUnscripted(0);
}

TEST_F(OptionsWindowTest, TheFixedSizeDisplayMeasuresTheButtonsInCells) {
  display().flags |= DisplayFixedSize;
  const int32_t cw = display().cellWidth, ch = display().cellHeight;
  ASSERT_EQ(Open(""), StatusCancelled);
  const int32_t w = 6 * cw, gap = 2 * cw;  // "Cancel" is the longest of the three labels
  EXPECT_EQ(seen_.okWidth, w);
  EXPECT_EQ(seen_.okHeight, ch);
  // Help stands two places to the right of OK, with Cancel between them. Each place is a button
  // and a gap, 8 cells, so the distance is 16 cell widths.
  EXPECT_EQ(seen_.helpX - seen_.okX, 2 * (gap + w));
  // The list leaves six cell heights for the rows below it.
  EXPECT_GT(seen_.listHeight, 0);
}

TEST_F(OptionsWindowTest, EndsByItsCommands) {
  struct Case {
    const char* last;
    Status result;
  } cases[] = {{"press \"OK\"", 0}, {"close", StatusCancelled}, {"press \"Cancel\"", StatusCancelled},
               {"command \";CANCEL;\"", StatusCancelled}};
  for (const Case& c : cases) {
    // Starts at 9, so the 0 expected below shows that the window itself writes the flag, even when
    // it is cancelled.
    uint32_t flag = 9;
    EXPECT_EQ(Open("", c.last, &flag), c.result) << c.last;
    EXPECT_EQ(flag, 0u) << c.last;
  }
  ExpectUnscripted(0);
}

TEST_F(OptionsWindowTest, EachPageEnablesItsButtons) {
  struct Case {
    int32_t page;
    bool addGreyed, modifyGreyed, toggleGreyed;
  } cases[] = {{1, true, false, false}, {2, true, false, false}, {3, false, false, false}, {4, false, true, true}};
  for (const Case& c : cases) {
    // The window opens on page 1, so that page needs no step.
    ASSERT_EQ(Open(c.page == 1 ? "" : "select " + std::to_string(c.page) + " in choice#1"), StatusCancelled);
    EXPECT_EQ(seen_.tab, c.page);
    EXPECT_EQ(seen_.addGreyed, c.addGreyed) << c.page;
    EXPECT_EQ(seen_.modifyGreyed, c.modifyGreyed) << c.page;
    EXPECT_EQ(seen_.toggleGreyed, c.toggleGreyed) << c.page;
    // Remove stays enabled on all four pages though no row is selected; pressing it then only
    // brings up a box.
    EXPECT_FALSE(seen_.resetGreyed) << c.page;
  }
}

TEST_F(OptionsWindowTest, TheCurrentTabClickedAgainDoesNotRefill) {
  // A refill loses the selection, so a row still selected shows that the list was left alone. The
  // second opening moves to page 2 and finds none selected.
  ASSERT_EQ(Open("select 2 in list#1\nselect 1 in choice#1"), StatusCancelled);
  EXPECT_EQ(seen_.selected, std::vector<int32_t>{2});
  ASSERT_EQ(Open("select 2 in list#1\nselect 2 in choice#1"), StatusCancelled);
  EXPECT_TRUE(seen_.selected.empty());
}

TEST_F(OptionsWindowTest, TypePagesListTheTypesWithOrWithoutAnIcon) {
  struct Case {
    const char* steps;
    Rows rows;
    std::string label;
  } cases[] = {
      // Members: DATA is listed, and looked up, as TABLE.
      {"", {"CATALOG |Catalog|10", "TABLE   |Data table|6"}, "Types with an icon of their own:"},
      {"press checkbox#1",
       {"ITEMSTOR|Item store|99", "MDDB    |Multidimensional database|99", "VIEW    |Data view|99"},
       "Types without an icon of their own:"},
      // Entries: a text without "/" has no description.
      {"select 2 in choice#1", {"HELP    |Help text|71", "SOURCE  |Source program|70"}, ""},
      {"select 2 in choice#1\npress checkbox#1",
       {"FOLDER  ||99", "FORMAT  |Format|99", "LOG     |Log text|99", "OUTPUT  |Output text|99"}, ""},
      // Files: the "*" key only while the box is set, as the unknown type.
      {"select 3 in choice#1", {"HTML|HTML Files|26", "TXT|TXT Files|23", "ZOL|ZOL Files|662"}, ""},
      {"select 3 in choice#1\npress checkbox#1", {"*|UNKNOWN Files|99"}, ""},
  };
  // The box set turns the list round to the types without an icon, which all show 99. An empty
  // label in a case means that the label is not compared.
  for (const Case& c : cases) {
    ASSERT_EQ(Open(c.steps), StatusCancelled);
    EXPECT_EQ(seen_.rows, c.rows) << c.steps;
    if (!c.label.empty()) {
      EXPECT_EQ(seen_.label, c.label) << c.steps;
    }
  }
}

TEST_F(OptionsWindowTest, TheRootPageKeepsTheBoxClearButNotItsState) {
  // Page 4 shows the box clear, with the label that goes with it, though it was set on page 1.
  ASSERT_EQ(Open("press checkbox#1\nselect 4 in choice#1"), StatusCancelled);
  EXPECT_FALSE(seen_.toggleSet);
  EXPECT_EQ(seen_.label, "Types with an icon of their own:");
  ASSERT_EQ(Open("press checkbox#1\nselect 4 in choice#1\nselect 1 in choice#1"), StatusCancelled);
  // Back on page 1 the box is set again, and the three rows are the types without an icon:
  // ITEMSTOR, MDDB and VIEW.
  EXPECT_TRUE(seen_.toggleSet);
  EXPECT_EQ(seen_.rows.size(), 3u);
}

TEST_F(OptionsWindowTest, TheRootPageListsTheKeysInOrderLessTheHiddenOnes) {
  const Rows all = {"File Shortcuts|On|156", "Favorite Folders|Off|523", "Libraries|On|156", "Extensions|Off|523",
                    "Results|Off|523"};
  ASSERT_EQ(Open("select 4 in choice#1"), StatusCancelled);
  EXPECT_EQ(seen_.rows, all);

  // From here each setting stays for the openings that follow, so the last one has both the option
  // and the fixed-size display.
  SetSolutions("1");
  ASSERT_EQ(Open("select 4 in choice#1"), StatusCancelled);
  Rows withSolutions = all;
  withSolutions.push_back("SOLUTIONS|Off|523");
  EXPECT_EQ(seen_.rows, withSolutions);

  display().flags |= DisplayFixedSize;
  ASSERT_EQ(Open("select 4 in choice#1"), StatusCancelled);
  // The fixed-size display hides Favorite Folders, the second row, while SOLUTIONS stays listed
  // because its option is still set.
  withSolutions.erase(withSolutions.begin() + 1);
  EXPECT_EQ(seen_.rows, withSolutions);
}

TEST_F(OptionsWindowTest, OnlyDataBeginningWithOnShowsOn) {
  // Icon 156 marks a node that is on and 523 any other. The match is by case and on the beginning
  // alone: "On and on" gets 156, while "on", "maybe" and empty data get 523. The text is shown as
  // it is stored.
  InitKeys({{"Results", "Off"}, {"Extensions", ""}, {"Libraries", "maybe"}, {"Other", "On and on"}, {"Filerefs", "on"}});
  ASSERT_EQ(Open("select 4 in choice#1"), StatusCancelled);
  EXPECT_EQ(seen_.rows, (Rows{"Results|Off|523", "Extensions||523", "Libraries|maybe|523", "Other|On and on|156",
                              "File Shortcuts|on|523"}));
}

TEST_F(OptionsWindowTest, AnInitKeyThatCannotBeOpenedIsShownAndLeavesTheListEmpty) {
  registry().FailKeyPath("CORE\\EXPLORER\\INIT", StatusKeyNotFound);
  // The ok closes the box that reports the failed open. The window itself stays up with an empty
  // page, and only the closing step ends it.
  ASSERT_EQ(Open("select 4 in choice#1\nanswer ok"), StatusCancelled);
  EXPECT_TRUE(seen_.rows.empty());
  EXPECT_TRUE(host().TranscriptHas("box", "registry key was not found"));
}

}  // namespace
