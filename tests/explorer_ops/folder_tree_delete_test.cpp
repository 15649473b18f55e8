#include <filesystem>
#include <string>
#include <vector>

#include "host/host_folders.h"
#include "tests/explorer_ops/host_files_fixture.h"

namespace {

namespace fs = std::filesystem;
using zoltest::CallRoutine;
using zoltest::Notice;

class FolderTreeDeleteTest : public zoltest::HostFilesTest {
 protected:
  Status Delete(const std::string& path, bool window) {
    return CallRoutine<routine::HostFolderDeleteTree>(Rec(path), window ? frame() : nullptr);
  }
  int64_t BusyCalls() { return host().CallCount("HostSetBusy"); }
};

std::vector<Notice> Removed(const std::vector<std::string>& paths) {
  std::vector<Notice> out;
  for (const auto& p : paths) out.push_back({PathRemoved, p});
  return out;
}

// Depth first, each removed path announced once; links inside the tree are removed as
// links, so what they point at outside it stays.
TEST_F(FolderTreeDeleteTest, TheTreeGoesAndNothingOutsideIt) {
  const std::string outside = dir_.Folder("outside");
  dir_.File("outside/o", "o");
  const std::string top = dir_ / "t";
  for (bool window : {true, false}) {
    SCOPED_TRACE(window ? "with a window" : "without one");
    dir_.Folder("t/sub/deeper");
    dir_.File("t/f1");
    dir_.File("t/sub/f2");
    dir_.Link("t/link-out", outside);
    dir_.Link("t/link-file", outside + "/o");
    const int64_t busy = BusyCalls();
    EXPECT_EQ(Delete(top, window), 0);
    EXPECT_FALSE(fs::exists(top));
    EXPECT_EQ(Tree(outside), (std::map<std::string, std::string>{{"o", "file:o"}}));
    EXPECT_EQ(Notices(), Removed({top + "/f1", top + "/link-file", top + "/link-out", top + "/sub/deeper",
                                  top + "/sub/f2", top + "/sub", top}));
    // On and off at each of the three levels, only with a window.
    EXPECT_EQ(BusyCalls() - busy, window ? 6 : 0);
  }
}

struct PathCase {
  const char* what;
  std::string path;
  Status expected;
  bool announced;
};

// What is no folder (a file, a link to a folder) is removed as the path it is, never
// entered.
TEST_F(FolderTreeDeleteTest, WhatIsNoFolderIsRemovedAsAPath) {
  const std::string kept = dir_.Folder("kept");
  dir_.File("kept/inside", "stays");
  const PathCase cases[] = {
      {"a file", dir_.File("file"), 0, true},
      {"a link to a folder", dir_.Link("link", kept), 0, true},
      {"an empty folder", dir_.Folder("empty"), 0, true},
      {"a missing path", dir_ / "missing", StatusRemoveFailed, false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Delete(c.path, true), c.expected);
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.path)));
    EXPECT_EQ(Notices(), c.announced ? Removed({c.path}) : std::vector<Notice>{});
    EXPECT_EQ(Tree(kept), (std::map<std::string, std::string>{{"inside", "file:stays"}}));
  }
}

// A file deep down that cannot be removed stops the deletion there with the host's
// status; what went before is gone and announced, the rest stays.
TEST_F(FolderTreeDeleteTest, AFailureDeepDownStopsThere) {
  const std::string top = dir_.Folder("t");
  dir_.Folder("t/a");
  dir_.Folder("t/b/c");
  dir_.Folder("t/d");
  dir_.File("t/a/f1");
  const std::string stuck = dir_.File("t/b/c/f2");
  dir_.File("t/d/f3");
  host().area<sim::Files>().FailPath(stuck, sim::FileOp::Remove, EACCES);
  EXPECT_EQ(Delete(top, true), StatusRemoveFailed);
  EXPECT_EQ(Notices(), Removed({top + "/a/f1", top + "/a"}));
  EXPECT_EQ(Tree(top), (std::map<std::string, std::string>{
                           {"b", "dir"}, {"b/c", "dir"}, {"b/c/f2", "file:x"}, {"d", "dir"}, {"d/f3", "file:x"}}));
  EXPECT_EQ(host().area<sim::Frames>().BusyCount(BusyFolders), 0);
}

// A sub-folder failing with StatusHostFileError is reported and skipped with a window (the
// folder's own removal then finds it not empty), and ends the deletion without one.
TEST_F(FolderTreeDeleteTest, ASubFolderTheHostCannotRemoveIsSkippedOnlyWithAWindow) {
  const std::string top = dir_ / "t";
  for (bool window : {true, false}) {
    SCOPED_TRACE(window ? "with a window" : "without one");
    dir_.Folder("t/sub");
    dir_.File("t/sub/f");
    dir_.File("t/z");
    // The removals: t/sub/f, then t/sub itself.
    host().FailServiceAt(host::ServiceIndex::HostRemovePath, 2, false, StatusHostFileError);
    if (window) Steps("answer ok");
    EXPECT_EQ(Delete(top, window), window ? StatusFolderNotEmpty : StatusHostFileError);
    EXPECT_EQ(Boxes(), window ? std::vector<std::string>{"\"Message\" stop OK: \"ERROR: The host file could not be "
                                                         "copied or removed.\""}
                              : std::vector<std::string>{});
    EXPECT_EQ(Notices(), window ? Removed({top + "/sub/f", top + "/z"}) : Removed({top + "/sub/f"}));
    EXPECT_TRUE(fs::is_directory(top + "/sub"));
    EXPECT_EQ(fs::exists(top + "/z"), !window);
  }
}

// A sub-folder that cannot be listed ends the deletion with the listing's cause; one that
// cannot be listed but is empty is removed as a path.
TEST_F(FolderTreeDeleteTest, ASubFolderThatCannotBeListedTellsWhy) {
  const std::string top = dir_.Folder("t"), closed = dir_.Folder("t/closed"), bare = dir_.Folder("t/bare");
  dir_.File("t/closed/secret");
  host().area<sim::Files>().FailPath(closed, sim::FileOp::List, EACCES);
  host().area<sim::Files>().FailPath(bare, sim::FileOp::List, EACCES);
  EXPECT_EQ(Delete(top, false), StatusAccessDenied);
  EXPECT_EQ(Notices(), Removed({bare}));
  EXPECT_TRUE(fs::exists(closed + "/secret"));
}

// Each level holds a path of at most 259 bytes and adds at least two: a tree deeper than
// that is refused where its paths stop fitting, before anything is removed.
TEST_F(FolderTreeDeleteTest, ATreeDeeperThanItsPathsCanBeIsRefused) {
  std::string deep = "t";
  while (deep.size() < PathTextSize) deep += "/d";
  dir_.Folder(deep);
  EXPECT_EQ(Delete(dir_ / "t", true), StatusPathTooLong);
  EXPECT_TRUE(fs::is_directory(dir_ / deep));
  EXPECT_TRUE(Notices().empty());
}

}  // namespace
