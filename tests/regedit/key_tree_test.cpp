// The editor's start, its key nodes and the key tree: the two views, routine 99's key
// nodes, expansion with its sort and hidden keys, failures part way, root labels.
#include <cstring>
#include <functional>

#include "module/host_calls.h"
#include "simhost/registry/registry.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::CallRoutine;
using zoltest::RegeditTest;
using Path = std::vector<std::string>;
using Names = std::vector<std::string>;

using zoltest::kTop;
using zoltest::kSystem;
using zoltest::kUser;

// The path is taken by value, so a shared constant such as kUser stays as it is: Below(kUser,
// {"U"}) gives a new path with U at its end.
Path Below(Path path, std::initializer_list<std::string> more) {
  path.insert(path.end(), more);
  return path;
}

// The path is read by its stored length and not up to a terminating zero, so a wrong keyPathLength
// shows up in each comparison that uses this.
std::string KeyPath(const RegeditKeyNode* node) { return std::string(node->keyPath, node->keyPathLength); }

TEST_F(RegeditTest, TheTwoRootViewStartsOnTheTopNodeOverBothRoots) {
  // Without a stored Viewtype, too.
  ResetKeys("[HKEY_SYSTEM_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewhex\"=signed:0\n");
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Children({}), Names{"ZOL_REGISTRY"});
  EXPECT_EQ(Children(kTop), (Names{"HKEY_SYSTEM_ROOT", "HKEY_USER_ROOT"}));
  EXPECT_EQ(Tree().tree->title, "Registry");
  EXPECT_EQ(view_.ownerControl, control_);
  EXPECT_EQ(view_.viewType, RegeditTwoRoots);
  const RegeditKeyNode* top = Node(kTop);
  // The comparison is exact, so a further flag on the top node fails it. Loaded is set from the
  // start, because opening has already put both roots below this node.
  EXPECT_EQ(top->nodeFlags, RegeditNodeTop | RegeditNodeLoaded);
  EXPECT_EQ(zolzu2::RegeditRoleOf(*top), zolzu2::RegeditRole::Top);
  // The system registry is read-only until someone makes it writable.
  const RegeditKeyNode* system = Node(kSystem);
  const RegeditKeyNode* user = Node(kUser);
  EXPECT_EQ(system->rootKey, RegistryRootSystem);
  EXPECT_EQ(system->rootFlags, RegistryReadOnly);
  EXPECT_EQ(user->rootKey, RegistryRootUser);
  EXPECT_EQ(user->rootFlags, RegistryWritable);
  // The top node is the shown one: its list holds the two roots as folder rows.
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"HKEY_SYSTEM_ROOT", ""}, {"HKEY_USER_ROOT", ""}}));
  for (const sim::ListRow& row : List()->rows) EXPECT_EQ(row.icon, zolzu2::RegeditOpenIcon);
}

// The options are read in the order Viewtype, Viewhex, Fullstatus, and reading ends at the first
// that is missing or is no number. With Viewhex stored as a string, Viewtype 1 is taken, while
// viewHex and fullStatus stay 0 although Fullstatus is stored as 1.
TEST_F(RegeditTest, TheStoredOptionsAreReadUpToTheFirstThatCannotBe) {
  struct Case {
    const char* init;
    uint32_t viewType, viewHex, fullStatus;
  };
  const Case cases[] = {
      {"\"Viewtype\"=signed:2\n\"Viewhex\"=signed:1\n\"Fullstatus\"=signed:1\n", 2, 1, 1},
      {"\"Viewtype\"=signed:1\n\"Viewhex\"=signed:1\n", 1, 1, 0},  // Viewhex without Fullstatus
      {"\"Viewhex\"=signed:1\n", 7, 0, 0},                         // no Viewtype: nothing more is read
      {"\"Viewtype\"=signed:3\n\"Viewhex\"=signed:1\n", 7, 1, 0},  // a view there is none of: kept out, read on
      {"\"Viewtype\"=signed:1\n\"Fullstatus\"=signed:1\n", 1, 0, 0},  // no Viewhex: Fullstatus is not read
      {"\"Viewtype\"=signed:1\n\"Viewhex\"=string:\"1\"\n\"Fullstatus\"=signed:1\n", 1, 0, 0},
  };
  for (const Case& c : cases) {
    ResetKeys(std::string("[HKEY_SYSTEM_ROOT\\CORE\\REGEDIT\\INIT]\n") + c.init);
    RegeditView view{};
    view.registryHandle = zolzu2::Session();
    // None of the cases stores a 7, so a 7 found afterwards means that the reader left the field
    // alone. That tells a Viewtype which was missing or out of range from one which was taken.
    view.viewType = 7;
    zolzu2::RegeditReadViewOptions(&view);
    EXPECT_EQ(view.viewType, c.viewType) << c.init;
    EXPECT_EQ(view.viewHex, c.viewHex) << c.init;
    EXPECT_EQ(view.fullStatus, c.fullStatus) << c.init;
  }
  // The editor started over such options opens on both roots and shows numbers in
  // hexadecimal.
  ResetKeys("[HKEY_SYSTEM_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:3\n\"Viewhex\"=signed:1\n");
  AddKeys("[HKEY_USER_ROOT\\U]\n\"n\"=unsigned:254\n");
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Children(kTop), (Names{"HKEY_SYSTEM_ROOT", "HKEY_USER_ROOT"}));
  // The item of U is made by the expansion of its root, so this has to come before the selection.
  Expand(kUser);
  Select(Below(kUser, {"U"}));
  // 254 is fe in hexadecimal, filled up with zeros to eight digits. A viewHex of 0 would not give
  // this text, so the row proves that the option after the refused Viewtype was still read.
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"n", "000000fe"}}));
}

TEST_F(RegeditTest, TheMergedViewIsOneRootThatStandsForKeyZero) {
  // The option is added below the user root only, and Open still finds it.
  AddKeys("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n");
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Children({}), Names{"ZOL_REGISTRY"});
  const RegeditKeyNode* root = Node(kTop);
  // The item's label and the node's path differ here: the tree shows ZOL_REGISTRY, while the node
  // carries the system root's label as its path.
  EXPECT_EQ(KeyPath(root), "HKEY_SYSTEM_ROOT");
  EXPECT_EQ(root->openKey, 0u);
  EXPECT_EQ(root->rootKey, RegistryRootMerged);
  EXPECT_EQ(root->rootFlags, RegistryWritable);
  EXPECT_NE(root->nodeFlags & RegeditNodeMerged, 0u);
  EXPECT_EQ(view_.viewType, RegeditMergedView);
  // Its children are the merged registry's keys, below no root label.
  EXPECT_EQ(Children(kTop), Names{"CORE"});
  EXPECT_EQ(KeyPath(Node(Below(kTop, {"CORE"}))), "CORE");
}

// A zero from Open does not prove that there is a tree. In this view a failure to make the root
// shows only as a box and an empty tree, unlike a missing options key, which gives StatusFailed.
TEST_F(RegeditTest, TheMergedViewAnswersZeroEvenWhenItsRootCannotBeMade) {
  AddKeys("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n");
  host().FailService<host::svc::HostRegistryQueryKeyInfo>(1);
  // The answer is queued before Open, because the box comes up while Open is still running.
  Steps("answer ok");
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_TRUE(Children({}).empty());
}

TEST_F(RegeditTest, WithoutItsOptionsKeyTheEditorDoesNotStart) {
  ResetKeys("[HKEY_SYSTEM_ROOT\\CORE\\OTHER]\n");
  Steps("answer ok");
  EXPECT_EQ(Open(), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("box", "The registry key was not found."));
  EXPECT_TRUE(Children({}).empty());
  // The view type is still 0, so the failure came before a view was chosen.
  EXPECT_EQ(view_.viewType, 0u);
}

// Builds the five records of a key node request: path, label, an item that is null here, and two
// zeros. The path's length is a parameter of its own, so that a case can pass one that does not
// fit the text, such as -1.
std::vector<ControlAttribute> KeyNodeRecords(const char* path, int64_t pathLength, const char* label) {
  return {AttrStr(0, path, pathLength), AttrStr(0, label), zolzu2::ItemArg(nullptr), AttrInt(0, 0), AttrInt(0, 0)};
}

TEST_F(RegeditTest, AKeyNodeFromAPathKeepsItsKeyOpenUntilItsItemGoes) {
  // 12 is the length of the path: 4 for CORE, 1 for the separator and 7 for REGEDIT. Open is not
  // called in this test, so the routine itself has to set up the tree and the item.
  std::vector<ControlAttribute> records = KeyNodeRecords("CORE\\REGEDIT", 12, "Editor settings");
  ASSERT_EQ(CallRoutine<routine::RegeditOpenKeyNode>(control_, records.data(), 5), 0);
  EXPECT_EQ(Children({}), Names{"Editor settings"});
  const NodeRecord* item = Item({"Editor settings"});
  EXPECT_EQ(item->closedIcon, zolzu2::RegeditClosedIcon);
  EXPECT_EQ(item->openIcon, zolzu2::RegeditOpenIcon);
  const RegeditKeyNode* node = Node({"Editor settings"});
  // This node holds a real open key, whereas the merged view's root has 0 here and stands for the
  // whole registry.
  EXPECT_NE(node->openKey, 0u);
  EXPECT_EQ(node->rootKey, RegistryRootMerged);
  EXPECT_NE(node->rootFlags & RegistryWritable, 0u);
  // Started, then expanded below its kept key; the children's paths follow its own.
  EXPECT_EQ(Children({"Editor settings"}), (Names{"INIT", "MENUS", "SAMPLES"}));
  // A child's path is its parent's path, a separator and its own name. The label "Editor settings"
  // takes no part in it.
  EXPECT_EQ(KeyPath(Node({"Editor settings", "INIT"})), "CORE\\REGEDIT\\INIT");
  // The key goes with the item: the teardown finds no key open.
}

TEST_F(RegeditTest, AKeyNodeRequestThatCannotBeKeptChangesNothing) {
  // One byte more than RegistryPathMax. The string is declared ahead of the cases, whose records
  // are built from its data.
  const std::string tooLong(RegistryPathMax + 1, 'k');
  struct Case {
    const char* what;
    std::vector<ControlAttribute> records;
    int32_t count;
  };
  // Each case breaks one thing only. The first has all five records in proper form and passes a
  // count of 4, so the count alone makes it fail.
  const Case cases[] = {
      {"four records", KeyNodeRecords("CORE", 4, "Core"), 4},
      {"a path over 254 bytes", KeyNodeRecords(tooLong.data(), static_cast<int64_t>(tooLong.size()), "Long"), 5},
      {"a negative length", KeyNodeRecords("CORE", -1, "Core"), 5},
  };
  for (const Case& c : cases) {
    // The call gets a copy, so the table of cases stays as written.
    std::vector<ControlAttribute> records = c.records;
    EXPECT_EQ(CallRoutine<routine::RegeditOpenKeyNode>(control_, records.data(), c.count), StatusFailed) << c.what;
    EXPECT_TRUE(Children({}).empty()) << c.what;
    EXPECT_EQ(view_.viewType, 0u) << c.what;
    // View type 0 and no owner show that a request is refused before the view is touched, and not
    // undone afterwards.
    EXPECT_EQ(view_.ownerControl, nullptr) << c.what;
  }
}

// A key is hidden when its hide_this_key value is the string Y or the single byte 79. N does not
// hide it, and neither does YY, so a longer value that merely begins with Y is not enough.
TEST_F(RegeditTest, SubkeysShowSortedByLabelWithoutTheHiddenOnes) {
  // Made in this order, so that the registry lists them unsorted.
  AddKeys(
      "[B\\b]\n[B\\A]\n[B\\c]\n"
      "[B\\Gone]\n\"hide_this_key\"=string:\"Y\"\n"
      "[B\\gone too]\n\"hide_this_key\"=binary:79\n"
      "[B\\No]\n\"hide_this_key\"=string:\"N\"\n"
      "[B\\Yes please]\n\"hide_this_key\"=string:\"YY\"\n");
  ASSERT_EQ(Open(), 0);
  Expand(kSystem);
  Expand(Below(kSystem, {"B"}));
  // The order ignores case. By plain byte values, No and "Yes please" would stand before b.
  const Names shown{"A", "b", "c", "No", "Yes please"};
  EXPECT_EQ(Children(Below(kSystem, {"B"})), shown);
  EXPECT_EQ(KeyPath(Node(Below(kSystem, {"B", "b"}))), "B\\b");
  // The value list shows the same subkeys in the same order.
  Select(Below(kSystem, {"B"}));
  Names rows;
  for (auto& [label, data] : Rows()) rows.push_back(label);
  EXPECT_EQ(rows, shown);
  // A second expansion reads nothing.
  const int64_t reads = host().CallCount<host::svc::HostRegistryEnumKey>();
  Fire(TreeEventExpanded, Below(kSystem, {"B"}));
  EXPECT_EQ(host().CallCount<host::svc::HostRegistryEnumKey>(), reads);
  EXPECT_EQ(Children(Below(kSystem, {"B"})), shown);
}

TEST_F(RegeditTest, TheMergedRootIsReadAgainOnEveryExpansion) {
  AddKeys("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n");
  ASSERT_EQ(Open(), 0);
  // This puts nodes below CORE, so that the new reading of the root has a deeper level to free as
  // well.
  Expand(Below(kTop, {"CORE"}));
  EXPECT_EQ(Children(kTop), Names{"CORE"});
  AddKeys("[HKEY_USER_ROOT\\NEW]\n");
  const int64_t reads = host().CallCount<host::svc::HostRegistryEnumKey>();
  Fire(TreeEventExpanded, kTop);
  EXPECT_GT(host().CallCount<host::svc::HostRegistryEnumKey>(), reads);
  // Each child once, the new one too; the old children went with their nodes.
  EXPECT_EQ(Children(kTop), (Names{"CORE", "NEW"}));
  // The root, CORE and NEW make three. The nodes that the expansion of CORE had made are gone with
  // it; one left behind would raise the count.
  EXPECT_EQ(view_.liveNodes, 3);
}

TEST_F(RegeditTest, AFailedExpansionShowsOneBoxAddsNothingAndTheNextSucceeds) {
  // Five subkeys let each failure fall in the middle, when some of the work is done and has to be
  // undone.
  AddKeys("[T\\s1]\n[T\\s2]\n[T\\s3]\n[T\\s4]\n[T\\s5]\n");
  ASSERT_EQ(Open(), 0);
  Expand(kSystem);
  const Path t = Below(kSystem, {"T"});
  MemoryPool* pool = zolzu2::SessionPool();
  struct Case {
    const char* what;
    std::function<void(sim::Sim&)> inject;
  };
  // The fourth enumeration call is the one for index 3, after three subkeys were found. FailAfter
  // with 2 lets two blocks through and refuses the third.
  const Case cases[] = {
      {"the enumeration at index 3", [](sim::Sim& h) { h.FailService<host::svc::HostRegistryEnumKey>(4); }},
      {"a subkey's open", [](sim::Sim& h) { h.area<sim::Registry>().FailKeyPath("T\\s2"); }},
      {"the pool's third block", [pool](sim::Sim& h) { h.pools().FailAfter(pool, 2); }},
  };
  for (const Case& c : cases) {
    // Boxes and live blocks are counted before the failure is set up, so each case is measured
    // against its own start and not against the earlier cases.
    const size_t boxes = Boxes();
    const int64_t blocks = host().pools().LiveBlocks(pool);
    c.inject(host());
    Steps("answer ok");
    Fire(TreeEventExpanded, t);
    // Lifts the pool's limit, so that the second expansion can succeed. The other two failures
    // need no such step: the expansion after them works without one.
    host().pools().FailAfter(pool, -1);
    EXPECT_EQ(Boxes(), boxes + 1) << c.what;
    EXPECT_TRUE(Children(t).empty()) << c.what;
    EXPECT_EQ(host().pools().LiveBlocks(pool), blocks) << c.what;
    // The flag must stay clear after a failure. A node marked as loaded is not read again, so the
    // next expansion would leave it empty for good.
    EXPECT_EQ(Node(t)->nodeFlags & RegeditNodeLoaded, 0u) << c.what;
    Fire(TreeEventExpanded, t);
    EXPECT_EQ(Children(t), (Names{"s1", "s2", "s3", "s4", "s5"})) << c.what;
    // Back as it was for the next case.
    ControlAttribute children = zolzu2::ItemArg(Item(t));
    ControlMethods(Tree().Handle(), TreeRemoveChildren, &children, 1);
    // Removing the children is not enough. With the flag still set, the next case's expansion
    // would read nothing and its failure would never be met.
    Node(t)->nodeFlags &= ~RegeditNodeLoaded;
  }
}

// Both names begin with the whole text of a root label. Code that compared only that many
// characters would take them for roots, and give them the wrong role and the wrong path.
TEST_F(RegeditTest, KeysNamedLikeARootAreOrdinaryKeysInBothViews) {
  AddKeys(
      "[HKEY_SYSTEM_ROOT\\HKEY_SYSTEM_ROOT_OLD\\inner]\n"
      "[HKEY_SYSTEM_ROOT\\HKEY_SYSTEM_ROOT_OLD]\n\"v\"=string:\"old\"\n"
      "[HKEY_USER_ROOT\\HKEY_USER_ROOT2\\inner2]\n"
      "[HKEY_USER_ROOT\\HKEY_USER_ROOT2]\n\"w\"=string:\"two\"\n");
  using Table = std::vector<std::pair<std::string, std::string>>;
  // Runs the same checks for both views, which differ only in where the two keys stand. The
  // parents must have been expanded already, since the nodes are looked up by path.
  auto check = [&](const Path& old, const Path& two) {
    for (const Path* p : {&old, &two})
      EXPECT_EQ(zolzu2::RegeditRoleOf(*Node(*p)), zolzu2::RegeditRole::Key) << p->back();
    Select(old);
    // Subkeys come first, with no data, and the values follow them.
    EXPECT_EQ(Rows(), (Table{{"inner", ""}, {"v", "\"old\""}}));
    Expand(old);
    EXPECT_EQ(Children(old), Names{"inner"});
    Select(two);
    EXPECT_EQ(Rows(), (Table{{"inner2", ""}, {"w", "\"two\""}}));
    Expand(two);
    EXPECT_EQ(Children(two), Names{"inner2"});
  };
  ASSERT_EQ(Open(), 0);
  Expand(kSystem);
  Expand(kUser);
  check(Below(kSystem, {"HKEY_SYSTEM_ROOT_OLD"}), Below(kUser, {"HKEY_USER_ROOT2"}));

  AddKeys("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n");
  // The view type is read when the editor opens, so the new option takes effect only through a
  // fresh start.
  Recreate();
  ASSERT_EQ(Open(), 0);
  // Both keys now stand directly below the one root. No expansion is needed first, because opening
  // the merged view has already read the root's children.
  check(Below(kTop, {"HKEY_SYSTEM_ROOT_OLD"}), Below(kTop, {"HKEY_USER_ROOT2"}));
}

TEST_F(RegeditTest, RefreshingTheRootsReadsTheirSubkeysAgain) {
  ASSERT_EQ(Open(), 0);
  Expand(kSystem);
  Expand(kUser);
  // Taken after both roots were expanded, so a difference at the end could come only from the
  // refresh.
  const int live = host().LiveCallbacks();
  AddKeys("[LATER]\n[HKEY_USER_ROOT\\MINE]\n");
  // Called on a tree that already has its roots, this reads their subkeys again and adds no second
  // pair.
  zolzu2::RegeditAddRootNodes(frame(), Tree().Handle(), RegeditTwoRoots);
  EXPECT_EQ(Children(kSystem), (Names{"CORE", "LATER"}));
  EXPECT_EQ(Children(kUser), (Names{"CORE", "MINE"}));
  // One pair of callbacks serves every expansion.
  EXPECT_EQ(host().LiveCallbacks(), live);

  AddKeys("[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n");
  Recreate();
  ASSERT_EQ(Open(), 0);
  AddKeys("[NEWER]\n");
  zolzu2::RegeditAddRootNodes(frame(), Tree().Handle(), RegeditMergedView);
  // The new start kept the registry, so LATER from the system root and MINE from the user root are
  // both listed beside NEWER, in one sorted row.
  EXPECT_EQ(Children(kTop), (Names{"CORE", "LATER", "MINE", "NEWER"}));
}

TEST_F(RegeditTest, APathsTailIsItsLastSeparator) {
  struct Case {
    const char* path;
    int32_t tail;
  };
  // The result is the index of the last separator, counted from 0: in A\BB\CCC the separators are
  // at 1 and 4, which gives 4. A result of 0 is ambiguous, since it stands both for no separator,
  // as in ABC, and for one at the very start, as in \A.
  const Case cases[] = {{"A\\B\\C", 3}, {"ABC", 0}, {"", 0}, {"\\A", 0}, {"CORE\\", 4}, {"A\\BB\\CCC", 4}};
  for (const Case& c : cases)
    EXPECT_EQ(zolzu2::RegeditKeyPathTail(c.path, static_cast<int32_t>(std::strlen(c.path))), c.tail) << c.path;
}

}  // namespace
