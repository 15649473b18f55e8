// The favourites list while its node is current: the pop-up menus, opening, renaming,
// exploring and assigning a library.
#include <filesystem>

#include "simhost/commands/commands.h"
#include "simhost/library/libraries.h"
#include "simhost/text/text_area.h"
#include "tests/explorer_nodes/favorites_support.h"

namespace {

class FavoritesMenuTest : public zoltest::FavoritesTest {
 protected:
  // Favourites with these names over real folders, listed with the node current.
  void Show(const std::vector<std::string>& names) {
    std::vector<zoltest::Favorite> list;
    for (size_t i = 0; i < names.size(); ++i)
      list.push_back({"EXPLORER" + std::to_string(i), names[i], Folder(names[i])});
    SetFavorites(list);
    AddFavoritesNode();
    host().area<sim::Controls>().TreeSelect(Tree(), favorites_);
  }
  void SelectRows(std::vector<int32_t> rows) { host().area<sim::Controls>().Select(*View(), rows); }
  std::vector<uint32_t> MenuFlags(NodeRecord* node) {
    Steps("pick none");
    EXPECT_EQ(zolzu2::FavoritePopupMenu(control_, node), 0);
    return View()->menuFlags;
  }
  int Posts(const std::string& header) {
    int n = 0;
    for (auto& line : Transcript("bus"))
      if (line.find("post " + header) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(FavoritesMenuTest, MenuFlagsFollowTheNodeAndTheSelection) {
  Show({"alpha", "beta"});
  EXPECT_EQ(MenuFlags(favorites_), (std::vector<uint32_t>{8, 4, 1, 5, 1, 4, 1}));
  SelectRows({1});
  EXPECT_EQ(MenuFlags(favorites_), (std::vector<uint32_t>{8, 4, 1, 5, 1, 4, 1}));
  EXPECT_EQ(MenuFlags(nullptr), (std::vector<uint32_t>{8, 4, 0, 4, 0, 4, 1}));
  SelectRows({});
  EXPECT_EQ(MenuFlags(nullptr), (std::vector<uint32_t>{9, 5, 1, 5, 1, 4, 1}));
  EXPECT_EQ(View()->menuWords, (std::vector<uint32_t>{0, 96, 21, 0, 0, 0, 0}));
}

// A selection change keeps the window's Copy, Cut and Delete in step: a selected row makes
// the three available; with none, Copy and Delete are greyed and Cut keeps its state.
TEST_F(FavoritesMenuTest, TheSelectionSetsCopyCutAndDelete) {
  Show({"alpha"});
  sim::SimFrame& f = *Frame("Explorer");
  auto states = [&f] {
    std::vector<int32_t> out;
    for (const int32_t item : {2573, 2574, 2575}) {
      const auto it = f.menuItems.find(item);
      out.push_back(it == f.menuItems.end() ? -1 : it->second.grey);
    }
    return out;
  };
  NodeEvent event{};
  event.kind = EventPressed;
  SelectRows({1});
  EXPECT_EQ(zolzu2::FavoriteViewHandler(control_, &event, nullptr, 0), 0);
  EXPECT_EQ(states(), (std::vector<int32_t>{0, 0, 0}));
  f.menuItems[2573].grey = 7;
  SelectRows({});
  EXPECT_EQ(zolzu2::FavoriteViewHandler(control_, &event, nullptr, 0), 0);
  EXPECT_EQ(states(), (std::vector<int32_t>{7, 1, 1}));
}

TEST_F(FavoritesMenuTest, OpeningARowSelectsItsNodeAndAnswersCancelled) {
  Show({"alpha", "beta"});
  SelectRows({2});
  NodeEvent event{};
  event.kind = EventActivated;
  EXPECT_EQ(zolzu2::FavoriteViewHandler(control_, &event, nullptr, 0), StatusCancelled);
  EXPECT_EQ(Tree().tree->current, Node({"Explorer", "Favorite Folders", "beta"}));
}

TEST_F(FavoritesMenuTest, CancelAtTheFirstDuplicateStopsBeforeTheSecondRow) {
  Show({"alpha", "beta", "gamma"});
  SelectRows({1, 2});
  Steps("type \"gamma\" in entry#1\npress \"OK\"\nanswer cancel");
  EXPECT_EQ(zolzu2::FavoriteRenameSelections(frame(), View()->Handle()), 0);
  EXPECT_EQ(Values("EXPLORER0")["Name"], "alpha");
  EXPECT_EQ(Values("EXPLORER1")["Name"], "beta");
}

TEST_F(FavoritesMenuTest, RenamingToTheSameOrAnEmptyNameChangesNothing) {
  Show({"alpha"});
  SelectRows({1});
  const int before = Posts("{32");
  Steps("type \"alpha  \" in entry#1\npress \"OK\"");
  EXPECT_EQ(zolzu2::FavoriteRenameSelections(frame(), View()->Handle()), 0);
  Steps("type \"  \" in entry#1\npress \"OK\"");
  EXPECT_EQ(zolzu2::FavoriteRenameSelections(frame(), View()->Handle()), 0);
  EXPECT_EQ(Posts("{32"), before);
  EXPECT_EQ(Values("EXPLORER0")["Name"], "alpha");

  Steps("type \"omega\" in entry#1\npress \"OK\"");
  EXPECT_EQ(zolzu2::FavoriteRenameSelections(frame(), View()->Handle()), 0);
  EXPECT_EQ(Values("EXPLORER0")["Name"], "omega");
  EXPECT_EQ(Posts("{32, 1, 2} of 5 bytes"), 1);
  EXPECT_EQ(Posts("{32, 1, 1} of 9 bytes"), 1);
}

TEST_F(FavoritesMenuTest, AssignLibraryProposesACapitalisedValidName) {
  Show({"projects", "work"});
  SelectRows({1});
  std::string proposed;
  host().EchoTranscript([&](const sim::TranscriptLine& l) {
    if (proposed.empty() && l.kind == "frame" && l.text == "shown \"Assign Library\"")
      proposed = Control("Assign Library", "entry#1")->text;
  });
  Steps("pick 5\npress \"OK\"");
  EXPECT_EQ(zolzu2::FavoritePopupMenu(control_, nullptr), 0);
  host().EchoTranscript(nullptr);
  EXPECT_EQ(proposed, "Projects");
  EXPECT_TRUE(host().TranscriptHas("library", "PROJECTS assigned to"));

  // A name that begins with a digit gets room for one more character.
  Steps("pick 5\ntype \"9lib\" in entry#1\npress \"OK\"");
  EXPECT_EQ(zolzu2::FavoritePopupMenu(control_, nullptr), 0);
  EXPECT_TRUE(host().TranscriptHas("library", "_9LIB assigned to"));

  // An assigned libref is told and asked again.
  SelectRows({2});
  Steps("pick 5\npress \"OK\"\nanswer ok\npress \"Cancel\"");
  EXPECT_EQ(zolzu2::FavoritePopupMenu(control_, nullptr), 0);
  EXPECT_TRUE(host().TranscriptHas("box", "WORK is assigned already"));
}

}  // namespace

namespace {

TEST_F(FavoritesMenuTest, ExploreSubmitsItsCommandWithThePathQuoted) {
  Show({"it's"});
  SelectRows({1});
  const std::string path = Values("EXPLORER0")["Path"];
  std::string doubled;
  for (char c : path) doubled += c == '\'' ? std::string("''") : std::string(1, c);
  Steps("pick 2");
  EXPECT_EQ(zolzu2::FavoritePopupMenu(control_, nullptr), 0);
  // Submitted and run; with no window waiting the host keeps it queued.
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"EXPROOT DIR='" + doubled + "' ICON=656 CICON=656 NODE='" +
                                                           doubled + "' TITLE='it''s'"});
}

}  // namespace

namespace {

TEST_F(FavoritesMenuTest, RenameGoesToTheSelectedRowsOtherWordsToTheCommandProcessor) {
  Show({"alpha"});
  SelectRows({1});
  auto& commands = host().area<sim::Commands>();
  commands.Submit("RENAME;");
  commands.TakeNext();
  Steps("type \"omega\" in entry#1\npress \"OK\"");
  EXPECT_EQ(Message(NodeNotifyCurrent, {}), 0);
  EXPECT_EQ(Values("EXPLORER0")["Name"], "omega");

  commands.Submit("BOGUS;");
  commands.TakeNext();
  Message(NodeNotifyCurrent, {});
  EXPECT_EQ(Values("EXPLORER0")["Name"], "omega");
  EXPECT_TRUE(host().TranscriptHas("message", "BOGUS")) << ::testing::PrintToString(host().Transcript());
}

}  // namespace

namespace {

// Two favourites whose names differ only in case, both shown SHOP under MSGCASE, and a third
// whose key the registry editor gave to another favourite since its node was made.  Each act
// on a row, or a notice about one favourite, reaches that favourite alone; the stale row is
// refused.  Rows in the tree's order: 1 Mine (EXPLORER2, now Other), 2 shop (EXPLORER0),
// 3 SHOP (EXPLORER1).
enum class Act { Delete, Rename, Open, RemovedElsewhere, RenamedElsewhere };
struct ByKeyCase {
  const char* what;
  Act act;
  int32_t row;
  std::vector<std::string> names;  // the keys' Names afterwards, EXPLORER0 to EXPLORER2
  std::vector<std::string> nodes;  // the children afterwards: shown name and folder
  std::string current;             // the folder of the node made current, if any
  bool refused = false;            // a box said the favourite is not what its key holds
};

void PrintTo(const ByKeyCase& c, std::ostream* out) { *out << c.what; }

class FavoritesByKeyTest : public zoltest::FavoritesTest, public ::testing::WithParamInterface<ByKeyCase> {
 protected:
  // Deleted in the registry editor, and the freed number taken by a new favourite; the
  // second favourite's Name as given, or gone.
  void Registry(const char* second) {
    std::vector<zoltest::Favorite> list = {{"EXPLORER0", "shop", Folder("shop")}};
    if (second) list.push_back({"EXPLORER1", second, Folder("SHOP")});
    list.push_back({"EXPLORER2", "Other", Folder("other")});
    SetFavorites(list);
  }
  std::string Of(NodeRecord* n) {
    const auto* d = reinterpret_cast<const zolzu2::HostFolderNodeData*>(n->extension->nodeData);
    return std::string(n->name, static_cast<size_t>(n->length)) + "|" +
           std::filesystem::path(d->entry->path).filename().string();
  }
  void Perform(const ByKeyCase& c) {
    host().area<sim::Controls>().Select(*View(), {c.row});
    switch (c.act) {
      case Act::Delete:
        Steps(c.refused ? "answer ok\nanswer ok" : "answer ok");
        zoltest::CallRoutine<routine::ExplorerDeleteSelections>(control_, nullptr, nullptr);
        break;
      case Act::Rename:
        Steps(c.refused ? "answer ok" : "type \"Market\" in entry#1\npress \"OK\"");
        zolzu2::FavoriteRenameSelections(frame(), View()->Handle());
        break;
      case Act::Open: {
        NodeEvent event{};
        event.kind = EventActivated;
        zolzu2::FavoriteViewHandler(control_, &event, nullptr, 0);
        break;
      }
      case Act::RemovedElsewhere:
        Registry(nullptr);
        Post(FavoriteSubkindFolder, FavoriteFlagRemoved, "SHOP");
        break;
      case Act::RenamedElsewhere: {
        Registry("Market");
        FavoriteRenameRecord r{};
        r.nameLength = 4;
        r.keyLength = 9;
        Post(FavoriteSubkindFolder, FavoriteFlagRenamed,
             std::string(reinterpret_cast<const char*>(&r), sizeof r) + "SHOPEXPLORER1");
        break;
      }
    }
  }
};

TEST_P(FavoritesByKeyTest, EachActReachesItsOwnFavorite) {
  const ByKeyCase& c = GetParam();
  host().area<sim::TextArea>().SetOption("MSGCASE", "1");
  SetFavorites({{"EXPLORER0", "shop", Folder("shop")}, {"EXPLORER1", "SHOP", Folder("SHOP")},
                {"EXPLORER2", "Mine", Folder("mine")}});
  AddFavoritesNode();
  host().area<sim::Controls>().TreeSelect(Tree(), favorites_);
  Registry("SHOP");
  Perform(c);
  Message(NodePumpEvents, {});
  std::vector<std::string> names;
  for (const char* key : {"EXPLORER0", "EXPLORER1", "EXPLORER2"}) names.push_back(Values(key)["Name"]);
  EXPECT_EQ(names, c.names);
  std::vector<std::string> nodes;
  for (NodeRecord* n = favorites_->firstChild; n; n = n->next) nodes.push_back(Of(n));
  EXPECT_EQ(nodes, c.nodes);
  NodeRecord* current = Tree().tree->current;
  const std::string shown = current && current != favorites_ ? Of(current) : "|";
  EXPECT_EQ(shown.substr(shown.find('|') + 1), c.current);
  EXPECT_EQ(host().TranscriptHas("box", "is no longer the favorite folder that its key EXPLORER2 holds"), c.refused);
}

const std::vector<std::string> kNamesBefore = {"shop", "SHOP", "Other"};
const std::vector<std::string> kNodesBefore = {"MINE|mine", "SHOP|shop", "SHOP|SHOP"};
const std::vector<std::string> kNodesRenamed = {"MARKET|SHOP", "MINE|mine", "SHOP|shop"};

INSTANTIATE_TEST_SUITE_P(
    Favorites, FavoritesByKeyTest,
    ::testing::Values(
        ByKeyCase{"DeleteTheSecondShop", Act::Delete, 3, {"shop", "", "Other"}, {"MINE|mine", "SHOP|shop"}, ""},
        ByKeyCase{"RenameTheSecondShop", Act::Rename, 3, {"shop", "Market", "Other"}, kNodesRenamed, ""},
        ByKeyCase{"OpenTheSecondShop", Act::Open, 3, kNamesBefore, kNodesBefore, "SHOP"},
        ByKeyCase{"TheSecondShopRemovedElsewhere", Act::RemovedElsewhere, 3, {"shop", "", "Other"},
                  {"MINE|mine", "SHOP|shop"}, ""},
        ByKeyCase{"TheSecondShopRenamedElsewhere", Act::RenamedElsewhere, 3, {"shop", "Market", "Other"},
                  kNodesRenamed, ""},
        ByKeyCase{"RenameTheStaleRow", Act::Rename, 1, kNamesBefore, kNodesBefore, "", true},
        ByKeyCase{"DeleteTheStaleRow", Act::Delete, 1, kNamesBefore, kNodesBefore, "", true}),
    [](const ::testing::TestParamInfo<ByKeyCase>& info) { return std::string(info.param.what); });

}  // namespace
