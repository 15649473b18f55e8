/*
 * Puts one explorer command at a time through the command processor and checks its effects. The
 * processor sees two fake controls, which answer attribute values the test has set and note what
 * they are told; recording functions take the place of the workers that would open windows.
 * Results are read from the fakes, from the workers' call list, from the commands queued for the
 * host and from the transcript. Values and call lists carry over from one Run to the next within a
 * test, so loops clear what they compare.
 */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "explorer/explorer_workers.h"
#include "module/explorer_record.h"
#include "simhost/commands/commands.h"
#include "simhost/siblings/siblings.h"
#include "tests/support/override.h"
#include "tests/support/registry_values.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;

// The main control as the processor sees it: attributes it answers, what it is told.
struct MainControl {
  // Fake points the handle's instance back at this struct, and the callbacks find it through that
  // pointer, so the struct must stay where it is once faked.
  ControlHandle handle{};
  ControlMethodTable methods{};
  // Keyed by attribute code. It holds both what a test prepares and what the processor sets, so
  // one entry serves as input and as result.
  std::map<int16_t, int64_t> values;
  // Sets and messages in the order they came. Reads are not noted, so an empty list means that
  // nothing was changed or asked for by message.
  std::vector<std::string> told;
  std::map<int32_t, void*> answers;  // by message: written into its last attribute
};

// A code with no value answers 0 and the call still succeeds, so a test prepares just the
// attributes that matter to it.
Status MainGet(void* instance, ControlAttribute* list, int32_t count) {
  auto* m = static_cast<MainControl*>(instance);
  for (int32_t i = 0; i < count; ++i) {
    auto it = m->values.find(list[i].code);
    list[i].value = it == m->values.end() ? 0 : it->second;
  }
  return 0;
}
// For text, the value is the length and the pointer holds the characters. The text goes to the
// told list, while the values map keeps the length alone.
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
// Notes the message, then puts the prepared pointer, if there is one, into the last attribute.
// Without an answer that attribute keeps what the caller put there, and the status is 0 either
// way.
Status MainMethods(ControlHandle* c, int32_t message, ControlAttribute* list, int32_t count) {
  auto* m = static_cast<MainControl*>(c->instance);
  m->told.push_back("message " + std::to_string(message));
  if (auto it = m->answers.find(message); it != m->answers.end() && list != nullptr && count > 0)
    list[count - 1].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(it->second));
  return 0;
}
Status MainCleanup(ControlHandle*, ControlAttribute*, int32_t) { return 0; }

// Gives row numbers that start at 1. A list the simulation does not know gives an empty result,
// just like one with no selection, so tests first assert that the list was made.
std::vector<int32_t> HostListSelection(ControlHandle* list) {
  std::vector<int32_t> out;
  const sim::SimControl* c = sim::Sim::Current().area<sim::Controls>().Find(list);
  for (size_t i = 0; c != nullptr && i < c->rows.size(); ++i)
    if (c->rows[i].selected) out.push_back(static_cast<int32_t>(i + 1));
  return out;
}

// What the workers were handed.
std::vector<std::string>* g_workerCalls = nullptr;

// The recording functions are plain functions put into the worker table, so they reach the running
// test through the global list. A null node is noted as kind 0.
Status RecordPaste(HostFrame*, ControlHandle*, ControlHandle*, ControlHandle*, NodeData* node) {
  g_workerCalls->push_back("paste kind " + std::to_string(node ? node->kind : 0));
  return 0;
}
// The leaf is read by its length. The key's number varies, so the note says no more than whether
// one was passed.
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
// Answers cancelled, so no kind of object is chosen.
Status RecordChooser(HostFrame*, int32_t kind, const char*, CountedName*) {
  g_workerCalls->push_back("chooser " + std::to_string(kind));
  return StatusCancelled;
}

class ExplorerCommandTest : public zoltest::FrameTest {
 protected:
  ExplorerCommandTest() : FrameTest("Explorer 1") {}
  void SetUp() override {
    FrameTest::SetUp();
    Fake(main_);
    Fake(tree_);
    // Must be set before a command runs, because the recording functions write through this
    // pointer unchecked.
    g_workerCalls = &calls_;
    zolzu2::ExplorerWorkers& w = zolzu2::Workers();
    overrides_.Set(w.pasteSelections, &RecordPaste);
    overrides_.Set(w.newFolderItem, &RecordFolderItem);
    overrides_.Set(w.newPointerItem, &RecordPointerItem);
    overrides_.Set(w.newChooser, &RecordChooser);
    main_.values[zolzu2::attr::NodeListWindow] = reinterpret_cast<intptr_t>(frame());
    // -1 lies outside the range of kinds that make the processor ignore the node, so by default
    // the node given to Run is used.
    main_.values[zolzu2::attr::NodeListCurrentKind] = -1;
  }
  void TearDown() override {
    g_workerCalls = nullptr;
    // The callbacks were made with this object as their owner; they are given back while the host
    // is still up.
    host().FreeCallbacksOf(this);
    FrameTest::TearDown();
  }
  // Makes the command current, as the host does before it hands it to the window.
  Status Run(const std::string& command, NodeData* node = nullptr) {
    auto& commands = host().area<sim::Commands>();
    // The semicolon ends the command, and TakeNext makes it the current one, which is where the
    // routine looks for its words. The control and the node are its only direct arguments.
    commands.Submit(command + ";");
    commands.TakeNext();
    return CallRoutine<routine::ExplorerCommand>(&main_.handle, node);
  }
  // A control of the test's own: answers its values, records what it is told.
  void Fake(MainControl& c) {
    c.handle.instance = &c;
    c.handle.methods = &c.methods;
    c.methods.slot[SlotGetAttributes] = host().MakeHostCallback(&MainGet, this);
    c.methods.slot[SlotSetAttributes] = host().MakeHostCallback(&MainSet, this);
    c.methods.slot[SlotMethods] = host().MakeHostCallback(&MainMethods, this);
    c.methods.slot[SlotCleanupResources] = host().MakeHostCallback(&MainCleanup, this);
  }
  // A host list of these columns and rows (as many cells as columns), made the main
  // control's view.
  ControlHandle* ViewList(std::initializer_list<const char*> titles, std::vector<TextItem*> rows) {
    ControlHandle* list = nullptr;
    if (HostCreateControl(&list, window(), 0, ClassList, nullptr, 0, nullptr) != 0) return nullptr;
    // Columns are added one by one and must be there before the rows that fill them.
    for (const char* title : titles) {
      ControlAttribute column[] = {AttrInt(0, -1), AttrInt(0, 10), AttrStr(0, title)};
      ControlMethods(list, ListAddColumn, column, 3);
    }
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr),
                              AttrRowList(0, static_cast<int64_t>(rows.size()), static_cast<uint32_t>(titles.size()),
                                          rows.data())};
    // With no rows this step is skipped, giving a list that has columns but is empty. If the rows
    // are refused the result is null and the view stays unset.
    if (!rows.empty() && ControlMethods(list, ListAddRows, add, 3) != 0) return nullptr;
    // The processor finds its list through this attribute. The test that asked for the list
    // destroys it.
    main_.values[zolzu2::attr::NodeListView] = reinterpret_cast<intptr_t>(list);
    return list;
  }
  zolzu2::ExplorerRecord* Record() {
    return static_cast<zolzu2::ExplorerRecord*>(host().Context()->dm->explorerRecord);
  }
  MainControl main_, tree_;
  std::vector<std::string> calls_;
  zoltest::Overrides overrides_;
};

TEST_F(ExplorerCommandTest, TheFolderManagerTakesAWordAndNothingElseHappens) {
  // The sibling modules have to be installed before the folder manager's words can be set.
  sim::InstallSiblings(host());
  host().area<sim::FolderManager>().words = {"DETAILS"};
  EXPECT_EQ(Run("DETAILS"), 0);
  // Neither a set nor a message reached the main control, so the word stopped at the folder
  // manager.
  EXPECT_TRUE(main_.told.empty());
  EXPECT_TRUE(host().TranscriptHas("sibling", "ZOLFM took DETAILS"));
  // A word it does not take goes through the table.
  EXPECT_EQ(Run("LARGEVIEW"), 0);
  EXPECT_EQ(main_.values[zolzu2::attr::ViewMode], 1);
}

TEST_F(ExplorerCommandTest, ViewWordsSetTheViewAndCheckTheirMenuItem) {
  // The start view matters to the toggles: DETAILS goes from 2 to 3 and from 3 to 2, whereas
  // DETAILS ON stays at 2. ICONTOGGLE swaps 1 and 3. DETAIL shows that a shortened word is
  // accepted.
  struct Case {
    const char* command;
    int64_t before, after;
  } cases[] = {{"DETAILS", 2, 3}, {"DETAILS", 3, 2}, {"DETAILS ON", 2, 2}, {"DETAILS OFF", 2, 3},
               {"DETAIL", 0, 2},  {"SMALLVIEW", 2, 0}, {"ICONTOGGLE", 1, 3}, {"ICONTOGGLE", 3, 1}};
  // The four view items are one choice: the view's item is checked, the three others not,
  // whichever word changed the view and whichever view was checked before.
  const sim::SimFrame* f = Frame("Explorer 1");
  // An item the command has not touched is absent from the map and counts as unchecked.
  auto checks = [f] {
    std::vector<int32_t> out;
    for (int32_t item : {MenuSmallIcons, MenuLargeIcons, MenuDetails, MenuList}) {
      const auto it = f->menuItems.find(item);
      out.push_back(it == f->menuItems.end() ? 0 : it->second.check);
    }
    return out;
  };
  for (const Case& c : cases) {
    main_.values[zolzu2::attr::ViewMode] = c.before;
    EXPECT_EQ(Run(c.command), 0) << c.command;
    EXPECT_EQ(main_.values[zolzu2::attr::ViewMode], c.after) << c.command;
    // For DETAILS from view 2 the result is view 3, so the expected checks are 0, 0, 0, 1. Checks
    // are not reset between cases, so the command itself must clear the one left by the case
    // before.
    std::vector<int32_t> one(4, 0);
    one[static_cast<size_t>(c.after)] = 1;  // items in view order: 0 small, 1 large, 2 details, 3 list
    EXPECT_EQ(checks(), one) << c.command << " from " << c.before;
  }
}

TEST_F(ExplorerCommandTest, TreeIsAnExactWordAndToggles) {
  main_.values[zolzu2::attr::NodeListTreeShown] = 1;
  EXPECT_EQ(Run("TREE"), 0);
  EXPECT_EQ(main_.values[zolzu2::attr::NodeListTreeShown], 0);
  EXPECT_EQ(Run("TREE ON"), 0);
  EXPECT_EQ(main_.values[zolzu2::attr::NodeListTreeShown], 1);
  // One letter too many makes the word unknown, which fails the command and names the word in a
  // message.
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
  // The command answers 0 even though the key cannot be opened: the user learns of it from the
  // box, and no worker is called.
  EXPECT_EQ(Run("NEWFOLDER KEY='CORE\\EXPLORER\\FOLDERS\\EXPLORER3'"), 0);
  EXPECT_TRUE(calls_.empty());
  uint32_t key = 0;
  double disposition = 0;
  const char path[] = "CORE\\EXPLORER\\FOLDERS\\EXPLORER3";
  // The length leaves out the terminator that sizeof counts.
  ASSERT_EQ(HostRegistryCreateKey(host().Session(), 0, path, sizeof path - 1, &key, &disposition, 0), 0);
  // The handle from creating the key is closed, so an open key seen by the worker must have been
  // opened by the command.
  HostRegistryCloseKey(host().Session(), key);
  EXPECT_EQ(Run("NEWFOLDER KEY='CORE\\EXPLORER\\FOLDERS\\EXPLORER3'"), 0);
  // The type is passed on as given, and is 0 when the command has none, as the next line shows.
  EXPECT_EQ(Run("NEWPOINTER TYPE=2 KEY='CORE\\EXPLORER\\FOLDERS\\EXPLORER3'"), 0);
  EXPECT_EQ(Run("NEWPOINTER KEY='CORE\\EXPLORER\\FOLDERS\\EXPLORER3'"), 0);
  // The leaf is what follows the last backslash: EXPLORER3, nine characters.
  EXPECT_EQ(calls_, (std::vector<std::string>{"folder EXPLORER3 9 open", "pointer EXPLORER3 type 2",
                                              "pointer EXPLORER3 type 0"}));
}

TEST_F(ExplorerCommandTest, KeyWithoutItsValueOrTooLongIsRefused) {
  // Both forms must fail before a worker is reached: a KEY with no value, and a value of 600
  // characters. Each gives one message.
  EXPECT_EQ(Run("NEWFOLDER KEY"), StatusFailed);
  EXPECT_EQ(Run("NEWCOMMAND KEY='" + std::string(600, 'A') + "'"), StatusFailed);
  EXPECT_EQ(Transcript("message").size(), 2u);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ExplorerCommandTest, NewObjectOfAFavouriteItemDoublesTheQuoteOfItsKey) {
  NodeData node{};
  node.kind = NodeKindFavoriteItem;
  // With this flag set, NEWOBJ on a favourite item queues NEWFOLDER for the item's own key instead
  // of opening the chooser.
  node.folderFlag = 1;
  std::strcpy(node.keyText, "CORE\\A'B;C");
  EXPECT_EQ(Run("NEWOBJ", &node), 0);
  // The ';' inside the quotes does not end the command.
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"NEWFOLDER KEY='CORE\\A''B;C'"});
  // Without a node there is no key to build on, so the chooser is asked, with kind 3.
  EXPECT_EQ(Run("NEWOBJ"), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{"chooser 3"});
}

TEST_F(ExplorerCommandTest, ShowPropsQueuesOneCommandPerSelectedMemberWithoutRunningThem) {
  ControlHandle* list = nullptr;
  ASSERT_EQ(HostCreateControl(&list, window(), 0, ClassList, nullptr, 0, nullptr), 0);
  // The name is taken from the first cell and the type from the third. The quote in the second
  // row's name tests the quoting of the queued command.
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
  // The library comes from the node's entry, so the first row becomes WORK.SALES.DATA. In the
  // second, MY'CAT is written MY''CAT because the argument stands in single quotes.
  EXPECT_EQ(TakeQueuedCommands(),
            (std::vector<std::string>{"DMPROPSHEET 'WORK.SALES.DATA'", "DMPROPSHEET 'WORK.MY''CAT.CATALOG'"}));
  ControlDestroy(list);
}

// A host-folder row's property sheet names its path; a command over 292 bytes is refused
// whole.  A favourites row has two cells, and only those are read.
TEST_F(ExplorerCommandTest, ShowPropsOfHostFilesRefusesLongCommandsAndReadsOnlyTheCellsARowHas) {
  // The long path has 285 characters. With DMPROPSHEET, a blank and two quotes the command comes
  // to 299 bytes, over the limit of 292; the short one takes 24.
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
    // Both arrays hold four cells, but the list is told how many belong to a row. With 2, the path
    // in the fourth cell is not part of the row and must not be used.
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 2, c.cells, rows)};
    ASSERT_EQ(ControlMethods(list, ListAddRows, add, 3), 0);
    ControlMethods(list, ListSelectAll, nullptr, 0);
    main_.values[zolzu2::attr::NodeListView] = reinterpret_cast<intptr_t>(list);
    NodeData node{};
    node.kind = c.kind;
    EXPECT_EQ(Run("SHOWPROPS", &node), 0);
    std::vector<std::string> queued;
    // Cuts a queued command at its last " (" so that the comparison covers the command and its
    // path. Where there is none, rfind gives npos and substr keeps the whole text.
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
  // Other lines may come first in the log, so the two messages are looked for at its end, ON
  // before OFF.
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(log[log.size() - 2].find("IS ON."), std::string::npos);
  EXPECT_NE(log.back().find("IS OFF."), std::string::npos);
}

TEST_F(ExplorerCommandTest, PasteSelsReachesItsWorker) {
  NodeData node{};
  node.kind = NodeKindLibrary;
  EXPECT_EQ(Run("PASTESELS", &node), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{"paste kind 2"});
  // Reaching the worker is not enough: the word must not also be reported as unknown.
  EXPECT_FALSE(host().TranscriptHas("message", "not a valid command"));
}

TEST_F(ExplorerCommandTest, ANodeKindBetweenNineAndThirteenActsAsNoNode) {
  NodeData node{};
  node.kind = NodeKindLibrary;
  // These are the two edges of the range with a neighbour on either side. The node stays a library
  // throughout; with 9 and 13 in the main control's attribute the worker gets null, noted as kind
  // 0, and with 8 and 14 it gets the node.
  for (int64_t kind : {8, 9, 13, 14}) {
    main_.values[zolzu2::attr::NodeListCurrentKind] = kind;
    EXPECT_EQ(Run("PASTESELS", &node), 0);
  }
  EXPECT_EQ(calls_, (std::vector<std::string>{"paste kind 2", "paste kind 0", "paste kind 0", "paste kind 2"}));
}

}  // namespace

namespace {

TEST_F(ExplorerCommandTest, SelectAndOpenItemReachTheirWorkers) {
  TextItem a[] = {{4, 0, "WORK"}, {2, 0, "V9"}}, b[] = {{4, 0, "TEMP"}, {4, 0, "BASE"}};
  ControlHandle* list = ViewList({"Name", "Engine"}, {a, b});
  ASSERT_NE(list, nullptr);
  // Unquoted text ignores case: base finds BASE in the second column of row 2.
  EXPECT_EQ(Run("SELECT COL=2 base"), 0);
  EXPECT_EQ(HostListSelection(list), std::vector<int32_t>{2});
  EXPECT_EQ(Run("SELECT 'TE'*"), 0);  // quoted text matches as it stands
  EXPECT_EQ(HostListSelection(list), std::vector<int32_t>{2});
  // A SELECT without a pattern is answered with a message, not with a failing status.
  EXPECT_EQ(Run("SELECT"), 0);
  EXPECT_TRUE(host().TranscriptHas("message", "SELECT needs a pattern."));
  NodeData node{};
  node.kind = NodeKindLibraries;
  EXPECT_EQ(Run("OPENITEM V9", &node), 0);
  // OPENITEM looks in the second column unless told otherwise, so V9 finds row 1, and the library
  // to open is that row's first cell.
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"EXPROOT LIB='WORK' ICON=411 TITLE='Contents of WORK'"});
  // The fake keeps the length of a text, so 1 stands for one character.
  EXPECT_EQ(main_.values[zolzu2::attr::NodeListText3], 1);  // the message text cleared to one blank
  ControlDestroy(list);
}

// A pattern quoted whole for the command line is still the pattern language's: a ',' or
// ';' there is refused, saying where the pattern stops; in quotes inside the pattern it
// matches itself.
TEST_F(ExplorerCommandTest, APatternTheEngineCannotReadIsRefusedSayingWhere) {
  // The three names differ in one character, so a pattern whose comma or semicolon were dropped or
  // treated as a wildcard would select the wrong rows.
  TextItem a[] = {{7, 0, "a,b.txt"}}, b[] = {{7, 0, "a;b.txt"}}, c[] = {{6, 0, "ab.txt"}};
  ControlHandle* list = ViewList({"Name"}, {a, b, c});
  ASSERT_NE(list, nullptr);
  // A null message means that the command must give no message at all. Positions in the messages
  // count from 1: in a;b* the semicolon is character 2.
  struct Case {
    const char* command;
    std::vector<int32_t> rows;
    const char* message;
  } cases[] = {
      {"SELECT 'a,b.txt'", {}, "The pattern a,b.txt cannot be read (it stops at its character "},
      {"SELECT 'a;b*'", {}, "The pattern a;b* cannot be read (it stops at its character 2)"},
      {"SELECT \"'a,b'*\"", {1}, nullptr},
      {"SELECT \"'a;b'.txt\"", {2}, nullptr},
  };
  for (const Case& k : cases) {
    // Cleared for each case, because the accepted patterns are checked against an empty message
    // list.
    host().ClearTranscript();
    EXPECT_EQ(Run(k.command), 0) << k.command;
    // The refused patterns come first, while nothing is selected yet, so their empty result shows
    // that they select nothing themselves.
    EXPECT_EQ(HostListSelection(list), k.rows) << k.command;
    if (k.message) {
      EXPECT_TRUE(host().TranscriptHas("message", k.message)) << k.command;
    } else {
      EXPECT_TRUE(Transcript("message").empty()) << k.command;
    }
  }
  ControlDestroy(list);
}

// COL is the column option only before an equals sign; any other word, one that begins
// with COL too, is the pattern, the last one given.
TEST_F(ExplorerCommandTest, ColIsTheOptionOnlyBeforeAnEqualsSign) {
  // The same words stand in different columns of different rows, so the row selected tells which
  // column was searched: abc is in column 1 of row 3 and in column 2 of row 2.
  TextItem a[] = {{6, 0, "COLOR1"}, {4, 0, "DATA"}}, b[] = {{3, 0, "COL"}, {3, 0, "abc"}},
           c[] = {{3, 0, "abc"}, {5, 0, "COLOR"}};
  ControlHandle* list = ViewList({"Name", "Type"}, {a, b, c});
  ASSERT_NE(list, nullptr);
  // COL abc has no equals sign, so the last word is the pattern and row 3 matches. COLUMN=2 abc
  // does set the column and finds row 2. COL=0 searches the first column, which gives rows 1 and 2
  // but not the COLOR in row 3's second cell.
  struct Case {
    const char* command;
    std::vector<int32_t> rows;
  } cases[] = {
      {"SELECT COLOR*", {1}},
      {"SELECT COL abc", {3}},
      {"SELECT COL", {2}},
      {"SELECT COL=2 COLOR*", {3}},
      {"SELECT COLUMN=2 abc", {2}},
      {"SELECT abc COL=2", {2}},
      {"SELECT COL=0 COL*", {1, 2}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Run(k.command), 0) << k.command;
    // The selection is not cleared between cases, so a SELECT has to replace the earlier one, not
    // add to it.
    EXPECT_EQ(HostListSelection(list), k.rows) << k.command;
  }
  EXPECT_FALSE(host().TranscriptHas("message", "SELECT needs a pattern."));
  // OPENITEM reads its words alike, from the second column by default.
  NodeData node{};
  node.kind = NodeKindLibraries;
  // COL=1 overrides the default column and finds COLOR1 in row 1. Without it, COLOR below is found
  // in the second column of row 3, and that row's name, abc, is opened in the case shown.
  EXPECT_EQ(Run("OPENITEM COL=1 COLOR*", &node), 0);
  EXPECT_EQ(TakeQueuedCommands(),
            std::vector<std::string>{"EXPROOT LIB='COLOR1' ICON=411 TITLE='Contents of COLOR1'"});
  EXPECT_EQ(Run("OPENITEM COLOR", &node), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"EXPROOT LIB='abc' ICON=411 TITLE='Contents of abc'"});
  ControlDestroy(list);
}

}  // namespace

namespace {

// UPLEVEL selects the current item's parent; at the top it sets the window's bit 0 and
// selects nothing.  REFRESH has the tree read its current item again, but not a
// favourite's, and the view shown again.
TEST_F(ExplorerCommandTest, UpLevelAndRefreshFollowTheTree) {
  NodeRecord item{}, parent{};
  tree_.values[zolzu2::attr::CurrentNode] = reinterpret_cast<intptr_t>(&item);
  // The processor reaches the tree through this attribute of the main control, and the current
  // item through the tree.
  main_.values[zolzu2::attr::NodeListTree] = reinterpret_cast<intptr_t>(&tree_.handle);
  // The bit is cleared before both runs, so its state afterwards comes from the command alone.
  frame()->state &= ~ExplorerFlagBeep;
  EXPECT_EQ(Run("UPLEVEL"), 0);
  EXPECT_EQ(frame()->state & ExplorerFlagBeep, ExplorerFlagBeep);
  // The tree fake has no answer for message 23 yet, so no parent comes back. The command stops
  // there and sends no second message.
  EXPECT_EQ(tree_.told, std::vector<std::string>{"message 23"});

  frame()->state &= ~ExplorerFlagBeep;
  tree_.told.clear();
  // Now message 23 yields a parent, and message 46 follows to act on it.
  tree_.answers[TreeParentOrTop] = &parent;
  EXPECT_EQ(Run("UPLEVEL"), 0);
  EXPECT_EQ(frame()->state & ExplorerFlagBeep, 0u);
  EXPECT_EQ(tree_.told, (std::vector<std::string>{"message 23", "message 46"}));

  for (const auto& [kind, refreshed] : {std::pair{NodeKindHostFolder, true}, std::pair{NodeKindFavoriteItem, false},
                                        std::pair{NodeKindFavoriteFolder, false}}) {
    SCOPED_TRACE(kind);
    main_.values[zolzu2::attr::NodeListCurrentKind] = kind;
    // Both lists grow with every call, so they are emptied to compare one REFRESH at a time.
    tree_.told.clear();
    main_.told.clear();
    NodeData node{};
    node.kind = static_cast<uint32_t>(kind);
    // Starts as loaded. REFRESH must reset this for all three kinds, also for the favourites,
    // where the tree is not told anything.
    node.loaded = 1;
    EXPECT_EQ(Run("REFRESH", &node), 0);
    EXPECT_EQ(node.loaded, 0u);
    EXPECT_EQ(tree_.told, refreshed ? std::vector<std::string>{"message 27"} : std::vector<std::string>{});
    EXPECT_EQ(main_.told, std::vector<std::string>{"message 9"});
  }
}

// After SELECT_ALL over a list with rows, the menu items 2574 to 2579 take the states of
// the node's kind; items a kind does not name keep theirs.
TEST_F(ExplorerCommandTest, SelectAllSetsTheMenuItemsByTheNodesKind) {
  // Made without rows on purpose: the first SELECT_ALL has to find an empty list.
  ControlHandle* list = ViewList({"Name"}, {});
  ASSERT_NE(list, nullptr);
  // Both have the host folder kind; isFolder in the entry is what separates a file from a folder.
  HostFolderEntry file{}, folder{};
  folder.isFolder = 1;
  struct Case {
    const char* what;
    uint32_t kind;
    uint32_t protection;
    HostFolderEntry* entry;
    std::vector<int32_t> states;  // 2574 to 2579; -1: not set
  };
  // For a library, {1, 1, -1, -1, 0, 1} means that 2574, 2575 and 2579 become 1, 2578 becomes 0,
  // and 2576 and 2577 are not touched. Kinds 18 and 22 are the ends of a range that sets 2578
  // alone, and 23 lies just past it.
  const Case cases[] = {
      {"libraries", NodeKindLibraries, 0, nullptr, {0, 1, 1, 1, 0, 1}},
      {"a library", NodeKindLibrary, 0, nullptr, {1, 1, -1, -1, 0, 1}},
      {"a protected catalog", NodeKindCatalog, 4, nullptr, {0, 0, -1, -1, 0, 0}},
      {"file references", NodeKindFilerefs, 0, nullptr, {0, -1, 1, 1, 0, 1}},
      {"a host file", NodeKindHostFolder, 0, &file, {1, 1, -1, -1, -1, -1}},
      {"a host folder", NodeKindHostFolder, 0, &folder, {0, 0, -1, -1, -1, -1}},
      {"favourite folders", NodeKindFavoriteFolder, 0, nullptr, {0, 0, -1, -1, -1, -1}},
      {"the first further host kind", 18, 0, nullptr, {-1, -1, -1, -1, 0, -1}},
      {"the last further host kind", 22, 0, nullptr, {-1, -1, -1, -1, 0, -1}},
      {"a kind past them", 23, 0, nullptr, {-1, -1, -1, -1, -1, -1}},
  };
  sim::SimFrame& f = *Frame("Explorer 1");
  // Reads each item's grey state. An item absent from the map was not set, which -1 keeps apart
  // from a state of 0.
  auto states = [&f] {
    std::vector<int32_t> out;
    for (int32_t item = 2574; item <= 2579; ++item) {
      const auto it = f.menuItems.find(item);
      out.push_back(it == f.menuItems.end() ? -1 : it->second.grey);
    }
    return out;
  };
  NodeData node{};
  node.kind = NodeKindLibrary;
  EXPECT_EQ(Run("SELECT_ALL", &node), 0);
  EXPECT_EQ(states(), std::vector<int32_t>(6, -1)) << "an empty list sets nothing";
  TextItem a[] = {{4, 0, "WORK"}};
  TextItem* rows[] = {a};
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 1, 1, rows)};
  // The row goes into the same list, so the main control's view need not be set again.
  ASSERT_EQ(ControlMethods(list, ListAddRows, add, 3), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, items set by the case before would hide that the present kind leaves them
    // alone.
    f.menuItems.clear();
    node = NodeData{};
    node.kind = c.kind;
    node.protection = c.protection;
    // The entry field holds a HostFolderEntry for the host kind and is null for the others in the
    // table.
    node.entry = reinterpret_cast<NodeEntry*>(c.entry);
    EXPECT_EQ(Run("SELECT_ALL", &node), 0);
    EXPECT_EQ(states(), c.states);
  }
  ControlDestroy(list);
}

}  // namespace

namespace {

// The library name is read as exactly eight characters, with no terminator expected. The quotes in
// the note make its padding visible.
Status RecordPromptName(HostFrame*, const char* libref) {
  g_workerCalls->push_back("prompt name '" + std::string(libref, 8) + "'");
  return 0;
}
// The answer is cancelled, yet the command that opens the window is expected to return 0.
Status RecordOptionsWindow(HostFrame*, uint32_t*) {
  g_workerCalls->push_back("options window");
  return StatusCancelled;
}
Status RecordNewFileref(ControlHandle*, NodeData*) {
  g_workerCalls->push_back("new fileref");
  return 0;
}

// NEWCAT asks for a catalog's name in the library its argument names (its first letter
// kept, the rest lower-cased), or without one in the node's library; without either,
// nothing happens.
TEST_F(ExplorerCommandTest, NewCatAsksInTheLibraryOfItsArgumentOrOfTheNode) {
  overrides_.Set(zolzu2::Workers().promptName, &RecordPromptName);
  NodeObject object{};
  // Copies the eight characters without the terminator, since the field is padded with blanks.
  std::memcpy(object.libref, "SALES   ", 8);
  NodeData libraries{}, library{};
  libraries.kind = NodeKindLibraries;
  library.kind = NodeKindLibrary;
  library.object = &object;
  // The argument wins over the node: ARCHIVE12 is used although the node's library is SALES, and
  // is cut to eight characters, Archive1. Without an argument, the libraries node stands for WORK
  // and a library node for the name in its object.
  const struct {
    const char* command;
    NodeData* node;
    std::vector<std::string> calls;
  } cases[] = {
      {"NEWCAT store", nullptr, {"prompt name 'Store   '"}},
      {"NEWCAT ARCHIVE12", &library, {"prompt name 'Archive1'"}},
      {"NEWCAT", &libraries, {"prompt name 'WORK    '"}},
      {"NEWCAT", &library, {"prompt name 'SALES   '"}},
      {"NEWCAT", nullptr, {}},
  };
  for (const auto& c : cases) {
    calls_.clear();
    EXPECT_EQ(Run(c.command, c.node), 0) << c.command;
    EXPECT_EQ(calls_, c.calls) << c.command;
  }
}

// Under the options style V9 EXPOPTIONS runs the host's options command, on the tab of
// the node's kind when its object has options of its own; otherwise the Options window.
TEST_F(ExplorerCommandTest, ExpOptionsUnderStyleV9RunsTheHostsCommandForTheNodesTab) {
  overrides_.Set(zolzu2::Workers().optionsWindow, &RecordOptionsWindow);
  NodeObject own{}, plain{};
  // This flag is what marks an object as having options of its own; the plain object leaves it at
  // 0.
  own.flag = 1;
  // A host folder gets its tab without an object, a library or catalog needs the flagged one, and
  // the libraries node gets no tab even with it.
  const struct {
    const char* what;
    uint32_t kind;  // 0: no node
    NodeObject* object;
    const char* command;
  } cases[] = {
      {"no node", 0, nullptr, "DMEXPOPT"},
      {"a host folder", NodeKindHostFolder, nullptr, "DMEXPOPT TAB=2"},
      {"a library without an object", NodeKindLibrary, nullptr, "DMEXPOPT"},
      {"a library whose object has no options", NodeKindLibrary, &plain, "DMEXPOPT"},
      {"a library", NodeKindLibrary, &own, "DMEXPOPT TAB=4"},
      {"a catalog", NodeKindCatalog, &own, "DMEXPOPT TAB=3"},
      {"the libraries", NodeKindLibraries, &own, "DMEXPOPT"},
  };
  // Written in lower case to show that the style is compared without regard to case.
  zoltest::SetRegistryText("CORE\\EXPLORER\\CONFIGURATION\\DMEXPOPTS", "Style", "v9");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NodeData node{};
    node.kind = c.kind;
    node.object = c.object;
    EXPECT_EQ(Run("EXPOPTIONS", c.kind != 0 ? &node : nullptr), 0);
    EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{c.command});
  }
  EXPECT_TRUE(calls_.empty());
  // With another style the worker is called and nothing is queued; the two ways exclude each
  // other.
  zoltest::SetRegistryText("CORE\\EXPLORER\\CONFIGURATION\\DMEXPOPTS", "Style", "V8");
  EXPECT_EQ(Run("EXPOPTIONS"), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{"options window"});
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

// NEWFILEREF runs the host's file assignment when that module is installed, and asks for
// the file reference itself otherwise.
TEST_F(ExplorerCommandTest, NewFilerefRunsTheHostsAssignmentOnlyWhenItIsInstalled) {
  overrides_.Set(zolzu2::Workers().newFileref, &RecordNewFileref);
  // The value is compared without regard to case but must match in full: "true" counts as
  // installed, while "TRUE" followed by a blank does not, and neither does an empty value.
  const struct {
    const char* installed;
    bool host;
  } cases[] = {{"TRUE", true}, {"true", true}, {"FALSE", false}, {"TRUE ", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed);
    calls_.clear();
    zoltest::SetRegistryText("CORE\\EXPLORER\\CONFIGURATION\\DMFILEASSIGN", "Installed", c.installed);
    EXPECT_EQ(Run("NEWFILEREF"), 0);
    // One of the two expected lists is empty in each case, so a command that did both would fail
    // the test.
    const std::vector<std::string> ran = c.host ? std::vector<std::string>{"DMFILEASS"} : std::vector<std::string>{};
    const std::vector<std::string> asked = c.host ? std::vector<std::string>{} : std::vector<std::string>{"new fileref"};
    EXPECT_EQ(TakeQueuedCommands(), ran);
    EXPECT_EQ(calls_, asked);
  }
}

// DUMPSELS logs each copied member or entry as library.name.type, every name over its
// length: the zeros past it are not part of the line.
TEST_F(ExplorerCommandTest, DumpSelsLogsEachCopiedItemOverItsLength) {
  // The library and type arguments must be eight characters long, because that many are copied.
  // The names are copied by their length, and the rest of the field stays zero.
  auto item = [](const char* libref, const char* name, const char* entry, const char* type) {
    LibraryItemRef r{};
    std::memcpy(r.libref, libref, 8);
    r.nameLength = static_cast<int16_t>(std::strlen(name));
    std::memcpy(r.name, name, std::strlen(name));
    r.entryLength = static_cast<int16_t>(std::strlen(entry));
    std::memcpy(r.entryName, entry, std::strlen(entry));
    std::memcpy(r.type, type, 8);
    return r;
  };
  LibraryItemRef members[] = {item("WORK    ", "APPLES", "", "DATA    "), item("SHOP    ", "P", "", "VIEW    ")};
  LibraryItemRef entries[] = {item("WORK    ", "SALES", "JANUARY", "REPORT  ")};
  // A reference to the live record's buffer, so assigning to it below is what the command then
  // sees.
  zolzu2::PasteBuffer& buffer = zolzu2::ReachExplorerRecord()->pasteBuffer;
  const struct {
    uint32_t kind;
    int32_t count;
    LibraryItemRef* items;
    std::vector<std::string> lines;
  } cases[] = {
      {2, 2, members, {"WORK.APPLES.DATA", "SHOP.P.VIEW"}},
      {3, 1, entries, {"WORK.SALES.JANUARY.REPORT"}},
      {2, 0, members, {"[3] No selections in the explorer paste buffer."}},
  };
  for (const auto& c : cases) {
    host().ClearTranscript();
    // The buffer is given pointers to this test's own arrays and does not own them. In the last
    // case the items are there but the count is 0, and the count decides.
    buffer = zolzu2::PasteBuffer{c.kind, c.count, c.items};
    EXPECT_EQ(Run("DUMPSELS"), 0);
    EXPECT_EQ(Transcript("log"), c.lines) << c.kind;
  }
  // Emptied before the arrays go out of scope, so the record is not left pointing at them.
  buffer = zolzu2::PasteBuffer{};
}

}  // namespace
