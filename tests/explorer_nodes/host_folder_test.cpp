// Host-folder nodes in a node-list control over real folders: the inits, listing,
// expansion, columns, renaming in place, properties, the existing-folder question, and
// that every record, fileref, listing and handle goes back.
#include "host/favorites.h"
#include "simhost/registry/registry.h"
#include "tests/explorer_nodes/host_folder_fixture.h"
#include "tests/support/registry_values.h"

namespace {

using zoltest::CallRoutine;
using zoltest::HostFolderTest;
using zoltest::NodeOf;
using zoltest::NoParent;
using zoltest::Renames;
using zoltest::Text;
namespace fs = std::filesystem;

TEST_F(HostFolderTest, InitsMakeTheNodeTheirArgumentsAsk) {
  const std::string file = dir_.File("notes.txt");
  struct Case {
    const char* what;
    bool keepCase;
    std::vector<ControlAttribute> extra;  // after parent, name and path
    std::string name, path;
    std::string shown;
    int32_t closed, open;
    uint8_t isFolder;
    bool drop;  // the drop entries 14 and 13
  } cases[] = {
      {"six entries, icons given", false, {Text(""), AttrInt(0, 7), AttrInt(0, 8)}, "Docs", dir_.Path(), "Docs", 7, 8, 1, false},
      {"icons 0 fall back", false, {Text(""), AttrInt(0, 0), AttrInt(0, 0)}, "Zero", dir_.Path(), "Zero", 19, 331, 1, false},
      {"three entries", false, {}, "Three", dir_.Path(), "Three", 19, 331, 1, true},
      {"a file", false, {}, "Notes", file, "Notes", 19, 331, 0, true},
      {"empty name and path", false, {Text("")}, "", "", "Favorite Folders", 19, 331, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ControlAttribute> list = {NoParent(), Text(c.name), Text(c.path)};
    list.insert(list.end(), c.extra.begin(), c.extra.end());
    ASSERT_EQ(Init(list), 0);
    NodeRecord* r = Node({c.shown});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->closedIcon, c.closed);
    EXPECT_EQ(r->openIcon, c.open);
    EXPECT_EQ(r->flagA, 1);
    auto* d = Data(r);
    EXPECT_EQ(d->kind, NodeKindHostFolder);
    EXPECT_EQ(d->entry->isFolder, c.isFolder);
    EXPECT_EQ(d->entry->kindKnown, 1);
    auto& attrs = Item(r).attrs;
    EXPECT_TRUE(attrs.Has(zolzu2::item::DragFormats));
    EXPECT_EQ(attrs.Has(zolzu2::item::DropEffect), c.drop);
    EXPECT_EQ(attrs.Has(zolzu2::item::DropFormats), c.drop);
    if (c.drop) {
      EXPECT_EQ(attrs.Find(zolzu2::item::DropEffect)->value, c.isFolder ? 3 : 2);
    }
    EXPECT_EQ(attrs.Has(zolzu2::item::FolderLook), c.isFolder == 1);
    EXPECT_EQ(attrs.Pointer(zolzu2::item::Record), d->entry);
  }
  // The empty path is the current folder, and it is one.
  auto* d = Data(Node({"Favorite Folders"}));
  EXPECT_EQ(std::string(d->entry->path), ".");
}

TEST_F(HostFolderTest, MessageCaseUpperCasesOnlyTheFirstInit) {
  host().area<sim::TextArea>().SetOption(std::string("MSGCASE"), "1");
  ASSERT_EQ(Init({NoParent(), Text("docs"), Text(dir_.Path()), Text("")}), 0);
  ASSERT_NE(Node({"DOCS"}), nullptr) << ::testing::PrintToString(Drawn());
  zolzu2::HostFolderRoot* shared = Data(Node({"DOCS"}))->root;
  std::vector<ControlAttribute> list = {NodeOf(Node({"DOCS"})), Text("inner"), Text(dir_.Path()),
                                        AttrPtr(0, shared)};
  ASSERT_EQ(CallRoutine<routine::HostFolderNodeInitKeepCase>(control_, list.data(), 0), 0);
  NodeRecord* inner = Node({"DOCS", "inner"});
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(Item(inner).attrs.Find(zolzu2::item::DropEffect)->value, 3);
  EXPECT_EQ(inner->closedIcon, 19);
  // No shared root: refused, nothing made.
  list[3] = AttrPtr(0, nullptr);
  EXPECT_EQ(CallRoutine<routine::HostFolderNodeInitKeepCase>(control_, list.data(), 0), StatusFailed);
}

TEST_F(HostFolderTest, AKeyNameThatDoesNotFitIsRefusedNotCut) {
  const std::string longKey(100, 'K'), fits(99, 'K');
  EXPECT_EQ(Init({NoParent(), Text("Long"), Text(dir_.Path()), Text(longKey)}), StatusFailed);
  EXPECT_EQ(Node({"Long"}), nullptr);
  ASSERT_EQ(Init({NoParent(), Text("Fits"), Text(dir_.Path()), Text(fits)}), 0);
  EXPECT_EQ(std::string(Data(Node({"Fits"}))->keyName), fits);
}

// Only a negative status of the fileref's assignment fails the init: a positive one is the
// host's warning.
TEST_F(HostFolderTest, OnlyANegativeAssignStatusFailsTheInit) {
  // The second assignment of an init is the node's (the first tests whether it is a folder).
  host().FailService<sim::svc::HostAssignFileref>(2, 0x1234);
  EXPECT_EQ(Init({NoParent(), Text("Warned"), Text(dir_.Path()), Text("")}), 0);
  ASSERT_NE(Node({"Warned"}), nullptr);
  EXPECT_EQ(std::string(Data(Node({"Warned"}))->fileref, FilerefNameLength), std::string(FilerefNameLength, ' '));
  host().FailService<sim::svc::HostAssignFileref>(2, StatusFailed);
  Steps("answer ok");
  EXPECT_EQ(Init({NoParent(), Text("Refused"), Text(dir_.Path()), Text("")}), StatusFailed);
  EXPECT_EQ(Node({"Refused"}), nullptr);
}

TEST_F(HostFolderTest, ListingCountsAndSortsTheRows) {
  dir_.File("b.txt", "12345");
  dir_.File("A.csv", "");
  dir_.File(".profile");
  dir_.File("data.zzz");
  dir_.Folder("sub1");
  dir_.Folder("Sub2");
  dir_.Link("tolink", dir_ / "sub1");
  host().area<sim::Files>().RemoveTypeIcon(FileTypeDot);
  NodeRecord* root = Root("Top", dir_.Path());
  Select(root);
  // Listing order is byte order (Sub2 before sub1); rows follow the collation.
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"A.csv", "b.txt", "data.zzz", "sub1", "Sub2", "tolink"}));
  // Files counted: four (the link among them), folders two; the dot file is neither.
  EXPECT_EQ(StatusText(), "4 files, 2 folders");
  const auto& rows = View().rows;
  EXPECT_EQ(rows[0].cells[1], "");  // size 0
  EXPECT_EQ(rows[1].cells[1], "5");
  EXPECT_EQ(rows[1].cells[2], "Txt");  // the message case of types
  EXPECT_EQ(rows[1].cells[3], dir_ / "b.txt");
  EXPECT_EQ(rows[2].icon, 21);  // a type without an icon: the unknown type's
  EXPECT_EQ(rows[3].icon, 19);
  EXPECT_EQ(rows[5].cells[2], "") << "a link is a file row";
  // A folder's item is its row's: it appears once.
  EXPECT_NE(rows[3].item, 0u);
  EXPECT_EQ(View().columns.size(), 5u);
}

// A folder that cannot be listed says why in place of "0 files, 0 folders": nothing at
// its path, a file or a link there (a link is never followed, as a favourite or a
// window's top node on one shows), or the host's own word for another failure.
TEST_F(HostFolderTest, AFolderThatCannotBeListedSaysWhy) {
  dir_.Folder("real");
  dir_.File("real/inside.txt");
  dir_.File("plain.txt");
  dir_.Link("link", dir_ / "real");
  const std::string notAFolder = " cannot be listed: it is not a folder (a link to one is never followed).";
  const struct {
    std::string path, said;
  } cases[] = {
      {dir_ / "missing", " cannot be listed: there is nothing at that path."},
      {dir_ / "link", notAFolder},
      {dir_ / "plain.txt", notAFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Select(Root(c.path, c.path));
    EXPECT_EQ(StatusText(), c.path + c.said);
    EXPECT_TRUE(RowNames().empty());
  }
  host().area<sim::Files>().FailPath(dir_ / "real", sim::FileOp::List, EACCES);
  Select(Root("Real", dir_ / "real"));
  EXPECT_EQ(StatusText(), dir_ / "real" + " cannot be listed: ERROR: Access to the path was denied.");
  Select(Root("Top", dir_.Path()));
  EXPECT_EQ(StatusText(), "2 files, 1 folders");
}

TEST_F(HostFolderTest, TheListSortsSizesAsNumbersThroughTheConverter) {
  dir_.File("a.txt", std::string(10, 'x'));
  dir_.File("b.txt", std::string(2, 'x'));
  dir_.File("c.txt", std::string(300, 'x'));
  Select(Root("Top", dir_.Path()));
  ASSERT_TRUE(host().area<sim::Controls>().SortByColumn(View(), "Size"));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"b.txt", "a.txt", "c.txt"}));
}

// A dot folder shown is a folder like any other; a dot file is never counted, and its
// Type is empty.
TEST_F(HostFolderTest, TheDotFolderTypeIconDecidesWhatDotNamesShow) {
  dir_.File(".profile");
  dir_.File("notes.txt");
  dir_.Folder(".hidden");
  dir_.Folder("shown");
  NodeRecord* root = Root("Top", dir_.Path());
  Select(root);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{".hidden", ".profile", "notes.txt", "shown"}));
  EXPECT_EQ(StatusText(), "1 files, 2 folders");
  EXPECT_EQ(View().rows[1].cells[2], "");
  EXPECT_EQ(View().rows[2].cells[2], "Txt");
  Expand(root);
  Expand(root);  // once only
  EXPECT_EQ(Children(root), (std::vector<std::string>{".hidden", "shown"}));
  host().area<sim::Files>().RemoveTypeIcon(FileTypeDot);
  Select(root);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"notes.txt", "shown"}));
  EXPECT_EQ(StatusText(), "1 files, 1 folders");
  NodeRecord* other = Root("Other", dir_.Path());
  Expand(other);
  EXPECT_EQ(Children(other), (std::vector<std::string>{"shown"}));
}

TEST_F(HostFolderTest, ColumnWidthsDefaultKeepZeroAndSurviveAnotherKind) {
  NodeRecord* root = Root("Top", dir_.Path());
  ASSERT_EQ(Add(nullptr, {"Elsewhere"}, false, {1}), 0);
  Select(root);
  std::vector<int32_t> widths;
  for (auto& c : View().columns) widths.push_back(c.width);
  EXPECT_EQ(widths, (std::vector<int32_t>{80, 56, 80, 240, 96}));
  EXPECT_EQ(View().columns[0].heading, "Name");
  EXPECT_EQ(View().columns[3].heading, "Path");
  // The user widens two columns, one to 0; another kind of node, then back.
  View().columns[1].width = 0;
  View().columns[3].width = 333;
  Select(Node({"Elsewhere"}));
  EXPECT_EQ(Data(root)->root->widths[3], 333);
  Select(root);
  widths.clear();
  for (auto& c : View().columns) widths.push_back(c.width);
  EXPECT_EQ(widths, (std::vector<int32_t>{80, 0, 80, 333, 96}));
  // Destroyed while shown in columns, the root hands the host the widths as they are then.
  View().columns[4].width = 44;
  ASSERT_EQ(Message(TreeDelete, {NodeOf(root)}), 0);
  const auto& released = host().area<sim::Files>().ReleasedRoots();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(std::vector<int32_t>(released[0].widths.begin(), released[0].widths.end()),
            (std::vector<int32_t>{80, 0, 80, 333, 44}));
}

// With a measured font the default widths are runs of 'M', the Date column a tenth wider
// than its run; the Size column alone stands as numbers do.
TEST_F(HostFolderTest, MeasuredColumnWidthsAndTheSizeColumnsAlignment) {
  auto& frames = host().area<sim::Frames>();
  frames.display().fontFlag = 1;
  frames.font().charWidth = 9;
  Select(Root("Top", dir_.Path()));
  std::vector<int32_t> widths, styles;
  for (auto& c : View().columns) {
    widths.push_back(c.width);
    styles.push_back(c.style);
  }
  EXPECT_EQ(widths, (std::vector<int32_t>{12 * 9, 8 * 9, 12 * 9, 35 * 9, 16 * 9 * 11 / 10}));
  EXPECT_EQ(styles, (std::vector<int32_t>{0, 2, 0, 0, 0}));
}

TEST_F(HostFolderTest, RenameOntoAnExistingFolderAsksFirst) {
  const std::string a = dir_.Folder("a"), b = dir_.Folder("b");
  dir_.File("a/inside");
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  NodeRecord* na = Node({"Top", "a"});
  ASSERT_NE(na, nullptr);
  const std::string question = b + " exists already. Do you want to go on?";
  for (const char* answers : {"answer cancel", "answer ok\nanswer ok"}) {
    SCOPED_TRACE(answers);
    Steps(answers);
    Fire(FolderEventRenamed, {NodeOf(na), Text("b")});
    EXPECT_TRUE(fs::exists(a + "/inside"));
    EXPECT_TRUE(fs::is_directory(b));
  }
  const auto boxes = Transcript("box");
  ASSERT_GE(boxes.size(), 5u);
  EXPECT_NE(boxes[0].find("\"Explorer\""), std::string::npos);
  EXPECT_NE(boxes[0].find(question), std::string::npos);
  // Answered to go on: the host refuses to replace the folder, and says so.
  EXPECT_NE(boxes[4].find("exists"), std::string::npos) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(host().area<sim::Files>().PathNotices().empty());
  EXPECT_TRUE(Renames::Seen().empty());
  TakePendingSteps();
}

TEST_F(HostFolderTest, RenameOntoAFreeNameMovesTheNodeAlong) {
  const std::string a = dir_.Folder("a");
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  NodeRecord* na = Node({"Top", "a"});
  Fire(FolderEventRenamed, {NodeOf(na), Text("c")});
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::is_directory(dir_ / "c"));
  const auto& notices = host().area<sim::Files>().PathNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].action, PathRenamed);
  EXPECT_EQ(notices[0].oldPath, a);
  EXPECT_EQ(notices[0].path, dir_ / "c");
  EXPECT_EQ(Renames::Seen(), (std::vector<std::string>{a + " -> " + dir_ / "c"}));
  NodeRecord* nc = Node({"Top", "c"});
  ASSERT_NE(nc, nullptr);
  EXPECT_EQ(std::string(Data(nc)->entry->path), dir_ / "c");
  dir_.File("c/new.txt");
  Select(nc);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"new.txt"}));
}

TEST_F(HostFolderTest, LabelsThatWouldLeaveTheFolderAreRefused) {
  dir_.Folder("a");
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  NodeRecord* na = Node({"Top", "a"});
  for (const std::string& label : std::vector<std::string>{"x/y", "..", ".", "", std::string("n\0l", 3)}) {
    SCOPED_TRACE(label);
    Steps("answer ok");
    Fire(FolderEventRenamed, {NodeOf(na), Text(label)});
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "a"));
  EXPECT_TRUE(host().area<sim::Files>().PathNotices().empty());
}

// A window's top node shows a name of its own, not its folder's: its label never renames the
// folder.  A favourite's label is the favourite's Name, checked as the node's Rename checks
// it (not blank, at most 32, no other live favourite's, the key still this favourite's);
// the top node of a folder window is refused, saying why.
TEST_F(HostFolderTest, ATopNodesLabelRenamesItsFavoriteNeverItsFolder) {
  const std::string shop = dir_.Folder("shop"), docs = dir_.Folder("docs");
  const std::string key = std::string(FavoriteFoldersKey) + "\\EXPLORER1";
  auto name = [&] {
    sim::Registry& reg = host().area<sim::Registry>();
    RegistryKey k = 0;
    std::string out;
    if (reg.Open(RegistryRootMerged, key, &k) != 0 || k == 0) return out;
    sim::Registry::ValueRef v;
    for (int64_t i = 0; reg.EnumValue(k, i, &v) == 0; ++i)
      if (std::string(v.name) == FavoriteValueName) out = std::string(v.data);
    reg.Close(k);
    return out;
  };
  ASSERT_EQ(Init({NoParent(), Text("Shop"), Text(shop), Text("EXPLORER1")}), 0);
  NodeRecord* favorite = Node({"Shop"});
  NodeRecord* window = Root("Docs", docs);
  struct Case {
    const char* what;
    NodeRecord* node;
    std::string label;
    std::string held;  // the key's Name when the label is edited
    std::string named;  // its Name afterwards
    const char* box;    // what a box said, if one was shown
  } cases[] = {
      {"a new name", favorite, "Market", "Shop", "Market", nullptr},
      {"the same name", favorite, "Shop  ", "Shop", "Shop", nullptr},
      {"blank", favorite, "   ", "Shop", "Shop", "The name may not be empty."},
      {"longer than a Name", favorite, std::string(33, 'n'), "Shop", "Shop", "is longer than 32 characters"},
      {"another favourite's", favorite, "Other", "Shop", "Shop", "A favorite folder of that name exists already."},
      {"a key given to another favourite", favorite, "Market", "Else", "Else", "is no longer the favorite folder"},
      {"a folder window's top node", window, "Market", "Shop", "Shop", "is the folder this window shows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zoltest::SetRegistryText(key, FavoriteValuePath, shop);
    zoltest::SetRegistryText(key, FavoriteValueName, c.held);
    zoltest::SetRegistryText(std::string(FavoriteFoldersKey) + "\\EXPLORER2", FavoriteValueName, "Other");
    zoltest::SetRegistryText(std::string(FavoriteFoldersKey) + "\\EXPLORER2", FavoriteValuePath, docs);
    const size_t boxes = Transcript("box").size(), posts = Transcript("bus").size();
    if (c.box) Steps("answer ok");
    Fire(FolderEventRenamed, {NodeOf(c.node), Text(c.label)});
    EXPECT_EQ(name(), c.named);
    EXPECT_TRUE(fs::is_directory(shop) && fs::is_directory(docs));
    EXPECT_TRUE(host().area<sim::Files>().PathNotices().empty());
    const auto shown = Transcript("box");
    EXPECT_EQ(shown.size() > boxes, c.box != nullptr);
    if (c.box && shown.size() > boxes) {
      EXPECT_NE(shown[boxes].find(c.box), std::string::npos) << shown[boxes];
    }
    const auto bus = Transcript("bus");
    EXPECT_EQ(bus.size() > posts && bus.back().find("post {32, 1, 8}") != std::string::npos, c.named != c.held);
  }
}

TEST_F(HostFolderTest, PropertiesQuoteThePathAsOneToken) {
  const std::string odd = dir_.Folder("it's \"x\";50%");
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  NodeRecord* n = Node({"Top", "it's \"x\";50%"});
  ASSERT_NE(n, nullptr);
  Fire(FolderEventProperties, {NodeOf(n)});
  std::string quoted = "\"";
  for (char ch : odd) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  EXPECT_EQ(TakeQueuedCommands(), (std::vector<std::string>{"DMPROPSHEET " + quoted + "\""}));
  // A path whose command would not fit is refused, not cut.
  const std::string deep = dir_.Folder(std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + std::string(40, 'f'));
  ASSERT_EQ(Init({NoParent(), Text("Deep"), Text(deep), Text("")}), 0);
  Fire(FolderEventProperties, {NodeOf(Node({"Deep"}))});
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(HostFolderTest, EveryRecordGoesBackInAnyOrder) {
  dir_.Folder("a");
  dir_.Folder("b");
  dir_.File("f.txt");
  MemoryPool* pool = frame()->owner->pool;
  const int64_t before = host().pools().LiveBlocks(pool);
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  Select(Node({"Top", "a"}));
  Select(root);
  // One child goes alone, then the root with the other child.
  ASSERT_EQ(Message(TreeDelete, {NodeOf(Node({"Top", "a"}))}), 0);
  EXPECT_EQ(host().area<sim::Files>().LiveListings(), 2u);  // the view's, and the list b still uses
  ASSERT_EQ(Message(TreeDelete, {NodeOf(root)}), 0);
  EXPECT_EQ(host().area<sim::Files>().LiveListings(), 0u);
  EXPECT_EQ(host().area<sim::Files>().LiveFilerefs(), 0u);
  EXPECT_EQ(host().area<sim::Files>().ReleasedRoots().size(), 1u);
  // What is left is the control's: the two texts it keeps, given back with it.
  EXPECT_EQ(host().pools().LiveBlocks(pool), before + 2);
  ASSERT_EQ(ControlDestroy(control_), 0);
  control_ = nullptr;
  EXPECT_EQ(host().pools().LiveBlocks(pool), 0);
}

struct ConfirmCase {
  const char* what;
  std::string path;
  const char* answer;  // null: no question
  Status expected;
};

TEST_F(HostFolderTest, ConfirmExistingFolderAsksOnlyForFolders) {
  const std::string folder = dir_.Folder("there"), file = dir_.File("file");
  const ConfirmCase cases[] = {
      {"folder, ok", folder, "ok", 0},
      {"folder, cancel", folder, "cancel", StatusCancelled},
      {"a file", file, nullptr, 0},
      {"a free path", dir_ / "free", nullptr, 0},
      {"too long", "/" + std::string(260, 'p'), nullptr, StatusPathTooLong},
  };
  for (const ConfirmCase& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t boxes = Transcript("box").size();
    if (c.answer) Steps(std::string("answer ") + c.answer);
    EXPECT_EQ(CallRoutine<routine::ConfirmExistingHostFolder>(frame(), c.path.data(),
                                                              static_cast<int32_t>(c.path.size())),
              c.expected);
    EXPECT_EQ(Transcript("box").size(), boxes + (c.answer ? 2 : 0));
  }
  host().area<sim::Files>().FailPath(folder, sim::FileOp::Assign, EACCES);
  EXPECT_EQ(CallRoutine<routine::ConfirmExistingHostFolder>(frame(), folder.data(), static_cast<int32_t>(folder.size())),
            StatusAccessDenied);
}

}  // namespace
