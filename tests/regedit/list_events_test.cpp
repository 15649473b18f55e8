// The value list's events: a double click opens a subkey or a value's editor, a right
// click shows the menu of the row or of new values, a selection sets the menu items, and
// a value's label edit is handed on.
#include <string>

#include "simhost/registry/registry.h"
#include "tests/regedit/callee_log.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using Path = zoltest::RegeditPath;
using zoltest::kTop;
using zoltest::kSystem;
using zoltest::kUser;
using zoltest::kRegedit;
using zoltest::kSamples;

class ListEventsTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    AddKeys("[HKEY_USER_ROOT\\U]\n\"v\"=signed:1\n[HKEY_USER_ROOT\\U\\sub]\n");
    ASSERT_EQ(Open(), 0);
    Expand(kSystem);
    Expand({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "CORE"});
    Expand(kRegedit);
    Expand(kUser);
  }
  void Activate(const std::string& label) { controls().Activate(*List(), Row(label)); }
  // The flag words of the list's menu, shown with nothing picked.
  std::vector<uint32_t> MenuFlags() {
    Steps("pick none");
    controls().Popup(*List());
    return List()->menuFlags;
  }
};

TEST_F(ListEventsTest, ADoubleClickOnASubkeyRowOpensItsKey) {
  Select(kRegedit);
  Activate("SAMPLES");
  EXPECT_EQ(Current(), "SAMPLES");
  ASSERT_FALSE(Rows().empty());
  EXPECT_EQ(Rows()[0].first, "Shown");
  // The top node's rows are the roots.
  Select(kTop);
  Activate("HKEY_USER_ROOT");
  EXPECT_EQ(Current(), "HKEY_USER_ROOT");
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"CORE", ""}, {"U", ""}}));
  Activate("U");
  EXPECT_EQ(Current(), "U");
  EXPECT_EQ(Children(kUser), (Path{"CORE", "U"}));
}

TEST_F(ListEventsTest, ADoubleClickOnAValueOfAReadOnlyRegistryOpensNoEditor) {
  zoltest::CalleeLog log;
  Select(kSamples);
  Steps("answer ok");
  Activate("Text");
  EXPECT_TRUE(log.Take().empty());
  const std::vector<std::string> boxes = Transcript("box");
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.front().find("\"This registry is read-only: its values cannot be changed or deleted.\" \"The Options"),
            std::string::npos)
      << boxes.front();
  // Writable, the value's editor opens; what it accepted is shown.
  host().area<sim::Registry>().SetWritable(sim::RegistryView::System, true);
  AddKeys("[CORE\\REGEDIT\\SAMPLES]\n\"Added\"=signed:5\n");
  log.Answer(0, 1);
  Activate("Text");
  EXPECT_EQ(log.Take(), std::vector<std::string>{"modifyValue in CORE\\REGEDIT\\SAMPLES"});
  EXPECT_EQ(zoltest::LastOf(Rows()), (std::pair<std::string, std::string>{"Added", "5"}));
  EXPECT_EQ(host().area<sim::Frames>().BusyCount(BusyRegistryEditor), 0);
}

TEST_F(ListEventsTest, TheListsMenusGreyWhatTheKeyCannotTake) {
  constexpr uint32_t G = MenuItemGreyed, S = MenuItemSeparatorAfter;
  // The top node stands for no key: no new value, and of a root's row only Copy.
  Select(kTop);
  EXPECT_EQ(MenuFlags(), std::vector<uint32_t>(7, G));
  SelectRow("HKEY_SYSTEM_ROOT");
  EXPECT_EQ(MenuFlags(), (std::vector<uint32_t>{G | S, G, G | S, 0, G}));
  // A read-only registry leaves Copy too; a writable one everything.
  Select(kSamples);
  SelectRow("Text");
  EXPECT_EQ(MenuFlags(), (std::vector<uint32_t>{G | S, G, G | S, 0, G}));
  Select({"ZOL_REGISTRY", "HKEY_USER_ROOT", "U"});
  EXPECT_EQ(MenuFlags(), std::vector<uint32_t>(7, 0));
  SelectRow("v");
  EXPECT_EQ(MenuFlags(), (std::vector<uint32_t>{S, 0, S, 0, 0}));
}

TEST_F(ListEventsTest, ASelectedRowSetsTheItemsOfWhatItIs) {
  struct Case {
    Path key;
    const char* row;  // null: none selected
    std::vector<std::pair<int32_t, int32_t>> items;  // item, grey
  };
  const Case cases[] = {
      {kTop, nullptr, {{2709, 1}, {1929, 1}, {1928, 0}, {2710, 1}, {1932, 1}, {1933, 1}}},
      {kTop, "HKEY_USER_ROOT", {{2710, 0}, {1932, 0}, {1933, 0}}},
      {kSamples, "Text", {{2709, 1}, {2723, 1}, {1928, 1}, {1929, 1}, {2712, 1}, {1934, 1}, {1935, 1}}},
      {{"ZOL_REGISTRY", "HKEY_USER_ROOT", "U"}, "sub", {{2709, 1}, {1929, 1}, {1933, 1}, {1928, 0}, {1932, 0}}},
      {{"ZOL_REGISTRY", "HKEY_USER_ROOT", "U"}, "v", {{2709, 0}, {1928, 0}, {1929, 0}, {1933, 0}, {1935, 0}}},
  };
  for (const Case& c : cases) {
    Select(c.key);
    if (c.row) SelectRow(c.row);
    else controls().Select(*List(), {});
    for (auto [item, grey] : c.items) EXPECT_EQ(Grey(item), grey) << c.key.back() << " " << (c.row ? c.row : "") << " " << item;
  }
}

TEST_F(ListEventsTest, AnEditedValueLabelIsHandedOn) {
  zoltest::CalleeLog log;
  Select({"ZOL_REGISTRY", "HKEY_USER_ROOT", "U"});
  const int32_t row = Row("v");
  const std::string name = "w";
  controls().FireNode(*List(), TreeEventRenamed, row,
                      {AttrPtr(0, List()->rows[row - 1].userData),
                       AttrStr(0, name.data(), static_cast<int64_t>(name.size()))});
  EXPECT_EQ(log.Take(), std::vector<std::string>{"renameValueInPlace " + std::to_string(row) + " \"w\""});
}

}  // namespace
