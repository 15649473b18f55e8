// Host-folder nodes following path notices over real folders: in one window and in two,
// with notices that come twice, for roots and sub-folders, and for many nodes of one path.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "explorer/explorer_window.h"
#include "explorer_nodes/host_folders.h"
#include "module/explorer_record.h"
#include "simhost/bus/bus.h"
#include "simhost/commands/commands.h"
#include "tests/explorer_nodes/host_folder_fixture.h"

namespace {

using zoltest::CallRoutine;
using zoltest::HostFolderTest;
using zoltest::NodeOf;
using zoltest::NoParent;
using zoltest::Text;
namespace fs = std::filesystem;

// Each test changes a real folder, posts a path notice about the change, pumps a window's control
// and then compares its tree, rows or posted events with the folder. The disk change, the notice
// and the pump are separate steps, so a test can announce a change twice, late or not at all. With
// two windows, each control is pumped before its own tree is compared.
class DiskEntryTest : public HostFolderTest {
 protected:
  // The base fixture must run first, because the subscription needs its control and frame.
  void SetUp() override {
    HostFolderTest::SetUp();
    zolzu2::SubscribeDiskEntries(control_, frame());
  }
  void TearDown() override {
    // The second control goes before its frame, in which it was created, and both go before the
    // base fixture takes down the first window.
    if (second_) {
      EXPECT_EQ(ControlDestroy(second_), 0);
      second_ = nullptr;
      secondFrame_.reset();
    }
    HostFolderTest::TearDown();
  }
  // A second window with a node-list control of its own, subscribed the same way.
  ControlHandle* Second() {
    // Call this at most once in a test: a second emplace would destroy the frame while the first
    // control still lives in it.
    secondFrame_.emplace("Second");
    ControlAttribute list[] = {AttrInt(attr::Width, 1000), AttrInt(attr::Height, 400),
                               AttrInt(attr::NodeListViewClass, ClassList)};
    EXPECT_EQ(HostCreateControl(&second_, secondFrame_->window(), secondFrame_->window(), ClassNodeList, list, 3,
                                nullptr),
              0);
    zolzu2::SubscribeDiskEntries(second_, secondFrame_->get());
    return second_;
  }
  // A node list holds its tree in a control of its own, so the handle is queried as an attribute
  // and then looked up among the simulated controls. The result is dereferenced unchecked, so the
  // argument must be a live node list.
  sim::SimControl& TreeOf(ControlHandle* control) {
    ControlAttribute a = AttrQuery(attr::NodeListTree, AttrPointer);
    ControlGetAttributes(control, &a, 1);
    return *host().area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(a)));
  }
  // The new root is looked up by its shown name, so a caller that uses the returned node needs a
  // name no other root of that window has.
  NodeRecord* RootIn(ControlHandle* control, const std::string& name, const std::string& path) {
    std::vector<ControlAttribute> list = {NoParent(), Text(name), Text(path), Text("")};
    EXPECT_EQ(CallRoutine<routine::HostFolderNodeInit>(control, list.data(), 4), 0);
    return host().area<sim::Controls>().NodeByPath(TreeOf(control), {name});
  }
  // Sorted, so that comparisons don't depend on the tree's order. A path without a node gives an
  // empty list, just as a folder without children does.
  std::vector<std::string> Below(ControlHandle* control, const std::vector<std::string>& path) {
    auto& t = TreeOf(control);
    NodeRecord* r = host().area<sim::Controls>().NodeByPath(t, path);
    std::vector<std::string> out;
    for (NodeRecord* c = r ? r->firstChild : nullptr; c; c = c->next) out.push_back(t.tree->items.at(c)->text);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The new path comes first and the old one last, the reverse of the host call's order; only
  // renames pass an old path. Nothing on disk changes here, so the caller does that itself.
  void Post(uint32_t action, const std::string& path, const std::string& old = {}) {
    host().area<sim::Files>().PostPathNotice(action, old, path);
  }
  void Pump(ControlHandle* control) { ControlMethods(control, NodePumpEvents, nullptr, 0); }
  // A node that owns its root is asked through its fileref, so this also shows that the fileref
  // points to the right folder. Other nodes answer from their directory entry. Both paths are
  // taken by length.
  std::string PathOf(NodeRecord* r) {
    auto* d = Data(r);
    if (d->ownsRoot) {
      FileInfoRecord info{};
      EXPECT_EQ(HostFileInfo(0, d->fileref, zolzu2::Session(), FileInfoPath, 0, &info), 0);
      return std::string(info.path, info.pathLength);
    }
    return std::string(d->entry->path, d->entry->pathLength);
  }

  ControlHandle* second_ = nullptr;
  std::optional<zoltest::TestFrame> secondFrame_;
};

TEST_F(DiskEntryTest, ANewFileRefreshesTheListOfItsFolderAndAddsNoNode) {
  dir_.Folder("sub");
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  Select(root);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"sub"}));
  Post(PathAdded, dir_.File("new.txt"));
  Pump(control_);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"new.txt", "sub"}));
  // The row list shows files and folders but the tree folders only, so new.txt gets a row and no
  // node.
  EXPECT_EQ(Children(root), (std::vector<std::string>{"sub"}));
}

TEST_F(DiskEntryTest, ANewFolderShownByTwoWindowsAddsOneChildUnderEachEvenWhenAnnouncedTwice) {
  dir_.Folder("a");
  ControlHandle* other = Second();
  Expand(Root("Top", dir_.Path()));
  host().area<sim::Controls>().TreeExpand(TreeOf(other), RootIn(other, "There", dir_.Path()));
  const std::string made = dir_.Folder("b");
  Post(PathAdded, made);
  // The same notice again: each window must recognise the child it already has, or "b" would
  // appear twice.
  Post(PathAdded, made);
  Pump(control_);
  Pump(other);
  EXPECT_EQ(Below(control_, {"Top"}), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Below(other, {"There"}), (std::vector<std::string>{"a", "b"}));
  // The new node is a host folder of its own path, and follows in turn.
  EXPECT_EQ(PathOf(Node({"Top", "b"})), made);
  // A folder made through the host's own service is announced by the host.
  char result[HostCreatedPathSize];
  int32_t length = sizeof result;
  // Nothing is posted by the test here, so "c" can reach the tree only through the host's own
  // notice.
  ASSERT_EQ(HostCreateFolder(result, &length, dir_.Path().data(), static_cast<int32_t>(dir_.Path().size()), "c", 1,
                             nullptr, zolzu2::Session()),
            0);
  Pump(control_);
  EXPECT_EQ(Below(control_, {"Top"}), (std::vector<std::string>{"a", "b", "c"}));
  Pump(other);
}

TEST_F(DiskEntryTest, RemovalsDeleteTheChildOrCloseTheWindowOfTheOnlyNode) {
  dir_.Folder("a");
  dir_.Folder("b");
  dir_.Folder(".Shaft");
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  Select(root);
  fs::remove(dir_ / ".Shaft");
  Post(PathRemoved, dir_ / ".Shaft");
  Pump(control_);
  // The folder .Shaft is gone from disk and announced as removed, yet its node is expected to
  // stay, unlike that of "a" below.
  EXPECT_EQ(Children(root), (std::vector<std::string>{".Shaft", "a", "b"}));
  fs::remove(dir_ / "a");
  Post(PathRemoved, dir_ / "a");
  Pump(control_);
  EXPECT_EQ(Children(root), (std::vector<std::string>{".Shaft", "b"}));
  // Losing a child must not close the window while its root is still there.
  EXPECT_TRUE(Frame("Explorer")->posted.empty());
  // A second window whose only node is the removed folder: it is asked to close.
  ControlHandle* other = Second();
  // The same folder is a child in the first window and the only root in the second, so one notice
  // must delete a node in both but ask only the second to close.
  RootIn(other, "Only", dir_ / "b");
  fs::remove(dir_ / "b");
  Post(PathRemoved, dir_ / "b");
  Pump(control_);
  Pump(other);
  EXPECT_EQ(Children(root), (std::vector<std::string>{".Shaft"}));
  EXPECT_EQ(TreeOf(other).tree->top, nullptr);
  EXPECT_EQ(Frame("Second")->posted, (std::deque<int32_t>{FrameEventCloseRequest}));
  Frame("Second")->posted.clear();
}

TEST_F(DiskEntryTest, RenamesFollowInEveryWindowRootsTouchOnlyThemselvesSiblingsGiveWay) {
  dir_.Folder("a");
  dir_.Folder("b");
  dir_.Folder("x");
  dir_.Folder("x/y");
  ControlHandle* other = Second();
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  NodeRecord* there = RootIn(other, "There", dir_.Path());
  host().area<sim::Controls>().TreeExpand(TreeOf(other), there);
  // Renamed in place in the first window: the second follows through the host's notice.
  Fire(FolderEventRenamed, {NodeOf(Node({"Top", "a"})), Text("c")});
  // The rename event alone changed the folder on disk; the test neither renames nor posts anything
  // itself.
  Pump(control_);
  Pump(other);
  EXPECT_EQ(Below(control_, {"Top"}), (std::vector<std::string>{"b", "c", "x"}));
  EXPECT_EQ(Below(other, {"There"}), (std::vector<std::string>{"b", "c", "x"}));
  EXPECT_EQ(PathOf(host().area<sim::Controls>().NodeByPath(TreeOf(other), {"There", "c"})), dir_ / "c");
  // Renamed onto a shown sibling outside the module: the sibling's node gives way.
  fs::remove(dir_ / "b");
  // The removal of "b" is deliberately not announced, so both trees still show b, c and x when the
  // rename notice comes. Node "c" becomes "b" and the old "b" must go, leaving b and x rather than
  // two nodes named b.
  fs::rename(dir_ / "c", dir_ / "b");
  Post(PathRenamed, dir_ / "b", dir_ / "c");
  Pump(control_);
  Pump(other);
  EXPECT_EQ(Below(control_, {"Top"}), (std::vector<std::string>{"b", "x"}));
  EXPECT_EQ(Below(other, {"There"}), (std::vector<std::string>{"b", "x"}));
}

// A renamed folder's sub-folders were listed under its old path: they are listed again
// under the new one, and a node with none shown lists them at its next expansion.
TEST_F(DiskEntryTest, ARenamedFolderListsItsSubFoldersUnderItsNewPath) {
  struct Case {
    const char* what;
    std::string from, to;
    bool inPlace;
    bool withSubFolder;
  } cases[] = {
      {"renamed in place", "s1", "s1b", true, true},
      {"renamed outside, announced", "s2", "s2b", false, true},
      {"open, without sub-folders", "s3", "s3b", true, false},
  };
  // All folders are made before the root is expanded, so that its one listing finds them.
  for (const Case& c : cases) {
    dir_.Folder(c.from);
    if (c.withSubFolder) {
      dir_.Folder(c.from + "/inner");
      dir_.File(c.from + "/inner/x.txt");
    }
  }
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeRecord* node = Node({"Top", c.from});
    ASSERT_NE(node, nullptr);
    // Expanding before the rename gives the node children with old paths or, for s3, marks it as
    // listed though nothing was found.
    host().area<sim::Controls>().TreeExpand(Tree(), node);
    if (c.inPlace) {
      Fire(FolderEventRenamed, {NodeOf(node), Text(c.to)});
    } else {
      fs::rename(dir_ / c.from, dir_ / c.to);
      Post(PathRenamed, dir_ / c.to, dir_ / c.from);
    }
    Pump(control_);
    NodeRecord* renamed = Node({"Top", c.to});
    ASSERT_NE(renamed, nullptr) << ::testing::PrintToString(Drawn());
    // With no children to list again, the expanded mark is back at 0, which lets the next
    // expansion look under the new path.
    if (!c.withSubFolder) {
      EXPECT_EQ(Data(renamed)->expanded, 0u);
      continue;
    }
    EXPECT_EQ(Children(renamed), std::vector<std::string>{"inner"});
    NodeRecord* inner = Node({"Top", c.to, "inner"});
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(PathOf(inner), dir_ / (c.to + "/inner"));
    // Listing the inner folder's file shows that the new path works for reading, not just as text.
    Select(inner);
    EXPECT_EQ(RowNames(), std::vector<std::string>{"x.txt"});
  }
}

// The root's child has the very name the root is given, x/y under x renamed to y, so a search for
// a sibling to give way could wrongly hit the child.
TEST_F(DiskEntryTest, ARenamedRootTakesPathFilerefAndNameAndOnlyItIsTouched) {
  dir_.Folder("x");
  dir_.Folder("x/y");
  NodeRecord* x = Root("Ex", dir_ / "x");
  Expand(x);
  Select(x);
  // Copied before the rename, since the node's data may change in place, and by its fixed length.
  const std::string filerefBefore(Data(x)->fileref, FilerefNameLength);
  fs::rename(dir_ / "x", dir_ / "y");
  Post(PathRenamed, dir_ / "y", dir_ / "x");
  Pump(control_);
  NodeRecord* y = Node({"y"});
  ASSERT_NE(y, nullptr) << ::testing::PrintToString(Drawn());
  EXPECT_EQ(PathOf(y), dir_ / "y");
  EXPECT_NE(std::string(Data(y)->fileref, FilerefNameLength), filerefBefore);
  // Its child of the new name is neither searched for nor deleted; it is listed anew.
  EXPECT_EQ(Children(y), (std::vector<std::string>{"y"}));
  EXPECT_EQ(PathOf(Node({"y", "y"})), dir_ / "y/y");
  // The list shows the folder under its new path.
  dir_.File("y/new.txt");
  Select(y);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"new.txt", "y"}));
}

// An added folder's node keeps the path as the notice spelled it; a rename anywhere
// refreshes whatever list is current, also one of a node the rename does not touch.
TEST_F(DiskEntryTest, AnAddedPathIsKeptAsGivenAndARenameRefreshesTheCurrentList) {
  dir_.Folder("a");
  dir_.Folder("x");
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  // A node of the same folder not expanded yet lists the new one when it is expanded.
  NodeRecord* other = RootIn(control_, "Other", dir_.Path());
  // Another spelling of the same folder, so the comparison below can tell a path kept as given
  // from one that was tidied up.
  const std::string spelled = dir_.Path() + "/./b";
  dir_.Folder("b");
  Post(PathAdded, spelled);
  Pump(control_);
  ASSERT_NE(Node({"Top", "b"}), nullptr) << ::testing::PrintToString(Drawn());
  EXPECT_EQ(PathOf(Node({"Top", "b"})), spelled);
  EXPECT_EQ(Children(other), std::vector<std::string>{});
  Select(Node({"Top", "x"}));
  EXPECT_EQ(RowNames(), std::vector<std::string>{});
  // This file is not announced, so it can appear in the current list only if the rename of a,
  // which is not the selected folder, refreshes that list.
  dir_.File("x/new.txt");
  fs::rename(dir_ / "a", dir_ / "c");
  Post(PathRenamed, dir_ / "c", dir_ / "a");
  Pump(control_);
  EXPECT_EQ(RowNames(), std::vector<std::string>{"new.txt"});
}

TEST_F(DiskEntryTest, ThreeHundredAndOneNodesOfOnePathAllFollow) {
  dir_.Folder("x");
  for (int i = 0; i < 301; ++i) RootIn(control_, "n" + std::to_string(i), dir_ / "x");
  int32_t count = 0;
  ControlAttribute tree = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(control_, &tree, 1);
  // The search takes the tree's handle, not the node list's. The result holds count entries and a
  // null after them, here at index 301, and the caller frees it.
  NodeRecord** set = zolzu2::FolderNodesByPath(static_cast<ControlHandle*>(AttrValuePointer(tree)),
                                               (dir_ / "x").data(), static_cast<int32_t>((dir_ / "x").size()), &count);
  EXPECT_EQ(count, 301);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set[301], nullptr);
  zolzu2::FreeFolderNodes(set);
  fs::rename(dir_ / "x", dir_ / "z");
  Post(PathRenamed, dir_ / "z", dir_ / "x");
  Pump(control_);
  // A renamed root takes the folder's name, so n0 to n300 all end up as "z"; a search that stopped
  // early would leave some old names.
  EXPECT_EQ(Children(nullptr), std::vector<std::string>(301, "z"));
}

TEST_F(DiskEntryTest, OtherNoticesAndShortRecordsChangeNothing) {
  NodeRecord* root = Root("Top", dir_.Path());
  Expand(root);
  const InterestRecord created{{0x20, 0, 0x40}};
  const char name[] = "XEXPDIN ";
  EXPECT_EQ(CallRoutine<routine::DiskEntryHandler>(control_, nullptr, &created, reinterpret_cast<intptr_t>(name), 8, 0),
            0);
  // The last thing the tree saw is this message, so the notice led to no later action on it.
  EXPECT_EQ(Transcript("tree").back(), "tree#1 message 8229");
  // A record shorter than its lengths say is not read past its end.
  PathNoticeHead head{};
  std::memset(head.fileref, ' ', 8);
  // The head claims a path of 4000 bytes, but only the head itself is passed, so the handler must
  // check this length against the record's size before it reads on.
  head.length = 4000;
  const InterestRecord added{{PathNoticeKind, PathNoticeSubkind, PathAdded}};
  EXPECT_EQ(CallRoutine<routine::DiskEntryHandler>(control_, nullptr, &added, reinterpret_cast<intptr_t>(&head),
                                                   static_cast<int64_t>(sizeof head), 0),
            0);
  EXPECT_EQ(zolzu2::ReachExplorerRecord()->searchName, nullptr);
}

}  // namespace

namespace {

// Uses the plain host fixture, because the window routine under test makes its own frame and
// control.
class DiskEntryWindowTest : public zoltest::HostTest {};

TEST_F(DiskEntryWindowTest, AWindowWhoseOnlyFolderIsRemovedClosesInItsLoop) {
  zoltest::TempFolder dir;
  const std::string gone = dir.Folder("gone");
  auto& commands = host().area<sim::Commands>();
  commands.Submit("EXPROOT DIR='" + gone + "';");
  // The command is taken up and its first word passed by hand, so that the window routine called
  // below finds the DIR option next.
  commands.TakeNext();
  commands.NextToken();
  fs::remove(gone);
  // The script has no close step, so the routine returns only if the removal notice itself ends
  // the window's loop.
  Steps("post 16 2 2 '" + gone + "'");
  CallRoutine<routine::ExplorerRunWindow>(nullptr, nullptr, nullptr, nullptr);
  const sim::SimFrame* made = host().area<sim::Frames>().Made("My Favorite Folders");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->destroyed);
  const auto events = Transcript("event");
  EXPECT_NE(std::find(events.begin(), events.end(), "\"My Favorite Folders\": posted 1023"), events.end())
      << ::testing::PrintToString(events);
  // The root's fileref must be released on this way out too.
  EXPECT_EQ(host().area<sim::Files>().LiveFilerefs(), 0u);
}

}  // namespace
