// FOLDER catalog entries: the list tree a save writes, what a load makes of a tree, and
// the saves and loads that fail.
#include <cstring>
#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "explorer_nodes/folder_entries.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "tests/support/host_test.h"
#include "tests/support/catalog_files.h"
#include "tests/support/temp_folder.h"

namespace {

using nlohmann::json;
using zoltest::CallRoutine;
using Tree = std::vector<sim::StoredListItem>;

sim::StoredListItem C(const std::string& name, const std::string& text) {
  sim::StoredListItem i;
  i.named = true, i.name = name, i.kind = 'C', i.text = text;
  return i;
}
// Also used for fields that a folder keeps as whole numbers: a load cuts ROWS 10.9 to 10.
sim::StoredListItem N(const std::string& name, double number) {
  sim::StoredListItem i;
  i.named = true, i.name = name, i.kind = 'N', i.number = number;
  return i;
}
sim::StoredListItem I(const std::string& name, int32_t integer) {
  sim::StoredListItem i;
  i.named = true, i.name = name, i.kind = 'I', i.integer = integer;
  return i;
}
// Takes its items by value and moves them in, so nested calls build a tree from the inside out.
sim::StoredListItem L(const std::string& name, Tree items) {
  sim::StoredListItem i;
  i.named = true, i.name = name, i.kind = 'L', i.items = std::move(items);
  return i;
}

// An item list as a writer of FOLDER entries makes it.
sim::StoredListItem ItemList(const std::string& type, const std::string& icon, sim::StoredListItem key,
                             Tree more = {}) {
  // Keeps the order a save writes, TYPE, VISUAL, KEY, NAME, with the words in more after them.
  // NAME repeats the type, and the item itself is called "-" as in a saved tree.
  Tree item = {C("TYPE", type), L("VISUAL", {C("ICON", icon), C("OPENICON", "")}), std::move(key), C("NAME", type)};
  item.insert(item.end(), more.begin(), more.end());
  return L("-", item);
}
// The words in more stand beside ITEMS and describe the folder, not an item, as ROWS and VIEWER
// do.
Tree Root(Tree items, Tree more = {}) {
  Tree root = {L("ITEMS", std::move(items))};
  root.insert(root.end(), more.begin(), more.end());
  return root;
}

// Libref and type are padded with blanks to eight characters, while catalog and entry names carry
// a length instead. Libref and type must not be longer than eight, as they are copied whole.
LibraryItemRef Ref(const char* libref, const std::string& catalog, const std::string& entry,
                   const char* type = "FOLDER") {
  LibraryItemRef ref{};
  std::memset(ref.libref, ' ', 8);
  std::memcpy(ref.libref, libref, std::strlen(libref));
  ref.nameLength = static_cast<int16_t>(catalog.size());
  std::memcpy(ref.name, catalog.data(), catalog.size());
  ref.entryLength = static_cast<int16_t>(entry.size());
  std::memcpy(ref.entryName, entry.data(), entry.size());
  std::memset(ref.type, ' ', 8);
  std::memcpy(ref.type, type, std::strlen(type));
  return ref;
}

// A folder as ZOLFM hands it over for a save: the test owns every part.
struct Built {
  FolderRecord folder{};
  // Deques, because adding at the end leaves the earlier elements where they are, and the chain
  // and the text pointers refer to them. For the same reason a Built must not be copied or moved
  // once it has items.
  std::deque<FolderItem> items;
  std::deque<FolderItemVisual> visuals;
  std::deque<FolderItemCommand> commands;
  std::deque<std::string> texts;

  // The pointer is into the stored string and stays good as long as the Built lives, also for
  // short texts that a string keeps inside itself.
  char* Text(const std::string& s) { return texts.emplace_back(s).data(); }
  // The kind is padded with blanks to eight characters. The icon is cut to its field, and a
  // shorter one is followed by the zeros of the new visual.
  FolderItem& Add(const char* kind, const std::string& name, const char* icon = "LIBRARY") {
    FolderItem& it = items.emplace_back();
    std::memset(it.kind, ' ', 8);
    std::memcpy(it.kind, kind, std::strlen(kind));
    it.visual = &visuals.emplace_back();
    std::memcpy(it.visual->icon, icon, std::min<size_t>(std::strlen(icon), sizeof it.visual->icon));
    it.name = Text(name);
    // The old last item must be read before it is replaced: it becomes prev, and its next, or
    // folder.first when the chain is empty, takes the new item.
    it.prev = folder.last;
    (folder.last ? folder.last->next : folder.first) = &it;
    folder.last = &it;
    ++folder.itemCount;
    return it;
  }
  // Attaches a new command with its fields unset. A second call for the same item puts another in
  // its place.
  FolderItemCommand& Command(FolderItem& it) { return *(it.command = &commands.emplace_back()); }
};

// An item without a name gives an empty string, so the positions in the result match those in the
// list.
std::vector<std::string> Names(const json& list) {
  std::vector<std::string> out;
  for (const json& item : list) out.push_back(item.value("name", ""));
  return out;
}

// Runs saves and loads against a simulated host with its sibling modules installed. DSK is a
// folder on disk, so Stored can read what a save left there; tests that need many entries use
// WORK.
class FolderEntries : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    sim::InstallSiblings(host());
    host().area<sim::Libraries>().Assign("DSK", dir_.Path());
  }
  // Loaded folders are released first, so that the base does not count them as left over. The
  // check for live lists then covers each test: a save or load that failed must have freed its
  // lists too.
  void TearDown() override {
    for (FolderRecord& f : loaded_) zolzu2::ReleaseFolder(&f, false);
    EXPECT_EQ(host().area<sim::NamedLists>().LiveLists(), 0);
    HostTest::TearDown();
  }

  // The routine takes the address of a folder pointer, hence the local variable.
  Status Save(Built& built, const std::string& entry = "MAIN") {
    LibraryItemRef ref = Ref("DSK", "DESK", entry);
    FolderRecord* folder = &built.folder;
    return CallRoutine<routine::FolderEntrySave>(nullptr, &ref, &folder);
  }
  // A folder the test loads into; released before the host's accounting.
  FolderRecord& Fresh() { return loaded_.emplace_back(); }
  Status Load(FolderRecord& folder, const std::string& entry = "MAIN", const char* libref = "DSK") {
    LibraryItemRef ref = Ref(libref, "DESK", entry);
    FolderRecord* p = &folder;
    return CallRoutine<routine::FolderEntryLoad>(nullptr, &ref, &p);
  }
  // Writes a tree as the entry's content, as another writer of FOLDER entries would; with
  // no tree, a line.
  void Put(const std::string& entry, const std::optional<Tree>& tree, const char* libref = "DSK") {
    CatalogOpenRequest open{};
    std::memset(open.libref, ' ', 8);
    std::memcpy(open.libref, libref, std::strlen(libref));
    open.name = CountedName{4, "DESK"};
    open.mode = CatalogUpdate;
    CatalogHandle catalog = nullptr;
    // Checked for zero or more, so a positive status from the open passes as well.
    ASSERT_GE(HostCatalogOpen(&open, &catalog), 0);
    EntryRequest request{};
    request.catalog = catalog;
    request.name.length = static_cast<int16_t>(entry.size());
    std::memcpy(request.name.text, entry.data(), entry.size());
    std::memcpy(request.type, "FOLDER  ", 8);
    request.mode = EntryWrite;
    EntryHandle handle = nullptr;
    ASSERT_EQ(HostCatalogEntryOpen(&request, &handle), 0u);
    if (tree) {
      // Sets the tree on the open entry directly, past the list routines, so a test can store
      // words and orders that a save would not write.
      host().area<sim::Libraries>().LiveEntry(handle, "test")->lists = *tree;
    } else {
      std::string text = "a line";
      // Gives an entry that exists but has no list tree, which a load must refuse.
      LineRecord line{text.data(), static_cast<uint32_t>(text.size()), LineRecordKind, 0};
      EXPECT_EQ(HostCatalogEntryWrite(handle, &line), 0u);
    }
    // The entry is closed before the catalog it was opened from.
    EXPECT_EQ(HostCatalogEntryClose(handle, 0), 0u);
    HostCatalogClose(catalog, 0);
  }
  // The entry's list tree as the catalog's database holds it.
  json Stored(const std::string& entry = "MAIN") {
    // Finds the entry by name alone, without looking at its type. No such entry, or one without
    // lists, gives a null value.
    json file = zoltest::CatalogJson(dir_ / "desk.zolcatdb");
    for (const json& e : file["entries"])
      if (e["name"] == entry) return e.value("lists", json());
    return json();
  }

  zoltest::TempFolder dir_;
  // A deque, because tests hold references from Fresh while more folders are added.
  std::deque<FolderRecord> loaded_;
};

TEST_F(FolderEntries, SaveWritesTheTreeWithPositionsFollowingOn) {
  Built b;
  FolderItem& first = b.Add("LIBPTR", "Sales");
  first.key = b.Text("SALES");
  first.modified = b.Text("2026-12-01");
  first.applName = b.Text("Reports");
  FolderItem& second = b.Add("CATEPTR", "Q1");
  second.key = b.Text("SALES.Q1.REPORT.SOURCE");
  ASSERT_EQ(Save(b), 0u);

  const json root = Stored();
  ASSERT_EQ(Names(root), std::vector<std::string>{"ITEMS"});
  const json& items = root[0]["L"];
  ASSERT_EQ(Names(items), (std::vector<std::string>{"-", "-"}));
  // MODIFIED and APPLNAME are written when they are set, and the words after them move up when
  // they are not: _REGION_ is at index 6 here and at index 5 in the second item, which has
  // neither.
  EXPECT_EQ(Names(items[0]["L"]), (std::vector<std::string>{"TYPE", "VISUAL", "KEY", "NAME", "DROPREPS", "MODIFIED",
                                                             "_REGION_", "APPLNAME", "DESKTYPE"}));
  EXPECT_EQ(Names(items[1]["L"]),
            (std::vector<std::string>{"TYPE", "VISUAL", "KEY", "NAME", "DROPREPS", "_REGION_", "DESKTYPE"}));
  const json& item = items[0]["L"];
  // TYPE keeps the blanks that pad it to eight characters.
  EXPECT_EQ(item[0]["C"], std::string("LIBPTR  "));
  EXPECT_EQ(Names(item[1]["L"]), (std::vector<std::string>{"ICON", "OPENICON"}));
  EXPECT_EQ(item[2]["C"], "SALES");
  EXPECT_EQ(Names(item[6]["L"]), (std::vector<std::string>{"ULX", "ULY", "UNITS", "_PARENT_", "_EXCC_", "_FLAGS_"}));
  // The number kinds differ: a position in the region is stored as N, the desk type as I.
  EXPECT_TRUE(item[6]["L"][0].contains("N"));
  EXPECT_TRUE(item[8].contains("I"));
  // A save also changes the caller's folder. It marks the item as saved and leaves the cursor on
  // the first item, where a load leaves it on the last.
  EXPECT_EQ(first.saved, 1);
  EXPECT_EQ(b.folder.cursor, b.folder.first);
}

// A field left null gives no word in the KEY list, and an empty command text gives none either,
// but the KEY list itself is still written, as the empty array of the last case shows.
TEST_F(FolderEntries, SaveWritesTheKeyListOfACommand) {
  struct Case {
    const char* name;
    const char* dsName;
    const char* command1;
    const char* action;
    const char* entry;
    json key;
  };
  const Case cases[] = {
      {"data set alone", "SALES.Q1", nullptr, nullptr, nullptr, json::parse(R"([{"name":"DSNAME","C":"SALES.Q1"}])")},
      {"command, action, entry", nullptr, "EXPROOT LIB=SALES", "RUNNOW", "X",
       json::parse(R"([{"name":"_CMD_STRING_","L":[{"name":"1","C":"EXPROOT LIB=SALES"}]},)"
                   R"({"name":"_ACTION_","C":"RUNNOW"},{"name":"ENTRY","C":"X"}])")},
      {"an empty command", nullptr, "", nullptr, nullptr, json::array()},
  };
  for (const Case& c : cases) {
    Built b;
    FolderItemCommand& command = b.Command(b.Add("ZOLCMD", "Run"));
    command.dsName = c.dsName ? b.Text(c.dsName) : nullptr;
    // Null and empty are kept apart here, because the last case depends on an empty text reaching
    // the save.
    command.command1 = c.command1 ? b.Text(c.command1) : nullptr;
    command.action = c.action ? b.Text(c.action) : nullptr;
    command.entry = c.entry ? b.Text(c.entry) : nullptr;
    ASSERT_EQ(Save(b), 0u) << c.name;
    // Kept in a variable because key below refers into it.
    const json stored = Stored();
    // Goes from ITEMS to its first item and there to the third word, after TYPE at 0 and VISUAL at
    // 1.
    const json& key = stored[0]["L"][0]["L"][2];
    EXPECT_EQ(key["name"], "KEY") << c.name;
    EXPECT_EQ(key["L"], c.key) << c.name;
  }
}

// With both a key text and a command set, KEY becomes a plain text and the data set name appears
// nowhere in it.
TEST_F(FolderEntries, AKeyTextLeavesTheCommandUnwritten) {
  Built b;
  FolderItem& it = b.Add("LIBPTR", "Sales");
  it.key = b.Text("SALES");
  b.Command(it).dsName = b.Text("NOT.WRITTEN");
  ASSERT_EQ(Save(b), 0u);
  EXPECT_EQ(Stored()[0]["L"][0]["L"][2], json::parse(R"({"name":"KEY","C":"SALES"})"));
}

// Sets nearly every field on the first item and leaves most of them at their defaults on the
// second, so both set and unset fields have to survive the save and the load.
TEST_F(FolderEntries, SavedFolderLoadsEqualFieldByField) {
  Built b;
  FolderItem& a = b.Add("LIBPTR", "Sales", "Data");
  a.key = b.Text("SALES");
  a.modified = b.Text("2026-12-01");
  a.applName = b.Text("Reports");
  a.applType = b.Text("APP");
  a.subType = b.Text("SUB");
  // The fractions are exact in binary, so they can be compared for equality. The flags have their
  // top bit set, which shows that the whole unsigned 32-bit value is kept.
  a.ulX = 1.5, a.ulY = -2.25, a.excc = 7, a.flags = 0x80000001u, a.deskType = 3;
  std::memcpy(a.units, "PIXELS  ", 8);
  std::memcpy(a.parent, "ROOT    ", 8);
  // Fills the field with zeros after OPEN, not blanks, and the comparison of eight bytes below
  // includes them.
  std::strncpy(a.visual->openIcon, "OPEN", 8);
  FolderItem& c = b.Add("ZOLCMD", "Run", "Programs");
  FolderItemCommand& command = b.Command(c);
  command.command1 = b.Text("EXPROOT LIB=SALES; SELECT Q*");
  command.action = b.Text("SUBMIT");
  command.entry = b.Text("E");
  ASSERT_EQ(Save(b), 0u);

  FolderRecord& f = Fresh();
  ASSERT_EQ(Load(f), 0u);
  ASSERT_EQ(f.itemCount, 2u);
  const FolderItem* saved[] = {&a, &c};
  const FolderItem* it = f.first;
  for (int i = 0; i < 2; ++i, it = it->next) {
    const FolderItem& s = *saved[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(it->kind, 8), std::string(s.kind, 8));
    EXPECT_EQ(std::string(it->visual->icon, 8), std::string(s.visual->icon, 8));
    EXPECT_EQ(std::string(it->visual->openIcon, 8), std::string(s.visual->openIcon, 8));
    EXPECT_STREQ(it->name, s.name);
    EXPECT_EQ(it->ulX, s.ulX);
    EXPECT_EQ(it->ulY, s.ulY);
    EXPECT_EQ(std::string(it->units, 8), std::string(s.units, 8));
    EXPECT_EQ(std::string(it->parent, 8), std::string(s.parent, 8));
    EXPECT_EQ(it->excc, s.excc);
    EXPECT_EQ(it->flags, s.flags);
    EXPECT_EQ(it->deskType, s.deskType);
    // The sequence is the item's position in the entry, counted from 0.
    EXPECT_EQ(it->sequence, static_cast<uint32_t>(i));
    // Compared with 0 and not with the source item, which the save has marked with 1.
    EXPECT_EQ(it->saved, 0);
    EXPECT_EQ(it->hasSubFolder, 0);
    // A null is turned into "(null)" before the comparison, so a field that comes back empty
    // instead of null is noticed.
    for (auto field : {&FolderItem::key, &FolderItem::modified, &FolderItem::applName, &FolderItem::applType,
                       &FolderItem::subType})
      EXPECT_EQ(it->*field ? std::string(it->*field) : "(null)", s.*field ? std::string(s.*field) : "(null)");
  }
  EXPECT_EQ(f.first->command, nullptr);
  ASSERT_NE(f.last->command, nullptr);
  EXPECT_STREQ(f.last->command->command1, "EXPROOT LIB=SALES; SELECT Q*");
  EXPECT_STREQ(f.last->command->action, "SUBMIT");
  EXPECT_STREQ(f.last->command->entry, "E");
  // The command was stored as a KEY list, so the item gets a command and no key text.
  EXPECT_EQ(f.last->key, nullptr);
  EXPECT_EQ(f.first->visual->iconNumber, 3u);  // "Data", 542/3
  EXPECT_EQ(f.last->visual->iconNumber, 4u);
  EXPECT_EQ(f.last->prev, f.first);
  EXPECT_EQ(f.cursor, f.last);
  EXPECT_EQ(f.writable, 1);
}

// Feeds in a tree no save would write. Four of the five items have an icon text that is empty or
// matches no message, and for those the icon number goes by the TYPE: 70 for ZOLCMD, 100 for
// LIBPTR, 327 and 328 for FOLDPTR, and 998 for the unknown ODDKIND.
TEST_F(FolderEntries, LoadReadsWhatTheTreeHolds) {
  Put("MAIN", Root({ItemList("ZOLCMD", "", L("KEY", {L("_CMD_STRING_", {C("1", "one"), C("2", "two")}),
                                                       C("_ACTION_", "LONGACTIONWORD")})),
                    ItemList("LIBPTR", "Nowhere", C("KEY", "SALES"), {C("MODIFIED", "")}),
                    ItemList("ODDKIND", "", C("KEY", "X"), {I("DESKTYPE", 4)}),
                    ItemList("FOLDPTR", "", C("KEY", "NO.SUCH.ENTRY")),
                    ItemList("DSPTR", "Shortcut", C("KEY", "A.B"), {I("_EXCC_", 9), N("ULX", 2.5)})},
                   {N("ROWS", 10.9), C("VIEWER", "X"), N("SDISTY", -3)}));
  // Has to be set before the load, which compares icon texts with the messages of set 542.
  host().messages().Set(542, 5, "Short");
  FolderRecord& f = Fresh();
  ASSERT_EQ(Load(f), 0u);
  // The fraction is cut off, not rounded: 10.9 gives 10.
  EXPECT_EQ(f.rows, 10);
  EXPECT_EQ(f.sdistY, -3);
  EXPECT_STREQ(f.viewer, "X");
  ASSERT_EQ(f.itemCount, 5u);
  FolderItem* cmd = f.first;
  ASSERT_NE(cmd->command, nullptr);
  EXPECT_STREQ(cmd->command->command1, "one");
  EXPECT_STREQ(cmd->command->command2, "two");
  // The action is cut to eight characters, so LONGACTIONWORD becomes LONGACTI.
  EXPECT_STREQ(cmd->command->action, "LONGACTI");
  EXPECT_EQ(cmd->visual->iconNumber, 70u);
  FolderItem* lib = cmd->next;
  EXPECT_STREQ(lib->key, "SALES");
  EXPECT_EQ(lib->command, nullptr);
  // An empty MODIFIED loads as an empty text, not as null.
  EXPECT_STREQ(lib->modified, "");
  EXPECT_EQ(lib->visual->iconNumber, 100u);
  FolderItem* odd = lib->next;
  EXPECT_EQ(odd->visual->iconNumber, 998u);
  EXPECT_EQ(odd->deskType, 4u);
  FolderItem* folder = odd->next;
  EXPECT_EQ(folder->visual->iconNumber, 327u);
  EXPECT_EQ(folder->visual->openIconNumber, 328u);
  // Set although the key leads to no entry, and the load as a whole still succeeds.
  EXPECT_EQ(folder->hasSubFolder, 1);
  FolderItem* ds = folder->next;
  EXPECT_EQ(ds->visual->iconNumber, 5u);  // "Shortcut" begins with 542/5 and no earlier name
  // _EXCC_ and ULX stood directly in the item here, while a save puts them inside _REGION_; a load
  // takes them from either place.
  EXPECT_EQ(ds->excc, 9u);
  EXPECT_EQ(ds->ulX, 2.5);

  // Written again, only the items are kept: ROWS and VIEWER are gone.
  FolderRecord* p = &f;
  // Calls the routine itself because Save takes a Built and this folder came from a load.
  LibraryItemRef ref = Ref("DSK", "DESK", "MAIN");
  ASSERT_EQ(CallRoutine<routine::FolderEntrySave>(nullptr, &ref, &p), 0u);
  EXPECT_EQ(Names(Stored()), std::vector<std::string>{"ITEMS"});
}

// The words that set more than their own field: TYPE marks a folder pointer whether or
// not its key leads to an entry; "1" begins the command anew, dropping a "2" before it.
TEST_F(FolderEntries, TypeMarksAFolderPointerAndOneBeginsTheCommand) {
  // The key has five parts, where one that is followed has four, as in DSK.DESK.SUB.FOLDER. The
  // load succeeds and leaves the subfolder null.
  Put("MAIN", Root({ItemList("FOLDPTR", "", C("KEY", "A.B.C.D.E")),
                    ItemList("ZOLCMD", "", L("KEY", {L("_CMD_STRING_", {C("2", "two"), C("1", "one")})}))}));
  FolderRecord& f = Fresh();
  ASSERT_EQ(Load(f), 0u);
  ASSERT_EQ(f.itemCount, 2u);
  EXPECT_EQ(f.first->hasSubFolder, 1);
  EXPECT_EQ(f.first->subFolder, nullptr);
  const FolderItem* cmd = f.first->next;
  ASSERT_NE(cmd->command, nullptr);
  EXPECT_STREQ(cmd->command->command1, "one");
  EXPECT_EQ(cmd->command->command2, nullptr);
}

// A second load into the same folder adds to its chain and its item count, but numbers its own
// items from 0 again. The sequence is therefore not unique within a folder: two loads of two items
// give 0, 1, 0, 1.
TEST_F(FolderEntries, LoadAppendsToTheItemsAFolderHolds) {
  Put("MAIN", Root({ItemList("LIBPTR", "", C("KEY", "A")), ItemList("LIBPTR", "", C("KEY", "B"))}));
  FolderRecord& f = Fresh();
  ASSERT_EQ(Load(f), 0u);
  ASSERT_EQ(Load(f), 0u);
  ASSERT_EQ(f.itemCount, 4u);
  std::vector<uint32_t> sequence;
  for (FolderItem* it = f.first; it; it = it->next) sequence.push_back(it->sequence);
  EXPECT_EQ(sequence, (std::vector<uint32_t>{0, 1, 0, 1}));
  EXPECT_STREQ(f.last->key, "B");
}

// The key is in lower case and the entry is called SUB, so it is found only because the name is
// upper-cased for the lookup. keyText keeps the spelling of the key.
TEST_F(FolderEntries, AFolderPointerLoadsItsEntryUpperCased) {
  Put("SUB", Root({ItemList("LIBPTR", "", C("KEY", "INNER"))}));
  Put("MAIN", Root({ItemList("FOLDPTR", "", C("KEY", "dsk.desk.sub.folder"))}));
  FolderRecord& f = Fresh();
  ASSERT_EQ(Load(f), 0u);
  FolderItem* it = f.first;
  ASSERT_NE(it->subFolder, nullptr);
  EXPECT_EQ(it->hasSubFolder, 1);
  EXPECT_STREQ(it->subFolder->keyText, "dsk.desk.sub.folder");
  ASSERT_EQ(it->subFolder->itemCount, 1u);
  EXPECT_STREQ(it->subFolder->first->key, "INNER");
}

// Covers three ways in which following folder pointers must end: an entry that points to itself, a
// chain that is too deep and a tree that is too wide. A failed load keeps the items read so far.
TEST_F(FolderEntries, LoopingAndEndlessNestingStopWithAStatus) {
  Put("MAIN", Root({ItemList("FOLDPTR", "", C("KEY", "DSK.DESK.MAIN"))}));
  FolderRecord& self = Fresh();
  EXPECT_EQ(Load(self), StatusFailed);
  EXPECT_EQ(self.itemCount, 1u);
  // The item that closes the loop stays in the folder, but without a subfolder.
  EXPECT_EQ(self.first->subFolder, nullptr);
  EXPECT_FALSE(Transcript("return-code").empty());

  // In memory: a thousand writes of the catalog file would cost more than the test.
  for (int i = 0; i < 1000; ++i)
    Put("E" + std::to_string(i), Root({ItemList("FOLDPTR", "", C("KEY", "WORK.DESK.E" + std::to_string(i + 1)))}),
        "WORK");
  FolderRecord& chain = Fresh();
  EXPECT_EQ(Load(chain, "E0", "WORK"), StatusFailed);
  // Counts the levels that were followed before the load gave up. The chain of a thousand entries
  // has to be longer than kFolderNestingLimit for this to show the limit.
  int depth = 0;
  for (FolderRecord* r = &chain; r->first && r->first->subFolder; r = r->first->subFolder) ++depth;
  EXPECT_EQ(depth, zolzu2::kFolderNestingLimit);

  // Two pointers to the next level, twelve levels: 8190 folders, of which the first
  // kFolderNestedReadLimit are read.
  for (int i = 0; i < 12; ++i) {
    const std::string next = "WORK.DESK.B" + std::to_string(i + 1);
    Put("B" + std::to_string(i), Root({ItemList("FOLDPTR", "", C("KEY", next)), ItemList("FOLDPTR", "", C("KEY", next))}),
        "WORK");
  }
  Put("B12", Root({ItemList("LIBPTR", "", C("KEY", "A"))}), "WORK");
  FolderRecord& tree = Fresh();
  EXPECT_EQ(Load(tree, "B0", "WORK"), StatusFailed);
}

// The first key has an entry name of 33 characters, the second a libref of ten where the field
// holds eight. Neither makes the load fail: the items are kept without a subfolder, and each key
// leaves one line in the return-code transcript.
TEST_F(FolderEntries, AKeyThatDoesNotFitIsNotFollowed) {
  Put("MAIN", Root({ItemList("FOLDPTR", "", C("KEY", "DSK.DESK." + std::string(33, 'E'))),
                    ItemList("FOLDPTR", "", C("KEY", "LONGLIBREF.DESK.SUB"))}));
  FolderRecord& f = Fresh();
  EXPECT_EQ(Load(f), 0u);
  EXPECT_EQ(f.first->subFolder, nullptr);
  EXPECT_EQ(f.last->subFolder, nullptr);
  EXPECT_EQ(Transcript("return-code").size(), 2u);
}

TEST_F(FolderEntries, AFailedSaveKeepsTheOldEntry) {
  Built old;
  old.Add("LIBPTR", "Old").key = old.Text("OLD");
  ASSERT_EQ(Save(old), 0u);
  // The whole stored tree is kept for comparison, so a save that replaced even a part of it would
  // be noticed.
  const json before = Stored();
  namespace sib = host::sib;
  const uint32_t steps[] = {sib::ZOLPLSNewList::routine, sib::ZOLPLSSetCharItem::routine,
                            sib::ZOLPLSSetIntItem::routine, sib::ZOLPLSSetNumItem::routine,
                            sib::ZOLPLSSetListItem::routine, sib::ZOLPLSSaveEntry::routine};
  for (uint32_t step : steps) {
    Built changed;
    changed.Add("LIBPTR", "New").key = changed.Text("NEW");
    // The calls that build the tree fail at the second call, when part of it already exists and
    // has to be freed; the call that stores the entry fails at its first.
    host().area<sim::NamedLists>().FailCall(step, step == sib::ZOLPLSSaveEntry::routine ? 1 : 2);
    EXPECT_NE(Save(changed), 0u) << "ZOLPLS routine " << step;
    EXPECT_EQ(Stored(), before) << "ZOLPLS routine " << step;
  }
  Built more;
  more.Add("LIBPTR", "A");
  // The count says three and the chain has one item. The save must notice this before it writes,
  // so the stored entry and the item's saved mark both stay as they were.
  more.folder.itemCount = 3;  // beyond its chain
  EXPECT_EQ(Save(more), StatusFailed);
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(more.items.front().saved, 0);  // nothing was written
}

TEST_F(FolderEntries, LoadFailuresAnswerTheirStatusWithNothingOpen) {
  // An entry of lines, not of lists, and a catalog file that holds no list tree where one
  // belongs.
  Put("LINES", std::nullopt);
  // The entry has the right name and type, but its lists value is a number instead of a tree.
  std::ofstream(dir_.Folder("bad") + "/desk.zolcat")
      << R"({"entries": [{"name": "MAIN", "type": "FOLDER", "lists": 5}]})";
  host().area<sim::Libraries>().Assign("BAD", dir_ / "bad");
  struct Case {
    const char* entry;
    const char* libref;
  };
  // In turn: an entry that does not exist, one that holds lines, the malformed catalog and a
  // libref that was not assigned.
  for (Case c : {Case{"NOSUCH", "DSK"}, Case{"LINES", "DSK"}, Case{"MAIN", "BAD"}, Case{"MAIN", "NOLIB"}}) {
    FolderRecord& f = Fresh();
    EXPECT_NE(Load(f, c.entry, c.libref), 0u) << c.entry << " in " << c.libref;
    EXPECT_EQ(f.itemCount, 0u);
  }
  // Can be set before Put, because Put does not go through the list routines; the first
  // ZOLPLSLoadEntry call is the one made by Load below.
  host().area<sim::NamedLists>().FailCall(host::sib::ZOLPLSLoadEntry::routine, 1);
  Put("MAIN", Root({ItemList("LIBPTR", "", C("KEY", "A"))}));
  EXPECT_EQ(Load(Fresh()), StatusFailed);
  // After five failed loads no entry or catalog may still be open. TearDown checks the lists in
  // the same way.
  EXPECT_EQ(host().area<sim::Libraries>().OpenEntries(), 0);
  EXPECT_EQ(host().area<sim::Libraries>().OpenCatalogs(), 0);
}

TEST_F(FolderEntries, WithoutTheFolderManagerTheRoutinesGoOn) {
  // Replaces the host the fixture has set up, as that one has the folder manager installed. The
  // base SetUp is called directly, so DSK is not assigned on the new host, and the test uses WORK.
  sim_.reset();
  HostTest::SetUp();
  const std::string without[] = {"ZOLFM"};
  sim::InstallSiblings(host(), without);
  Built b;
  b.Add("LIBPTR", "A").key = b.Text("A");
  LibraryItemRef ref = Ref("WORK", "DESK", "MAIN");
  FolderRecord* folder = &b.folder;
  EXPECT_EQ(CallRoutine<routine::FolderEntrySave>(nullptr, &ref, &folder), 0u);
  // The save still answers 0; message 1008 is the one sign that the folder manager was not there.
  EXPECT_EQ(Transcript("system-message"), std::vector<std::string>{"1008"});
  FolderRecord& f = Fresh();
  FolderRecord* p = &f;
  EXPECT_EQ(CallRoutine<routine::FolderEntryLoad>(nullptr, &ref, &p), 0u);
  // One item shows that the entry was really written and could be read back.
  EXPECT_EQ(f.itemCount, 1u);
}

}  // namespace
