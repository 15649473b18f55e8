// DELETE in a host folder's list, and the D key on a folder node: one question for the
// selection, a second one for a folder that still holds entries, every removed path
// announced once and the favourites of exactly that path dropped.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/explorer_ops/explorer_scene.h"

namespace {

namespace fs = std::filesystem;
using zoltest::CallRoutine;
using zoltest::FavoriteNotice;
using zoltest::Notice;

class HostFileDeleteTest : public zoltest::ExplorerSceneTest {
 protected:
  void SetUp() override {
    ExplorerSceneTest::SetUp();
    Kind(ContentKindHostFiles);
  }
  static std::vector<Notice> Removed(const std::vector<std::string>& paths) {
    std::vector<Notice> out;
    for (const auto& p : paths) out.push_back({PathRemoved, p});
    return out;
  }
  // Routine 39 given a path of its own, whatever is selected.
  Status DeleteGiven(const std::string& path, int32_t* state) {
    FileInfoRecord info{};
    info.path = path.c_str();
    info.pathLength = static_cast<int32_t>(path.size());
    return CallRoutine<routine::HostFileDelete>(control(), nullptr, &info, state);
  }
  size_t FolderQuestions() {
    size_t n = 0;
    for (const auto& b : Boxes()) n += b.find("The folder is not empty.") != std::string::npos;
    return n;
  }
};

// One file: asked by its name, removed, announced once; the favourite of exactly that
// path goes, that of a path below or in other case stays.
TEST_F(HostFileDeleteTest, OneFileGoesWithItsExactFavorite) {
  const std::string file = dir_.File("report.txt");
  Favorite("EXPLORER0", "Report", file);
  Favorite("EXPLORER1", "Below", file + "/sub");
  Favorite("EXPLORER2", "Other case", dir_ / "REPORT.TXT");
  SelectPaths({file});
  Steps("answer ok");
  EXPECT_EQ(Delete(nullptr), 0);
  EXPECT_FALSE(fs::exists(file));
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Do you want to delete report.txt?"), std::string::npos) << boxes[0];
  EXPECT_EQ(Notices(), Removed({file}));
  EXPECT_EQ(FavoriteNotices(), (std::vector<FavoriteNotice>{{FavoriteFlagRemoved, "Report"}}));
  EXPECT_EQ(Favorites().count("EXPLORER0"), 0u);
  EXPECT_EQ(Favorites().size(), 2u);
}

// The folder question comes for a folder with entries only; No keeps that folder and the
// walk goes on; Yes to all answers every later folder; Cancel leaves every later one.
TEST_F(HostFileDeleteTest, FolderQuestionsAndTheirAnswersHoldForTheCall) {
  struct Case {
    const char* what;
    const char* steps;
    bool firstGone, secondGone;
    size_t questions;
  };
  const Case cases[] = {
      {"no, then yes", "answer ok\nanswer no\nanswer yes", false, true, 2},
      {"yes to all", "answer ok\nanswer yes-to-all", true, true, 1},
      {"cancel", "answer ok\nanswer cancel", false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string a = dir_.Folder("a"), b = dir_.Folder("b"), empty = dir_.Folder("empty");
    dir_.File("a/inner");
    dir_.File("b/inner");
    const std::string file = dir_.File("last.txt");
    SelectPaths({a, empty, b, file});
    Steps(c.steps);
    EXPECT_EQ(Delete(nullptr), 0);
    EXPECT_EQ(fs::exists(a), !c.firstGone);
    EXPECT_EQ(fs::exists(b), !c.secondGone);
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_FALSE(fs::exists(file));
    const std::vector<std::string> boxes = Boxes();
    size_t questions = 0;
    for (const auto& box : boxes) questions += box.find("The folder is not empty.") != std::string::npos;
    EXPECT_EQ(questions, c.questions);
    // Each removed path once, the tree's folder by the tree's delete alone.
    std::vector<std::string> removed;
    if (c.firstGone) removed = {a + "/inner", a};
    removed.push_back(empty);
    if (c.secondGone) removed.insert(removed.end(), {b + "/inner", b});
    removed.push_back(file);
    EXPECT_EQ(Notices(), Removed(removed));
    fs::remove_all(a);
    fs::remove_all(b);
    // The selection is made anew for the next case.
    ClearRows();
  }
}

// One row is asked about by its name, several by the plural question; a folder deleted
// with what it holds takes the favourite of exactly its path, and one of a folder inside
// it is left to go stale.
TEST_F(HostFileDeleteTest, TheQuestionByCountAndATreesFavorite) {
  const std::string tree = dir_.Folder("tree");
  const std::string inner = dir_.Folder("tree/inner");
  dir_.File("tree/inner/leaf");
  const std::string other = dir_.File("other.txt");
  Favorite("EXPLORER0", "Tree", tree);
  Favorite("EXPLORER1", "Inner", inner);
  const struct {
    std::vector<std::string> rows;
    const char* question;
  } cases[] = {
      {{other}, "Do you want to delete other.txt?"},
      {{tree, other}, "Do you want to delete the selected items?"},
  };
  for (const auto& c : cases) {
    SelectPaths(c.rows);
    Steps("answer cancel");
    EXPECT_EQ(Delete(nullptr), 0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.question), std::string::npos) << boxes[0];
    EXPECT_TRUE(fs::exists(tree) && fs::exists(other));
    ClearRows();
  }
  SelectPaths({tree});
  Steps("answer ok\nanswer yes");
  EXPECT_EQ(Delete(nullptr), 0);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(FavoriteNotices(), (std::vector<FavoriteNotice>{{FavoriteFlagRemoved, "Tree"}}));
  EXPECT_EQ(Favorites().count("EXPLORER0"), 0u);
  EXPECT_EQ(Favorites().count("EXPLORER1"), 1u);
}

// A link to a folder is unlinked as the path it is: no folder question, its target stays.
TEST_F(HostFileDeleteTest, ALinkToAFolderIsUnlinkedOnly) {
  const std::string target = dir_.Folder("target");
  dir_.File("target/kept", "k");
  const std::string link = dir_.Link("link", target);
  SelectPaths({link});
  Steps("answer ok");
  EXPECT_EQ(Delete(nullptr), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"kept", "file:k"}}));
  EXPECT_EQ(FolderQuestions(), 0u);
  EXPECT_EQ(Notices(), Removed({link}));
}

// Declining, or a row whose path does not fit its field, removes nothing.
TEST_F(HostFileDeleteTest, DeclinedOrUnfitRemovesNothing) {
  const std::string file = dir_.File("f");
  std::string deep = "d";
  while ((dir_ / deep).size() < 300) deep += "/d";
  dir_.Folder(deep);
  const std::string longPath = dir_.File(deep + "/x");
  for (const bool unfit : {false, true}) {
    SCOPED_TRACE(unfit ? "a 300-byte path" : "cancel");
    SelectPaths(unfit ? std::vector<std::string>{file, longPath} : std::vector<std::string>{file});
    Steps(unfit ? "answer ok" : "answer cancel");
    EXPECT_EQ(Delete(nullptr), 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(longPath));
    EXPECT_TRUE(Notices().empty());
    if (unfit) {
      EXPECT_TRUE(host().TranscriptHas("box", "The path is too long."));
    }
    ClearRows();
  }
}

// A path the caller names is deleted whatever is selected, asked by its last component;
// the folder question then reads the one-path form.
TEST_F(HostFileDeleteTest, AGivenPathIsDeletedAlone) {
  const std::string folder = dir_.Folder("given");
  dir_.File("given/inner");
  const std::string other = dir_.File("other");
  SelectPaths({other});
  int32_t state = 1;
  Steps("answer ok\nanswer yes");
  EXPECT_EQ(DeleteGiven(folder, &state), 0);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(other));
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("Do you want to delete given?"), std::string::npos) << boxes[0];
  EXPECT_EQ(Notices(), Removed({folder + "/inner", folder}));
}

// The folder question's buttons by the caller's run state: with one, the answers that
// steer the run; without, Yes and No alone.
TEST_F(HostFileDeleteTest, TheFolderQuestionsButtonsFollowTheRunState) {
  const struct {
    const char* situation;
    bool withState;
    const char* buttons;
  } cases[] = {
      {"a run state", true, "question Yes/Yes to all/No/Cancel:"},
      {"no run state", false, "question Yes/No:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    const std::string folder = dir_.Folder("given");
    dir_.File("given/inner");
    int32_t state = 1;
    Steps("answer ok\nanswer yes");
    EXPECT_EQ(DeleteGiven(folder, c.withState ? &state : nullptr), 0);
    EXPECT_FALSE(fs::exists(folder));
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find(c.buttons), std::string::npos) << boxes[1];
    Notices();
  }
}

// A file the host cannot remove is reported with its path, a row without a path as
// such, each in its turn after the one question; the next row still goes.
TEST_F(HostFileDeleteTest, AFailureIsShownAndTheWalkGoesOn) {
  const std::string stuck = dir_.File("stuck"), next = dir_.File("next");
  host().area<sim::Files>().FailPath(stuck, sim::FileOp::Remove, EACCES);
  SelectPaths({stuck, "", next});
  Steps("answer ok\nanswer ok\nanswer ok");
  EXPECT_EQ(Delete(nullptr), 0);
  EXPECT_TRUE(fs::exists(stuck));
  EXPECT_FALSE(fs::exists(next));
  EXPECT_EQ(Notices(), Removed({next}));
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[0].find("Do you want to delete the selected items?"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[2].find("The path or name is not valid."), std::string::npos) << boxes[2];
}

// The folder the rows were listed from was moved away and a link put in its place: the
// first row says so, naming the folder, and the walk stops there; nothing goes in either.
TEST_F(HostFileDeleteTest, AFolderChangedSinceItWasListedStopsTheWalkAtOnce) {
  const std::string listed = dir_.Folder("listed"), other = dir_.Folder("other");
  std::vector<std::string> paths;
  for (const char* n : {"a", "b", "c"}) {
    paths.push_back(dir_.File(std::string("listed/") + n));
    dir_.File(std::string("other/") + n);
  }
  char field[FilerefNameLength];
  std::memset(field, ' ', sizeof field);
  ASSERT_EQ(HostAssignFileref(field, host().Session(), FilerefEngineDisk, listed.data(),
                              static_cast<int32_t>(listed.size()), 0),
            0);
  HostFolderEntry* head = nullptr;
  ASSERT_EQ(HostFolderRead(host().Session()->directory, field, nullptr, 0, &head), 0);
  HostListFree(host().Session()->directory, head);
  HostDeassignFileref(field, host().Session());
  host().BetweenEvents();
  fs::rename(listed, listed + ".moved");
  fs::create_directory_symlink(other, listed);
  SelectPaths(paths);
  Steps("answer ok\nanswer ok");
  EXPECT_EQ(Delete(nullptr), 0);
  for (const char* n : {"a", "b", "c"}) {
    EXPECT_TRUE(fs::exists(other + "/" + n)) << n;
    EXPECT_TRUE(fs::exists(listed + ".moved/" + n)) << n;
  }
  EXPECT_EQ(Notices(), Removed({}));
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("ERROR: The folder " + listed), std::string::npos) << boxes[1];
}

// A folder holding a sub-folder the user may not read: the cause shown is the denied
// access, not that the folder holds entries; what could go went.
TEST_F(HostFileDeleteTest, ASubFolderThatCannotBeReadIsReportedAsDenied) {
  const std::string top = dir_.Folder("top"), closed = dir_.Folder("top/closed");
  dir_.File("top/closed/secret");
  const std::string loose = dir_.File("top/a.txt");  // listed before the closed one
  host().area<sim::Files>().FailPath(closed, sim::FileOp::List, EACCES);
  SelectPaths({top});
  Steps("answer ok\nanswer yes\nanswer ok");
  EXPECT_EQ(Delete(nullptr), 0);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[2].find("Access to the path was denied."), std::string::npos) << boxes[2];
  EXPECT_TRUE(fs::exists(closed + "/secret"));
  EXPECT_FALSE(fs::exists(loose));
}

// Without a list or a window nothing is read or asked; with nothing selected and no path
// nothing happens.
TEST_F(HostFileDeleteTest, MissingPartsOrNothingSelected) {
  EXPECT_EQ(CallRoutine<routine::HostFileDelete>(control(), nullptr, nullptr, nullptr), 0);
  Missing(attr::NodeListWindow);
  EXPECT_EQ(CallRoutine<routine::HostFileDelete>(control(), nullptr, nullptr, nullptr), StatusFailed);
  EXPECT_EQ(Delete(nullptr), StatusFailed);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
