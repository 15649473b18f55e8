/*
 * Drives the icon selector window by script and checks what it shows, what it answers and what it
 * remembers. Open runs the routine: the scripted steps come first, then a feeder copies the window
 * into seen_ and supplies the user's last action, which ends the dialog. The routine's result is
 * the chosen icon's number, or -1 when nothing was chosen. The chosen view goes through the
 * registry, so it outlives a window and even a restart of the host. Each Open resets seen_, so the
 * checks must come before the next one.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/icons.h"
#include "host/registry.h"
#include "simhost/registry/registry.h"
#include "simhost/siblings/icon_table.h"
#include "simhost/siblings/siblings.h"
#include "tests/support/host_test.h"
#include "tests/support/registry_values.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;

// The window is found by this title, both while it is open and after it has closed.
constexpr char kTitle[] = "Select an Icon";

// The window as it stood when the user had done the steps.
struct Seen {
  // Stays false when no window was found, as the other fields keep their starting values.
  bool shown = false;
  std::vector<std::string> groups;
  int32_t group = 0;             // the chooser's item, 1-based
  std::vector<std::string> rows;  // "name key icon"
  std::vector<int32_t> selected;
  int32_t top = 0;  // the list's first row in view
  // -1 means that no list was looked at; the views themselves are numbered 0 to 3.
  int32_t view = -1;
  bool okGreyed = false;
};

class IconSelectorTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The siblings supply the icon table the selector reads; without them there would be no groups
    // to show.
    sim::InstallSiblings(host());
  }
  // Runs the selector: the steps, then the window is looked at and the user does `last`.
  int32_t Open(int32_t initial, const std::string& steps = "", const std::string& last = "close",
               HostFrame* parent = nullptr) {
    seen_ = Seen{};
    if (!steps.empty()) Steps(steps);
    bool looked = false;
    // The first call looks at the window and returns the last action; a later call has nothing
    // more to give. The lambda is mutable because it keeps its own copy of the flag between calls.
    host().area<sim::Script>().SetFeeder([this, last, looked]() mutable -> std::optional<sim::Step> {
      if (looked) return std::nullopt;
      looked = true;
      Look();
      return sim::ParseStep(last).step;
    });
    const int32_t result = CallRoutine<routine::IconSelector>(parent, initial);
    // The feeder holds this fixture, so it is taken away as soon as the routine is back.
    host().area<sim::Script>().SetFeeder(nullptr);
    return result;
  }

  // Tells the controls apart by class, and the OK button by its text too. The window must still be
  // open, so this runs from the feeder and not after the routine returns.
  void Look() {
    sim::SimFrame* f = Frame(kTitle);
    if (!f) return;
    seen_.shown = f->shown;
    for (sim::SimControl* c : host().area<sim::Controls>().In(*f)) {
      if (c->cls == ClassChoice) {
        seen_.groups = c->items.ToVector();
        seen_.group = c->chosen;
      } else if (c->cls == ClassList) {
        seen_.view = c->viewMode;
        seen_.top = c->topRow;
        for (size_t i = 0; i < c->rows.size(); ++i) {
          const sim::ListRow& r = c->rows[i];
          seen_.rows.push_back(r.cells.at(0) + " " + r.cells.at(1) + " " + std::to_string(r.icon));
          // Rows are counted from 0 here but kept from 1, as the script steps and the chooser
          // count them.
          if (r.selected) seen_.selected.push_back(static_cast<int32_t>(i + 1));
        }
      } else if (c->cls == ClassButton && c->text == "OK") {
        seen_.okGreyed = c->greyed;
      }
    }
  }

  // Writes to the user's view of the registry, while StoredView reads the merged one, as a reader
  // of the setting would find it.
  void StoreView(int32_t view) {
    zoltest::SetRegistryNumber("CORE\\EXPLORER\\CONFIGURATION", "Icon Selector View", view, sim::RegistryView::User);
  }
  int32_t StoredView() {
    sim::RegistryKeyPath key{sim::RegistryView::Merged, {"CORE", "EXPLORER", "CONFIGURATION"}};
    sim::RegistryTree tree;
    if (host().area<sim::Registry>().Snapshot(key, false, &tree) != 0) return -1;
    // A value of another type or size counts as absent and gives -1, so a test also notices a
    // setting stored in the wrong form.
    for (const auto& v : tree.values)
      if (v.name == "Icon Selector View" && v.type == RegistrySigned && v.data.size() == 4) {
        int32_t view = 0;
        std::memcpy(&view, v.data.data(), 4);
        return view;
      }
    return -1;
  }

  Seen seen_;
};

const std::vector<std::string> kTableGroups = {"Folders", "Documents", "Data", "Programs"};

TEST_F(IconSelectorTest, OpensOnTheInitialIconsGroup) {
  // Icon 203 is the third of group 2, so row 3 is selected and brought to the top. With three
  // custom icons the numbers run from 1025 to 1027; 1028 belongs to no group, and the window opens
  // on group 1 with nothing selected and OK greyed.
  struct Case {
    const char* what;
    int32_t customIcons;
    int32_t initial;
    int32_t group;
    std::vector<int32_t> selected;
    int32_t top;  // the initial icon's row is brought into view
    bool okGreyed;
    size_t groups;
  } cases[] = {
      {"an icon in no group", 0, 999, 1, {}, 1, true, 4},
      {"no initial icon", 0, -1, 1, {}, 1, true, 4},
      {"an icon of the second group", 0, 203, 2, {3}, 3, false, 4},
      {"the first custom icon", 3, CustomIconFirst, 5, {1}, 1, false, 5},
      {"the last custom icon", 3, CustomIconFirst + 2, 5, {3}, 3, false, 5},
      {"a custom icon past the count", 3, CustomIconFirst + 3, 1, {}, 1, true, 5},
      {"a custom number without custom icons", 0, CustomIconFirst, 1, {}, 1, true, 4},
  };
  for (const Case& c : cases) {
    host().area<sim::Frames>().display().customIcons = c.customIcons;
    EXPECT_EQ(Open(c.initial), -1) << c.what;
    EXPECT_TRUE(seen_.shown) << c.what;
    EXPECT_EQ(seen_.groups.size(), c.groups) << c.what;
    EXPECT_EQ(seen_.group, c.group) << c.what;
    EXPECT_EQ(seen_.selected, c.selected) << c.what;
    EXPECT_EQ(seen_.top, c.top) << c.what;
    EXPECT_EQ(seen_.okGreyed, c.okGreyed) << c.what;
  }
  // The last case has no custom icons, so the list of groups ends with the table's own.
  EXPECT_EQ(zoltest::LastOf(seen_.groups), "Programs");
}

// OK is available while the list names a row, and greyed again when it names none.
TEST_F(IconSelectorTest, OkFollowsTheListsSelection) {
  for (const auto& [steps, greyed] : {std::pair<const char*, bool>{"select 2 in list#1", false},
                                      {"select 2 in list#1\nselect none in list#1", true}}) {
    Open(-1, steps);
    EXPECT_EQ(seen_.okGreyed, greyed) << steps;
  }
}

TEST_F(IconSelectorTest, ListsAGroupsIconsAndTheCustomIcons) {
  host().area<sim::Frames>().display().customIcons = 2;
  Open(-1);
  EXPECT_EQ(seen_.groups, (std::vector<std::string>{"Folders", "Documents", "Data", "Programs", "Custom Icons"}));
  // Names keep their first character and lose the capitals of the rest.
  EXPECT_EQ(seen_.rows, (std::vector<std::string>{"Folder 101 101", "Open folder 102 102", "Shared folder 103 103",
                                                  "Library 104 104", "Catalog 105 105"}));
  // The table has four groups, so the custom icons are item 5 of the chooser. They are numbered
  // from 1 in their names and from 1025 as icons.
  Open(-1, "select 5 in choice#1");
  EXPECT_EQ(seen_.rows, (std::vector<std::string>{"Custom icon 1 1025 1025", "Custom icon 2 1026 1026"}));
  Open(-1, "select 4 in choice#1");
  EXPECT_EQ(seen_.rows.size(), 4u);
  EXPECT_EQ(seen_.rows[3], "Source 404 404");
}

TEST_F(IconSelectorTest, AnswersTheIconChosen) {
  struct Case {
    const char* steps;
    const char* last;
    int32_t result;
  } cases[] = {
      {"", "press \"OK\"", -1},  // greyed: nothing pressed, the host closes
      {"select 2 in list#1", "press \"OK\"", 102},
      {"select 2 in list#1\nselect none in list#1", "press \"OK\"", -1},
      {"select 2 in list#1", "press \"Cancel\"", -1},
      {"select 3 in list#1", "command \";END;\"", -1},  // only OK and a double click choose
      {"select 3 in list#1", "close", -1},
      {"select 2 in choice#1\nselect 4 in list#1", "press \"OK\"", 204},
  };
  for (const Case& c : cases) {
    // A greyed OK cannot be pressed, so the selector is left waiting with no script. That wait is
    // expected here and would otherwise count as a fault.
    if (std::string(c.steps).empty()) ExpectUnscripted(sim::UnscriptedWait);
    EXPECT_EQ(Open(-1, c.steps, c.last), c.result) << c.steps << " / " << c.last;
    // No command may be left over for whatever runs after the window.
    EXPECT_TRUE(TakeQueuedCommands().empty()) << c.steps;
  }
}

TEST_F(IconSelectorTest, StandsCentredOnTheDisplayWhenItHasAParent) {
  // Both centred places fit a display of 40 rows by 120 columns: (40 - 18) / 2 + 1 = 12 and (120 -
  // 40) / 2 + 1 = 41. With small cells the window takes more of them, 28 by 60, which gives row 7
  // and column 31.
  struct Case {
    const char* what;
    int32_t cellWidth, cellHeight;
    bool parent;
    const char* geometry;  // rows x columns at row, column
  } cases[] = {
      {"a parent", 8, 16, true, "18x40 at 12,41"},
      {"no parent", 8, 16, false, "18x40 at 1,1"},
      {"small cells", 6, 12, true, "28x60 at 7,31"},
  };
  for (const Case& c : cases) {
    auto& display = host().area<sim::Frames>().display();
    display.cellWidth = c.cellWidth;
    display.cellHeight = c.cellHeight;
    zoltest::TestFrame parent;
    Open(-1, "", "close", c.parent ? parent.get() : nullptr);
    // The record is read after the routine has returned, when the window has already closed.
    const sim::SimFrame* f = host().area<sim::Frames>().Made(kTitle);
    ASSERT_NE(f, nullptr) << c.what;
    const HostFrame& r = f->record;
    EXPECT_EQ(std::to_string(r.rows) + "x" + std::to_string(r.columns) + " at " + std::to_string(r.row) + "," +
                  std::to_string(r.column),
              c.geometry)
        << c.what;
  }
}

TEST_F(IconSelectorTest, OkWithoutARowAnswersNothing) {
  // OK is available on the initial icon's group; another group leaves no row selected.
  EXPECT_EQ(Open(202, "select 1 in choice#1", "press \"OK\""), -1);
  // OK closes the window even though there is no icon to answer with.
  EXPECT_EQ(Transcript("command"), (std::vector<std::string>{zoltest::CommandLine("END", CommandEnd)}));
}

TEST_F(IconSelectorTest, ADoubleClickChoosesClosesAndEndsOnce) {
  EXPECT_EQ(Open(-1, "", "activate 2 in list#1 twice"), 102);
  EXPECT_TRUE(TakeQueuedCommands().empty());
  // The double click both chooses the row and ends the window; a second END would reach whatever
  // window comes next.
  EXPECT_EQ(Transcript("command"), (std::vector<std::string>{zoltest::CommandLine("END", CommandEnd)}));
  const auto frames = Transcript("frame");
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "closed \"Select an Icon\""), 1);
}

TEST_F(IconSelectorTest, TheViewChosenIsKeptForTheNextTime) {
  // The view numbers do not follow the menu's order: List is third in the menu and is view 3, but
  // Details is fourth and is view 2. Picking by position gives view 1 for the first item and 0 for
  // the second.
  struct Case {
    const char* pick;
    int32_t view;
  } cases[] = {{"pick \"Details\"", 2}, {"pick 1", 1}, {"pick 2", 0}, {"pick \"List\"", 3}, {"pick none", 3}};
  int32_t kept = -1;
  for (const Case& c : cases) {
    Open(-1, std::string("popup list#1\n") + c.pick);
    EXPECT_EQ(seen_.view, c.view) << c.pick;
    // Dismissing the menu changes nothing, so the view of the case before, 3, must still be
    // stored.
    if (std::string(c.pick) != "pick none") kept = c.view;
    EXPECT_EQ(StoredView(), kept) << c.pick;
    // Opened again without a pick, so the view seen here can come only from the registry.
    Open(-1);
    EXPECT_EQ(seen_.view, kept == -1 ? 3 : kept) << c.pick;
  }
  // The menu shows the current view checked.
  EXPECT_EQ(zoltest::FirstOf(Transcript("menu")),
            "\"Select an Icon\" list#1: \"Large Icons\", \"Small Icons\", \"List\" (checked), \"Details\"");
}

TEST_F(IconSelectorTest, AStoredViewOutsideTheFourIsTheDefault) {
  // 4 is the first number past the range and -1 the last before it.
  for (int32_t stored : {7, -1, 4}) {
    StoreView(stored);
    Open(-1);
    EXPECT_EQ(seen_.view, 3) << stored;
  }
  // 0 is a real view and must not be taken for a missing setting.
  StoreView(0);
  Open(-1);
  EXPECT_EQ(seen_.view, 0);
}

TEST_F(IconSelectorTest, TheViewSurvivesARestartOverTheSameDataFolder) {
  zoltest::TempFolder data;
  // The running host is taken down first, so that the next SetUp starts one over the given folder.
  // The second restart keeps that folder but starts a new host, which leaves the data folder as
  // the only carrier of the view.
  TearDown();
  options_.dataDir = data.Path();
  SetUp();
  Open(-1, "popup list#1\npick \"Details\"");
  TearDown();
  SetUp();
  Open(-1);
  EXPECT_EQ(seen_.view, 2);
  EXPECT_EQ(StoredView(), 2);
}

TEST_F(IconSelectorTest, ATableWithoutItsEndShowsTwentyGroups) {
  std::vector<sim::IconTable::Group> groups;
  // One group more than is shown. The size alone would not prove the limit, as 20 table groups and
  // the custom one also make 21; the name in the last place does.
  for (uint32_t g = 1; g <= 21; ++g) groups.push_back({g, {static_cast<int32_t>(g)}});
  host().area<sim::IconTable>().SetGroups(groups, false);
  host().area<sim::Frames>().display().customIcons = 1;
  Open(-1);
  // The twenty table groups, then the custom icons.
  ASSERT_EQ(seen_.groups.size(), 21u);
  EXPECT_EQ(seen_.groups[19], "[542/20]");
  EXPECT_EQ(seen_.groups[20], "Custom Icons");
}

TEST_F(IconSelectorTest, AMissingIconRoutineOrTableShowsNoWindow) {
  // Icon 101 is in the table otherwise, so the -1 comes from the missing table. The two openings
  // leave their return codes in this order: no table first, then no routine.
  host().area<sim::IconTable>().AnswerNoTable(true);
  EXPECT_EQ(Open(101), -1);
  host().area<sim::IconTable>().Remove();
  EXPECT_EQ(Open(101), -1);
  EXPECT_FALSE(seen_.shown);
  // seen_ tells of the second opening only; this covers both.
  EXPECT_EQ(host().area<sim::Frames>().Made(kTitle), nullptr);
  EXPECT_EQ(Transcript("return-code"), (std::vector<std::string>{"0x8000480c", "0x80002802"}));
  EXPECT_TRUE(host().TranscriptHas("routine", "cannot load \"ZOLZGRP \""));
}

TEST_F(IconSelectorTest, WithoutTheToolkitAPlainFrameIsMade) {
  zoltest::TestFrame parent;
  // Counted after the parent is made, so that only the selector's own frame adds to it.
  const int64_t made = host().CallCount<sim::svc::HostFrameCreate>();
  EXPECT_EQ(Open(101, "", "press \"OK\"", parent.get()), 101);
  // The toolkit's frame is tried once, and the plain one is made after that fails.
  EXPECT_EQ(host().CallCount<sim::svc::HostToolkitFrameCreate>(), 1);
  EXPECT_EQ(host().CallCount<sim::svc::HostFrameCreate>(), made + 1);
  EXPECT_EQ(host().CallCount<sim::svc::HostToolkitSetMode>(), 2);
  // The parent must be usable again once the selector is gone, and the same holds after the
  // failures below.
  EXPECT_EQ(host().area<sim::Frames>().Blocks(parent.get()), 0);

  host().FailService<sim::svc::HostFrameCreate>(1);
  // A window that could not be made or shown answers StatusFailed, which a caller can tell from
  // the -1 of a user who chose nothing.
  EXPECT_EQ(Open(101, "", "close", parent.get()), StatusFailed);
  host().FailService<sim::svc::HostFrameShow>(1);
  EXPECT_EQ(Open(101, "", "close", parent.get()), StatusFailed);
  EXPECT_EQ(host().area<sim::Frames>().Blocks(parent.get()), 0);
}

}  // namespace
