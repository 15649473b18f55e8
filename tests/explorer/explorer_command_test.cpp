#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "explorer/explorer_workers.h"
#include "module/explorer_record.h"
#include "simhost/commands/commands.h"
#include "simhost/siblings/siblings.h"
#include "tests/support/override.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;

// The main control as the processor sees it: attributes it answers, what it is told.
struct MainControl {
  ControlHandle handle{};
  ControlMethodTable methods{};
  std::map<int16_t, int64_t> values;
  std::vector<std::string> told;
};

Status MainGet(void* instance, ControlAttribute* list, int32_t count) {
  auto* m = static_cast<MainControl*>(instance);
  for (int32_t i = 0; i < count; ++i) {
    auto it = m->values.find(list[i].code);
    list[i].value = it == m->values.end() ? 0 : it->second;
  }
  return 0;
}
Status MainSet(void* instance, ControlAttribute* list, int32_t count) {
  auto* m = static_cast<MainControl*>(instance);
  for (int32_t i = 0; i < count; ++i) {
    m->values[list[i].code] = list[i].value;
    m->told.push_back("set " + std::to_string(list[i].code) + "=" +
                      (list[i].valueType == AttrText ? std::string(static_cast<const char*>(list[i].pointer),
                                                                   static_cast<size_t>(list[i].value))
                                                     : std::to_string(list[i].value)));
  }
  return 0;
}
Status MainMethods(ControlHandle* c, int32_t message, ControlAttribute*, int32_t) {
  static_cast<MainControl*>(c->instance)->told.push_back("message " + std::to_string(message));
  return 0;
}
Status MainCleanup(ControlHandle*, ControlAttribute*, int32_t) { return 0; }

std::vector<int32_t> HostListSelection(ControlHandle* list) {
  std::vector<int32_t> out;
  const sim::SimControl* c = sim::Sim::Current().area<sim::Controls>().Find(list);
  for (size_t i = 0; c != nullptr && i < c->rows.size(); ++i)
    if (c->rows[i].selected) out.push_back(static_cast<int32_t>(i + 1));
  return out;
}

// What the workers were handed.
std::vector<std::string>* g_workerCalls = nullptr;

Status RecordPaste(HostFrame*, ControlHandle*, ControlHandle*, ControlHandle*, NodeData* node) {
  g_workerCalls->push_back("paste kind " + std::to_string(node ? node->kind : 0));
  return 0;
}
Status RecordFolderItem(HostFrame*, const char* leaf, int32_t length, uint32_t key, const char*, int32_t) {
  g_workerCalls->push_back("folder " + std::string(leaf, static_cast<size_t>(length)) + " " + std::to_string(length) +
                     (key != 0 ? " open" : " closed"));
  return 0;
}
Status RecordPointerItem(HostFrame*, const char* leaf, int32_t length, uint32_t key, int32_t type, const char*,
                         int32_t, const char*, int32_t) {
  g_workerCalls->push_back("pointer " + std::string(leaf, static_cast<size_t>(length)) + " type " + std::to_string(type));
  return 0;
}
Status RecordChooser(HostFrame*, int32_t kind, const char*, CountedName*) {
  g_workerCalls->push_back("chooser " + std::to_string(kind));
  return StatusCancelled;
}

class ExplorerCommandTest : public zoltest::FrameTest {
 protected:
  ExplorerCommandTest() : FrameTest("Explorer 1") {}
  void SetUp() override {
    FrameTest::SetUp();
    g_workerCalls = &calls_;
    zolzu2::ExplorerWorkers& w = zolzu2::Workers();
    overrides_.Set(w.pasteSelections, &RecordPaste);
    overrides_.Set(w.newFolderItem, &RecordFolderItem);
    overrides_.Set(w.newPointerItem, &RecordPointerItem);
    overrides_.Set(w.newChooser, &RecordChooser);
    main_.handle.instance = &main_;
    main_.handle.methods = &main_.methods;
    main_.methods.slot[SlotGetAttributes] = host().MakeHostCallback(&MainGet, this);
    main_.methods.slot[SlotSetAttributes] = host().MakeHostCallback(&MainSet, this);
    main_.methods.slot[SlotMethods] = host().MakeHostCallback(&MainMethods, this);
    main_.methods.slot[SlotCleanupResources] = host().MakeHostCallback(&MainCleanup, this);
    main_.values[zolzu2::attr::NodeListWindow] = reinterpret_cast<intptr_t>(frame());
    main_.values[zolzu2::attr::NodeListCurrentKind] = -1;
  }
  void TearDown() override {
    g_workerCalls = nullptr;
    host().FreeCallbacksOf(this);
    FrameTest::TearDown();
  }
  // Makes the command current, as the host does before it hands it to the window.
  Status Run(const std::string& command, NodeData* node = nullptr) {
    auto& commands = host().area<sim::Commands>();
    commands.Submit(command + ";");
    commands.TakeNext();
    return CallRoutine<routine::ExplorerCommand>(&main_.handle, node);
  }
  zolzu2::ExplorerRecord* Record() {
    return static_cast<zolzu2::ExplorerRecord*>(host().Context()->dm->explorerRecord);
  }
  MainControl main_;
  std::vector<std::string> calls_;
  zoltest::Overrides overrides_;
};

TEST_F(ExplorerCommandTest, TheFolderManagerTakesAWordAndNothingElseHappens) {
  sim::InstallSiblings(host());
  host().area<sim::FolderManager>().words = {"DETAILS"};
  EXPECT_EQ(Run("DETAILS"), 0);
  EXPECT_TRUE(main_.told.empty());
  EXPECT_TRUE(host().TranscriptHas("sibling", "ZOLFM took DETAILS"));
  // A word it does not take goes through the table.
  EXPECT_EQ(Run("LARGEVIEW"), 0);
  EXPECT_EQ(main_.values[zolzu2::attr::ViewMode], 1);
}

TEST_F(ExplorerCommandTest, ViewWordsSetTheViewAndCheckTheirMenuItem) {
  struct Case {
    const char* command;
    int64_t before, after;
  } cases[] = {{"DETAILS", 2, 3}, {"DETAILS", 3, 2}, {"DETAILS ON", 2, 2}, {"DETAILS OFF", 2, 3},
               {"DETAIL", 0, 2},  {"SMALLVIEW", 2, 0}, {"ICONTOGGLE", 1, 3}, {"ICONTOGGLE", 3, 1}};
  for (const Case& c : cases) {
    main_.values[zolzu2::attr::ViewMode] = c.before;
    EXPECT_EQ(Run(c.command), 0) << c.command;
    EXPECT_EQ(main_.values[zolzu2::attr::ViewMode], c.after) << c.command;
  }
  const sim::SimFrame* f = Frame("Explorer 1");
  EXPECT_EQ(f->menuItems.at(MenuLargeIcons).check, 1);  // the last view, 1
  EXPECT_EQ(f->menuItems.at(MenuSmallIcons).check, 0);
}

TEST_F(ExplorerCommandTest, TreeIsAnExactWordAndToggles) {
  main_.values[zolzu2::attr::NodeListTreeShown] = 1;
  EXPECT_EQ(Run("TREE"), 0);
  EXPECT_EQ(main_.values[zolzu2::attr::NodeListTreeShown], 0);
  EXPECT_EQ(Run("TREE ON"), 0);
  EXPECT_EQ(main_.values[zolzu2::attr::NodeListTreeShown], 1);
  EXPECT_EQ(Run("TREES"), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("message", "TREES is not a valid command"));
  // Quiet: the same word fails without a message.
  main_.values[zolzu2::attr::NodeListQuiet] = 1;
  EXPECT_EQ(Run("BOGUS"), StatusFailed);
  EXPECT_FALSE(host().TranscriptHas("message", "BOGUS"));
}

TEST_F(ExplorerCommandTest, NewFolderHandsOverTheLeafAndTheOpenedKey) {
  // The key does not exist: the open fails and the user is told.
  Steps("answer ok");
  EXPECT_EQ(Run("NEWFOLDER KEY='CORE\\EXPLORER\\FOLDERS\\EXPLORER3'"), 0);
  EXPECT_TRUE(calls_.empty());
  uint32_t key = 0;
  double disposition = 0;
  const char path[] = "CORE\\EXPLORER\\FOLDERS\\EXPLORER3";
  ASSERT_EQ(HostRegistryCreateKey(host().Session(), 0, path, sizeof path - 1, &key, &disposition, 0), 0);
  HostRegistryCloseKey(host().Session(), key);
  EXPECT_EQ(Run("NEWFOLDER KEY='CORE\\EXPLORER\\FOLDERS\\EXPLORER3'"), 0);
  EXPECT_EQ(Run("NEWPOINTER TYPE=2 KEY='CORE\\EXPLORER\\FOLDERS\\EXPLORER3'"), 0);
  EXPECT_EQ(Run("NEWPOINTER KEY='CORE\\EXPLORER\\FOLDERS\\EXPLORER3'"), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"folder EXPLORER3 9 open", "pointer EXPLORER3 type 2",
                                              "pointer EXPLORER3 type 0"}));
}

TEST_F(ExplorerCommandTest, KeyWithoutItsValueOrTooLongIsRefused) {
  EXPECT_EQ(Run("NEWFOLDER KEY"), StatusFailed);
  EXPECT_EQ(Run("NEWCOMMAND KEY='" + std::string(600, 'A') + "'"), StatusFailed);
  EXPECT_EQ(Transcript("message").size(), 2u);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ExplorerCommandTest, NewObjectOfAFavouriteItemDoublesTheQuoteOfItsKey) {
  NodeData node{};
  node.kind = NodeKindFavoriteItem;
  node.folderFlag = 1;
  std::strcpy(node.keyText, "CORE\\A'B;C");
  EXPECT_EQ(Run("NEWOBJ", &node), 0);
  // The ';' inside the quotes does not end the command.
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"NEWFOLDER KEY='CORE\\A''B;C'"});
  EXPECT_EQ(Run("NEWOBJ"), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{"chooser 3"});
}

TEST_F(ExplorerCommandTest, ShowPropsQueuesOneCommandPerSelectedMemberWithoutRunningThem) {
  ControlHandle* list = nullptr;
  ASSERT_EQ(HostCreateControl(&list, window(), 0, ClassList, nullptr, 0, nullptr), 0);
  TextItem a[] = {{5, 0, "SALES"}, {0, 0, ""}, {4, 0, "DATA"}, {0, 0, ""}};
  TextItem b[] = {{6, 0, "MY'CAT"}, {0, 0, ""}, {7, 0, "CATALOG"}, {0, 0, ""}};
  TextItem* rows[] = {a, b};
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 2, 4, rows)};
  ASSERT_EQ(ControlMethods(list, ListAddRows, add, 3), 0);
  ControlMethods(list, ListSelectAll, nullptr, 0);
  main_.values[zolzu2::attr::NodeListView] = reinterpret_cast<intptr_t>(list);
  NodeEntry entry{};
  std::strcpy(entry.name, "WORK");
  NodeData node{};
  node.kind = NodeKindLibrary;
  node.entry = &entry;
  EXPECT_EQ(Run("SHOWPROPS", &node), 0);
  EXPECT_EQ(TakeQueuedCommands(),
            (std::vector<std::string>{"DMPROPSHEET 'WORK.SALES.DATA'", "DMPROPSHEET 'WORK.MY''CAT.CATALOG'"}));
  ControlDestroy(list);
}

// A host-folder row's property sheet names its path; a command over 292 bytes is refused
// whole.  A favourites row has two cells, and only those are read.
TEST_F(ExplorerCommandTest, ShowPropsOfHostFilesRefusesLongCommandsAndReadsOnlyTheCellsARowHas) {
  const std::string shortPath = "/tmp/a.txt", longPath = "/tmp/" + std::string(280, 'x');
  const struct {
    uint32_t kind;
    int32_t cells;
    std::vector<std::string> queued;
    bool refused;  // 614/845: no property sheet for the kind
  } cases[] = {{NodeKindHostFolder, 4, {"DMPROPSHEET \"" + shortPath + "\""}, false},
               {NodeKindFavoriteFolder, 2, {}, true}};
  for (const auto& c : cases) {
    ControlHandle* list = nullptr;
    ASSERT_EQ(HostCreateControl(&list, window(), 0, ClassList, nullptr, 0, nullptr), 0);
    const auto shortLength = static_cast<uint32_t>(shortPath.size()), longLength = static_cast<uint32_t>(longPath.size());
    TextItem a[] = {{5, 0, "a.txt"}, {shortLength, 0, shortPath.c_str()}, {4, 0, "TEXT"}, {shortLength, 0, shortPath.c_str()}};
    TextItem b[] = {{5, 0, "b.txt"}, {longLength, 0, longPath.c_str()}, {4, 0, "TEXT"}, {longLength, 0, longPath.c_str()}};
    TextItem* rows[] = {a, b};
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 2, c.cells, rows)};
    ASSERT_EQ(ControlMethods(list, ListAddRows, add, 3), 0);
    ControlMethods(list, ListSelectAll, nullptr, 0);
    main_.values[zolzu2::attr::NodeListView] = reinterpret_cast<intptr_t>(list);
    NodeData node{};
    node.kind = c.kind;
    EXPECT_EQ(Run("SHOWPROPS", &node), 0);
    std::vector<std::string> queued;
    for (const std::string& q : TakeQueuedCommands()) queued.push_back(q.substr(0, q.rfind(" (")));
    EXPECT_EQ(queued, c.queued) << c.kind;
    EXPECT_EQ(host().TranscriptHas("message", "This item has no property sheet."), c.refused) << c.kind;
    ControlDestroy(list);
  }
}

TEST_F(ExplorerCommandTest, ExpDebugTogglesAndLogs) {
  EXPECT_EQ(Run("EXPDEBUG"), 0);
  EXPECT_EQ(Record()->explorerDebug, 1u);
  EXPECT_EQ(Run("EXPDEBUG"), 0);
  EXPECT_EQ(Record()->explorerDebug, 0u);
  std::vector<std::string> log = Transcript("log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(log[log.size() - 2].find("IS ON."), std::string::npos);
  EXPECT_NE(log.back().find("IS OFF."), std::string::npos);
}

TEST_F(ExplorerCommandTest, PasteSelsReachesItsWorker) {
  NodeData node{};
  node.kind = NodeKindLibrary;
  EXPECT_EQ(Run("PASTESELS", &node), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{"paste kind 2"});
  EXPECT_FALSE(host().TranscriptHas("message", "not a valid command"));
}

TEST_F(ExplorerCommandTest, ANodeKindBetweenNineAndThirteenActsAsNoNode) {
  NodeData node{};
  node.kind = NodeKindLibrary;
  for (int64_t kind : {8, 9, 13, 14}) {
    main_.values[zolzu2::attr::NodeListCurrentKind] = kind;
    EXPECT_EQ(Run("PASTESELS", &node), 0);
  }
  EXPECT_EQ(calls_, (std::vector<std::string>{"paste kind 2", "paste kind 0", "paste kind 0", "paste kind 2"}));
}

}  // namespace

namespace {

TEST_F(ExplorerCommandTest, SelectAndOpenItemReachTheirWorkers) {
  ControlHandle* list = nullptr;
  ASSERT_EQ(HostCreateControl(&list, window(), 0, ClassList, nullptr, 0, nullptr), 0);
  for (const char* title : {"Name", "Engine"}) {
    ControlAttribute column[] = {AttrInt(0, -1), AttrInt(0, 10), AttrStr(0, title)};
    ControlMethods(list, ListAddColumn, column, 3);
  }
  TextItem a[] = {{4, 0, "WORK"}, {2, 0, "V9"}}, b[] = {{4, 0, "TEMP"}, {4, 0, "BASE"}};
  TextItem* rows[] = {a, b};
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 2, 2, rows)};
  ASSERT_EQ(ControlMethods(list, ListAddRows, add, 3), 0);
  main_.values[zolzu2::attr::NodeListView] = reinterpret_cast<intptr_t>(list);
  EXPECT_EQ(Run("SELECT COL=2 base"), 0);
  EXPECT_EQ(HostListSelection(list), std::vector<int32_t>{2});
  EXPECT_EQ(Run("SELECT 'TE'*"), 0);  // quoted text matches as it stands
  EXPECT_EQ(HostListSelection(list), std::vector<int32_t>{2});
  EXPECT_EQ(Run("SELECT"), 0);
  EXPECT_TRUE(host().TranscriptHas("message", "SELECT needs a pattern."));
  NodeData node{};
  node.kind = NodeKindLibraries;
  EXPECT_EQ(Run("OPENITEM V9", &node), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"EXPROOT LIB='WORK' ICON=411 TITLE='Contents of WORK'"});
  EXPECT_EQ(main_.values[zolzu2::attr::NodeListText3], 1);  // the message text cleared to one blank
  ControlDestroy(list);
}

}  // namespace
