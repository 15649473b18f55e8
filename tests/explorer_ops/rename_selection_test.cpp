// RENAME of the Explorer's selection: a prompt per row in list order, a row renamed only
// on a real change, failures reported here, and the profile catalog never renamed.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "tests/explorer_ops/explorer_scene.h"
#include "tests/support/override.h"

namespace {

using zoltest::CallRoutine;

std::vector<std::string>* g_entryRenames = nullptr;
Status g_entryAnswer = 0;
Status RecordEntryRename(HostFrame* window, const char* libref, const CountedName* catalog, const CountedName* oldName,
                         const char* type, CountedName* newName, const DescriptionRecord* description) {
  g_entryRenames->push_back(std::string(window ? "window " : "") + std::string(libref, 8) + "." +
                            std::string(catalog->text, catalog->length) + "." +
                            std::string(oldName->text, oldName->length) + "." + std::string(type, 8) + " -> " +
                            std::string(newName->text, newName->length) + " [" +
                            std::string(description->text, description->length) + "]");
  return g_entryAnswer;
}

class RenameSelectionTest : public zoltest::MyLibSceneTest {
 protected:
  void SetUp() override {
    MyLibSceneTest::SetUp();
    g_entryRenames = &entryRenames_;
    g_entryAnswer = 0;
    overrides_.SetRoutine<routine::RenameCatalogEntry>(&RecordEntryRename);
    ASSERT_TRUE(AttachMyLib("lib"));
  }
  void Member(const std::string& name) { PutDataMember(name); }
  bool Has(const std::string& name) { return HasDataMember(name); }
  void MemberRows(const std::vector<std::string>& names) {
    std::vector<std::vector<std::string>> rows;
    std::vector<int32_t> numbers;
    for (const auto& n : names) {
      Member(n);
      rows.push_back({n, "1", "DATA", "", ""});
      numbers.push_back(static_cast<int32_t>(numbers.size() + 1));
    }
    Rows(rows);
    Select(numbers);
  }
  // The node shows the catalog MYLIB.MYCAT.
  void ShowCatalog() {
    node_.kind = NodeKindCatalog;
    entry_.libref = "mylib   ";
    object_.catalogLength = 5;
    std::memcpy(object_.catalog, "MYCAT", 5);
  }
  Status Rename(ControlAttribute* focus = nullptr) {
    return CallRoutine<routine::ExplorerRenameSelection>(control(), &node_, focus);
  }

  std::vector<std::string> entryRenames_;
  zoltest::Overrides overrides_;
};

// Two members prompt in list order; Cancel at the first still asks for the second; a
// name typed with leading blanks is used without them.
TEST_F(RenameSelectionTest, EachMemberItsOwnPrompt) {
  MemberRows({"A", "B"});
  Steps("press \"Cancel\"\n" + Typed("  NEWB"));
  EXPECT_EQ(Rename(), 0);
  EXPECT_TRUE(Has("A"));
  EXPECT_FALSE(Has("B"));
  EXPECT_TRUE(Has("NEWB"));
}

// The own name in other letters, or nothing typed over it, renames nothing; an empty
// name ends the walk before the next row.
TEST_F(RenameSelectionTest, NoRealChangeOrAnEmptyName) {
  MemberRows({"A", "B"});
  Steps(Typed("a") + Typed("   ") + "answer ok");
  EXPECT_EQ(Rename(), 0);
  EXPECT_TRUE(Has("A"));
  EXPECT_TRUE(Has("B"));
  EXPECT_EQ(BoxesWith("The name may not be empty."), 1u);
}

// Three members in one walk: what is typed for each row, the members after it and the
// boxes shown.  The own name in other letters is left as it is, without a word; an empty
// name ends the walk, so that the rows after it are never prompted.
TEST_F(RenameSelectionTest, WhatIsTypedDecidesTheWalk) {
  const struct {
    const char* situation;
    std::vector<std::string> typed;  // "" is a blank name, then OK on its box
    std::vector<std::string> after;
    size_t boxes;
  } cases[] = {
      {"the first in other letters", {"a", "NB", "NC"}, {"A", "NB", "NC"}, 0},
      {"an empty second name", {"NA", ""}, {"B", "C", "NA"}, 1},
      {"an empty first name", {""}, {"A", "B", "C"}, 1},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    libs().Deassign("MYLIB");
    ASSERT_TRUE(AttachMyLib("walk" + std::to_string(++run)));
    ClearRows();
    MemberRows({"A", "B", "C"});
    std::string steps;
    for (const std::string& name : c.typed) steps += name.empty() ? Typed("   ") + "answer ok\n" : Typed(name);
    Steps(steps);
    EXPECT_EQ(Rename(), 0);
    std::vector<std::string> names;
    for (const sim::Member& m : libs().Find("MYLIB")->Members()) names.push_back(m.name);
    EXPECT_EQ(names, c.after);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_NE(boxes[0].find("The name may not be empty."), std::string::npos) << boxes[0];
    }
  }
}

// A failing row: alone, its status; among several, whether to go on (No stops).
TEST_F(RenameSelectionTest, FailuresAreReportedHere) {
  MemberRows({"A", "B"});
  Member("TAKEN");
  Steps(Typed("TAKEN") + "answer no");
  EXPECT_EQ(Rename(), 0);
  EXPECT_TRUE(Has("A"));
  EXPECT_TRUE(Has("B"));
  EXPECT_EQ(BoxesWith("Do you want to go on renaming the others?"), 1u);
  ControlAttribute focus = Focus({"B", "1", "DATA", ""});
  Steps(Typed("TAKEN") + "answer ok");
  EXPECT_EQ(Rename(&focus), 0);
  EXPECT_TRUE(Has("B"));
  EXPECT_EQ(BoxesWith("A member of the new name exists already."), 1u);
}

// The profile catalog is refused before its prompt, however the node and the list spell
// it.
TEST_F(RenameSelectionTest, TheProfileCatalogIsNeverRenamed) {
  const std::pair<const char*, const char*> spellings[] = {
      {"Zoluser ", "Profile"}, {"ZOLUSER ", "PROFILE"}, {"zoluser ", "profile"}};
  for (const auto& [library, name] : spellings) {
    SCOPED_TRACE(name);
    std::memcpy(entry_.name, library, 9);
    ClearRows();
    Rows({{name, "", "CATALOG", ""}});
    Select({1});
    Steps("answer ok");
    EXPECT_EQ(Rename(), 0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The catalog ZOLUSER.PROFILE cannot be renamed."), std::string::npos) << boxes[0];
  }
}

// Entries: a graphics name is offered in eight characters; a change of the description
// alone renames with the name unchanged; every rename goes without a window.
TEST_F(RenameSelectionTest, EntriesWithTheirDescriptions) {
  ShowCatalog();
  Rows({{"LONGNAME1", "", "grseg", "old words"}, {"ENTRY", "", "FORMAT", "old words"}});
  Select({1, 2});
  Steps("press \"OK\"\ntype \"new words\" in entry#2\npress \"OK\"");
  EXPECT_EQ(Rename(), 0);
  EXPECT_EQ(entryRenames_, (std::vector<std::string>{"MYLIB   .MYCAT.LONGNAME1.GRSEG    -> LONGNAME [old words]",
                                                      "MYLIB   .MYCAT.ENTRY.FORMAT   -> ENTRY [new words]"}));
}

// An entry list whose node lacks its information or its view: each row is still
// prompted, then left as it is.
TEST_F(RenameSelectionTest, WithoutItsNodeAnEntryIsPromptedAndLeft) {
  ShowCatalog();
  Rows({{"ONE", "", "SOURCE", ""}, {"TWO", "", "SOURCE", ""}});
  Select({1, 2});
  for (const bool withEntry : {false, true}) {
    SCOPED_TRACE(withEntry ? "no view" : "no node information");
    node_.entry = withEntry ? &entry_ : nullptr;
    node_.object = withEntry ? nullptr : &object_;
    Steps(Typed("NEW1") + Typed("NEW2"));
    EXPECT_EQ(Rename(), 0);
    EXPECT_TRUE(entryRenames_.empty());
  }
}

// By kind: libraries and an empty selection are refused, kind 17 too; host folders go to
// the host-file rename; a missing part fails silently.
TEST_F(RenameSelectionTest, Kinds) {
  Steps("answer ok");
  EXPECT_EQ(Rename(), AnswerOk);
  EXPECT_EQ(BoxesWith("libraries cannot be renamed"), 1u);
  node_.kind = NodeKindLibraries;
  Rows({{"MYLIB", "", "LIBRARY", ""}});
  Select({1});
  Steps("answer ok");
  EXPECT_EQ(Rename(), AnswerOk);
  node_.kind = ContentKindRefused;
  Steps("answer ok");
  EXPECT_EQ(Rename(), StatusFailed);
  EXPECT_EQ(BoxesWith("cannot be renamed here"), 1u);
  node_.kind = NodeKindHostFolder;
  ClearRows();
  EXPECT_EQ(Rename(), 0);
  Missing(attr::NodeListWindow);
  EXPECT_EQ(Rename(), StatusFailed);
}

}  // namespace
