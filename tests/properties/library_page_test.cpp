// The library page on a test frame: the check at creation, the library node's rows, its
// children (one per level with a path) and each level's rows, over libraries of real
// folders whose levels a test sets.
#include <string>
#include <utility>
#include <vector>

#include "host/library.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "simhost/controls/property_tree.h"
#include "simhost/library/libraries.h"
#include "simhost/windows/frames.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

namespace prop = zolzu2::prop;

class LibraryPageTest : public zoltest::FrameTest {
 protected:
  LibraryPageTest() : FrameTest("Library Properties") {}
  void TearDown() override {
    if (page_) ControlDestroy(page_);
    FrameTest::TearDown();
  }

  // A library on a folder of the test's, with further levels (an empty one has no path).
  sim::Library& Library(const std::string& libref, std::vector<std::string> levels = {}) {
    sim::LibraryTraits traits;
    for (const std::string& l : levels) traits.levels.emplace_back(l.empty() ? std::string() : dir_.Folder(l));
    return *host().area<sim::Libraries>().Attach(libref, dir_.Folder(libref), traits);
  }

  Status Create(std::string libref) {
    ControlAttribute list[] = {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrInt(attr::Width, 400),
                               AttrInt(attr::Height, 200), AttrStr(prop::Libref, libref.data(), 8)};
    libref.resize(8, ' ');
    list[4].pointer = libref.data();
    list[4].valueType = AttrTextAlt;
    return HostCreateControl(&page_, window(), nullptr, ClassLibraryProperties, list, 5, nullptr);
  }

  sim::Controls& Controls() { return host().area<sim::Controls>(); }
  sim::SimControl& Tree() {
    ControlAttribute a = AttrQuery(prop::InnerControl, AttrPointer);
    ControlGetAttributes(page_, &a, 1);
    return *Controls().Find(static_cast<ControlHandle*>(AttrValuePointer(a)));
  }
  sim::PropertyNode* Node(const std::vector<std::string>& path) { return Controls().PropertyNodeByPath(Tree(), path); }
  sim::PropertyNode* LibraryNode() { return Tree().props->top.at(0); }
  void Expand() { ASSERT_TRUE(Controls().PropertyExpand(Tree(), LibraryNode())); }
  std::vector<std::string> Children() {
    std::vector<std::string> out;
    for (sim::PropertyNode* n : LibraryNode()->children) out.push_back(n->text);
    return out;
  }
  std::vector<std::string> RowsOf(sim::PropertyNode* node) {
    EXPECT_TRUE(Controls().PropertySelect(Tree(), node));
    std::vector<std::string> out;
    for (const sim::ListRow& r : Tree().props->current->pane->rows) out.push_back(r.cells.at(0) + "|" + r.cells.at(1));
    return out;
  }
  static std::string Indented(const std::string& path) { return "    " + path; }

  ControlHandle* page_ = nullptr;
  zoltest::TempFolder dir_;
};

TEST_F(LibraryPageTest, AnUnassignedLibrefFailsWithAMessageAndMakesNoTree) {
  Steps("answer ok");
  EXPECT_EQ(Create("NOSUCH"), StatusFailed);
  EXPECT_EQ(page_, nullptr);
  EXPECT_TRUE(Controls().In(*host().area<sim::Frames>().ByTitle("Library Properties")).empty());
  const std::vector<std::string> boxes = Transcript("box");
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.front().find("\"Explorer\" stop OK: \"The library is not assigned.\""), std::string::npos)
      << boxes.front();
}

TEST_F(LibraryPageTest, OneLevelShowsOneChildUnderTheLibraryNode) {
  const std::string path = Library("ONE").folderText;
  ASSERT_EQ(Create("ONE"), 0);
  EXPECT_EQ(LibraryNode()->text, "General");
  EXPECT_EQ(RowsOf(LibraryNode()), (std::vector<std::string>{"Libref|ONE     ", "Levels|1"}));
  Expand();
  EXPECT_EQ(Children(), std::vector<std::string>{Indented(path)});
  // A second expand adds nothing; after the host's reset it drops the old ones first.
  Expand();
  EXPECT_EQ(Children().size(), 1u);
  Controls().PropertyNodeEvent(Tree(), LibraryNode(), prop::NodeReset);
  Expand();
  EXPECT_EQ(Children(), std::vector<std::string>{Indented(path)});
}

TEST_F(LibraryPageTest, ALevelWithoutAPathGetsNoNode) {
  host().area<sim::Libraries>().Assign("INMEM");  // held in memory: no folder
  ASSERT_EQ(Create("INMEM"), 0);
  Expand();
  EXPECT_TRUE(Children().empty());

  sim::Library& three = Library("THREE", {"", "third"});
  ASSERT_EQ(ControlDestroy(std::exchange(page_, nullptr)), 0);
  ASSERT_EQ(Create("THREE"), 0);
  EXPECT_EQ(RowsOf(LibraryNode()), (std::vector<std::string>{"Libref|THREE   ", "Levels|3"}));
  Expand();
  EXPECT_EQ(Children(), (std::vector<std::string>{Indented(three.folderText), Indented(three.levelTexts[1])}));
  // Each node's id is the number it was given plus the nodes made before it.
  const auto& made = LibraryNode()->children;
  EXPECT_EQ(made[1]->id, made[0]->id + 2);
}

TEST_F(LibraryPageTest, LevelRowsFromTheHostOnceUntilReset) {
  sim::Library& lib = Library("LEVELS", {"second", "third"});
  dir_.File("LEVELS/a.zoldat");
  ASSERT_EQ(Create("LEVELS"), 0);
  Expand();
  ASSERT_EQ(Children().size(), 3u);
  const std::vector<std::string> first = RowsOf(LibraryNode()->children[0]);
  ASSERT_GE(first.size(), 5u);
  EXPECT_EQ(first[0], "Engine|V9      ");
  EXPECT_EQ(first[1], "Access|Read and write");
  EXPECT_EQ(first[2], "Engine|V9");
  EXPECT_EQ(first[3], "Folder|" + lib.folderText);
  // Filled once: a refill keeps one set of rows.
  ControlMethods(&Tree().handle, prop::Refill, nullptr, 0);
  EXPECT_EQ(RowsOf(LibraryNode()->children[0]), first);
  // Only the first level takes changes.
  EXPECT_EQ(RowsOf(LibraryNode()->children[1])[1], "Access|Read only");

  // A walk that ends at level 2 shows level 2 under the third node.
  lib.levelTexts.pop_back();
  const std::vector<std::string> shown = RowsOf(LibraryNode()->children[2]);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Folder|" + lib.levelTexts[0]), shown.end());
}

// The tree's header names the library as shown (all but its first letter lower-cased); a
// level's rows are asked of the host once until the host's reset; a walk that stops
// before its first step names the library as unassigned, shows no rows and ends the busy
// state.
TEST_F(LibraryPageTest, HeaderOnceFilledLevelsAndAWalkWithNoStep) {
  Library("STEPS", {"second"});
  ASSERT_EQ(Create("STEPS"), 0);
  EXPECT_TRUE(host().TranscriptHas("control", R"(header "Library" "Steps   " "")"));
  Expand();
  ASSERT_EQ(Children().size(), 2u);
  EXPECT_FALSE(RowsOf(LibraryNode()->children[0]).empty());
  const int64_t asked = host().CallCount<host::svc::HostLibraryInfoGet>();
  ControlMethods(&Tree().handle, prop::Refill, nullptr, 0);
  EXPECT_EQ(host().CallCount<host::svc::HostLibraryInfoGet>(), asked);

  Controls().PropertyNodeEvent(Tree(), LibraryNode()->children[1], prop::NodeReset);
  host().FailService<host::svc::HostLibraryLevelNext>(1, static_cast<Status>(0x80000801));
  Steps("answer ok");
  HostSetBusy(4, 1);
  EXPECT_TRUE(RowsOf(LibraryNode()->children[1]).empty());
  EXPECT_TRUE(host().TranscriptHas("box", "The library is not assigned."));
  EXPECT_EQ(host().area<sim::Frames>().BusyCount(4), 0);
}

TEST_F(LibraryPageTest, AFailingWalkTellsTheUserAndLeavesTheNodeEmpty) {
  Library("WALK", {"second"});
  ASSERT_EQ(Create("WALK"), 0);
  Steps("answer ok\nanswer ok");
  host().FailService<host::svc::HostLibraryLevelNext>(1);
  Expand();
  EXPECT_TRUE(Children().empty());
  Expand();  // not filled: the next expand tries again
  EXPECT_EQ(Children().size(), 2u);
  host().FailService<host::svc::HostLibraryInfoGet>(1);
  EXPECT_TRUE(RowsOf(LibraryNode()->children[1]).empty());
  ControlMethods(&Tree().handle, prop::Refill, nullptr, 0);  // not filled: tried again
  EXPECT_EQ(Tree().props->current->pane->rows.size(), 7u);
}

}  // namespace
