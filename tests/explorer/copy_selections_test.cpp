/*
 * Runs the explorer's copy worker over a simulated list and checks where the selected rows end up:
 * the record's paste buffer, its host file selection, or the clipboard. A test builds a node of
 * some kind, fills a list, selects rows by numbers that start at 1, and calls Copy. The record
 * lives on between copies, so later steps in a test also check what an earlier copy left behind.
 * An answer for a message box is queued with Steps before the copy that raises the box.
 */
#include <cstring>
#include <string>
#include <vector>

#include "explorer/selection_workers.h"
#include "module/explorer_record.h"
#include "simhost/clipboard/clipboard.h"
#include "tests/explorer/selection_support.h"

namespace {

using zoltest::Rows;

class CopySelectionsTest : public zoltest::ContentListTest {
 protected:
  // COPYSELS is made the current command first, then the worker is called directly, without going
  // through the command processor.
  void Copy(NodeData* node) {
    MakeCurrent("COPYSELS");
    zolzu2::ExplorerCopySelections(frame(), nullptr, nullptr, list_, node);
  }
  zolzu2::ExplorerRecord& Record() { return *zolzu2::ReachExplorerRecord(); }
  // Also checks that the text of a path record ends exactly at its counted length, so that both
  // ways of reading it agree.
  std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Record().hostFileSelectionCount; ++i) {
      const PathRecord& p = Record().hostFileSelection[i];
      EXPECT_EQ(std::strlen(p.text), p.length);
      out.emplace_back(p.text, p.length);
    }
    return out;
  }
  std::string Field(const char* f, size_t n) { return std::string(f, n); }
  // Replaces the list in mid-test while the record stays, which lets a test see whether the next
  // copy keeps or overwrites the earlier selections.
  void Relist(const Rows& rows, const std::vector<int32_t>& selected) {
    ControlDestroy(list_);
    MakeList({"Name", "Size", "Type", "Path", "Date"}, rows);
    SelectRows(selected);
  }
};

TEST_F(CopySelectionsTest, MembersAndHostFilesAreKeptApart) {
  NodeEntry work{};
  std::strcpy(work.name, "work");
  NodeData library = Node(NodeKindLibrary, &work);
  // Row 2 is left unselected, so its VIEW must turn up in neither the clipboard nor the paste
  // buffer.
  MakeList({"Name", "Size", "Type", "Path", "Date"},
           {{"Sales", "1", "data", "", ""}, {"x", "", "VIEW", "", ""}, {"Odd\"One", "", "DATA", "", ""}});
  SelectRows({1, 3});
  Copy(&library);
  // Cells are quoted and a quote inside one is doubled: Odd"One becomes "Odd""One".
  EXPECT_EQ(Clipboard(), (std::vector<std::string>{"\"Sales\",\"1\",\"data\",\"\",\"\"",
                                                   "\"Odd\"\"One\",\"\",\"DATA\",\"\",\"\""}));
  ASSERT_EQ(Record().pasteBuffer.count, 2);
  EXPECT_EQ(Record().pasteBuffer.kind, 2u);
  const LibraryItemRef& sales = Record().pasteBuffer.items[0];
  // The library name is upper-cased and padded to eight: "work" becomes "WORK" and four blanks.
  // The type is treated the same way, while the member name keeps its case.
  EXPECT_EQ(Field(sales.libref, 8), "WORK    ");
  EXPECT_EQ(Field(sales.type, 8), "DATA    ");
  EXPECT_EQ(Field(sales.name, static_cast<size_t>(sales.nameLength)), "Sales");  // the case as shown
  // Unlike the library name, the member name is followed by a zero, not by blanks; its length is
  // what counts.
  EXPECT_EQ(sales.name[5], '\0');
  EXPECT_EQ(sales.entryLength, 0);

  // A folder with one file selected: the paste buffer stays.
  HostFolderEntry folder{};
  folder.path = "/data";
  folder.pathLength = 5;
  // The node's entry pointer carries a HostFolderEntry for this kind, hence the cast.
  NodeData folderNode = Node(NodeKindHostFolder, reinterpret_cast<NodeEntry*>(&folder));
  Relist({{"a.txt", "1", "txt", "/data/a.txt", "d"}, {"b", "", "FOLDER", "/data/b", "d"}}, {1});
  Copy(&folderNode);
  EXPECT_EQ(Paths(), std::vector<std::string>{"/data/a.txt"});
  EXPECT_EQ(Record().pasteBuffer.count, 2);

  // Nothing selected: the folder itself, and the clipboard and paste buffer stay.
  const size_t lines = Transcript("clipboard").size();
  SelectRows({});
  // With no row selected, the folder's own path replaces the file chosen before.
  Copy(&folderNode);
  EXPECT_EQ(Paths(), std::vector<std::string>{"/data"});
  EXPECT_EQ(Transcript("clipboard").size(), lines);
  EXPECT_EQ(Record().pasteBuffer.count, 2);

  // A path that does not fit its record's text is refused; the earlier selection stays.
  const std::string longPath = "/" + std::string(259, 'p');
  // The long path has 260 characters. Row 1 would fit, yet the copy is refused as a whole, so
  // /data from the previous step is still the selection.
  Relist({{"b", "", "FOLDER", "/data/b", "d"}, {"long", "", "txt", longPath, "d"}}, {1, 2});
  Steps("answer ok");
  Copy(&folderNode);
  EXPECT_EQ(Paths(), std::vector<std::string>{"/data"});
  EXPECT_TRUE(host().TranscriptHas("box", "The path is too long."));
}

TEST_F(CopySelectionsTest, LibrariesFileReferencesAndEntriesByKind) {
  NodeEntry none{};
  NodeData libraries = Node(NodeKindLibraries, &none);
  MakeList({"Name", "Engine", "Type", "Path", "Date"}, {{"WORK", "V9", "", "/w", ""}, {"ZOLUSER", "V9", "", "/z", ""}});
  SelectRows({1, 2});
  Copy(&libraries);
  EXPECT_EQ(Record().pasteBuffer.kind, 1u);
  ASSERT_EQ(Record().pasteBuffer.count, 2);
  // Two libraries are counted but their item is left zeroed: for kind 1 the names travel on the
  // clipboard, not in the paste buffer.
  const LibraryItemRef zero{};
  EXPECT_EQ(std::memcmp(&Record().pasteBuffer.items[1], &zero, sizeof zero), 0);
  EXPECT_EQ(Clipboard().size(), 2u);

  // File references: four cells, trailing blanks gone.
  NodeData filerefs = Node(NodeKindFilerefs, &none);
  // The fifth cell is there to be dropped, and the blanks after "A" and "/x/a" to be trimmed.
  Relist({{"A  ", "DISK", "/x/a ", "yes", "fifth"}}, {1});
  Copy(&filerefs);
  EXPECT_EQ(Clipboard(), std::vector<std::string>{"\"A\",\"DISK\",\"/x/a\",\"yes\""});
  EXPECT_EQ(Record().pasteBuffer.kind, 5u);

  // Three entries of MYCAT in WORK.
  NodeEntry catalog{};
  std::strcpy(catalog.name, "MyCat");
  // A catalog brings its own library name, already eight characters wide but in lower case, so the
  // copy still has to upper-case it.
  catalog.libref = "work    ";
  NodeData entries = Node(NodeKindCatalog, &catalog);
  Relist({{"one", "", "source", "", ""}, {"Two", "", "GRSEG", "", ""}, {"three", "", "DEV", "", ""}}, {1, 2, 3});
  Copy(&entries);
  ASSERT_EQ(Record().pasteBuffer.count, 3);
  EXPECT_EQ(Record().pasteBuffer.kind, 3u);
  // Entry and catalog names are upper-cased here, whereas a member name copied from a library
  // keeps its case.
  const char* names[] = {"ONE", "TWO", "THREE"};
  for (int i = 0; i < 3; ++i) {
    const LibraryItemRef& it = Record().pasteBuffer.items[i];
    EXPECT_EQ(Field(it.libref, 8), "WORK    ");
    EXPECT_EQ(Field(it.name, static_cast<size_t>(it.nameLength)), "MYCAT");
    EXPECT_EQ(Field(it.entryName, static_cast<size_t>(it.entryLength)), names[i]);
  }
  EXPECT_EQ(Field(Record().pasteBuffer.items[0].type, 8), "SOURCE  ");
}

TEST_F(CopySelectionsTest, NothingSelectedOrNoNodeKeepsBothSelections) {
  NodeEntry work{};
  std::strcpy(work.name, "WORK");
  NodeData library = Node(NodeKindLibrary, &work);
  MakeList({"Name", "Size", "Type", "Path", "Date"}, {{"A", "", "DATA", "", ""}});
  SelectRows({1});
  Copy(&library);
  SelectRows({});
  // The first copy filled the buffer with one item. This one has a node but no selected row and
  // the next has no node; they give different messages and leave the count at 1.
  Copy(&library);
  Copy(nullptr);
  EXPECT_EQ(Record().pasteBuffer.count, 1);
  EXPECT_EQ(Transcript("message"), (std::vector<std::string>{"\"Explorer 1\": Select the items to copy first.",
                                                           "\"Explorer 1\": There is nothing here to copy."}));
}

TEST_F(CopySelectionsTest, ARefusedClipboardStillFillsTheSelection) {
  NodeEntry work{};
  std::strcpy(work.name, "WORK");
  NodeData library = Node(NodeKindLibrary, &work);
  MakeList({"Name", "Size", "Type", "Path", "Date"}, {{"A", "", "DATA", "", ""}});
  SelectRows({1});
  // The clipboard refuses to open, and the paste buffer must be filled all the same: the two
  // results do not depend on each other.
  host().area<sim::Clipboard>().RefuseOpen(StatusFailed);
  Copy(&library);
  EXPECT_EQ(Record().pasteBuffer.count, 1);
  EXPECT_TRUE(Clipboard().empty());
}

TEST_F(CopySelectionsTest, OtherListsGoToTheClipboardCopies) {
  NodeEntry none{};
  // Kind 20 takes the general table format, which differs from the one for members: a blank after
  // the separating comma and a comma at the end of the line.
  NodeData other = Node(20, &none);
  MakeList({"Name", "Value"}, {{"a", "1"}, {"b", "2"}});
  Copy(&other);  // nothing selected: the whole table
  EXPECT_EQ(Clipboard(), (std::vector<std::string>{"\"Name\", \"Value\",", "\"a\", \"1\",", "\"b\", \"2\","}));
  SelectRows({2});
  Copy(&other);
  // With a row selected the heading line is left out as well, not just the other rows.
  EXPECT_EQ(Clipboard(), std::vector<std::string>{"\"b\", \"2\","});
}

}  // namespace

namespace {

// A file name may end in blanks: the selection keeps the path as the row gives it.  A row
// too long for a clipboard line stays out of the clipboard, and the user hears how many
// did.  A folder node without a path says so.
TEST_F(CopySelectionsTest, HostPathsAsGivenRowsLeftOutAreCountedAFolderWithoutAPathIsSaid) {
  HostFolderEntry folder{};
  folder.path = "/data";
  folder.pathLength = 5;
  NodeData folderNode = Node(NodeKindHostFolder, reinterpret_cast<NodeEntry*>(&folder));
  // At 1100 characters this name makes two rows too long for a clipboard line. Their paths are
  // short, so both still join the file selection.
  const std::string wide(1100, 'w');
  MakeList({"Name", "Size", "Type", "Path", "Date"},
           {{"a  ", "1", "", "/data/a  ", "d"}, {wide, "", "txt", "/data/w", "d"}, {wide, "", "txt", "/data/v", "d"}});
  SelectRows({1, 2, 3});
  Steps("answer ok");
  Copy(&folderNode);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/data/a  ", "/data/w", "/data/v"}));
  // The clipboard line trims the blanks that the path selection above keeps.
  EXPECT_EQ(Clipboard(), std::vector<std::string>{"\"a\",\"1\",\"\",\"/data/a\",\"d\""});
  EXPECT_TRUE(host().TranscriptHas("box", "2 of the selected rows were not put on the clipboard"));

  // The zeroed entry has a null path of length 0, and with no row selected the worker has to fall
  // back on it.
  HostFolderEntry pathless{};
  NodeData bare = Node(NodeKindHostFolder, reinterpret_cast<NodeEntry*>(&pathless));
  SelectRows({});
  Steps("answer ok");
  Copy(&bare);
  EXPECT_TRUE(host().TranscriptHas("box", "The path does not exist."));
  // The two path messages must not be confused: an absent path is not reported as one that is too
  // long.
  EXPECT_FALSE(host().TranscriptHas("box", "The path is too long."));
}

}  // namespace
