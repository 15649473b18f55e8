// The rows of a host folder's detail list: opening folder and file rows, the commands of
// file types and their quoting, menu item states, delete, properties and renaming a row.
#include <filesystem>
#include <string>
#include <vector>

#include "host/registry.h"
#include "simhost/commands/tokenizer.h"
#include "simhost/registry/registry.h"
#include "simhost/core/sim.h"
#include "tests/explorer_nodes/host_folder_fixture.h"
#include "tests/support/registry_values.h"

namespace {

using zoltest::CallRoutine;
using zoltest::HostFolderTest;
namespace fs = std::filesystem;

// Each file type has a subkey here whose "@" value is its command format, with %s where the path
// goes. The subkey "*" serves types without one of their own.
constexpr char kFilesKey[] = "CORE\\EXPLORER\\MENUS\\FILES";

// Show comes first in a test: SelectRows reads the rows it lists, and Send takes its node data
// from the node it makes current.
class HostFolderViewTest : public HostFolderTest {
 protected:
  // The folder as the current node, its rows in the list view.
  NodeRecord* Show() {
    NodeRecord* root = Root("Top", dir_.Path());
    Select(root);
    return root;
  }
  // Names must match rows already listed. RowByText counts rows from 1, so a caller indexing
  // View().rows subtracts 1. An empty list of names selects no row.
  void SelectRows(const std::vector<std::string>& names) {
    std::vector<int32_t> rows;
    for (const auto& n : names) rows.push_back(host().area<sim::Controls>().RowByText(View(), n));
    host().area<sim::Controls>().Select(View(), rows);
  }
  // The view handler as the node-list control calls it for the current node.
  Status Send(uint32_t kind, std::vector<ControlAttribute> list = {}) {
    NodeRecord* current = Tree().tree->current;
    NodeEvent e{kind, 0, nullptr, 0, 0, current->extension->nodeData, 0, control_};
    // An event without attributes goes out as a null list with count 0, not as the data pointer of
    // an empty vector.
    return zolzu2::HostFolderViewHandler(control_, &e, list.empty() ? nullptr : list.data(),
                                         static_cast<int32_t>(list.size()));
  }
  // Writes to the System view, which is made writable first. An empty format leaves the type's
  // subkey in place with an empty "@", which is a different case from RemoveCommand taking the
  // whole subkey away.
  void SetCommand(const std::string& type, const std::string& format) {
    host().area<sim::Registry>().SetWritable(sim::RegistryView::System, true);
    zoltest::SetRegistryText(std::string(kFilesKey) + "\\" + type, "@", format, sim::RegistryView::System);
  }
  void RemoveCommand(const std::string& type) {
    host().area<sim::Registry>().SetWritable(sim::RegistryView::System, true);
    ASSERT_EQ(host().area<sim::Registry>().DeleteKey(RegistryRootSystem, std::string(kFilesKey) + "\\" + type, true), 0);
  }
  std::vector<std::string> Commands() { return TakeQueuedCommands(); }
  int64_t Runs() { return host().CallCount<host::svc::HostRunCommands>(); }
  // -1 stands for no frame, so it can't be mistaken for the states 0 and 1 that the menu test
  // expects.
  int32_t Grey(int32_t item) { return frame() ? Frame("Explorer")->menuItems[item].grey : -1; }
};

// Opening a folder row answers StatusCancelled once the child is the current node, and 0 when the
// tree has no such child. No command may be queued either way, even with a file row selected after
// the folder.
TEST_F(HostFolderViewTest, AFolderRowOpensThatChildInTheTree) {
  dir_.Folder("a");
  dir_.Folder("b");
  dir_.Folder("B");
  dir_.Folder("gone");
  dir_.File("f.txt");
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    Status answer;
    std::string selected;  // the current node after it
  } cases[] = {
      {"the second of two", {"b"}, StatusCancelled, "b"},
      {"exact case wins", {"B"}, StatusCancelled, "B"},
      {"a file after it does not count", {"a", "f.txt"}, StatusCancelled, "a"},
      {"no such child", {"gone"}, 0, "Top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeRecord* root = Show();
    // The folder goes only after Show has listed it, so its row is still there to select while the
    // disk no longer has it. This case stands last because nothing makes the folder again.
    if (c.selected == "Top") fs::remove(dir_ / "gone");
    SelectRows(c.rows);
    EXPECT_EQ(Send(9), c.answer);
    EXPECT_EQ(std::string(Tree().tree->current->name, Tree().tree->current->length), c.selected);
    EXPECT_TRUE(Commands().empty());
    // Each case makes its own "Top" node, so the old one is deleted before the next Show.
    ASSERT_EQ(Message(TreeDelete, {zoltest::NodeOf(root)}), 0);
  }
}

TEST_F(HostFolderViewTest, FileRowsRunTheirTypesCommandWithThePathQuoted) {
  const std::string quoted = dir_.File("it's.txt"), other = dir_.File("data.bin"), odd = dir_.File("x.zol");
  Show();
  SelectRows({"it's.txt", "data.bin", "x.zol"});
  EXPECT_EQ(Send(9), 0);
  auto doubled = [](std::string s) {
    // The new quote goes in at p and pushes the found one to p + 1, so the search resumes at p +
    // 2; a smaller step would find the same quote forever. In "it's.txt" the quote is at 2, and
    // the search goes on from 4.
    for (size_t p = 0; (p = s.find('\'', p)) != std::string::npos; p += 2) s.insert(p, 1, '\'');
    return s;
  };
  // Rows in the list's order: data.bin (no subkey: "*"), it's.txt (TXT), x.zol (ZOL).
  EXPECT_EQ(Commands(), (std::vector<std::string>{"JOTTER FILE='" + doubled(other) + "'",
                                                  "JOTTER FILE='" + doubled(quoted) + "' VIEWONLY",
                                                  "SPLICE '" + doubled(odd) + "'"}));
  EXPECT_EQ(Runs(), 3);
  // The tokenizer reads the path back whole, as one string.
  const auto tokens = sim::Tokenize("JOTTER FILE='" + doubled(quoted) + "' VIEWONLY");
  // The tokens are JOTTER, FILE, = and then the string, hence index 3. Its text equals the plain
  // path, so the doubled quote has become one again.
  ASSERT_GE(tokens.size(), 4u);
  EXPECT_EQ(tokens[3].kind, sim::TokenString);
  EXPECT_EQ(tokens[3].text, quoted);
}

// A "@" with no data (the type editor's, over a system's default action the user
// removed) is no default action: the file is not opened, and the user is told.
TEST_F(HostFolderViewTest, ADefaultActionWithNoDataIsNone) {
  dir_.File("a.emp");
  SetCommand("EMP", "");
  Steps("answer ok");
  Show();
  SelectRows({"a.emp"});
  EXPECT_EQ(Send(9), 0);
  EXPECT_TRUE(Commands().empty());
  // One answered box leaves two transcript entries, the first with its text. With several boxes
  // the texts are at 0, 2, 4 and so on.
  ASSERT_EQ(Transcript("box").size(), 2u);
  EXPECT_NE(Transcript("box")[0].find("files of type EMP"), std::string::npos) << Transcript("box")[0];
  char type[8] = {'E', 'M', 'P', ' ', ' ', ' ', ' ', ' '}, buffer[64];
  int32_t length = sizeof buffer;
  // An existing subkey with an empty "@" is an error here, whereas a type with neither a subkey
  // nor "*" answers 0 and leaves the buffer alone.
  EXPECT_NE(CallRoutine<routine::FileMenuKeyLookup>(type, buffer, &length), 0);
}

TEST_F(HostFolderViewTest, FormatsWithOtherInsertsAreRefusedAndLongCommandsNotCut) {
  // The prefixes a, b and c fix the order of the rows, and so which box belongs to which type.
  dir_.File("a.bad");
  dir_.File("b.two");
  dir_.File("c.nul");
  const std::string deepName = std::string(50, 'e') + ".txt";
  dir_.Folder(std::string(150, 'd'));
  dir_.File(std::string(150, 'd') + "/" + deepName);
  SetCommand("BAD", "RUN %d '%s'");
  SetCommand("TWO", "RUN '%s' '%s'");
  SetCommand("NUL", "RUN '%s' %n");
  // The format alone is 289 characters and fits. With the path in place of %s the command is 287
  // plus the path, and the path is the test folder's plus 206 (two separators, 150 and 54), so a
  // test folder path of 20 characters is enough to pass 512.
  SetCommand("TXT", "RUN '%s' " + std::string(280, 'x'));
  // One answer for each refused type, and the fourth for the deep file further down.
  Steps("answer ok\nanswer ok\nanswer ok\nanswer ok");
  Show();
  SelectRows({"a.bad", "b.two", "c.nul"});
  EXPECT_EQ(Send(9), 0);
  EXPECT_TRUE(Commands().empty());
  const auto boxes = Transcript("box");
  ASSERT_EQ(boxes.size(), 6u);
  EXPECT_NE(boxes[0].find("files of type BAD"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[2].find("files of type TWO"), std::string::npos) << boxes[2];
  EXPECT_NE(boxes[4].find("files of type NUL"), std::string::npos) << boxes[4];
  // The deep file: its command would pass 512 bytes.
  NodeRecord* inner = Root("Deep", dir_ / std::string(150, 'd'));
  Select(inner);
  SelectRows({deepName});
  EXPECT_EQ(Send(9), 0);
  EXPECT_TRUE(Commands().empty());
  ASSERT_EQ(Transcript("box").size(), 8u);
  EXPECT_NE(Transcript("box")[6].find("too long"), std::string::npos) << Transcript("box")[6];
}

// The lookup upper-cases the 8-byte, blank-padded type in place, and takes the buffer's size in
// length and gives back the command's. Finding no command still answers 0, so only the untouched
// buffer shows it.
TEST_F(HostFolderViewTest, TheTypeLookupFallsBackToAnyTypeButNeverForFolders) {
  struct Case {
    const char* what;
    std::string type;  // 8 bytes
    bool removeAny;
    Status answer;
    std::string command;  // what the buffer holds after it ("?" left as it was)
    std::string upper;
  } cases[] = {
      {"own subkey, lower case given", "txt     ", false, 0, "JOTTER FILE='%s' VIEWONLY", "TXT     "},
      {"none of its own: \"*\"", "dat     ", false, 0, "JOTTER FILE='%s'", "DAT     "},
      {"FOLDER never uses \"*\"", "FOLDER  ", false, 0, "?", "FOLDER  "},
      {"a key separator names no subkey", "T\\XT    ", false, 0, "JOTTER FILE='%s'", "T\\XT    "},
      {"no subkey and no \"*\"", "dat     ", true, 0, "?", "DAT     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The removal of "*" isn't undone, so the case asking for it has to be the last.
    if (c.removeAny) RemoveCommand("*");
    char type[8];
    std::memcpy(type, c.type.data(), 8);
    char buffer[512];
    // The fill lets the checks on the first and last byte show that nothing was written.
    std::memset(buffer, '?', sizeof buffer);
    int32_t length = sizeof buffer;
    EXPECT_EQ(CallRoutine<routine::FileMenuKeyLookup>(type, buffer, &length), c.answer);
    EXPECT_EQ(std::string(type, 8), c.upper);
    if (c.command == "?") {
      EXPECT_EQ(buffer[0], '?');
      EXPECT_EQ(buffer[511], '?');
    } else {
      EXPECT_EQ(std::string(buffer, length), c.command);
    }
  }
  // A value with an insert other than the path is not handed on.
  SetCommand("BAD", "RUN %d");
  char type[8] = {'B', 'A', 'D', ' ', ' ', ' ', ' ', ' '};
  char buffer[512];
  int32_t length = sizeof buffer;
  EXPECT_NE(CallRoutine<routine::FileMenuKeyLookup>(type, buffer, &length), 0);
  // A refused format also sets the length to 0, so a caller that goes by the length gets no part
  // of it.
  EXPECT_EQ(length, 0);
}

TEST_F(HostFolderViewTest, DeleteIsQueuedPropertiesRunAtOnce) {
  dir_.File("f.txt");
  Show();
  SelectRows({"f.txt"});
  const int64_t runs = Runs();
  EXPECT_EQ(Send(19), 0);
  EXPECT_EQ(Runs(), runs);
  // Taking the commands empties the queue, so the later check sees SHOWPROPS alone.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"DELETESELS"}));
  EXPECT_EQ(Send(32), 0);
  EXPECT_EQ(Runs(), runs + 1);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"SHOWPROPS"}));
}

TEST_F(HostFolderViewTest, MenuItemsFollowTheSelection) {
  dir_.Folder("sub");
  dir_.File("z.txt");
  Show();
  struct Case {
    const char* what;
    std::vector<std::string> rows;  // the first in the list's order decides
    // 1 is grey. Items 2574 and 2575 go by the first row, so sub followed by z.txt still gives 0,
    // 0. Item 2579 is 0 only for a folder row on its own, and 2578 stays 0 throughout.
    std::vector<int32_t> states;    // 2574, 2575, 2578, 2579
  } cases[] = {
      {"no row", {}, {1, 1, 0, 1}},
      {"a folder row", {"sub"}, {0, 0, 0, 0}},
      {"a folder row and more", {"sub", "z.txt"}, {0, 0, 0, 1}},
      {"a file row", {"z.txt"}, {1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectRows(c.rows);
      // The states are read only after this event, sent anew for each selection.
      ASSERT_EQ(Send(1), 0);
    std::vector<int32_t> states;
    for (int32_t item : {2574, 2575, 2578, 2579}) states.push_back(Grey(item));
    EXPECT_EQ(states, c.states);
  }
}

TEST_F(HostFolderViewTest, ARowRenamedInPlaceIsAnnouncedOnceAndRefusedNamesStay) {
  const std::string a = dir_.File("a.txt");
  Show();
  const int32_t row = host().area<sim::Controls>().RowByText(View(), "a.txt");
  // The row's user data is what event 21 takes to say which entry is renamed. The refused names
  // leave it usable, so the same pointer serves the rename that succeeds.
  void* entry = View().rows[row - 1].userData;
  for (const char* bad : {"", ".", "..", "x/y"}) {
    Steps("answer ok");
    EXPECT_EQ(Send(21, {AttrPtr(0, entry), zoltest::Text(bad)}), 0);
  }
  // The handler answers 0 for refused names and for a rename that is done, so the disk and the
  // notices have to tell them apart.
  EXPECT_TRUE(fs::exists(a));
  EXPECT_TRUE(host().area<sim::Files>().PathNotices().empty());
  EXPECT_EQ(Send(21, {AttrPtr(0, entry), zoltest::Text("b.txt")}), 0);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(dir_ / "b.txt"));
  const auto& notices = host().area<sim::Files>().PathNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].action, PathRenamed);
  EXPECT_EQ(zoltest::Renames::Seen(), (std::vector<std::string>{a + " -> " + dir_ / "b.txt"}));
}

TEST_F(HostFolderViewTest, WithoutTheControlsParts) {
  // The event is built by hand with no node data, since Send would read the current node and this
  // test makes none.
  NodeEvent e{9, 0, nullptr, 0, 0, 0, 0, control_};
  EXPECT_EQ(zolzu2::HostFolderViewHandler(control_, &e, nullptr, 0), StatusFailed);
}

}  // namespace
