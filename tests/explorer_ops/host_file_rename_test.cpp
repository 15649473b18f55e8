// RENAME in a host folder's list, and R on a folder node: the typed name renames the item
// in its folder, never moves it and never replaces what exists; the favourites of a
// renamed path follow it, and the host announces the rename once.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/explorer_ops/explorer_scene.h"

namespace {

namespace fs = std::filesystem;
using zoltest::CallRoutine;
using zoltest::FavoriteNotice;
using zoltest::Notice;

class HostFileRenameTest : public zoltest::ExplorerSceneTest {
 protected:
  void SetUp() override {
    ExplorerSceneTest::SetUp();
    Kind(ContentKindHostFiles);
  }
  Status Rename() { return CallRoutine<routine::HostFileRename>(control(), nullptr, nullptr); }
  Status RenamePath(const std::string& path) {
    FileInfoRecord info{};
    info.path = path.c_str();
    info.pathLength = static_cast<int32_t>(path.size());
    return CallRoutine<routine::HostFileRename>(control(), nullptr, &info);
  }
};

// A folder renamed in place: its favourite follows (removed, then added), the host's own
// notice announces it once, and the same name asks nothing more.
TEST_F(HostFileRenameTest, AFolderAndItsFavoriteRenamed) {
  const std::string folder = dir_.Folder("reports");
  Favorite("EXPLORER1", "Reports", folder);
  SelectPaths({folder});
  Steps(Typed("archive"));
  EXPECT_EQ(Rename(), 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "archive"));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Notices(), (std::vector<Notice>{{PathRenamed, dir_ / "archive"}}));
  EXPECT_EQ(Favorites()["EXPLORER1"], "Reports|" + (dir_ / "archive") + "|0");
  EXPECT_EQ(FavoriteNotices(), (std::vector<FavoriteNotice>{{FavoriteFlagRemoved, "Reports"},
                                                            {FavoriteFlagAdded, "EXPLORER1"}}));
  const std::string file = dir_.File("report.txt");
  Steps("press \"OK\"");
  EXPECT_EQ(RenamePath(file), 0);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Notices().empty());
}

// Onto what exists: the question for an existing folder first, then why it cannot be,
// and the prompt again; a declined question or a Cancel changes nothing, favourites included.
TEST_F(HostFileRenameTest, OntoWhatExists) {
  const std::string file = dir_.File("data.txt", "d"), folder = dir_.Folder("old");
  dir_.Folder("taken");
  dir_.File("other.txt");
  Favorite("EXPLORER1", "Old", folder);
  struct Case {
    const char* what;
    std::string path;
    std::string steps;
    const char* told;
  };
  const Case cases[] = {
      {"a file onto a folder", file, Typed("taken") + "answer ok\nanswer ok\npress \"Cancel\"", "a file cannot take"},
      {"a folder onto a file", folder, Typed("other.txt") + "answer ok\npress \"Cancel\"",
       "a folder cannot take"},
      {"declined", folder, Typed("taken") + "answer cancel", "exists already. Do you want to go on?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = Tree(dir_.Path());
    Steps(c.steps);
    EXPECT_EQ(RenamePath(c.path), 0);
    EXPECT_EQ(Tree(dir_.Path()), before);
    EXPECT_EQ(BoxesWith(c.told), 1u);
    EXPECT_EQ(Favorites()["EXPLORER1"], "Old|" + folder + "|0");
    EXPECT_TRUE(FavoriteNotices().empty());
    EXPECT_TRUE(Notices().empty());
  }
}

// A name that would leave the folder, or name no file, is refused and asked again; a
// name too long for the path is refused too; nothing moves, in the folder or above it.
TEST_F(HostFileRenameTest, NamesThatWouldMoveTheFileAreRefused) {
  dir_.Folder("top/sub");
  const std::string file = dir_.File("top/sub/f.txt");
  // The longest name the field takes: too long beside the folder's path.
  const std::string tooLong(255, 'n');
  for (const std::string& name : {std::string("../x"), std::string("a/b"), std::string("."), std::string(".."),
                                  tooLong}) {
    SCOPED_TRACE(name.substr(0, 8));
    const auto before = Tree(dir_.Path());
    Steps(Typed(name) + "answer ok\npress \"Cancel\"");
    EXPECT_EQ(RenamePath(file), 0);
    EXPECT_EQ(Tree(dir_.Path()), before);
    EXPECT_EQ(BoxesWith(name == tooLong ? "The folder path and the name together are too long."
                                        : "The path or name is not valid."),
              1u);
  }
}

// Two rows, the first failing: the question whether to go on; Yes renames the second, No
// stops.  A single failing row shows its status.
TEST_F(HostFileRenameTest, AFailureAmongSeveralAsksToGoOn) {
  for (const bool goOn : {true, false}) {
    SCOPED_TRACE(goOn ? "yes" : "no");
    const std::string a = dir_.File("a"), b = dir_.File("b");
    host().area<sim::Files>().FailPath(a, sim::FileOp::Rename, EACCES);
    SelectPaths({a, b});
    Steps(Typed("a2") + (goOn ? "answer yes\n" + Typed("b2") : std::string("answer no")));
    EXPECT_EQ(Rename(), 0);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(fs::exists(dir_ / "b2"), goOn);
    EXPECT_EQ(BoxesWith("Do you want to go on renaming the others?"), 1u);
    fs::remove(dir_ / "b2");
    fs::remove(dir_ / "b");
    ClearRows();
    Notices();
  }
}

// With no path and nothing selected nothing happens; a missing part fails silently.
TEST_F(HostFileRenameTest, NothingToRename) {
  EXPECT_EQ(Rename(), 0);
  Missing(attr::NodeListTree);
  EXPECT_EQ(Rename(), StatusFailed);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
