// Host files and folders dropped on a folder node, a folder row (routine 106) and a
// favourite folder: copied or moved into the folder, a move removing its source only
// after a complete copy, never into the source itself.
#include <cerrno>
#include <cstring>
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
