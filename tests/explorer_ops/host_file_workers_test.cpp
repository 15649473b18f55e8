// Host files and folders dropped on a folder node, a folder row (routine 106) and a
// favourite folder: copied or moved into the folder, a move removing its source only
// after a complete copy, never into the source itself.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "explorer_nodes/host_folders.h"
#include "explorer_ops/object_ops.h"
#include "tests/explorer_ops/drop_scene.h"
#include "tests/explorer_ops/ops_support.h"

namespace zoltest {
namespace {

enum class Worker { Node, Row, Favorite };
const char* Name(Worker w) { return w == Worker::Node ? "node" : w == Worker::Row ? "row" : "favourite"; }

class HostFileWorkersTest : public DropSceneTest {
 protected:
  void TearDown() override {
    if (fileref_[0] != ' ') host().area<sim::Files>().Deassign(fileref_);
    DropSceneTest::TearDown();
  }

  // Drops the paths on the target folder through the worker.
  Status DropOn(Worker worker, const std::string& target, const std::vector<std::string>& paths,
                int64_t operation) {
    target_ = target;
    entry_ = HostFolderEntry{};
    entry_.path = target_.c_str();
    entry_.pathLength = static_cast<int32_t>(target_.size());
    node_ = zolzu2::HostFolderNodeData{};
    node_.entry = &entry_;
    if (fileref_[0] != ' ') host().area<sim::Files>().Deassign(fileref_);
    std::memcpy(fileref_, "        ", 8);
    if (worker == Worker::Node) {
      std::memcpy(fileref_, "DROPDIR ", 8);
      EXPECT_EQ(host().area<sim::Files>().Assign(fileref_, target_), 0);
      std::memcpy(node_.fileref, fileref_, 8);
    }
    void* record = worker == Worker::Node ? nullptr : worker == Worker::Row ? static_cast<void*>(&node_) : &entry_;
    return Drop(paths, operation, "_DND_FILE", record, &node_,
                [&](ControlHandle* control, NodeEvent* event, ControlAttribute* item) {
                  ControlAttribute list[] = {*item, AttrPtr(0, &node_)};
                  switch (worker) {
                    case Worker::Node: return zolzu2::HostFileCopyMove(control, event, list, 2);
                    case Worker::Row: return CallRoutine<routine::HostFileCopyMoveFromMenu>(control, event, item);
                    default: return zolzu2::FavoriteFileCopyMove(control, event, list, 1);
                  }
                });
  }
  std::string Line() { return Frame("Explorer")->messageLine; }

  std::string target_;
  HostFolderEntry entry_{};
  zolzu2::HostFolderNodeData node_{};
  char fileref_[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

constexpr Worker kWorkers[] = {Worker::Node, Worker::Row, Worker::Favorite};

TEST_F(HostFileWorkersTest, AFolderIsNeverDroppedIntoItself) {
  const std::string a = dir_.Folder("s/a"), b = dir_.Folder("s/a/b");
  dir_.File("s/a/f", "f");
  const std::string file = dir_.File("g", "g");
  for (Worker w : kWorkers) {
    SCOPED_TRACE(Name(w));
    Steps("answer ok");
    // The refusal ends the drop: the path after it stays where it is.
    EXPECT_EQ(DropOn(w, b, {a, file}, DropMove), StatusFailed);
    const std::string shown = w == Worker::Favorite ? b : a;
    EXPECT_EQ(Boxes(), std::vector<std::string>{"\"Explorer\" stop OK: \"" + shown +
                                                " cannot be copied into a folder inside itself.\""});
    EXPECT_EQ(Tree(b), (std::map<std::string, std::string>{}));
    EXPECT_EQ(Line(), " ");
  }
  EXPECT_EQ(TempFolder::Read(file), "g");
  EXPECT_TRUE(Notices().empty());
}

TEST_F(HostFileWorkersTest, TheFavouriteRuleLetsANeighbourAndItselfThrough) {
  const std::string data = dir_.Folder("x/data"), database = dir_.Folder("x/database");
  const std::string sub = dir_.Folder("x/data/sub");
  dir_.File("x/data/f", "f");
  EXPECT_EQ(DropOn(Worker::Favorite, database, {data}, DropCopy), 0);
  EXPECT_EQ(Tree(database + "/data"), Tree(data));
  Steps("answer ok");
  EXPECT_EQ(DropOn(Worker::Favorite, sub, {data}, DropCopy), StatusFailed);
  // Onto itself: the copy tells the user.
  Steps("answer ok");
  EXPECT_EQ(DropOn(Worker::Favorite, data, {data}, DropCopy), 0);
  EXPECT_EQ(Count(Boxes(), "cannot be copied onto itself"), 1u);
}

TEST_F(HostFileWorkersTest, AnOperationWithoutCopyOrMoveDoesNothing) {
  const std::string file = dir_.File("f", "f"), target = dir_.Folder("t");
  for (Worker w : kWorkers) {
    EXPECT_EQ(DropOn(w, target, {file}, 0), 0);
    EXPECT_EQ(DropOn(w, target, {file}, 4), 0);
  }
  EXPECT_TRUE(Tree(target).empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Notices().empty());
}

TEST_F(HostFileWorkersTest, AMoveRemovesEachSourceOnceItIsCopiedWhole) {
  const std::string folder = dir_.Folder("src/a");
  dir_.File("src/a/f1", "1");
  dir_.Folder("src/a/sub");
  dir_.File("src/a/sub/f2", "2");
  const std::string file = dir_.File("src/g", "g");
  const std::string target = dir_.Folder("dst");
  const auto before = Tree(folder);
  EXPECT_EQ(DropOn(Worker::Node, target, {folder, file}, DropMove), 0);
  EXPECT_EQ(Tree(target + "/a"), before);
  EXPECT_EQ(TempFolder::Read(target + "/g"), "g");
  EXPECT_EQ(Tree(dir_ / "src"), (std::map<std::string, std::string>{}));
  // Each path added and removed is announced once.
  EXPECT_EQ(Notices(), (std::vector<Notice>{{PathAdded, target + "/a"},
                                            {PathAdded, target + "/a/sub"},
                                            {PathRemoved, folder + "/f1"},
                                            {PathRemoved, folder + "/sub/f2"},
                                            {PathRemoved, folder + "/sub"},
                                            {PathRemoved, folder},
                                            {PathAdded, target + "/g"},
                                            {PathRemoved, file}}));
  EXPECT_EQ(Line(), " ");
}

TEST_F(HostFileWorkersTest, APartialCopyKeepsItsSourceWhole) {
  const std::string folder = dir_.Folder("src/a");
  const std::string bad = dir_.File("src/a/bad", "b");
  dir_.File("src/a/good", "g");
  const std::string target = dir_.Folder("dst");
  host().area<sim::Files>().FailPath(bad, sim::FileOp::Copy, EIO);
  const auto before = Tree(folder);
  // Go on after the file that failed; then the box that the copy is incomplete.
  Steps("answer ok\nanswer ok");
  EXPECT_EQ(DropOn(Worker::Row, target, {folder}, DropMove), 0);
  EXPECT_EQ(Tree(folder), before);
  EXPECT_EQ(Count(Boxes(), "the copy is incomplete"), 1u);
  // A dropped path longer than its buffer is refused, never cut; the next still moves.
  const std::string g = dir_.File("g", "g");
  Steps("answer ok");
  EXPECT_EQ(DropOn(Worker::Row, target, {folder + std::string(2000, 'x'), g}, DropMove), 0);
  EXPECT_EQ(Tree(folder), before);
  EXPECT_EQ(TempFolder::Read(target + "/g"), "g");
  EXPECT_EQ(Count(Boxes(), "ERROR"), 1u);
}

TEST_F(HostFileWorkersTest, CancelInTheFirstFolderQuestionLeavesTheOthersUntouched) {
  std::vector<std::string> folders;
  const std::string target = dir_.Folder("dst");
  for (const char* n : {"a", "b", "c"}) {
    folders.push_back(dir_.Folder(std::string("src/") + n));
    dir_.File(std::string("src/") + n + "/f", n);
    dir_.Folder(std::string("dst/") + n);
  }
  Steps("answer cancel");
  EXPECT_EQ(DropOn(Worker::Node, target, folders, DropMove), 0);
  EXPECT_EQ(Boxes().size(), 1u);
  for (const char* n : {"a", "b", "c"}) {
    EXPECT_EQ(TempFolder::Read(dir_ / (std::string("src/") + n + "/f")), n);
    EXPECT_TRUE(Tree(dir_ / (std::string("dst/") + n)).empty());
  }
}

// A folder replaced by a link since it was shown is no folder to drop into, whichever
// worker it reaches: nothing is written through the link, and a move keeps its sources.
TEST_F(HostFileWorkersTest, AFolderReplacedByALinkIsRefusedAsAPasteRefusesIt) {
  const std::string outside = dir_.Folder("outside");
  const std::string file = dir_.File("src/f", "f"), folder = dir_.Folder("src/a");
  dir_.File("src/a/g", "g");
  const std::string link = dir_.Link("shown", outside);
  const auto sources = Tree(dir_ / "src");
  for (Worker w : kWorkers) {
    SCOPED_TRACE(Name(w));
    Steps("answer ok");
    // The refusal ends the drop: the folder after the file is not tried either.
    EXPECT_EQ(DropOn(w, link, {file, folder}, DropMove), StatusFailed);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"\"Explorer\" stop OK: \"" + link +
                                                " is not a folder: nothing can be pasted into it.\""});
    EXPECT_TRUE(Tree(outside).empty());
    EXPECT_EQ(Tree(dir_ / "src"), sources);
  }
  EXPECT_TRUE(Notices().empty());
}

// The permission bits of what a copy or a move makes, on disk: a file and a folder keep
// their own, but never the set-user-ID or set-group-ID bits; a folder merged into keeps
// its own; a folder holding two names of one file moves whole.
TEST_F(HostFileWorkersTest, ACopyGivesNoOneMoreThanItsSource) {
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  struct Case {
    const char* name;
    int64_t operation;
    // Makes the source in `src` (a folder of the test's own) and answers what is dropped.
    std::function<std::string(const std::string& src)> make;
    std::vector<std::pair<const char*, int>> modes;  // below the target folder
  };
  const auto file = [](mode_t m) {
    return [m](const std::string& src) {
      const std::string p = src + "/prog";
      std::ofstream(p) << "#!/bin/sh\n";
      ::chmod(p.c_str(), m);
      return p;
    };
  };
  const auto tree = [](mode_t top, mode_t sub, mode_t leaf) {
    return [=](const std::string& src) {
      const std::string t = src + "/tree";
      std::filesystem::create_directories(t + "/sub");
      std::ofstream(t + "/sub/f") << "f";
      ::chmod((t + "/sub/f").c_str(), leaf);
      ::chmod((t + "/sub").c_str(), sub);
      ::chmod(t.c_str(), top);
      return t;
    };
  };
  const Case cases[] = {
      {"a set-ID program copied", DropCopy, file(06755), {{"prog", 0755}}},
      {"a set-ID program moved", DropMove, file(06755), {{"prog", 0755}}},
      {"a set-group-ID file", DropCopy, file(02750), {{"prog", 0750}}},
      {"a private folder", DropCopy, tree(0700, 0700, 0600), {{"tree", 0700}, {"tree/sub", 0700}, {"tree/sub/f", 0600}}},
      {"a private folder in an open one", DropMove, tree(0755, 0700, 0644),
       {{"tree", 0755}, {"tree/sub", 0700}, {"tree/sub/f", 0644}}},
      {"a set-group-ID folder", DropCopy, tree(02770, 02750, 0640),
       {{"tree", 0770}, {"tree/sub", 0750}, {"tree/sub/f", 0640}}},
      {"a folder no one may write to", DropCopy, tree(0555, 0555, 0444),
       {{"tree", 0555}, {"tree/sub", 0555}, {"tree/sub/f", 0444}}},
      {"a folder with two names of one file", DropMove,
       [](const std::string& src) {
         const std::string t = src + "/tree";
         std::filesystem::create_directories(t + "/sub");
         std::ofstream(t + "/one") << "linked";
         std::filesystem::create_hard_link(t + "/one", t + "/sub/two");
         std::filesystem::create_hard_link(t + "/one", t + "/three");
         return t;
       },
       {{"tree/one", 0644}, {"tree/sub/two", 0644}, {"tree/three", 0644}}},
  };
  const mode_t mask = ::umask(022);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = "p" + std::to_string(++n);
    const std::string src = dir_.Folder(home + "/src"), target = dir_.Folder(home + "/dst");
    const std::string source = c.make(src);
    const auto before = Tree(source.substr(0, source.find_last_of('/')));
    EXPECT_EQ(DropOn(Worker::Node, target, {source}, c.operation), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    for (const auto& [path, bits] : c.modes) EXPECT_EQ(mode(target + "/" + path), bits) << path;
    if (c.operation == DropMove) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(source)));
    } else {
      EXPECT_EQ(Tree(src), before);
    }
    Notices();
  }
  // A folder merged into keeps its own bits.
  const std::string merged = dir_.Folder("m/dst/tree"), src = dir_.Folder("m/src");
  ::chmod(merged.c_str(), 0750);
  tree(0700, 0700, 0600)(src);
  Steps("answer yes");
  EXPECT_EQ(DropOn(Worker::Node, dir_ / "m/dst", {src + "/tree"}, DropCopy), 0);
  EXPECT_EQ(mode(merged), 0750);
  EXPECT_EQ(mode(merged + "/sub"), 0700);
  Boxes();
  Notices();
  ::umask(mask);
}

TEST_F(HostFileWorkersTest, ADropThatCannotBeReadIsRefused) {
  const std::string file = dir_.File("f", "f"), target = dir_.Folder("t");
  windowMissing_ = true;
  for (Worker w : kWorkers) EXPECT_EQ(DropOn(w, target, {file}, DropCopy), StatusFailed);
  windowMissing_ = false;
  // The node worker needs the node beside the item; a row worker its record.
  EXPECT_EQ(Drop({file}, DropCopy, "_DND_FILE", nullptr, &node_,
                 [](ControlHandle* c, NodeEvent* e, ControlAttribute* item) {
                   return CallRoutine<routine::HostFileCopyMoveFromMenu>(c, e, item);
                 }),
            StatusFailed);
  EXPECT_EQ(Drop({file}, DropCopy, "_DND_FILE", nullptr, &node_,
                 [](ControlHandle* c, NodeEvent* e, ControlAttribute* item) {
                   return zolzu2::HostFileCopyMove(c, e, item, 1);
                 }),
            StatusFailed);
  // Another event only clears the message line.
  NodeEvent other{TreeEventSelected, 0, nullptr, 0, 0, 0, 0, nullptr};
  ControlAttribute none = AttrPtr(0, nullptr);
  EXPECT_EQ(CallRoutine<routine::HostFileCopyMoveFromMenu>(nullptr, &other, &none), StatusFailed);
  EXPECT_TRUE(Tree(target).empty());
}

}  // namespace
}  // namespace zoltest
