// The favourites node: its init, its list of favourites, its change listener, its menus.
#include <algorithm>
#include <cstring>

#include "host/registry.h"
#include "simhost/commands/commands.h"
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"
#include "simhost/nodes/nodes.h"
#include "simhost/text/text_area.h"
#include "tests/explorer_nodes/favorites_support.h"

namespace {

using zoltest::Favorite;

class FavoritesNodeTest : public zoltest::FavoritesTest {
 protected:
  void Select(NodeRecord* node) { host().area<sim::Controls>().TreeSelect(Tree(), node); }
  int Posts(const std::string& header) {
    int n = 0;
    for (auto& line : Transcript("bus"))
      if (line.find("post " + header) != std::string::npos) ++n;
    return n;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (auto& r : View()->rows) out.push_back(r.cells.at(0) + "|" + r.cells.at(1));
    return out;
  }
};

std::string g_dataSet;
Status CaptureDataSet(ControlHandle*, int64_t, ControlAttribute* list, int32_t count) {
  if (count >= 1) g_dataSet.assign(static_cast<const char*>(list[0].pointer), static_cast<size_t>(list[0].value));
  return 0;
}

TEST_F(FavoritesNodeTest, InitWithoutAListMakesAGenericNode) {
  Create();
  ASSERT_EQ(Message(NodeFavoriteInit, {}), 0);
  NodeRecord* node = Node({"Generic"});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->openIcon, 1009);
  EXPECT_EQ(node->closedIcon, 1009);
}

TEST_F(FavoritesNodeTest, BecomingCurrentMakesTwoColumnsAndListsTheFavoritesInTreeOrder) {
  Create({AttrInt(attr::Width, 400), AttrInt(attr::Height, 300)});
  const std::string a = Folder("a"), c = Folder("c");
  SetFavorites({{"EXPLORER0", "Alpha", a}, {"EXPLORER1", "Charlie", c}, {"EXPLORER2", "Bravo", dir_ / "gone"}});
  AddFavoritesNode();
  ASSERT_EQ(FavoriteNames(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  Select(favorites_);
  sim::SimControl* view = View();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->columns.size(), 2u);
  const int32_t w = view->width;
  EXPECT_EQ(view->columns[0].width, w / 2 + 11);
  EXPECT_EQ(view->columns[1].width, w);
  EXPECT_EQ(view->columns[0].heading, "Name");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha|" + a, "Bravo|", "Charlie|" + c}));
  // Each row carries the drag-and-drop attributes of its favourite: a folder's look only on
  // real folders, one transfer callback under all five codes.
  ASSERT_EQ(view->rows.size(), 3u);
  for (size_t r : {0u, 1u, 2u}) {
    ASSERT_NE(view->rows.Attributes().Find(view->rows[r].item), nullptr);
    const sim::ItemAttributes& attrs = *view->rows.Attributes().Find(view->rows[r].item);
    const bool folder = r != 1;
    SCOPED_TRACE(r);
    ASSERT_TRUE(attrs.Has(zolzu2::item::CallbackData));
    EXPECT_NE(attrs.Pointer(zolzu2::item::CallbackData), nullptr);
    for (int16_t code : {zolzu2::item::CallbackDrag, zolzu2::item::CallbackDrop, zolzu2::item::CallbackCopy,
                         zolzu2::item::CallbackProperties})
      EXPECT_EQ(attrs.Pointer(code), attrs.Pointer(zolzu2::item::CallbackData));
    EXPECT_EQ(attrs.Find(zolzu2::item::OpenLook)->value, folder ? zolzu2::item::OpenLookMask : 0);
    EXPECT_EQ(attrs.Has(zolzu2::item::FolderLook), folder);
    EXPECT_EQ(*attrs.Texts(zolzu2::item::DragFormats), std::vector<std::string>{"_DND_FILE"});
    // Nothing may be dropped on a favourite's row.
    ASSERT_TRUE(attrs.Has(zolzu2::item::DropEffect));
    EXPECT_EQ(attrs.Find(zolzu2::item::DropEffect)->value, 0);
  }
}

// The window's menu items as the favourites node sets them when it becomes current and
// when it stops being current.  Every item starts at a value no step writes, so that an
// item left alone shows as such.
TEST_F(FavoritesNodeTest, TheWindowsMenuItemsFollowTheNode) {
  constexpr int32_t kLeft = 9;
  SetFavorites({{"EXPLORER0", "First", Folder("f")}});
  AddFavoritesNode(false);
  ASSERT_EQ(Add(nullptr, {"Elsewhere"}, false, {1}), 0);
  const int32_t items[] = {MenuFolderView, MenuFolder2573, MenuFolderCut,  MenuFolderCopy,
                           MenuFolderDelete, MenuFolderRename, MenuFolder2580, MenuFolder2581};
  struct Case {
    const char* what;
    NodeRecord* selected;
    std::vector<int32_t> states;  // in the order of `items`
  } cases[] = {
      {"the favourites node becomes current", favorites_, {1, 0, 1, 1, 1, 1, 0, 0}},
      {"it stops being current", Node({"Elsewhere"}), {0, 1, kLeft, kLeft, kLeft, kLeft, 1, 1}},
  };
  for (const Case& c : cases) {
    for (int32_t item : items) Frame("Explorer")->menuItems[item].grey = kLeft;
    Select(c.selected);
    std::vector<int32_t> states;
    for (int32_t item : items) states.push_back(Frame("Explorer")->menuItems[item].grey);
    EXPECT_EQ(states, c.states) << c.what;
  }
}

TEST_F(FavoritesNodeTest, AddEventsAddOneKeyOrAllAndSkipDeletedAndIncompleteKeys) {
  const std::string f = Folder("f");
  SetFavorites({{"EXPLORER0", "Zero", f},
                {"EXPLORER1", "", f},  // no Name: skipped, the walk goes on
                {"EXPLORER2", "Gone", f, 1},
                {"EXPLORER7", "Seven", f},
                {"EXPLORER8", "Lower", "mvs:not.a.data.set"}});
  // The host's notice with the node adds them all.
  AddFavoritesNode();
  EXPECT_EQ(FavoriteNames(), (std::vector<std::string>{"Lower", "Seven", "Zero"}));
  // A removal is told once the key is gone.
  SetFavorites({{"EXPLORER0", "Zero", f}, {"EXPLORER8", "Lower", "mvs:not.a.data.set"}});
  Post(FavoriteSubkindFolder, FavoriteFlagRemoved, "Seven");
  EXPECT_EQ(FavoriteNames(), (std::vector<std::string>{"Lower", "Zero"}));
  SetFavorites({{"EXPLORER0", "Zero", f}, {"EXPLORER7", "Seven", f}, {"EXPLORER8", "Lower", "mvs:not.a.data.set"}});
  Post(FavoriteSubkindFolder, FavoriteFlagAdded, "EXPLORER7");
  EXPECT_EQ(FavoriteNames(), (std::vector<std::string>{"Lower", "Seven", "Zero"}));
  // A name without a node changes nothing.
  Post(FavoriteSubkindFolder, FavoriteFlagRemoved, "Nobody");
  EXPECT_EQ(FavoriteNames().size(), 3u);
}

// The favourites go below the node that takes the notices, not below the first node that
// shows its text: a node of the user's own named "Favorite Folders" before it stays empty.
TEST_F(FavoritesNodeTest, NoticesReachTheNodeThatSubscribedNotANodeOfTheSameText) {
  Create();
  ASSERT_EQ(Add(nullptr, {"Favorite Folders"}, false, {1}), 0);
  NodeRecord* impostor = Node({"Favorite Folders"});
  SetFavorites({{"EXPLORER0", "Zero", Folder("f")}});
  AddFavoritesNode(false);
  ASSERT_NE(favorites_, impostor);
  Post(FavoriteSubkindFolder, FavoriteFlagAdded, "EXPLORER0");
  EXPECT_EQ(FavoriteNames(), std::vector<std::string>{"Zero"});
  EXPECT_TRUE(Children(impostor).empty());
  SetFavorites({});
  Post(FavoriteSubkindFolder, FavoriteFlagRemoved, "Zero");
  EXPECT_TRUE(FavoriteNames().empty());
}

TEST_F(FavoritesNodeTest, ADataSetFavoriteGoesToTheSiblingRoutineQuoted) {
  host().area<sim::Nodes>().DefineRoutine("ZOLZMEML", &CaptureDataSet);
  SetFavorites({{"EXPLORER0", "Data", "MVS:USER.DATA"}, {"EXPLORER1", "Odd", "MVS:O'HARA.DATA"}});
  AddFavoritesNode(false);
  Post(FavoriteSubkindFolder, FavoriteFlagAdded, "EXPLORER0");
  EXPECT_EQ(g_dataSet, "'USER.DATA'");
  Post(FavoriteSubkindFolder, FavoriteFlagAdded, "EXPLORER1");
  EXPECT_EQ(g_dataSet, "'O''HARA.DATA'");
  EXPECT_TRUE(FavoriteNames().empty());
}

TEST_F(FavoritesNodeTest, ARenameRecordRemovesTheOldNodeThenAddsTheKey) {
  const std::string f = Folder("f");
  SetFavorites({{"EXPLORER0", "Old", f}});
  AddFavoritesNode();
  SetFavorites({{"EXPLORER0", "New", f}});
  FavoriteRenameRecord r{};
  r.nameLength = 3;
  r.keyLength = 9;
  std::string data(reinterpret_cast<const char*>(&r), sizeof r);
  Post(FavoriteSubkindFolder, FavoriteFlagRenamed, data + "OldEXPLORER0");
  EXPECT_EQ(FavoriteNames(), std::vector<std::string>{"New"});
  // A record whose lengths run past the data is not read.
  r.nameLength = 300;
  Post(FavoriteSubkindFolder, FavoriteFlagRenamed, std::string(reinterpret_cast<const char*>(&r), sizeof r) + "New");
  EXPECT_EQ(FavoriteNames(), std::vector<std::string>{"New"});
}

TEST_F(FavoritesNodeTest, EventsOfAnotherSubkindAreRefused) {
  AddFavoritesNode();
  const InterestRecord header{{FavoriteEventMask, FavoriteSubkindItem, FavoriteFlagAdded}};
  const char key[] = "EXPLORER0";
  EXPECT_EQ(zolzu2::FavoriteChangeListener(control_, nullptr, &header, reinterpret_cast<intptr_t>(key), 9,
                                           reinterpret_cast<uintptr_t>(favorites_->extension->nodeData)),
            StatusFailed);
  EXPECT_TRUE(FavoriteNames().empty());
}

TEST_F(FavoritesNodeTest, TheListFollowsAnAddOnlyWhileTheNodeIsCurrent) {
  const std::string f = Folder("f");
  SetFavorites({{"EXPLORER0", "First", f}});
  AddFavoritesNode();
  Select(favorites_);
  ASSERT_EQ(Rows().size(), 1u);
  SetFavorites({{"EXPLORER0", "First", f}, {"EXPLORER1", "Second", f}});
  Post(FavoriteSubkindFolder, FavoriteFlagAdded, "EXPLORER1");
  EXPECT_EQ(Rows().size(), 2u);
  // With a favourite's own folder shown, an add leaves that listing alone.
  Select(Node({"Explorer", "Favorite Folders", "First"}));
  const int listings = zoltest::FolderNodeListings();
  SetFavorites({{"EXPLORER0", "First", f}, {"EXPLORER1", "Second", f}, {"EXPLORER2", "Third", f}});
  Post(FavoriteSubkindFolder, FavoriteFlagAdded, "EXPLORER2");
  EXPECT_EQ(FavoriteNames(), (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_EQ(zoltest::FolderNodeListings(), listings);
}

TEST_F(FavoritesNodeTest, RenamingWithMsgcaseOnLeavesOneNodeWithTheNewName) {
  host().area<sim::TextArea>().SetOption("MSGCASE", "1");
  const std::string f = Folder("f");
  SetFavorites({{"EXPLORER0", "Projects", f}});
  AddFavoritesNode();
  ASSERT_EQ(FavoriteNames(), std::vector<std::string>{"PROJECTS"});
  Select(favorites_);
  ASSERT_EQ(Rows().size(), 1u);
  Steps("type \"Archive\" in entry#1\npress \"OK\"");
  host().area<sim::Controls>().Select(*View(), {1});
  ASSERT_EQ(zolzu2::FavoriteRenameSelections(frame(), Control("Explorer", "list#1")->Handle()), 0);
  EXPECT_EQ(Values("EXPLORER0")["Name"], "Archive");
  Message(NodePumpEvents, {});
  EXPECT_EQ(FavoriteNames(), std::vector<std::string>{"ARCHIVE"});
  // A notice that names the favourite as the registry holds it, mixed case, still finds
  // its upper-cased node.
  SetFavorites({{"EXPLORER0", "Zeta", f}});
  FavoriteRenameRecord r{};
  r.nameLength = 7;
  r.keyLength = 9;
  Post(FavoriteSubkindFolder, FavoriteFlagRenamed,
       std::string(reinterpret_cast<const char*>(&r), sizeof r) + "ArchiveEXPLORER0");
  EXPECT_EQ(FavoriteNames(), std::vector<std::string>{"ZETA"});
  SetFavorites({});
  Post(FavoriteSubkindFolder, FavoriteFlagRemoved, "Zeta");
  EXPECT_TRUE(FavoriteNames().empty());
}

}  // namespace

namespace {

using FilesWindowTest = zoltest::FavoritesTest;

TEST_F(FilesWindowTest, TheFilesRootShowsTheFavoritesOfTheRegistry) {
  const std::string f = Folder("f");
  SetFavorites({{"EXPLORER0", "Mine", f}, {"EXPLORER1", "Gone", f, 1}});
  auto& commands = host().area<sim::Commands>();
  commands.Submit("EXPROOT FILES;");
  commands.TakeNext();
  commands.NextToken();
  Steps("close");
  zoltest::CallRoutine<routine::ExplorerRunWindow>(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(zoltest::MadeFolderNodes(), std::vector<std::string>{"Mine"});
  EXPECT_TRUE(host().TranscriptHas("bus", "post {32, 1, 1} of 0 bytes"));
}


// The lines of a window's tree without their marks, then its location list's, found by the
// window's title.
std::vector<std::string> TreeLines(const std::string& title) {
  sim::Sim& sim = sim::Sim::Current();
  sim::SimFrame* frame = sim.area<sim::Frames>().ByTitle(title);
  if (!frame || !frame->record.client || !frame->record.client->control) return {"no window " + title};
  ControlAttribute tree = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
  ControlGetAttributes(frame->record.client->control, &tree, 1);
  sim::Controls& controls = sim.area<sim::Controls>();
  std::vector<std::string> lines;
  for (std::string line : controls.DrawTree(*controls.Find(static_cast<ControlHandle*>(AttrValuePointer(tree)))))
    lines.push_back(line.substr(line.find_first_not_of(" *+-")));
  // The location list after the tree, each entry without its indentation.
  for (sim::SimControl* c : controls.In(*frame))
    if (c->cls == ClassChoice)
      for (const std::string& item : c->items.ToVector()) {
        const size_t at = item.find_first_not_of(' ');
        lines.push_back("location " + (at == std::string::npos ? std::string() : item.substr(at)));
      }
  return lines;
}

TEST_F(FilesWindowTest, TwoFilesWindowsShowEachFavoriteOnceAfterAnAddAndARename) {
  const std::string f = Folder("f"), g = Folder("g");
  SetFavorites({{"EXPLORER0", "Mine", f}});
  // At each "event 77" the tree of the window that took it.
  std::vector<std::vector<std::string>> trees;
  host().EchoTranscript([&](const sim::TranscriptLine& l) {
    const size_t at = l.text.find(": event 77");
    if (l.kind != "event" || at == std::string::npos || l.text[0] != '"') return;
    trees.push_back(TreeLines(l.text.substr(1, l.text.rfind('"', at) - 1)));
  });
  auto& commands = host().area<sim::Commands>();
  commands.Submit("EXPROOT FILES;");
  commands.TakeNext();
  commands.NextToken();
  // The second window opens inside the first, adds a favourite and renames the first one.
  Steps("command \"EXPROOT FILES\"\n"
        "command \"NEWFAVOR\"\n"
        "type \"Theirs\" in entry#1\ntype \"" + g + "\" in entry#2\npress \"OK\"\n"
        "select \"Mine\" in list#1\n"
        "command \"RENAME\"\n"
        "type \"Ours\" in entry#1\npress \"OK\"\n"
        "event 77\n"
        "close\n"
        "event 77\n"
        "close");
  zoltest::CallRoutine<routine::ExplorerRunWindow>(nullptr, nullptr, nullptr, nullptr);
  host().EchoTranscript(nullptr);
  ASSERT_EQ(trees.size(), 2u);
  for (const auto& lines : trees) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Ours"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Theirs"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Mine"), 0) << ::testing::PrintToString(lines);
    // The location list shows the favourite by its new name too.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "location Ours"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "location Mine"), 0) << ::testing::PrintToString(lines);
  }
}
}  // namespace
