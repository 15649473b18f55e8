// The pop-up menus of host folders over real folders: their items and states, what each
// item submits or calls, and the four actions that ask for a name.
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "explorer/explorer_window.h"
#include "explorer/key_events.h"
#include "explorer/node_list.h"
#include "explorer_nodes/host_folder_menus.h"
#include "host/favorites.h"
#include "host/host_folders.h"
#include "host/menu_items.h"
#include "host/registry.h"
#include "module/explorer_record.h"
#include "module/prop_sheet_style.h"
#include "simhost/commands/commands.h"
#include "simhost/commands/tokenizer.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/registry/registry.h"
#include "tests/explorer_nodes/host_folder_fixture.h"
#include "tests/support/registry_values.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;
namespace fs = std::filesystem;

using zoltest::NoParent;
using zoltest::Text;

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
std::string Named(const PathRecord* r) { return r && r->text ? std::string(r->text, r->length) : "-"; }

struct Recorders {
  static Status PropSheet(HostFrame*, const char* fileref) {
    // The fileref is assigned while the sheet shows.
    Calls().push_back(HostFindFileref(fileref, zolzu2::Session()) == 0 ? "properties of an assigned fileref"
                                                                        : "properties of nothing");
    return 0;
  }
  // Routines 38 and 39 read the path as a file-information record, whoever calls them.
  static std::string Path(const FileInfoRecord* r) {
    return r && r->path ? std::string(r->path, static_cast<size_t>(r->pathLength)) : "-";
  }
  static Status Rename(ControlHandle*, void*, const FileInfoRecord* path) {
    Calls().push_back("rename " + Path(path));
    return 0;
  }
  static Status Delete(ControlHandle*, void*, const FileInfoRecord* path, int32_t* state) {
    Calls().push_back("delete " + Path(path) + " state " + std::to_string(*state));
    return 0;
  }
  static Status MarkDeleted(void*, PathRecord* name, HostFrame*) {
    Calls().push_back("mark deleted " + Named(name));
    return 0;
  }
  static Status FavoriteRename(void*, PathRecord* name, HostFrame*) {
    Calls().push_back("favorite rename " + Named(name));
    return 0;
  }
};

class HostFolderMenusTest : public zoltest::HostFolderTest {
 protected:
  void SetUp() override {
    HostFolderTest::SetUp();
    auto& c = zolzu2::KeyEventCalleeTable();
    overrides_.Set(c.propSheetFileref, &Recorders::PropSheet);
    overrides_.Set(c.hostFileRename, &Recorders::Rename);
    overrides_.Set(c.hostFileDelete, &Recorders::Delete);
    overrides_.Set(c.folderRegistryMarkDeleted, &Recorders::MarkDeleted);
    overrides_.Set(c.favoriteFolderRename, &Recorders::FavoriteRename);
    Calls().clear();
  }

  // The root node on the test's folder, current, so that the list shows its files.
  NodeRecord* Root(const std::string& name = "Docs", std::string path = {}, const std::string& key = "") {
    if (path.empty()) path = dir_.Path();
    EXPECT_EQ(Init({NoParent(), Text(name), Text(path), Text(key)}), 0);
    NodeRecord* r = Node({name});
    Select(r);
    return r;
  }
  void SelectRows(const std::vector<std::string>& names) {
    std::vector<int32_t> numbers;
    auto& rows = View().rows;
    for (const std::string& n : names)
      for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].cells.empty() && rows[i].cells[0] == n) numbers.push_back(static_cast<int32_t>(i + 1));
    ASSERT_EQ(numbers.size(), names.size());
    host().area<sim::Controls>().Select(View(), numbers);
  }
  // The list menu's flags, shown and left unchosen.
  std::vector<uint32_t> ListFlags(NodeRecord* root) {
    Steps("pick none");
    EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
    return View().menuFlags;
  }
  std::vector<std::string> ShownMenu() {
    const auto lines = Transcript("menu");
    return lines.empty() ? std::vector<std::string>{} : std::vector<std::string>{lines[lines.size() - 2]};
  }
  void SetMenuValue(const std::string& type, const std::string& name, const std::string& data) {
    zoltest::SetRegistryText(std::string(FileMenusKey) + "\\" + type, name, data);
  }
  void SetStyle(const std::string& style) {
    zoltest::SetRegistryText("CORE\\EXPLORER\\CONFIGURATION\\PROPERTIES", "Style", style);
  }
  void File(const std::string& name) { std::ofstream(dir_.Path() + "/" + name) << "x"; }
  std::string Folder(const std::string& name) {
    fs::create_directories(dir_.Path() + "/" + name);
    return dir_.Path() + "/" + name;
  }
  void SetCopied(int32_t n) { zolzu2::ReachExplorerRecord()->hostFileSelectionCount = n; }
  bool BoxSaid(const std::string& text) { return host().TranscriptHas("box", text); }
};

constexpr uint32_t G = MenuItemGreyed, S = MenuItemSeparatorAfter, D = MenuItemDefault;
// The nine fixed items after the head: assign library, add favourite, new folder, copy,
// paste, assign fileref, delete, rename, properties.
std::vector<uint32_t> With(std::vector<uint32_t> head, std::vector<uint32_t> fixed) {
  head.insert(head.end(), fixed.begin(), fixed.end());
  return head;
}

TEST_F(HostFolderMenusTest, ListMenuItemsFollowTheSelectionAndTheFileTypeMenus) {
  File("a.csv");
  File("b.txt");
  File("c.log");
  File("d.html");
  Folder("sub");
  NodeRecord* root = Root();

  // Two types: the head item opens them all.
  SelectRows({"a.csv", "b.txt"});
  EXPECT_EQ(ListFlags(root), With({S}, {G, G, S, 0, S | G, G, 0, S, G}));
  Steps("pick 1");
  EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"OPENITEMS"});

  // The seed's html menu: Edit with a separator after it, and Browse, the default.
  SelectRows({"d.html"});
  EXPECT_EQ(ListFlags(root), With({S, D | S}, {G, G, S, 0, S | G, 0, 0, S, 0}));
  EXPECT_TRUE(host().TranscriptHas("menu", "\"Edit\", \"Browse\", \"Assign Library...\""));

  // Items at 1 and 2, the default the second's action, one at a taken place, one far
  // beyond the count and one without a place: no empty item, nothing lost but the taken.
  SetMenuValue("log", "2;&View", "VIEW '%s'");
  SetMenuValue("log", "1;&Print", "HARDCOPY '%s'");
  SetMenuValue("log", "2;&Again", "AGAIN '%s'");
  SetMenuValue("log", "9;&Far", "FAR '%s'");
  SetMenuValue("log", "&Loose", "LOOSE '%s'");
  SetMenuValue("log", "@", "view '%s'");
  SetMenuValue("log", "3;&Empty", "");
  SelectRows({"c.log"});
  EXPECT_EQ(ListFlags(root), With({0, D, 0, S}, {G, G, S, 0, S | G, 0, 0, S, 0}));
  EXPECT_TRUE(host().TranscriptHas("menu", "\"Print\", \"View\", \"Far\", \"Loose\", \"Assign Library...\""));

  // A folder row: library and favourite on, fileref off; no rows: every user item greyed,
  // the last with its separator, and delete, rename, copy greyed.
  SelectRows({"sub"});
  EXPECT_EQ(ListFlags(root), With({S | G}, {0, 0, S, 0, S | G, G, 0, S, 0}));
  SetMenuValue("*", "1;&Any", "ANY '%s'");
  SetMenuValue("*", "2;&Other", "OTHER '%s'");
  SelectRows({});
  EXPECT_EQ(ListFlags(root), With({G, S | G}, {G, G, S, G, S | G, G, G, S | G, G}));
}

// A separator as the type editor writes it, data "Separator" under the number of the item
// it follows (0 when it comes first), is a line after that item, never an item of its own
// that would run a command named Separator.
TEST_F(HostFolderMenusTest, ASeparatorTheTypeEditorWroteIsNeverAnItem) {
  File("e.mdx");
  NodeRecord* root = Root();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<uint32_t> head;
    const char* shown;
  } cases[] = {
      {"first, numbered 0", {{"0;", "Separator"}, {"1;&Browse", "PERUSE '%s'"}}, {S}, "\"Browse\", \"Assign"},
      {"after an item", {{"1;&Edit", "EDIT '%s'"}, {"1;Line", "Separator"}, {"2;&View", "VIEW '%s'"}}, {S, S},
       "\"Edit\", \"View\", \"Assign"},
  };
  for (const Case& c : cases) {
    host().area<sim::Registry>().RemoveAt({sim::RegistryView::User, {"CORE", "EXPLORER", "MENUS", "FILES", "mdx"}}, true);
    for (const auto& [name, data] : c.values) SetMenuValue("mdx", name, data);
    SelectRows({"e.mdx"});
    EXPECT_EQ(ListFlags(root), With(c.head, {G, G, S, 0, S | G, 0, 0, S, 0})) << c.what;
    EXPECT_TRUE(host().TranscriptHas("menu", c.shown)) << c.what;
  }
}

// The window's menu items as the host-folder nodes set them: by the node that becomes
// current or is listed, and after the list menu's delete.  Every item starts each case
// at a value no step writes, so that an item left alone shows as such.
TEST_F(HostFolderMenusTest, TheWindowsMenuItemsFollowTheNodesAndTheMenu) {
  constexpr int32_t kLeft = 9;
  Folder("sub");
  File("a.txt");
  ASSERT_EQ(Add(nullptr, {"Elsewhere"}, false, {1}), 0);
  ASSERT_EQ(Init({NoParent(), Text("Docs"), Text(dir_.Path()), Text("")}), 0);
  NodeRecord* root = Node({"Docs"});
  Expand(root);
  NodeRecord* child = Node({"Docs", "sub"});
  ASSERT_NE(child, nullptr);
  const int32_t items[] = {MenuFolderView, MenuFolder2573, MenuFolderCut,  MenuFolderCopy, MenuFolderDelete,
                           MenuFolderRename, MenuFolder2580, MenuFolder2581, MenuFolder2901};
  auto preset = [&] {
    for (int32_t item : items) Frame("Explorer")->menuItems[item].grey = kLeft;
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<int32_t> states;  // in the order of `items`
  } cases[] = {
      {"the root's node becomes current",
       [&] {
         Select(Node({"Elsewhere"}));
         preset();
         Select(root);
       },
       {1, 0, 1, 1, 1, 0, 0, 0, 0}},
      {"a node below it is listed",
       [&] {
         preset();
         Select(child);
       },
       {kLeft, kLeft, 1, 1, 0, 0, kLeft, kLeft, kLeft}},
      {"another kind becomes current",
       [&] {
         preset();
         Select(Node({"Elsewhere"}));
       },
       {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, 1}},
      {"the list menu's delete has run",
       [&] {
         Select(root);
         SelectRows({"a.txt"});
         preset();
         Steps("pick \"Delete\"");
         EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
       },
       {kLeft, 0, 1, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft}},
  };
  for (const Case& c : cases) {
    c.act();
    std::vector<int32_t> states;
    for (int32_t item : items) states.push_back(Frame("Explorer")->menuItems[item].grey);
    EXPECT_EQ(states, c.states) << c.what;
  }
}

TEST_F(HostFolderMenusTest, PasteIsOfferedOnlyForOneRealFolderRowAfterACopy) {
  Folder("sub");
  File("a.csv");
  NodeRecord* root = Root();
  SelectRows({"sub"});
  auto paste = [&] { return ListFlags(root)[5] & G; };  // head, then the fifth fixed item
  EXPECT_TRUE(paste());
  SetCopied(2);
  EXPECT_FALSE(paste());
  SelectRows({"sub", "a.csv"});
  EXPECT_TRUE(paste());
  SelectRows({"sub"});
  fs::remove(dir_.Path() + "/sub");
  std::ofstream(dir_.Path() + "/sub") << "now a file";
  EXPECT_TRUE(paste());
}

// Paste takes exactly one folder row; properties one row in the classic style, any rows
// in the other; the node menu's properties exactly one row.
TEST_F(HostFolderMenusTest, PasteAndPropertiesFollowTheNumberOfRows) {
  Folder("sub");
  Folder("zeta");
  NodeRecord* root = Root();
  SetCopied(1);
  struct Case {
    std::vector<std::string> rows;
    const char* style;
    bool paste, properties, nodeProperties;  // available
  } cases[] = {
      {{"sub"}, "V8", true, true, true},
      {{"sub", "zeta"}, "V8", false, false, false},
      {{"sub", "zeta"}, "V9", false, true, false},
      {{}, "V9", false, false, false},
  };
  for (const Case& c : cases) {
    SetStyle(c.style);
    SelectRows(c.rows);
    const std::vector<uint32_t> flags = ListFlags(root);
    const std::string what = std::to_string(c.rows.size()) + " rows, " + c.style;
    EXPECT_EQ((flags[5] & G) == 0, c.paste) << what;  // the head, then the fifth fixed item
    EXPECT_EQ((flags.back() & G) == 0, c.properties) << what;
    Steps("pick none");
    EXPECT_EQ(zolzu2::HostFolderNodeCommand(control_, Data(root), root), 0);
    EXPECT_EQ((View().menuFlags.back() & G) == 0, c.nodeProperties) << what;
  }
}

// A user item whose action opens a row's folder opens nothing on two rows: the rows go
// to OPENITEMS, as rows of two types do.
TEST_F(HostFolderMenusTest, AnOpeningUserItemOnTwoRowsOpensThemAll) {
  Folder("sub");
  Folder("zeta");
  NodeRecord* root = Root();
  SetMenuValue("FOLDER", "1;&Go", "@");
  SelectRows({"sub", "zeta"});
  Steps("pick \"Go\"");
  EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"OPENITEMS"});
  EXPECT_EQ(Tree().tree->current, root);
}

// The list's own Methods, and in its place one that answers a pop-up menu with its first
// item whatever its state: the host refuses a greyed item, and the head item that stands
// for the type's command is greyed whenever the type has no items of its own.
CallbackHandle g_listMethods = nullptr;
Status FirstItemChosen(ControlHandle* control, int32_t message, ControlAttribute* list, int32_t count) {
  const Status s = InvokeCallback<method::Methods>(g_listMethods, control, message, list, count);
  if (message == ListPopupMenu && count >= 6) list[5].value = 1;
  return s;
}

// A type command that opens the row's folder opens the first folder row only.
TEST_F(HostFolderMenusTest, AnOpeningTypeCommandOpensOnlyTheFirstRow) {
  Folder("sub");
  Folder("zeta");
  NodeRecord* root = Root();
  SetMenuValue("FOLDER", "@", "@");
  SelectRows({"sub", "zeta"});
  // The type's item count cannot be read: the menu has the head item alone.
  host().FailService<sim::svc::HostRegistryQueryKeyInfo>(1);
  CallbackHandle& slot = View().Handle()->methods->slot[SlotMethods];
  g_listMethods = slot;
  slot = host().MakeHostCallback(&FirstItemChosen, this);
  Steps("pick none");
  EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  host().FreeCallback(slot);
  slot = g_listMethods;
  EXPECT_EQ(Tree().tree->current, Node({"Docs", "sub"}));
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(HostFolderMenusTest, PathsGoIntoCommandsAsOneValue) {
  const std::string odd = "x';DELETESELS;'";
  const std::string folder = Folder(odd);
  File("it's.html");
  NodeRecord* root = Root();
  SetCopied(1);

  // The paste target stays one DIRDEST value, and nothing else runs.
  SelectRows({odd});
  Steps("pick \"Paste\"");
  EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  const std::vector<std::string> queued = TakeQueuedCommands();
  ASSERT_EQ(queued.size(), 1u);
  const std::vector<sim::Token> tokens = sim::Tokenize(queued[0]);
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[0].text, "PASTESELS");
  EXPECT_EQ(tokens[1].text, "DIRDEST");
  EXPECT_EQ(tokens[3].kind, sim::TokenString);
  EXPECT_EQ(tokens[3].text, folder);

  // A user item's command takes the path with its quote doubled.
  SelectRows({"it's.html"});
  Steps("pick \"Edit\"");
  EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  std::string doubled;
  for (char c : dir_.Path() + "/it's.html") doubled += c == '\'' ? std::string("''") : std::string(1, c);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"JOTTER FILE='" + doubled + "'"});

  // A format that takes more than the path is refused with 614/117.
  SetMenuValue("html", "3;&Bad", "RUN '%s' '%s'");
  Steps("pick \"Bad\"\nanswer ok");
  EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  EXPECT_TRUE(TakeQueuedCommands().empty());
  EXPECT_TRUE(BoxSaid("HTML"));
}

TEST_F(HostFolderMenusTest, AnAtActionOpensTheRowsFolderInTheTree) {
  Folder("sub");
  Folder("zeta");
  NodeRecord* root = Root();
  SetMenuValue("FOLDER", "1;&Go", "@");
  SelectRows({"zeta"});
  Steps("pick \"Go\"");
  EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  EXPECT_EQ(Tree().tree->current, Node({"Docs", "zeta"}));
}

TEST_F(HostFolderMenusTest, PropertiesFollowTheStyle) {
  File("a.csv");
  File("b.csv");
  NodeRecord* root = Root();
  SelectRows({"a.csv", "b.csv"});
  EXPECT_TRUE(ListFlags(root).back() & G);
  SelectRows({"a.csv"});
  Steps("pick \"Properties\"");
  EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"properties of an assigned fileref"});

  SetStyle("V9");
  SelectRows({"a.csv", "b.csv"});
  Steps("pick \"Properties\"");
  EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  EXPECT_EQ(TakeQueuedCommands(), (std::vector<std::string>{"DMPROPSHEET \"" + dir_.Path() + "/a.csv\"",
                                                            "DMPROPSHEET \"" + dir_.Path() + "/b.csv\""}));
}

TEST_F(HostFolderMenusTest, NodeMenuOfPlainAndFavoriteRoots) {
  Folder("sub");
  NodeRecord* plain = Root("Docs");
  Steps("pick none");
  EXPECT_EQ(zolzu2::HostFolderNodeCommand(control_, Data(plain), plain), 0);
  EXPECT_EQ(View().menuFlags, (std::vector<uint32_t>{D, S, G, S | G, G, S | G, 0, G, S, G}));
  // The explore item and the delete item carry the host menu's words.
  EXPECT_EQ(View().menuWords, (std::vector<uint32_t>{0, 96, 0, 0, 21, 0, 0, 0, 0, 0}));

  NodeRecord* favorite = Root("Pinned", dir_.Path(), "EXPLORER4");
  Steps("pick \"Delete\"");
  EXPECT_EQ(zolzu2::HostFolderNodeCommand(control_, Data(favorite), favorite), 0);
  Steps("pick \"Rename\"");
  EXPECT_EQ(zolzu2::HostFolderNodeCommand(control_, Data(favorite), favorite), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"mark deleted Pinned", "favorite rename Pinned"}));

  // The tenth item opens the node; explore makes its EXPROOT command.
  host().area<sim::Controls>().TreeSelect(Tree(), plain);
  host().area<sim::Controls>().Select(View(), {1});
  Steps("pick 10");
  EXPECT_EQ(zolzu2::HostFolderNodeCommand(control_, Data(favorite), favorite), 0);
  EXPECT_EQ(Tree().tree->current, favorite);
  Steps("pick \"Explore\"");
  EXPECT_EQ(zolzu2::HostFolderNodeCommand(control_, Data(plain), plain), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"EXPROOT DIR='" + dir_.Path() + "' ICON=331 CICON=19 NODE='" +
                                                           dir_.Path() + "' TITLE='Docs'"});
}

TEST_F(HostFolderMenusTest, HostServicesOfTheMenus) {
  // The style: the seed's "V8" padded, another value, one too long for the field (not cut).
  char style[8];
  zolzu2::GetPropSheetStyle(style);
  EXPECT_EQ(std::string(style, 8), "V8      ");
  SetStyle("V9");
  zolzu2::GetPropSheetStyle(style);
  EXPECT_EQ(std::string(style, 8), "V9      ");
  SetStyle("TOOLONGSTYLE");
  zolzu2::GetPropSheetStyle(style);
  EXPECT_EQ(std::string(style, 8), "        ");

  // The menu key: the host's own key, which a close leaves open; 0 without file menus.
  zolzu2::HostFolderRoot root{};
  ASSERT_EQ(HostObjectMenuKey(&root), 0);
  ASSERT_NE(root.menuKey, 0u);
  EXPECT_EQ(HostRegistryCloseKey(zolzu2::Session(), root.menuKey), 0);
  uint32_t html = 0;
  EXPECT_EQ(HostRegistryOpenKey(zolzu2::Session(), root.menuKey, "HTML", 4, &html), 0);
  HostRegistryCloseKey(zolzu2::Session(), html);
  host().area<sim::Registry>().Clear();
  zolzu2::HostFolderRoot none{};
  none.menuKey = 7;
  ASSERT_EQ(HostObjectMenuKey(&none), 0);
  EXPECT_EQ(none.menuKey, 0u);

  // Lock holders: a list while a catalog of the library is open, none after.
  sim::Libraries& libraries = host().area<sim::Libraries>();
  libraries.Assign("HELD");
  HostCatalog* held = nullptr;
  CatalogOpenRequest request{};
  std::memcpy(request.libref, "HELD    ", 8);
  request.name = CountedName{3, {'C', 'A', 'T'}};
  request.mode = CatalogUpdate;
  ASSERT_GE(libraries.OpenCatalog(request, &held), 0);
  HostFolderEntry* list = nullptr;
  ASSERT_EQ(HostLibraryLockHolders(zolzu2::Session()->directory, 0, 0, "HELD    ", 1, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(HostListCount(list), 1);
  EXPECT_STREQ(list->name, "catalog HELD.CAT");
  EXPECT_EQ(HostListFree(zolzu2::Session()->directory, list), 0);
  EXPECT_EQ(libraries.CloseCatalog(held), 0);
  ASSERT_EQ(HostLibraryLockHolders(zolzu2::Session()->directory, 0, 0, "HELD    ", 1, &list), 0);
  EXPECT_EQ(list, nullptr);
}

// The four prompted actions, each driven from a menu.
class HostFolderDialogsTest : public HostFolderMenusTest {
 protected:
  void ListPick(NodeRecord* root, const std::string& steps) {
    Steps(steps);
    EXPECT_EQ(zolzu2::HostFolderCommand(control_, Data(root)), 0);
  }
  void NodePick(NodeRecord* node, const std::string& steps) {
    Steps(steps);
    EXPECT_EQ(zolzu2::HostFolderNodeCommand(control_, Data(node), node), 0);
  }
  std::string FavoriteValue(const std::string& key, const std::string& value) {
    const std::string path = std::string(FavoriteFoldersKey) + "\\" + key;
    uint32_t k = 0;
    if (HostRegistryOpenKey(zolzu2::Session(), RegistryRootMerged, path.data(), static_cast<int32_t>(path.size()), &k) !=
        0)
      return "-";
    char data[300];
    int32_t type = 0, length = sizeof data;
    const Status s = HostRegistryQueryValue(zolzu2::Session(), k, value.data(), static_cast<int32_t>(value.size()), &type,
                                            data, &length, 0, 0);
    HostRegistryCloseKey(zolzu2::Session(), k);
    return s == 0 ? std::string(data, static_cast<size_t>(length)) : "-";
  }
  void WriteFavorite(int n, const std::string& name, int32_t deleted = 0) {
    const std::string path = std::string(FavoriteFoldersKey) + "\\EXPLORER" + std::to_string(n);
    zoltest::SetRegistryText(path, "Name", name);
    zoltest::SetRegistryText(path, "Path", "/tmp");
    if (deleted) zoltest::SetRegistryNumber(path, "Deleted", deleted);
  }
};

TEST_F(HostFolderDialogsTest, AssignLibraryProposesAValidNameAndWaitsForAFreeOne) {
  Folder("9lives");
  Folder("work");
  NodeRecord* root = Root();
  // The proposal is made valid within its own length; a libref typed with a leading
  // digit gets a character more for the '_' the host puts before it, never past eight.
  SelectRows({"9lives"});
  ListPick(root, "pick \"Assign Library...\"\npress \"OK\"");
  EXPECT_TRUE(host().TranscriptHas("library", "_9LIVE assigned to"));
  ListPick(root, "pick \"Assign Library...\"\ntype \"9lives\" in entry#1\npress \"OK\"");
  EXPECT_TRUE(host().TranscriptHas("library", "_9LIVES assigned to"));
  ListPick(root, "pick \"Assign Library...\"\ntype \"12345678\" in entry#1\npress \"OK\"");
  EXPECT_TRUE(host().TranscriptHas("library", "_1234567 assigned to"));

  // A library something holds is told, and the prompt comes again.
  SelectRows({"work"});
  sim::Libraries& libraries = host().area<sim::Libraries>();
  libraries.Assign("WORK");
  HostCatalog* held = nullptr;
  CatalogOpenRequest request{};
  std::memcpy(request.libref, "WORK    ", 8);
  request.name = CountedName{4, {'H', 'E', 'L', 'D'}};
  request.mode = CatalogUpdate;
  ASSERT_GE(libraries.OpenCatalog(request, &held), 0);
  ListPick(root, "pick \"Assign Library...\"\npress \"OK\"\nanswer ok\npress \"Cancel\"");
  EXPECT_TRUE(BoxSaid("WORK is assigned already"));
  EXPECT_EQ(libraries.CloseCatalog(held), 0);
}

TEST_F(HostFolderDialogsTest, AddFavoriteAsksForAFreeNameAndTakesTheNextFreeKey) {
  Folder("alpha");
  NodeRecord* root = Root();
  WriteFavorite(0, "alpha");
  WriteFavorite(1, "beta");
  WriteFavorite(3, "gamma", 1);  // deleted, but its key still takes the number
  WriteFavorite(2, "delta");
  SelectRows({"alpha"});
  ListPick(root, "pick \"Add to Favorite Folders...\"\nanswer ok\npress \"OK\"\ntype \"beta\" in entry#1\npress \"OK\"\n"
                 "type \"omega\" in entry#1\npress \"OK\"");
  EXPECT_EQ(FavoriteValue("EXPLORER4", "Name"), "omega");
  EXPECT_EQ(FavoriteValue("EXPLORER4", "Path"), dir_.Path() + "/alpha");
  EXPECT_TRUE(host().TranscriptHas("bus", "{32, 1, 1} of 9 bytes"));

  // Cancel at the box writes nothing.
  ListPick(root, "pick \"Add to Favorite Folders...\"\nanswer cancel");
  EXPECT_EQ(FavoriteValue("EXPLORER5", "Name"), "-");
}

// A favourite's name is at most 32 characters however it is given: the folder's own
// name, or one typed after the duplicate question.  Its node keeps no more, and a longer
// stored name would never be found again by the node's name.
TEST_F(HostFolderDialogsTest, AFavoritesNameKeepsAtMostThirtyTwoCharacters) {
  const std::string forty(40, 'n');
  // A name whose 32nd byte is inside a character: cut before it, never into it.
  const std::string accented = std::string(31, 'a') + "\xc3\xa9tude";
  Folder("alpha");
  Folder(forty);
  Folder(accented);
  NodeRecord* root = Root();
  WriteFavorite(0, "alpha");
  WriteFavorite(1, "beta");
  SelectRows({forty});
  ListPick(root, "pick \"Add to Favorite Folders...\"");
  EXPECT_EQ(FavoriteValue("EXPLORER2", "Name"), forty.substr(0, 32));
  SelectRows({accented});
  ListPick(root, "pick \"Add to Favorite Folders...\"");
  EXPECT_EQ(FavoriteValue("EXPLORER3", "Name"), std::string(31, 'a'));
  // A name typed longer than the field is not taken; one that fits is.
  SelectRows({"alpha"});
  ListPick(root, "pick \"Add to Favorite Folders...\"\nanswer ok\ntype \"" + std::string(40, 't') +
                     "\" in entry#1\ntype \"" + std::string(32, 't') + "\" in entry#1\npress \"OK\"");
  EXPECT_EQ(FavoriteValue("EXPLORER4", "Name"), std::string(32, 't'));
  EXPECT_TRUE(host().TranscriptHas("event", "takes at most 32 bytes, not 40: nothing typed"));
}

TEST_F(HostFolderDialogsTest, AddFavoriteWithEveryKeyTakenTellsAndPostsNothing) {
  Folder("alpha");
  NodeRecord* root = Root();
  for (int n = 0; n < FavoriteKeyLimit; ++n) WriteFavorite(n, "f" + std::to_string(n));
  SelectRows({"alpha"});
  ListPick(root, "pick \"Add to Favorite Folders...\"\nanswer ok");
  EXPECT_TRUE(BoxSaid("No favourite folder number is free"));
  EXPECT_FALSE(host().TranscriptHas("bus", "{32, 1, 1}"));
  EXPECT_EQ(FavoriteValue("EXPLORER1023", "Name"), "f1023");
}

TEST_F(HostFolderDialogsTest, NewFolderNamesAreOneComponentOfTheNodesFolder) {
  NodeRecord* root = Root();
  // Blank, "..", a path: each refused and asked again, nothing made anywhere.
  ListPick(root, "pick \"New Folder...\"\ntype \"   \" in entry#1\npress \"OK\"\nanswer ok\n"
                 "type \"../e\" in entry#1\npress \"OK\"\nanswer ok\ntype \"a/b\" in entry#1\npress \"OK\"\nanswer ok\n"
                 "type \"..\" in entry#1\npress \"OK\"\nanswer cancel");
  EXPECT_TRUE(fs::is_empty(dir_.Path()));
  EXPECT_FALSE(fs::exists(fs::path(dir_.Path()).parent_path() / "e"));

  // Leading blanks are dropped; the host announces the folder once, the module nothing.
  ListPick(root, "pick \"New Folder...\"\ntype \"  fresh\" in entry#1\npress \"OK\"");
  EXPECT_TRUE(fs::is_directory(dir_.Path() + "/fresh"));
  int added = 0;
  for (const auto& line : Transcript("bus")) added += line.find("post {16, 2, 1}") != std::string::npos;
  EXPECT_EQ(added, 1);

  // An existing folder, an existing file.
  File("plain");
  ListPick(root, "pick \"New Folder...\"\ntype \"fresh\" in entry#1\npress \"OK\"\nanswer ok");
  EXPECT_TRUE(BoxSaid("A folder of that name exists already"));
  ListPick(root, "pick \"New Folder...\"\ntype \"plain\" in entry#1\npress \"OK\"\nanswer ok");
  EXPECT_TRUE(BoxSaid("A file of that name exists already"));
}

TEST_F(HostFolderDialogsTest, ANewFolderShowsUnderItsNodeInTwoWindows) {
  Folder("older");
  zolzu2::SubscribeDiskEntries(control_, frame());
  zoltest::TestFrame second("Second");
  ControlHandle* other = nullptr;
  ControlAttribute create[] = {AttrInt(attr::Width, 1000), AttrInt(attr::Height, 400),
                               AttrInt(attr::NodeListViewClass, ClassList)};
  ASSERT_EQ(HostCreateControl(&other, second.window(), second.window(), ClassNodeList, create, 3, nullptr), 0);
  zolzu2::SubscribeDiskEntries(other, second.get());
  std::vector<ControlAttribute> list = {NoParent(), Text("There"), Text(dir_.Path()), Text("")};
  ASSERT_EQ(CallRoutine<routine::HostFolderNodeInit>(other, list.data(), 4), 0);
  ControlAttribute treeOf = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(other, &treeOf, 1);
  sim::SimControl& otherTree = *host().area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(treeOf)));
  auto& controls = host().area<sim::Controls>();
  controls.TreeExpand(otherTree, controls.NodeByPath(otherTree, {"There"}));
  NodeRecord* root = Root();
  controls.TreeExpand(Tree(), root);
  ASSERT_NE(Node({"Docs", "older"}), nullptr);

  NodePick(root, "pick \"New Folder...\"\ntype \"fresh\" in entry#1\npress \"OK\"");
  ControlMethods(control_, NodePumpEvents, nullptr, 0);
  ControlMethods(other, NodePumpEvents, nullptr, 0);
  EXPECT_TRUE(fs::is_directory(dir_.Path() + "/fresh"));
  EXPECT_NE(Node({"Docs", "fresh"}), nullptr);
  EXPECT_NE(controls.NodeByPath(otherTree, {"There", "fresh"}), nullptr);
  EXPECT_EQ(ControlDestroy(other), 0);
}

TEST_F(HostFolderDialogsTest, TooLongPathsAreToldByTheMenusOwnRule) {
  // A folder whose path is 200 characters, then one that makes path + name exactly 260.
  std::string deep = dir_.Path();
  while (deep.size() + 51 < 200) deep += "/" + std::string(50, 'd');
  deep += "/" + std::string(200 - deep.size() - 1, 'e');
  ASSERT_EQ(deep.size(), 200u);
  fs::create_directories(deep);
  NodeRecord* node = Root("Deep", deep);
  const std::string name61(61, 'n'), name60(60, 'n');
  auto told = [&](const std::string& steps, bool list) {
    const std::string all = "pick \"New Folder...\"\ntype \"" + steps + "\" in entry#1\npress \"OK\"\nanswer ok";
    const size_t before = Transcript("box").size();
    if (list) ListPick(node, all);
    else NodePick(node, all);
    std::string said;
    for (size_t i = before; i < Transcript("box").size(); ++i) said += Transcript("box")[i];
    return said.find("together are too long") != std::string::npos ? "757"
           : said.find("The path is too long") != std::string::npos ? "status"
                                                                     : said;
  };
  EXPECT_EQ(told(name61, true), "757");
  EXPECT_EQ(told(name61, false), "757");
  EXPECT_EQ(told(name60, true), "status");
  EXPECT_EQ(told(name60, false), "757");
  EXPECT_TRUE(fs::is_empty(deep));
}

TEST_F(HostFolderDialogsTest, AssignFilerefReplacesOnlyOnYes) {
  File("report.txt");
  NodeRecord* root = Root();
  SelectRows({"report.txt"});
  char other[] = "REPORT  ";
  ASSERT_EQ(HostAssignFileref(other, zolzu2::Session(), "        ", "/tmp", 4, 0), 0);
  // No: asked again with the name as entered; then Cancel at the box leaves the old one.
  ListPick(root, "pick \"Assign File Shortcut...\"\ntype \"report\" in entry#1\npress \"OK\"\nanswer no\n"
                 "press \"OK\"\nanswer cancel");
  EXPECT_TRUE(BoxSaid("REPORT is assigned already"));
  EXPECT_EQ(host().area<sim::Files>().Find("REPORT  ")->path, "/tmp");
  ListPick(root, "pick \"Assign File Shortcut...\"\ntype \"report\" in entry#1\npress \"OK\"\nanswer yes");
  EXPECT_EQ(host().area<sim::Files>().Find("REPORT  ")->path, dir_.Path() + "/report.txt");
  EXPECT_EQ(HostDeassignFileref("REPORT  ", zolzu2::Session()), 0);
}

}  // namespace

namespace {

// The node menu and the folder's key handler hand routines 38 and 39 the same record: the
// folder's path as a file-information record, and a confirmation state of 1.
TEST_F(HostFolderMenusTest, MenuAndKeysHandDeleteAndRenameTheSameRecord) {
  const std::string sub = Folder("sub");
  NodeRecord* root = Root();
  Expand(root);
  NodeRecord* child = Node({"Docs", "sub"});
  ASSERT_NE(child, nullptr);
  Steps("pick \"Delete\"");
  EXPECT_EQ(zolzu2::HostFolderNodeCommand(control_, Data(child), child), 0);
  Steps("pick \"Rename\"");
  EXPECT_EQ(zolzu2::HostFolderNodeCommand(control_, Data(child), child), 0);
  for (int32_t key : {'D', 'R'}) {
    ControlAttribute event[] = {AttrInt(0, key), AttrPtr(0, child)};
    EXPECT_EQ(zolzu2::FolderKeyEvent(control_, Data(child), event, 2), 0);
  }
  const std::string del = "delete " + sub + " state 1", ren = "rename " + sub;
  EXPECT_EQ(Calls(), (std::vector<std::string>{del, ren, del, ren}));
}

}  // namespace
