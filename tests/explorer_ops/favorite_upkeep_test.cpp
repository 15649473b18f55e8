// The favourite folders kept in step with their paths and with what the user does to a
// favourite: each change made once and announced once.
#include <cstring>
#include <string>
#include <vector>

#include "explorer_nodes/host_folders.h"
#include "explorer_ops/object_ops.h"
#include "simhost/registry/registry.h"
#include "simhost/text/text_area.h"
#include "tests/explorer_ops/explorer_scene.h"

namespace {

using zoltest::FavoriteNotice;

// The renamed notice as a listener receives it: 20 bytes and both names, the head's 16
// bytes, the old Name, the key name and 4 zero bytes.
std::string RenameRecord(const std::string& oldName, const std::string& key) {
  FavoriteRenameRecord head{};
  head.nameLength = static_cast<uint32_t>(oldName.size());
  head.keyLength = static_cast<uint32_t>(key.size());
  std::string out(reinterpret_cast<const char*>(&head), sizeof head);
  out += oldName + key + std::string(4, '\0');
  return out;
}

class FavoriteUpkeepTest : public zoltest::ExplorerSceneTest {
 protected:
  void SetUp() override {
    ExplorerSceneTest::SetUp();
    Favorite("EXPLORER1", "Data", "/data");
    Favorite("EXPLORER2", "Also data", "/data");
    Favorite("EXPLORER3", "Old", "/data/old");
    Favorite("EXPLORER4", "Case", "/DATA");
    Favorite("EXPLORER5", "Dead", "/data");
    zoltest::SetRegistryNumber(std::string(FavoriteFoldersKey) + "\\EXPLORER5", FavoriteValueDeleted, 1);
  }
  // The node of a favourite key on its folder, and the name it shows.
  zolzu2::HostFolderNodeData* Node(const std::string& key, const std::string& path) {
    node_ = {};
    entry_ = {};
    path_ = path;
    std::strncpy(node_.keyName, key.c_str(), sizeof node_.keyName - 1);
    entry_.path = path_.c_str();
    entry_.pathLength = static_cast<int32_t>(path_.size());
    node_.entry = &entry_;
    node_.nameUpperCased = MessageCaseOn() ? 1 : 0;
    return &node_;
  }
  PathRecord Shown(const std::string& name) {
    shown_ = name;
    return PathRecord{shown_.size(), shown_.size(), shown_.c_str(), {}};
  }
  std::string Field(const std::string& key, int part) {
    const std::string all = Favorites()[key];
    size_t from = 0;
    for (int i = 0; i < part; ++i) from = all.find('|', from) + 1;
    return all.substr(from, all.find('|', from) - from);
  }

  zolzu2::HostFolderNodeData node_{};
  HostFolderEntry entry_{};
  std::string path_, shown_;
};

// A removed path takes exactly its live favourites, every one of them; a renamed one
// re-points them all, each announced as removed and added again.
TEST_F(FavoriteUpkeepTest, PathsPurgedAndRenamedTogether) {
  EXPECT_EQ(zolzu2::FolderRegistryRenamePath("/data", 5, "/moved", 6), 0);
  EXPECT_EQ(Field("EXPLORER1", 1), "/moved");
  EXPECT_EQ(Field("EXPLORER2", 1), "/moved");
  EXPECT_EQ(Field("EXPLORER3", 1), "/data/old");
  EXPECT_EQ(Field("EXPLORER4", 1), "/DATA");
  EXPECT_EQ(Field("EXPLORER5", 1), "/data");
  EXPECT_EQ(FavoriteNotices(), (std::vector<FavoriteNotice>{{FavoriteFlagRemoved, "Data"},
                                                            {FavoriteFlagAdded, "EXPLORER1"},
                                                            {FavoriteFlagRemoved, "Also data"},
                                                            {FavoriteFlagAdded, "EXPLORER2"}}));
  EXPECT_EQ(zolzu2::FolderRegistryPurge("/moved", 6), 0);
  EXPECT_EQ(Favorites().count("EXPLORER1") + Favorites().count("EXPLORER2"), 0u);
  EXPECT_EQ(Favorites().size(), 3u);
  EXPECT_EQ(FavoriteNotices(), (std::vector<FavoriteNotice>{{FavoriteFlagRemoved, "Data"},
                                                            {FavoriteFlagRemoved, "Also data"}}));
}

// The rename opens the user's own favourites: one kept only by the system keeps its path.
TEST_F(FavoriteUpkeepTest, ASystemFavoriteKeepsItsPathOnRename) {
  Favorite("EXPLORER9", "System", "/sys", sim::RegistryView::System);
  EXPECT_EQ(zolzu2::FolderRegistryRenamePath("/sys", 4, "/new", 4), 0);
  EXPECT_EQ(Field("EXPLORER9", 1), "/sys");
  EXPECT_TRUE(FavoriteNotices().empty());
}

// A favourite node removed after OK: deleted, or where the key cannot be deleted, marked
// Deleted = 1; either way announced to the window.  Cancel removes nothing.
TEST_F(FavoriteUpkeepTest, MarkDeletedRemovesOrMarks) {
  Favorite("EXPLORER9", "System", "/sys", sim::RegistryView::System);
  PathRecord name = Shown("Data");
  Steps("answer cancel");
  EXPECT_EQ(zolzu2::FolderRegistryMarkDeleted(Node("EXPLORER1", "/data"), &name, frame()), 0);
  EXPECT_EQ(Favorites().count("EXPLORER1"), 1u);
  Steps("answer ok");
  EXPECT_EQ(zolzu2::FolderRegistryMarkDeleted(Node("EXPLORER1", "/data"), &name, frame()), 0);
  EXPECT_EQ(Favorites().count("EXPLORER1"), 0u);
  name = Shown("System");
  Steps("answer ok");
  EXPECT_EQ(zolzu2::FolderRegistryMarkDeleted(Node("EXPLORER9", "/sys"), &name, frame()), 0);
  EXPECT_EQ(Field("EXPLORER9", 2), "1");
  EXPECT_EQ(FavoriteNotices(), (std::vector<FavoriteNotice>{{FavoriteFlagRemoved, "Data"},
                                                            {FavoriteFlagRemoved, "System"}}));
  EXPECT_TRUE(host().TranscriptHas("box", "Delete Favorite Folder"));
}

// A key that can neither be deleted nor marked is reported and stays.
TEST_F(FavoriteUpkeepTest, AKeyThatCannotGoIsReported) {
  PathRecord name = Shown("Data");
  host().FailServiceAt(host::ServiceIndex::HostRegistryDeleteKey, 1, false, StatusFailed);
  host().FailServiceAt(host::ServiceIndex::HostRegistrySetValue, 1, false, StatusFailed);
  Steps("answer ok\nanswer ok");
  EXPECT_NE(zolzu2::FolderRegistryMarkDeleted(Node("EXPLORER1", "/data"), &name, frame()), 0);
  EXPECT_EQ(Field("EXPLORER1", 2), "0");
  EXPECT_TRUE(FavoriteNotices().empty());
}

// A new Name: a live one's is warned about and asked again, a dead one's is allowed, a
// blank one or the favourite's own changes nothing.
TEST_F(FavoriteUpkeepTest, RenameAFavorite) {
  PathRecord name = Shown("Data");
  Steps("type \"Old\" in entry#1\npress \"OK\"\nanswer ok\ntype \"Dead\" in entry#1\npress \"OK\"");
  EXPECT_EQ(zolzu2::FavoriteFolderRename(Node("EXPLORER1", "/data"), &name, frame()), 0);
  EXPECT_EQ(Field("EXPLORER1", 0), "Dead");
  EXPECT_TRUE(host().TranscriptHas("box", "A favorite folder of that name exists already."));
  EXPECT_EQ(FavoriteNotices(), (std::vector<FavoriteNotice>{{FavoriteFlagRenamed, RenameRecord("Data", "EXPLORER1")}}));

  name = Shown("Dead");
  for (const char* typed : {"   ", "Dead  "}) {
    SCOPED_TRACE(typed);
    Steps(std::string("type \"") + typed + "\" in entry#1\npress \"OK\"");
    EXPECT_EQ(zolzu2::FavoriteFolderRename(Node("EXPLORER1", "/data"), &name, frame()), 0);
    EXPECT_EQ(Field("EXPLORER1", 0), "Dead");
  }
  Steps("press \"Cancel\"");
  EXPECT_EQ(zolzu2::FavoriteFolderRename(Node("EXPLORER1", "/data"), &name, frame()), StatusCancelled);
  EXPECT_TRUE(FavoriteNotices().empty());
}

// A node whose key no longer holds the favourite it shows (the key deleted in the registry
// editor, its number given to another favourite since, or the favourite changed under it) is
// refused, saying why, by the node's Delete and Rename alike: nothing is asked, written or
// announced.  Under MSGCASE a node shows its Name upper-cased and is still that favourite,
// also once MSGCASE is switched off.
TEST_F(FavoriteUpkeepTest, ANodeWhoseKeyHoldsAnotherFavoriteIsRefused) {
  struct Case {
    const char* what;
    std::string key, shown, path;
    bool msgcase = false;
    bool refused = true;
    bool switchedOff = false;  // MSGCASE switched off once the node was made
  } cases[] = {
      {"another Name", "EXPLORER3", "Mine", "/data/old"},
      {"another folder", "EXPLORER3", "Old", "/data/new"},
      {"marked deleted", "EXPLORER5", "Dead", "/data"},
      {"no key", "EXPLORER7", "Gone", "/data"},
      {"the Name differs only in case", "EXPLORER3", "OLD", "/data/old"},
      {"the Name upper-cased under MSGCASE", "EXPLORER3", "OLD", "/data/old", true, false},
      {"the Name upper-cased under MSGCASE, switched off since", "EXPLORER3", "OLD", "/data/old", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host().area<sim::TextArea>().SetOption("MSGCASE", c.msgcase ? "1" : "0");
    const std::map<std::string, std::string> before = Favorites();
    const std::string refusal = "is no longer the favorite folder that its key " + c.key + " holds";
    const size_t seen = BoxesWith(refusal);
    PathRecord name = Shown(c.shown);
    zolzu2::HostFolderNodeData* node = Node(c.key, c.path);
    if (c.switchedOff) host().area<sim::TextArea>().SetOption("MSGCASE", "0");
    // Refused: one box each.  Accepted: the question cancelled, the prompt too.
    Steps(c.refused ? "answer ok" : "answer cancel");
    EXPECT_EQ(zolzu2::FolderRegistryMarkDeleted(node, &name, frame()), c.refused ? StatusFavoriteChanged : 0);
    Steps(c.refused ? "answer ok" : "press \"Cancel\"");
    EXPECT_EQ(zolzu2::FavoriteFolderRename(node, &name, frame()), c.refused ? StatusFavoriteChanged : StatusCancelled);
    EXPECT_EQ(Favorites(), before);
    EXPECT_TRUE(FavoriteNotices().empty());
    EXPECT_EQ(BoxesWith(refusal) - seen, c.refused ? 2u : 0u);
    TakePendingSteps();
  }
}

}  // namespace
