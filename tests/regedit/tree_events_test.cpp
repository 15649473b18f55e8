// The tree's events: the menu items and the status line that follow the selection, the
// value list made for the shown item, label edits, and what the events hand on.
#include <functional>
#include <string>
#include <vector>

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
using zoltest::kUserU;

// Every item here is expected grey both on the top node and on a read-only root. Of them, 2709
// alone is absent from kWritableSet, so its state on a writable root is not checked.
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
  // 2710 does not follow the read-only set: it stays enabled on a read-only root, while the top
  // node greys it, as a case of the last test checks.
  EXPECT_EQ(Grey(2710), 0);
  // Once it is writable, the same selection enables the writable set.
  host().area<sim::Registry>().SetWritable(sim::RegistryView::System, true);
  // Going to the other root and back gives the editor a new selection after SetWritable, so the
  // checks below do not need the menu to follow the switch by itself.
  Select(kUser);
  Select(kSystem);
  EXPECT_EQ(Node(kSystem)->rootFlags, RegistryWritable);
  for (int32_t item : kWritableSet) EXPECT_EQ(Grey(item), 0) << item;
  // No row is selected: the items of values wait for one.
  EXPECT_EQ(Grey(1929), 1);
  EXPECT_EQ(Grey(1933), 1);
  EXPECT_EQ(Grey(1935), 1);
  // Whatever the selections added to the editor's busy count must have been taken off again.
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

  // The setting has to be stored before the editor is made again and opened. With Viewtype 2 the
  // tree has no level for the two roots: CORE hangs directly below the top node, and the status
  // line starts with "Registry" instead of a root's name.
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
  // The widths add up to 400 in both cases: without a setting each column gets half, and a
  // colwidth of 100 leaves 300 for the second. The case without one must come first, because the
  // stored value outlives Recreate.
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
// The override is a plain function and has no test object to write to, so its calls go to a list
// that lives as long as the process. A test clears it before use.
std::vector<Renamed>& RenamedKeys() {
  static std::vector<Renamed> calls;
  return calls;
}
// It only records the call and renames nothing, so the path of REGEDIT stays valid for the later
// edits of the same node.
void RecordRename(ControlHandle*, NodeRecord*, const char* from, int32_t fromLength, const char* to, int32_t toLength) {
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
  // The event carries just the new label; the editor puts the parent's path before it.
  // CORE\REGEDIT edited to X becomes CORE\X, while CORE, directly below the root, becomes X with
  // no separator.
  edit(kRegedit, "X");
  edit({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "CORE"}, "X");
  EXPECT_EQ(RenamedKeys(), (std::vector<Renamed>{{"CORE\\REGEDIT", "CORE\\X"}, {"CORE", "X"}}));
  // A separator would move the key under another; a path that does not fit is not cut.
  Steps("answer ok\nanswer ok");
  edit(kRegedit, "a\\b");
  // The label alone is within the limit, but "CORE\" adds five characters: RegistryPathMax - 4 + 5
  // is one more than RegistryPathMax.
  edit(kRegedit, std::string(RegistryPathMax - 4, 'n'));
  // Still the two calls from above: both bad labels were refused before the rename was called.
  EXPECT_EQ(RenamedKeys().size(), 2u);
  EXPECT_TRUE(host().TranscriptHas("box", "cannot contain a backslash"));
  EXPECT_TRUE(host().TranscriptHas("box", "The path is too long."));
}

std::vector<std::vector<int32_t>>& MenuStates() {
  static std::vector<std::vector<int32_t>> states;
  return states;
}
// Stands in for the popup: it copies the states it is handed and returns 5 as the user's choice,
// which NewKeyMade expects to receive.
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
  // NewKeyMade reports a new key without making one, so the rows cannot show a refill. A rise in
  // the count of key reads does.
  const int64_t reads = host().CallCount<host::svc::HostRegistryEnumKey>();
  Fire(TreeEventMenu, kSystem);
  // A new key refills the list.
  EXPECT_GT(host().CallCount<host::svc::HostRegistryEnumKey>(), reads);
  Select(kUser);
  Fire(TreeEventMenu, kUser);
  // The entries are indexed below in the order the menu events were fired: top node, system root,
  // user root.
  ASSERT_EQ(MenuStates().size(), 3u);
  // Here 1 is an item that can be chosen and 0 a grey one, the reverse of Grey(). Counting from 0,
  // the top node allows item 11 but not 8, and a read-only root allows 8 but not 11.
  const std::vector<int32_t> top{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  const std::vector<int32_t> readOnly{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  const std::vector<int32_t> writable(16, 1);
  EXPECT_EQ(MenuStates()[0], top);
  EXPECT_EQ(MenuStates()[1], readOnly);
  EXPECT_EQ(MenuStates()[2], writable);
}

// Runs no command and only reports a change, so the refill that follows comes from that report
// alone.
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
  // Written to the registry behind the editor's back, after the list was filled: w can appear only
  // if the list is read again.
  AddKeys("[C]\n\"w\"=signed:2\n");
  ASSERT_EQ(ControlMethods(control_, NodeNotifyCurrent, nullptr, 0), 0);
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"v", "1"}, {"w", "2"}}));
  // The other events of the busy bracket do nothing but that.
  Fire(NodeLeftCurrent, kTop);
  EXPECT_EQ(host().area<sim::Frames>().BusyCount(BusyRegistryEditor), 0);
}

// Makes no value itself; a case that wants one listed adds it to the registry before firing the
// menu event.
zolzu2::RegeditChange NewValueMade(ControlHandle*, RegeditKeyNode*, int32_t) {
  return zolzu2::RegeditChange::NewValue;
}

// What the editor shows after what the user did: the value list, the menu items, the
// question asked.
TEST_F(RegeditTest, TheListTheMenuAndTheQuestionsFollowWhatWasDone) {
  zoltest::Overrides o;
  o.Set(zolzu2::RegeditCalleeTable().treeMenuAction, &NewValueMade);
  // The act brings the editor into a state and seen turns what it then shows into one string, so a
  // grey flag, the rows and a box's text are all compared alike.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<std::string()> seen;
    std::string expected;
  };
  auto rows = [this] {
    std::string out;
    for (const auto& [name, data] : Rows()) out += name + "=" + data + " ";
    return out;
  };
  auto onU = [this] {
    ASSERT_EQ(Open(), 0);
    Expand(kUser);
    Select(kUserU);
  };
  auto lastBox = [this] {
    const std::vector<std::string> boxes = Transcript("box");
    // With fewer than two lines there is no question before an answer; the empty string then fails
    // the comparison instead of indexing before the start.
    return boxes.size() < 2 ? std::string() : boxes[boxes.size() - 2];  // the last is the answer
  };
  // The order matters: Recreate renews the editor but keeps the registry. The n added by the third
  // case is still listed in the fifth, where v, renamed to x, keeps its place in front.
  const Case cases[] = {
      {"the top node greys the item of a new key", [this] { ASSERT_EQ(Open(), 0); },
       [this] { return std::to_string(Grey(2710)); }, "1"},
      {"a writable key's filled list enables the item of a new value", onU,
       [this] { return std::to_string(Grey(2723)); }, "0"},
      {"a new value made from the tree's menu is listed",
       [&] {
         onU();
         AddKeys("[HKEY_USER_ROOT\\U]\n\"n\"=signed:3\n");
         // The popup is not overridden here, so the script answers it with no choice; NewValueMade
         // reports a new value whatever the answer.
         Steps("pick none");
         Fire(TreeEventMenu, kUserU);
       },
       rows, "v=1 w=2 n=3 "},
      {"a refilled list enables the item of a new value again",
       [&] {
         onU();
         // Selecting U has already enabled the item, so it is greyed by hand: only the refill
         // after the menu event can bring it back to 0.
         Frame(kTitle)->menuItems[2723].grey = 1;
         Steps("pick none");
         Fire(TreeEventMenu, kUserU);
       },
       [this] { return std::to_string(Grey(2723)); }, "0"},
      {"a value renamed by the command is listed under its new name",
       [&] {
         onU();
         SelectRow("v");
         Steps("type \"x\" in entry#1\npress \"OK\"");
         Type("RENAMEVAL");
       },
       rows, "x=1 w=2 n=3 "},
      {"deleting a value both registries hold asks in three lines",
       [&] {
         OpenMerged("[HKEY_SYSTEM_ROOT\\B]\n\"s\"=signed:1\n[HKEY_USER_ROOT\\B]\n\"s\"=signed:3\n");
         Select({"ZOL_REGISTRY", "B"});
         SelectRow("s");
         Steps("answer cancel");
         Type("DELVAL");
       },
       lastBox,
       "\"Confirm Removal\" question OK/Cancel: \"The value is in the system registry too.\" \"Only the user's value "
       "is deleted; the system's value then shows.\" \"Do you want to delete the user's value?\""},
  };
  AddKeys("[HKEY_USER_ROOT\\U]\n\"v\"=signed:1\n\"w\"=signed:2\n");
  for (const Case& c : cases) {
    Recreate();
    c.act();
    EXPECT_EQ(c.seen(), c.expected) << c.what;
  }
}

}  // namespace
