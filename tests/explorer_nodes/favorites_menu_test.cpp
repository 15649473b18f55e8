// The favourites list while its node is current: the pop-up menus, opening, renaming,
// exploring and assigning a library.
#include "simhost/commands/commands.h"
#include "simhost/library/libraries.h"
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
