// DELETE of the Explorer's selection by what its list shows: one question for the whole
// selection, or for the row under the cursor alone; members, entries, libraries, file
// shortcuts and favourite folders each removed their own way, and nothing else.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "simhost/text/text_area.h"
#include "tests/explorer_ops/explorer_scene.h"
#include "tests/support/override.h"

namespace {

namespace fs = std::filesystem;
using zoltest::CallRoutine;
using zoltest::FavoriteNotice;

std::vector<std::string>* g_entryDeletes = nullptr;
Status RecordEntryDelete(HostFrame*, const char* libref, const CountedName* c, const CountedName* e, const char* type,
                         int32_t* state) {
  g_entryDeletes->push_back(std::string(libref, 8) + "." + std::string(c->text, c->length) + "." +
                            std::string(e->text, e->length) + "." + std::string(type, 8) + " state " +
                            std::to_string(state ? *state : -9));
  return 0;
}

class DeleteSelectionsTest : public zoltest::MyLibSceneTest {
 protected:
  void SetUp() override {
    MyLibSceneTest::SetUp();
    g_entryDeletes = &entryDeletes_;
    overrides_.SetRoutine<routine::DeleteCatalogEntry>(&RecordEntryDelete);
    Kind(-1);
  }
  // A library MYLIB with DATA members of these names.
  void Library(const std::vector<std::string>& members) {
    ASSERT_TRUE(AttachMyLib("work"));
    for (const auto& name : members) PutDataMember(name);
  }
  bool HasMember(const std::string& name) { return HasDataMember(name); }
  void MemberRows(const std::vector<std::string>& names, std::vector<int32_t> selected) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& n : names) rows.push_back({n, "1", "DATA", "", ""});
    Rows(rows);
    Select(std::move(selected));
  }

  std::vector<std::string> entryDeletes_;
  zoltest::Overrides overrides_;
};

// Three members: one question for all, deleted in list order; a failure of the second
// asks whether to go on, and No keeps the third.
TEST_F(DeleteSelectionsTest, SeveralMembersOneQuestionAndTheRunStops) {
  Library({"A", "B", "C"});
  MemberRows({"A", "B", "C"}, {1, 2, 3});
  host().FailServiceAt(host::ServiceIndex::HostTableMemberOperation, 2, false, StatusMemberNotFound);
  Steps("answer ok\nanswer no");
  EXPECT_EQ(Delete(&node_), 0);
  EXPECT_FALSE(HasMember("A"));
  EXPECT_TRUE(HasMember("B"));
  EXPECT_TRUE(HasMember("C"));
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("Do you want to delete the selected items?"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("Do you want to go on with the others?"), std::string::npos) << boxes[1];
  // A failed deletion clears the message line.
  EXPECT_EQ(line_, "");
}

// A library whose folder changed since its members were listed: the first delete says
// so, naming the folder, and the run stops there without the question to go on.
TEST_F(DeleteSelectionsTest, AChangedLibraryFolderStopsTheRunAtItsFirstMember) {
  Library({"A", "B", "C"});
  MemberRows({"A", "B", "C"}, {1, 2, 3});
  host().BetweenEvents();
  const std::string folder = libs().Find("MYLIB")->folderText;
  fs::rename(folder, folder + ".moved");
  fs::create_directory(folder);
  Steps("answer ok\nanswer ok");
  EXPECT_EQ(Delete(&node_), 0);
  for (const char* name : {"A", "B", "C"}) EXPECT_TRUE(HasMember(name)) << name;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder + ".moved"), fs::directory_iterator()), 3);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("ERROR: The folder " + folder), std::string::npos) << boxes[1];
}

// One member: asked by library (as the tree shows it) and name; its deletion leaves the
// progress text; a failure is only shown.  The D key's row goes alone, whatever is selected.
TEST_F(DeleteSelectionsTest, OneMemberOrTheFocusRow) {
  Library({"A", "B", "C"});
  MemberRows({"A", "B", "C"}, {1});
  Steps("answer ok");
  EXPECT_EQ(Delete(&node_), 0);
  EXPECT_FALSE(HasMember("A"));
  EXPECT_EQ(BoxesWith("Do you want to delete Mylib.A?"), 1u);
  EXPECT_EQ(line_, "Deleting MYLIB.A ...");

  Select({2, 3});
  ControlAttribute focus = Focus({"C", "1", "DATA", ""});
  Steps("answer ok");
  EXPECT_EQ(Delete(&node_, &focus), 0);
  EXPECT_TRUE(HasMember("B"));
  EXPECT_FALSE(HasMember("C"));
  EXPECT_EQ(BoxesWith("Do you want to delete Mylib.C?"), 1u);

  ClearRows();
  MemberRows({"B"}, {1});
  host().FailServiceAt(host::ServiceIndex::HostTableMemberOperation, 1, false, StatusMemberNotFound);
  Steps("answer ok\nanswer ok");
  EXPECT_EQ(Delete(&node_), 0);
  EXPECT_TRUE(HasMember("B"));
  EXPECT_EQ(BoxesWith("The member does not exist."), 1u);
}

// The question by how many rows go: two selected rows are asked about together, and a
// failure among them asks whether to go on; the D key's row is asked about by its name
// whatever is selected; one row's failure is only shown.
TEST_F(DeleteSelectionsTest, TheQuestionByTheRowsThatGo) {
  const struct {
    const char* situation;
    std::vector<int32_t> selected;
    const char* focusRow;
    int failingDelete;  // the delete that fails, 0 for none
    const char* answers;
    std::vector<std::string> boxes;
    std::vector<std::string> left;
  } cases[] = {
      {"two rows selected", {1, 2}, nullptr, 0, "answer ok", {"delete the selected items?"}, {"C"}},
      {"two rows, the first failing and No", {1, 2}, nullptr, 1, "answer ok\nanswer no",
       {"delete the selected items?", "go on with the others?"}, {"A", "B", "C"}},
      {"two rows and the D key's row", {1, 2}, "C", 0, "answer ok", {"delete Mylib.C?"}, {"A", "B"}},
      {"one row failing", {2}, nullptr, 1, "answer ok\nanswer ok", {"delete Mylib.B?", "The member does not exist."},
       {"A", "B", "C"}},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    ASSERT_TRUE(AttachMyLib("two" + std::to_string(++run)));
    for (const char* name : {"A", "B", "C"}) PutDataMember(name);
    ClearRows();
    MemberRows({"A", "B", "C"}, c.selected);
    ControlAttribute focus{};
    if (c.focusRow) focus = Focus({c.focusRow, "1", "DATA", ""});
    if (c.failingDelete)
      host().FailServiceAt(host::ServiceIndex::HostTableMemberOperation, c.failingDelete, false, StatusMemberNotFound);
    Steps(c.answers);
    EXPECT_EQ(Delete(&node_, c.focusRow ? &focus : nullptr), 0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_NE(boxes[i].find(c.boxes[i]), std::string::npos) << boxes[i];
    for (const char* name : {"A", "B", "C"}) {
      const bool kept = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
      EXPECT_EQ(HasMember(name), kept) << name;
    }
    libs().Deassign("MYLIB");
  }
}

// Cancel deletes nothing and answers 0; nothing selected shows the stop box and answers
// its button; a name longer than a member name is refused, not cut.
TEST_F(DeleteSelectionsTest, CancelNothingSelectedAndNamesThatDoNotFit) {
  Library({"A"});
  MemberRows({"A", std::string(33, 'A')}, {});
  Steps("answer ok");
  EXPECT_EQ(Delete(&node_), AnswerOk);
  EXPECT_EQ(BoxesWith("Select the items to delete first."), 1u);
  Select({1});
  Steps("answer cancel");
  EXPECT_EQ(Delete(&node_), 0);
  EXPECT_TRUE(HasMember("A"));
  Select({2});
  Steps("answer ok\nanswer ok");
  EXPECT_EQ(Delete(&node_), 0);
  EXPECT_TRUE(HasMember("A"));
  EXPECT_EQ(BoxesWith("The path or name is not valid."), 1u);
}

// Entries go to the catalog-entry delete with the view's catalog; one selected entry is
// handed a state of 1.  A cell of length -1 is read to its NUL.
TEST_F(DeleteSelectionsTest, EntriesGoToTheEntryDelete) {
  Library({});
  node_.kind = NodeKindCatalog;
  std::memcpy(entry_.name, "ARCHIVE", 8);
  entry_.libref = "MYLIB   ";
  object_.catalogLength = 5;
  std::memcpy(object_.catalog, "MYCAT", 5);
  Rows({{"ONE", "", "FORMAT", ""}});
  Select({1});
  Steps("answer ok");
  EXPECT_EQ(Delete(&node_), 0);
  ControlAttribute focus = Focus({"TWO", "", "GRSEG", ""});
  static_cast<TextItem*>(focus.pointer)[0].length = static_cast<uint32_t>(-1);
  Steps("answer ok");
  EXPECT_EQ(Delete(&node_, &focus), 0);
  EXPECT_EQ(entryDeletes_, (std::vector<std::string>{"MYLIB   .MYCAT.ONE.FORMAT   state 1",
                                                     "MYLIB   .MYCAT.TWO.GRSEG    state 1"}));
  EXPECT_EQ(line_, "Deleting MYLIB.MYCAT.TWO.GRSEG ...");
}

// DELETE in a library that takes no changes is refused before its question, naming the
// library, or the catalog for its entries: nothing is asked, nothing deleted.
TEST_F(DeleteSelectionsTest, AReadOnlyLibraryIsRefusedBeforeTheQuestion) {
  Library({"A"});
  libs().Find("MYLIB")->writable = false;
  MemberRows({"A"}, {1});
  Steps("answer ok");
  EXPECT_EQ(Delete(&node_), 0);
  EXPECT_TRUE(HasMember("A"));
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("stop OK: \"The library MYLIB is read-only.\""), std::string::npos) << boxes[0];
  node_.kind = NodeKindCatalog;
  entry_.libref = "MYLIB   ";
  object_.catalogLength = 5;
  std::memcpy(object_.catalog, "MYCAT", 5);
  ClearRows();
  Rows({{"ONE", "", "FORMAT", ""}});
  Select({1});
  Steps("answer ok");
  EXPECT_EQ(Delete(&node_), 0);
  EXPECT_TRUE(entryDeletes_.empty());
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("stop OK: \"The catalog MYLIB.MYCAT is read-only.\""), std::string::npos) << boxes[0];
}

// A library listed as MYLIB: asked as Mylib, its libref de-assigned and only then its
// stored definition removed.  A library the host keeps assigned (a catalog of it open)
// is reported and keeps its definition, so that the next session still has it.  A name
// that is no libref touches nothing.
TEST_F(DeleteSelectionsTest, LibrariesLoseTheirLibrefAndThenTheirDefinition) {
  const struct {
    const char* situation;
    bool catalogOpen;
    bool assignedAfter;
    int32_t definitionAfter;
    size_t inUseBoxes;
  } cases[] = {
      {"a library nothing holds", false, false, 0, 0},
      {"a library with a catalog open", true, true, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    sim::Library* lib = AttachMyLib(c.catalogOpen ? "held" : "free");
    ASSERT_TRUE(lib);
    ASSERT_EQ(CallRoutine<routine::WriteLibraryDefinition>("MYLIB", 5, "V9", 2, "/data", 5, "", 0, 0), 0);
    sim::Member* catalog = nullptr;
    ASSERT_EQ(libs().CreateCatalog(*lib, "CAT", &catalog), 0);
    CatalogOpenRequest request{};
    std::memcpy(request.libref, "MYLIB   ", 8);
    request.name.length = 3;
    std::memcpy(request.name.text, "CAT", 3);
    request.mode = CatalogRead;
    CatalogHandle open = nullptr;
    if (c.catalogOpen) {
      ASSERT_GE(HostCatalogOpen(&request, &open), 0);
    }
    node_.kind = NodeKindLibraries;
    node_.entry = nullptr;
    ClearRows();
    Rows({{"MYLIB", "", "LIBRARY", ""}});
    Select({1});
    Steps(c.catalogOpen ? "answer ok\nanswer ok" : "answer ok");
    EXPECT_EQ(Delete(&node_), 0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1 + c.inUseBoxes);
    EXPECT_NE(boxes[0].find("delete the library Mylib?"), std::string::npos) << boxes[0];
    if (c.inUseBoxes) {
      EXPECT_NE(boxes[1].find("The library is in use"), std::string::npos) << boxes[1];
    }
    EXPECT_EQ(libs().Find("MYLIB") != nullptr, c.assignedAfter);
    EXPECT_EQ(CallRoutine<routine::LibraryDefinitionExists>("MYLIB", 5), c.definitionAfter);
    if (open) {
      EXPECT_EQ(HostCatalogClose(open, 0), 0);
    }
    if (libs().Find("MYLIB")) libs().Deassign("MYLIB");
    CallRoutine<routine::DeleteLibraryDefinition>("MYLIB", 5);
  }
  ClearRows();
  Rows({{"TOOLONGNAME", "", "LIBRARY", ""}, {"A\\B", "", "LIBRARY", ""}});
  Select({1, 2});
  Steps("answer ok\nanswer ok\nanswer ok");
  EXPECT_EQ(Delete(&node_), 0);
  EXPECT_EQ(BoxesWith("The path or name is not valid."), 2u);
}

// File shortcuts: de-assigned by their upper-cased names, each readied first; a name
// over eight characters is refused.
TEST_F(DeleteSelectionsTest, FilerefsAreDeassignedUpperCased) {
  Kind(ContentKindFilerefs);
  sim::Files& files = host().area<sim::Files>();
  char one[] = "MYREF   ", two[] = "OTHER   ";
  files.Assign(one, dir_.Path());
  files.Assign(two, dir_.Path());
  Rows({{"myref", "", "", ""}, {"other", "", "", ""}, {"longername", "", "", ""}});
  Select({1, 2, 3});
  Steps("answer ok\nanswer ok");
  EXPECT_EQ(Delete(nullptr), 0);
  EXPECT_EQ(files.LiveFilerefs(), 0u);
  EXPECT_TRUE(host().TranscriptHas("files", "prepare deassign MYREF"));
  EXPECT_EQ(BoxesWith("The path or name is not valid."), 1u);
}

// Favourite folders go by the key each row's node names, checked still to hold what the row
// shows: of two names that differ only in case (one shown upper-cased under MSGCASE) only
// the row's own goes; a key given to another favourite, moved or marked Deleted is refused,
// saying why; a key the user may not delete is marked Deleted = 1 instead.
TEST_F(DeleteSelectionsTest, FavoritesRemovedByTheirKey) {
  Kind(ContentKindFavorites);
  struct Case {
    const char* what;
    bool msgcase;
    std::vector<FavoriteRow> rows;
    std::vector<std::string> gone;  // the keys removed or marked
    std::vector<FavoriteNotice> notices;
    size_t refused;
  } cases[] = {
      {"the second of two names shown alike", true, {{"EXPLORER1", "DATA", "/p1"}}, {"EXPLORER1"},
       {{FavoriteFlagRemoved, "Data"}}, 0},
      {"the first of them", true, {{"EXPLORER0", "DATA", "/p0"}}, {"EXPLORER0"}, {{FavoriteFlagRemoved, "data"}}, 0},
      {"a key given to another favourite", false, {{"EXPLORER3", "Mine", "/p3"}}, {}, {}, 1},
      {"a key now on another folder", false, {{"EXPLORER3", "Other", "/old"}}, {}, {}, 1},
      {"a key marked deleted", false, {{"EXPLORER2", "Dead", "/p2"}}, {}, {}, 1},
      {"a key of the system", false, {{"EXPLORER4", "System", "/p4"}}, {"EXPLORER4"},
       {{FavoriteFlagRemoved, "System"}}, 0},
      {"a refused row among others", false,
       {{"EXPLORER1", "Data", "/p1"}, {"EXPLORER3", "Mine", "/p3"}, {"EXPLORER4", "System", "/p4"}},
       {"EXPLORER1", "EXPLORER4"}, {{FavoriteFlagRemoved, "Data"}, {FavoriteFlagRemoved, "System"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (sim::RegistryView layer : {sim::RegistryView::System, sim::RegistryView::User})
      Writing(layer, [&](sim::Registry& r) { r.RemoveAt({layer, {"CORE", "EXPLORER", "FOLDERS"}}, true); });
    Favorite("EXPLORER0", "data", "/p0");
    Favorite("EXPLORER1", "Data", "/p1");
    Favorite("EXPLORER2", "Dead", "/p2");
    zoltest::SetRegistryNumber(std::string(FavoriteFoldersKey) + "\\EXPLORER2", FavoriteValueDeleted, 1);
    Favorite("EXPLORER3", "Other", "/p3");
    Favorite("EXPLORER4", "System", "/p4", sim::RegistryView::System);
    std::map<std::string, std::string> left = Favorites();
    for (const std::string& key : c.gone) {
      if (key == "EXPLORER4") left[key] = "System|/p4|1";
      else left.erase(key);
    }
    host().area<sim::TextArea>().SetOption("MSGCASE", c.msgcase ? "1" : "0");
    ClearRows();
    SelectFavorites(c.rows);
    const size_t seen = BoxesWith("is no longer the favorite folder");
    std::string answers = "answer ok";
    for (size_t i = 0; i < c.refused; ++i) answers += "\nanswer ok";
    Steps(answers);
    EXPECT_EQ(Delete(nullptr), 0);
    EXPECT_EQ(Favorites(), left);
    EXPECT_EQ(FavoriteNotices(), c.notices);
    EXPECT_EQ(BoxesWith("is no longer the favorite folder") - seen, c.refused);
  }
}

// What the list shows decides: kind 17 is refused, host files go to their own delete;
// a missing part of the Explorer fails without a word.
TEST_F(DeleteSelectionsTest, KindsAndMissingParts) {
  Kind(ContentKindRefused);
  Steps("answer ok");
  EXPECT_EQ(Delete(nullptr), StatusFailed);
  EXPECT_EQ(BoxesWith("These items cannot be deleted here."), 1u);
  Kind(ContentKindHostFiles);
  EXPECT_EQ(Delete(nullptr), 0);
  Missing(attr::NodeListTree);
  EXPECT_EQ(Delete(nullptr), StatusFailed);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
