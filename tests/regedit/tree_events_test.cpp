// The tree's events: the menu items and the status line that follow the selection, the
// value list made for the shown item, label edits, and what the events hand on.
#include <string>

#include "simhost/registry/registry.h"
#include "tests/regedit/regedit_fixture.h"
#include "tests/support/override.h"

namespace {

using zoltest::RegeditTest;
using Path = zoltest::RegeditPath;
using zoltest::kTop;
using zoltest::kSystem;
using zoltest::kUser;
using zoltest::kRegedit;

constexpr int32_t kTopNodeSet[] = {2709, 2711, 2712, 2715, 2716, 2717, 2718, 2719, 2720, 2721, 2723, 2724};
constexpr int32_t kWritableSet[] = {1928, 1932, 1934, 2704, 2711, 2712, 2715, 2716,
                                    2717, 2718, 2719, 2720, 2721, 2723, 2724, 2756};

TEST_F(RegeditTest, TheMenuFollowsTheSelectedKeysRegistry) {
  ASSERT_EQ(Open(), 0);
  for (int32_t item : kTopNodeSet) EXPECT_EQ(Grey(item), 1) << item;
  EXPECT_EQ(Grey(2706), 1);
  // The system registry is read-only: the read-only set is greyed.
  Select(kSystem);
  for (int32_t item : kTopNodeSet) EXPECT_EQ(Grey(item), 1) << item;
  EXPECT_EQ(Grey(2704), 1);
  EXPECT_EQ(Grey(2756), 1);
  EXPECT_EQ(Grey(2710), 0);
  // Once it is writable, the same selection enables the writable set.
  host().area<sim::Registry>().SetWritable(sim::RegistryView::System, true);
  Select(kUser);
  Select(kSystem);
  EXPECT_EQ(Node(kSystem)->rootFlags, RegistryWritable);
  for (int32_t item : kWritableSet) EXPECT_EQ(Grey(item), 0) << item;
  // No row is selected: the items of values wait for one.
  EXPECT_EQ(Grey(1929), 1);
  EXPECT_EQ(Grey(1933), 1);
  EXPECT_EQ(Grey(1935), 1);
  EXPECT_EQ(host().area<sim::Frames>().BusyCount(BusyRegistryEditor), 0);
}

TEST_F(RegeditTest, TheStatusLineNamesTheKeyWithItsRegistry) {
  ASSERT_EQ(Open(), 0);
  Expand(kSystem);
  Expand({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "CORE"});
  Select(kRegedit);
  EXPECT_EQ(Frame(kTitle)->messageLine, "HKEY_SYSTEM_ROOT\\CORE\\REGEDIT");
  Select(kSystem);
  EXPECT_EQ(Frame(kTitle)->messageLine, "HKEY_SYSTEM_ROOT");

  AddKeys("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n");
  Recreate();
  ASSERT_EQ(Open(), 0);
  Expand({"ZOL_REGISTRY", "CORE"});
  Select({"ZOL_REGISTRY", "CORE", "REGEDIT"});
  EXPECT_EQ(Frame(kTitle)->messageLine, "Registry\\CORE\\REGEDIT");
}

TEST_F(RegeditTest, TheValueListsColumnsSplitItsWidth) {
  struct Case {
    const char* init;
    int32_t first, second;
  };
  const Case cases[] = {{"", 200, 200}, {"\"colwidth\"=signed:100\n", 100, 300}};
  for (const Case& c : cases) {
    AddKeys(std::string("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n") + c.init);
    Recreate();
    ASSERT_EQ(Open(), 0);
    sim::SimControl* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->columns.size(), 2u);
    EXPECT_EQ(list->columns[0].heading, "Name");
    EXPECT_EQ(list->columns[0].width, c.first);
    EXPECT_EQ(list->columns[1].heading, "Data");
    EXPECT_EQ(list->columns[1].width, c.second);
    EXPECT_EQ(list->viewMode, 2);  // details
  }
}

struct Renamed {
  std::string from, to;
  bool operator==(const Renamed&) const = default;
};
std::vector<Renamed>& RenamedKeys() {
  static std::vector<Renamed> calls;
  return calls;
}
void RecordRename(ControlHandle*, const char* from, int32_t fromLength, const char* to, int32_t toLength) {
  RenamedKeys().push_back({std::string(from, fromLength), std::string(to, toLength)});
}

TEST_F(RegeditTest, AnEditedLabelRenamesTheKeyBelowTheSameParent) {
  zoltest::Overrides o;
  o.Set(zolzu2::RegeditCalleeTable().renameKeyInPlace, &RecordRename);
  RenamedKeys().clear();
  ASSERT_EQ(Open(), 0);
  Expand(kSystem);
  Expand({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "CORE"});
  auto edit = [&](const Path& path, const std::string& label) {
    Fire(TreeEventRenamed, path, {AttrStr(0, label.data(), static_cast<int64_t>(label.size()))});
  };
  edit(kRegedit, "X");
  edit({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "CORE"}, "X");
  EXPECT_EQ(RenamedKeys(), (std::vector<Renamed>{{"CORE\\REGEDIT", "CORE\\X"}, {"CORE", "X"}}));
  // A separator would move the key under another; a path that does not fit is not cut.
  Steps("answer ok\nanswer ok");
  edit(kRegedit, "a\\b");
  edit(kRegedit, std::string(RegistryPathMax - 4, 'n'));
  EXPECT_EQ(RenamedKeys().size(), 2u);
  EXPECT_TRUE(host().TranscriptHas("box", "cannot contain a backslash"));
  EXPECT_TRUE(host().TranscriptHas("box", "The path is too long."));
}

std::vector<std::vector<int32_t>>& MenuStates() {
  static std::vector<std::vector<int32_t>> states;
  return states;
}
int32_t RecordMenu(ControlHandle*, RegeditKeyNode*, const char* key, ControlHandle*, const int32_t* states,
                   int32_t count) {
  EXPECT_STREQ(key, "CORE\\REGEDIT\\MENUS\\TREEVIEW");
  MenuStates().emplace_back(states, states + count);
  return 5;
}
zolzu2::RegeditChange NewKeyMade(ControlHandle*, RegeditKeyNode*, int32_t answer) {
  EXPECT_EQ(answer, 5);
  return zolzu2::RegeditChange::NewKey;
}

TEST_F(RegeditTest, TheTreeMenuGreysWhatTheKeyCannotTake) {
  zoltest::Overrides o;
  o.Set(zolzu2::RegeditCalleeTable().popupMenu, &RecordMenu);
  o.Set(zolzu2::RegeditCalleeTable().treeMenuAction, &NewKeyMade);
  MenuStates().clear();
  ASSERT_EQ(Open(), 0);
  Fire(TreeEventMenu, kTop);
  Select(kSystem);
  const int64_t reads = host().CallCount<host::svc::HostRegistryEnumKey>();
  Fire(TreeEventMenu, kSystem);
  // A new key refills the list.
  EXPECT_GT(host().CallCount<host::svc::HostRegistryEnumKey>(), reads);
  Select(kUser);
  Fire(TreeEventMenu, kUser);
  ASSERT_EQ(MenuStates().size(), 3u);
  const std::vector<int32_t> top{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  const std::vector<int32_t> readOnly{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  const std::vector<int32_t> writable(16, 1);
  EXPECT_EQ(MenuStates()[0], top);
  EXPECT_EQ(MenuStates()[1], readOnly);
  EXPECT_EQ(MenuStates()[2], writable);
}

Status ListChanged(ControlHandle*, RegeditKeyNode*, int32_t* changed) {
  *changed = 1;
  return 0;
}

TEST_F(RegeditTest, ACommandThatChangedTheKeyRefillsItsList) {
  zoltest::Overrides o;
  o.Set(zolzu2::RegeditCalleeTable().dispatchCommand, &ListChanged);
  AddKeys("[C]\n\"v\"=signed:1\n");
  ASSERT_EQ(Open(), 0);
  Expand(kSystem);
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "C"});
  AddKeys("[C]\n\"w\"=signed:2\n");
  ASSERT_EQ(ControlMethods(control_, NodeNotifyCurrent, nullptr, 0), 0);
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"v", "1"}, {"w", "2"}}));
  // The other events of the busy bracket do nothing but that.
  Fire(NodeLeftCurrent, kTop);
  EXPECT_EQ(host().area<sim::Frames>().BusyCount(BusyRegistryEditor), 0);
}

}  // namespace
