/*
 * Checks pattern selection and the OPENITEM command on a list control that each test fills itself.
 * Selection tests call SelectMatchingRows and read the selected rows back; opening tests go
 * through Open, which makes the command text current and then runs OpenMatchingItems on the list
 * and a current node. What would be opened is judged by the commands left in the host's queue, and
 * refusals by the messages and boxes in the transcript. A test that expects a box has to script
 * its answer before it calls Open.
 */
#include <cstring>
#include <string>
#include <vector>

#include "explorer/selection_workers.h"
#include "module/routine_vector.h"
#include "simhost/clipboard/clipboard.h"
#include "simhost/commands/commands.h"
#include "simhost/commands/tokenizer.h"
#include "tests/explorer/selection_support.h"
#include "tests/support/override.h"

namespace {

using zoltest::Rows;

class SelectOpenTest : public zoltest::ContentListTest {
 protected:
  // The base fixture is set up first because the message is stored through its host. The stored
  // text has an insert for the type, so a refusal of type ODD appears as "The command of the file
  // type ODD cannot be used.", the wording the box checks look for.
  void SetUp() override {
    ContentListTest::SetUp();
    main_.instance = &main_;
    main_.methods = &methods_;
    host().messages().Set(msg::NoFileTypeCommand, "The command of the file type %*s cannot be used.");
  }
  // The handler gets no command text as an argument, so the command must already be the host's
  // current one when it is called. The node may be null, which stands for no current node.
  Status Open(const std::string& command, NodeData* node) {
    MakeCurrent(command);
    return zolzu2::OpenMatchingItems(frame(), &main_, nullptr, list_, node);
  }
  std::vector<std::string> Messages() { return Transcript("message"); }
  // Routine 20 answers this command for every type (null: no command).
  void FileCommand(const char* command) {
    // Just the pointer is kept, so the text must outlive every lookup; the tests pass literals.
    g_command = command;
    overrides_.SetRoutine<routine::FileMenuKeyLookup>(&Lookup);
  }
  // On entry length holds the room in the buffer, on return the length of the command.
  // StatusKeyNotFound is the answer for a type that has no command.
  static Status Lookup(char* type8, char* buffer, int32_t* length) {
    // The type is taken as exactly eight characters, not up to a terminator, so "txt" is recorded
    // with five blanks after it.
    g_types.emplace_back(type8, 8);
    if (g_command == nullptr) return StatusKeyNotFound;
    std::strncpy(buffer, g_command, static_cast<size_t>(*length));
    *length = static_cast<int32_t>(std::strlen(buffer));
    return 0;
  }
  // Static because Lookup is installed as a plain function and has no fixture object to reach.
  static inline const char* g_command = nullptr;
  // Grows with each lookup and is not cleared here, so a test should look at the last element
  // rather than at the size.
  static inline std::vector<std::string> g_types;

  ControlHandle main_{};
  ControlMethodTable methods_{};
  zoltest::Overrides overrides_;
};

// Rows count from 1, so "abc1" is row 1 and "my-file1" is row 8. The near misses matter: "xabc"
// fails a match that must start at the first character, "abcd" one that must end at the last.
const Rows kNames = {{"abc1"}, {"ABCdef"}, {"xabc"}, {"abc"}, {"ABC"}, {"abcd"}, {"MYFILE1"}, {"my-file1"}};

TEST_F(SelectOpenTest, SelectTakesTheRowsWhoseCellMatchesAsAWhole) {
  MakeList({"Name"}, kNames);
  struct Case {
    const char* pattern;
    std::vector<int32_t> rows;
  } cases[] = {
      {"abc*", {1, 2, 4, 5, 6}},
      {"abc", {4, 5}},
      {"my-file*", {7}},  // outside quotes "-" belongs to the pattern language
      {"'my-file'*", {8}},
      {"?BC", {4, 5}},
  };
  // Every pass replaces the selection of the pass before: after "abc*" has taken rows 1, 2, 4, 5
  // and 6, "abc" leaves just 4 and 5. Case is ignored, and "?BC" misses "xabc" because that cell
  // has four characters.
  for (const Case& c : cases) {
    EXPECT_EQ(zolzu2::SelectMatchingRows(frame(), list_, c.pattern, 0), 0) << c.pattern;
    EXPECT_EQ(SelectedRows(), c.rows) << c.pattern;
  }
}

TEST_F(SelectOpenTest, SelectWithoutTheColumnOrAMatchKeepsTheSelection) {
  MakeList({"Name", "Type"}, {{"abc", "DATA"}, {"xyz", "VIEW"}});
  // Row 2 is one that "abc" would not pick, so a selection changed by mistake would show.
  SelectRows({2});
  // Columns are counted from 0 here, so 2 lies just past the two columns of this list.
  EXPECT_EQ(zolzu2::SelectMatchingRows(frame(), list_, "abc", 2), zolzu2::StatusNoRows);
  EXPECT_EQ(zolzu2::SelectMatchingRows(frame(), list_, "nothing*", 0), zolzu2::StatusNoRows);
  EXPECT_EQ(SelectedRows(), std::vector<int32_t>{2});
  // A pattern that does not compile changes nothing, and says where it stops.
  EXPECT_NE(zolzu2::SelectMatchingRows(frame(), list_, "(abc", 0), 0);
  EXPECT_EQ(SelectedRows(), std::vector<int32_t>{2});
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "\"Explorer 1\": The list has no such column.");
  EXPECT_EQ(messages[1], "\"Explorer 1\": No item matches the pattern.");
  // rfind from position 0 tests for a prefix; the rest of the message, which tells where the
  // pattern stops, is left open.
  EXPECT_EQ(messages[2].rfind("\"Explorer 1\": The pattern (abc cannot be read", 0), 0u);
  // The type column, by index.
  EXPECT_EQ(zolzu2::SelectMatchingRows(frame(), list_, "data", 1), 0);
  EXPECT_EQ(SelectedRows(), std::vector<int32_t>{1});
}

TEST_F(SelectOpenTest, SelectWithoutAPoolChangesNothing) {
  MakeList({"Name"}, kNames);
  // With pool creation failing, the call must return before it touches the list. "abc" would
  // otherwise select rows 4 and 5.
  host().FailService<host::svc::HostPoolCreate>(1, 0);
  EXPECT_EQ(zolzu2::SelectMatchingRows(frame(), list_, "abc", 0), StatusOutOfMemory);
  EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(SelectOpenTest, OpenItemMatchesTheSecondColumnAndOpensLibrariesInRowOrder) {
  MakeList({"Name", "Engine"}, {{"LIBA", "V9"}, {"LIBB", "BASE"}, {"LIBC", "V9"}});
  NodeData node = Node(NodeKindLibraries);
  // Without COL= the pattern is compared with the second column, so V9 picks rows 1 and 3 and
  // skips LIBB, whose engine is BASE.
  EXPECT_EQ(Open("OPENITEM V9", &node), 0);
  EXPECT_EQ(TakeQueuedCommands(), (std::vector<std::string>{"EXPROOT LIB='LIBA' ICON=411 TITLE='Contents of LIBA'",
                                                          "EXPROOT LIB='LIBC' ICON=411 TITLE='Contents of LIBC'"}));
  // COL= names the column from 1.
  EXPECT_EQ(Open("OPENITEM COL=1 'LIBB'", &node), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"EXPROOT LIB='LIBB' ICON=411 TITLE='Contents of LIBB'"});
  EXPECT_EQ(frame()->state & ExplorerFlagStatus, ExplorerFlagStatus);
}

TEST_F(SelectOpenTest, OpenItemWithoutAMatchOpensTheEarlierSelection) {
  MakeList({"Name", "Engine"}, {{"LIBA", "V9"}, {"LIBB", "BASE"}});
  NodeData node = Node(NodeKindLibraries);
  EXPECT_EQ(Open("OPENITEM xyz", &node), zolzu2::StatusNoRows);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"\"Explorer 1\": No item matches the pattern.",
                                                  "\"Explorer 1\": No item is selected to open."}));
  // The same unmatched pattern now succeeds, because a failed match leaves row 2 selected and the
  // selection is what gets opened.
  SelectRows({2});
  EXPECT_EQ(Open("OPENITEM xyz", &node), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"EXPROOT LIB='LIBB' ICON=411 TITLE='Contents of LIBB'"});
  // No current node, or one without an opening rule.
  EXPECT_EQ(Open("OPENITEM", nullptr), StatusNotSupported);
  NodeData favorite = Node(NodeKindFavoriteItem);
  EXPECT_EQ(Open("OPENITEM", &favorite), StatusNotSupported);
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(SelectOpenTest, NamesThatHoldQuotesOrSemicolonsStayOneToken) {
  const std::string name = "it's;x y";
  MakeList({"Name", "Engine"}, {{name, "V9"}});
  NodeData node = Node(NodeKindLibraries);
  SelectRows({1});
  EXPECT_EQ(Open("OPENITEM", &node), 0);
  // The queue splits at ';' outside quotes: one command, whose LIB= value is the name.
  std::vector<std::string> queued = TakeQueuedCommands();
  ASSERT_EQ(queued.size(), 1u);
  std::vector<sim::Token> tokens = sim::Tokenize(queued[0]);
  // The tokens run EXPROOT, LIB, the equals sign, then the value, hence index 3 for the name.
  ASSERT_GE(tokens.size(), 4u);
  EXPECT_EQ(tokens[1].text, "LIB");
  EXPECT_EQ(tokens[3].kind, sim::TokenString);
  EXPECT_EQ(tokens[3].text, name);
  bool titled = false;
  // The title's value stands two tokens after TITLE, past the equals sign; the bound i + 2 keeps
  // that access inside the vector.
  for (size_t i = 0; i + 2 < tokens.size(); ++i)
    if (tokens[i].text == "TITLE") titled = tokens[i + 2].text == "Contents of " + name;
  EXPECT_TRUE(titled) << queued[0];
}

TEST_F(SelectOpenTest, ACommandOverItsLimitIsRefusedNotCut) {
  // The name goes into the command twice, as LIB= and in the title. By the sum below, 100
  // characters need 248 bytes and fit, while 130 need 308.
  MakeList({"Name", "Engine"}, {{std::string(130, 'A'), "V9"}, {std::string(100, 'B'), "V9"}});
  NodeData node = Node(NodeKindLibraries);
  SelectRows({1, 2});
  // A refused row does not fail the call or stop the rows after it: B is still queued.
  EXPECT_EQ(Open("OPENITEM", &node), 0);
  std::vector<std::string> queued = TakeQueuedCommands();
  ASSERT_EQ(queued.size(), 1u);  // 2 * 130 + 48 bytes > 300
  EXPECT_NE(queued[0].find(std::string(100, 'B')), std::string::npos);
}

TEST_F(SelectOpenTest, MembersOpenByTheirTypeCommandOrPropertySheet) {
  NodeEntry entry{};
  std::strcpy(entry.name, "WORK");
  NodeData node = Node(NodeKindLibrary, &entry);
  MakeList({"Name", "Size", "Type"},
           {{"Sales", "", "DATA"}, {"MyCat", "", "CATALOG"}, {"Notes", "", "UTILITY"}, {"Odd", "", "ODD"}});
  host().area<sim::TypeCommands>().SetMemberCommand("ODD", ";RUN %8b.%*s %d;");  // %d: nothing to give it
  SelectRows({1, 2, 3, 4});
  // Answers the box that the ODD row raises; the other three rows raise none.
  Steps("answer ok");
  EXPECT_EQ(Open("OPENITEM", &node), 0);
  // Three commands for four rows: the refused ODD row does not fall back to a property sheet.
  EXPECT_EQ(TakeQueuedCommands(), (std::vector<std::string>{"SHOWTABLE WORK.Sales.DATA", "EXPROOT CAT='WORK'.'MyCat' ICON=317 NOTREE",
                                                          "DMPROPSHEET 'WORK.Notes.UTILITY'"}));
  EXPECT_TRUE(host().TranscriptHas("box", "The command of the file type ODD cannot be used."));
}

TEST_F(SelectOpenTest, EntriesOpenByTheirTypeCommandOrPropertySheet) {
  NodeEntry entry{};
  std::strcpy(entry.name, "MYCAT");
  // The libref is blank-filled to eight characters; the queued commands must show WORK.MYCAT
  // without the blanks.
  entry.libref = "WORK    ";
  NodeData node = Node(NodeKindCatalog, &entry);
  MakeList({"Name", "Size", "Type"}, {{"REPORT", "", "SOURCE"}, {"GRAPH", "", "GRSEG"}});
  SelectRows({1, 2});
  EXPECT_EQ(Open("OPENITEM", &node), 0);
  EXPECT_EQ(TakeQueuedCommands(),
            (std::vector<std::string>{"JOTTER WORK.MYCAT.REPORT.SOURCE", "DMPROPSHEET 'WORK.MYCAT.GRAPH.GRSEG'"}));
  // A host format that asks for more inserts than there are is refused.
  host().area<sim::TypeCommands>().SetEntryCommand("GRSEG", ";G %8b %*s %*s %8b %8b %*s %*s %8b %*s;");
  // This row got a property sheet above while its type had no command. Now that it has one, a
  // refusal must leave the queue empty.
  SelectRows({2});
  Steps("answer ok");
  EXPECT_EQ(Open("OPENITEM", &node), 0);
  EXPECT_TRUE(TakeQueuedCommands().empty());
  EXPECT_TRUE(host().TranscriptHas("box", "The command of the file type GRSEG cannot be used."));
}

TEST_F(SelectOpenTest, HostFolderRowsOpenAsRootsByTheirFileCommandOrPropertySheet) {
  HostFolderEntry folder{};
  // Node takes a NodeEntry pointer, so the folder record is passed by a cast and the node's kind
  // has to agree with it.
  NodeData node = Node(NodeKindHostFolder, reinterpret_cast<NodeEntry*>(&folder));
  MakeList({"Name", "Size", "Type", "Path", "Date"},
           {{"sub", "", "FOLDER", "/data/sub", ""}, {"a\"b.txt", "1", "txt", "/data/a\"b.txt", ""}});
  SelectRows({1, 2});
  // The seed's command of TXT files, through routine 20 itself.
  EXPECT_EQ(Open("OPENITEM", &node), 0);
  EXPECT_EQ(TakeQueuedCommands(),
            (std::vector<std::string>{
                "EXPROOT DIR=\"/data/sub\" ICON=\"331\" CICON=\"19\" TITLE=\"Contents of /data/sub\" NODE=\"sub\"",
                "JOTTER FILE='/data/a\"b.txt' VIEWONLY"}));
  // A type without a command: the file gets its property sheet.
  FileCommand(nullptr);
  SelectRows({2});
  EXPECT_EQ(Open("OPENITEM", &node), 0);
  // Inside double quotes the path's own double quote is doubled; inside the single quotes of the
  // JOTTER command above it stays as it is.
  EXPECT_EQ(TakeQueuedCommands(), (std::vector<std::string>{"DMPROPSHEET \"/data/a\"\"b.txt\""}));
  // The registry's command takes the path once, quoted by where it stands.
  struct Case {
    const char* command;
    const char* queued;  // null: refused
  } cases[] = {
      {"EDIT '%s'", "EDIT '/data/a\"b.txt'"},
      {"EDIT \"%s\"", "EDIT \"/data/a\"\"b.txt\""},
      {"EDIT %s", "EDIT '/data/a\"b.txt'"},
      {"EDIT %s %s", nullptr},
      {"EDIT %*s", nullptr},
      {"EDIT %d", nullptr},
      {"EDIT", "EDIT"},
  };
  SelectRows({2});
  // A bare %s gets quotes added, a quoted one keeps its own kind. Two inserts, %*s or %d are
  // refused, and a command without an insert is queued unchanged.
  for (const Case& c : cases) {
    FileCommand(c.command);
    // Scripted for refused commands alone, since the others raise no box to answer.
    if (c.queued == nullptr) Steps("answer ok");
    EXPECT_EQ(Open("OPENITEM", &node), 0) << c.command;
    std::vector<std::string> queued = TakeQueuedCommands();
    if (c.queued == nullptr) {
      EXPECT_TRUE(queued.empty()) << c.command;
    } else {
      EXPECT_EQ(queued, std::vector<std::string>{c.queued}) << c.command;
    }
  }
  EXPECT_EQ(zoltest::LastOf(g_types), "txt     ");  // routine 20 upper-cases it itself
  EXPECT_TRUE(host().TranscriptHas("box", "The command of the file type TXT cannot be used."));
}

}  // namespace

namespace {

TEST_F(SelectOpenTest, TwoSelectedLibrariesOpenTwoExplorerWindowsWhenRun) {
  MakeList({"Name", "Engine"}, {{"WORK", "V9"}, {"ZOLUSER", "V9"}});
  NodeData node = Node(NodeKindLibraries);
  SelectRows({1, 2});
  EXPECT_EQ(Open("OPENITEM", &node), 0);
  // With no window of its own left, the host runs the queue: one Explorer per command.
  ControlDestroy(list_);
  // Keeps TearDown from destroying the list a second time.
  list_ = nullptr;
  DestroyFrame();
  // One close for each of the two windows, scripted before Run because the windows take their
  // steps while it runs.
  Steps("close\nclose");
  host().area<sim::Commands>().Run();
  EXPECT_TRUE(host().TranscriptHas("frame", "shown \"Contents of WORK\""));
  EXPECT_TRUE(host().TranscriptHas("frame", "shown \"Contents of ZOLUSER\""));
}

}  // namespace

namespace {

// Each row's type command reaches the host as a command of its own, and a name that the
// command cannot take safely is refused with a message instead of opened otherwise.
TEST_F(SelectOpenTest, TypeCommandsAreWholeCommandsAndUnsafeNamesAreRefused) {
  HostFolderEntry folder{};
  NodeData files = Node(NodeKindHostFolder, reinterpret_cast<NodeEntry*>(&folder));
  MakeList({"Name", "Size", "Type", "Path", "Date"},
           {{"a.txt", "1", "txt", "/data/a.txt", ""}, {"b.txt", "1", "txt", "/data/b.txt", ""}});
  // Two rows of the same type must give two separate queue entries, not one joined text.
  FileCommand("VIEWLOG FILE='%s'");
  SelectRows({1, 2});
  EXPECT_EQ(Open("OPENITEM", &files), 0);
  EXPECT_EQ(TakeQueuedCommands(),
            (std::vector<std::string>{"VIEWLOG FILE='/data/a.txt'", "VIEWLOG FILE='/data/b.txt'"}));

  NodeEntry entry{};
  std::strcpy(entry.name, "WORK");
  NodeData library = Node(NodeKindLibrary, &entry);
  // The command for DATA members puts the name in without quotes, as in SHOWTABLE WORK.Sales.DATA,
  // so a semicolon in the name would end the command early. That is why this name is refused,
  // while a quoted LIB= value may hold one.
  MakeList({"Name", "Size", "Type"}, {{"My;Data", "", "DATA"}});
  SelectRows({1});
  Steps("answer ok");
  EXPECT_EQ(Open("OPENITEM", &library), 0);
  EXPECT_TRUE(TakeQueuedCommands().empty());
  EXPECT_TRUE(host().TranscriptHas("box", "The command of the file type DATA cannot be used."));
}

}  // namespace
