// Renaming keys and values: by the commands, with the prompt and the questions, and by
// label edits; names that would reach another key, long paths, and the redraw after.
#include <string>

#include "simhost/registry/registry.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using Path = zoltest::RegeditPath;
using Lines = std::vector<std::string>;
using zoltest::kSystem;
using zoltest::kUser;

using zoltest::kUserU;

class RenamesTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    AddKeys("[HKEY_USER_ROOT\\U]\n\"v\"=signed:1\n\"w\"=signed:2\n[HKEY_USER_ROOT\\U\\sub]\n");
    ASSERT_EQ(Open(), 0);
    Expand(kUser);
    Select(kUserU);
  }
  static std::string Typed(const std::string& name) {
    return "type \"" + name + "\" in entry#1\npress \"OK\"\n";
  }
};

TEST_F(RenamesTest, TheSameNameInAnotherCaseDoesNothing) {
  const std::string before = Export();
  SelectRow("sub");
  Steps(Typed("SUB") + Typed("V"));
  Type("RENAMEKEY");
  SelectRow("v");
  Type("RENAMEVAL");
  EXPECT_EQ(Export(), before);
  EXPECT_EQ(host().CallCount<host::svc::HostRegistryRenameKey>(), 0);
  EXPECT_EQ(host().CallCount<host::svc::HostRegistryRenameValue>(), 0);
}

// The old name is the key's own, its trailing blank too (the tree shows the label
// without): "a" is another name than "A ".
// A label edit that leaves a row's text as it was, in any case, renames nothing: the
// unnamed value stays unnamed (its row's text "(Default)" is no value's name), and a
// value keeps its name.
TEST_F(RenamesTest, ALabelEditThatChangesNothingRenamesNothing) {
  AddKeys("[HKEY_USER_ROOT\\U]\n\"@\"=string:\"JOTTER FILE='%s'\"\n");
  Select(kUserU);
  const std::string before = Export();
  for (const auto& [row, text] : std::vector<std::pair<std::string, std::string>>{
           {"(Default)", "(Default)"}, {"(Default)", "(DEFAULT)"}, {"(Default)", "@"}, {"v", "v"}, {"v", "V"}}) {
    controls().FireNode(*List(), TreeEventRenamed, Row(row),
                        {AttrPtr(0, nullptr), AttrStr(0, text.data(), static_cast<int64_t>(text.size()))});
    EXPECT_EQ(Export(), before) << row << " edited to " << text;
  }
  EXPECT_EQ(host().CallCount<host::svc::HostRegistryRenameValue>(), 0);
  EXPECT_TRUE(Transcript("box").empty());
}

TEST_F(RenamesTest, TheOldNameOfAKeyIsItsWholeName) {
  AddKeys("[HKEY_USER_ROOT\\U\\A ]\n\"v\"=signed:1\n");
  Select(kUserU);
  Expand(kUserU);
  SelectRow("A ");
  controls().Activate(*List(), Row("A "));
  Steps(Typed("a"));
  Type("RENAMEKEY");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U\\a"), "[HKEY_USER_ROOT\\U\\a]\n\"v\"=signed:1\n");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U\\A "), "");
}

TEST_F(RenamesTest, AValueReplacesAnotherOnlyAfterOk) {
  SelectRow("v");
  Steps(Typed("w") + "answer cancel");
  const std::string before = Export();
  Type("RENAMEVAL");
  EXPECT_EQ(Export(), before);
  SelectRow("v");
  Steps(Typed("w") + "answer ok");
  Type("RENAMEVAL");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U"), "[HKEY_USER_ROOT\\U]\n\"w\"=signed:1\n[HKEY_USER_ROOT\\U\\sub]\n");
  EXPECT_EQ(BoxesWith("An item of that name exists already."), 2u);
  // A label edit in the list asks the same.
  SelectRow("w");
  Steps("answer ok");
  AddKeys("[HKEY_USER_ROOT\\U]\n\"z\"=signed:3\n");
  const std::string name = "z";
  controls().FireNode(*List(), TreeEventRenamed, Row("w"),
                      {AttrPtr(0, nullptr), AttrStr(0, name.data(), static_cast<int64_t>(name.size()))});
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U"), "[HKEY_USER_ROOT\\U]\n\"z\"=signed:1\n[HKEY_USER_ROOT\\U\\sub]\n");
}

TEST_F(RenamesTest, ANewPathPast180CharactersAsksFirst) {
  struct Case {
    size_t length;
    bool asks;
  };
  for (const Case c : {Case{180, false}, Case{181, true}}) {
    const std::string name(c.length, 'k');
    AddKeys("[HKEY_USER_ROOT\\K]\n");
    Type("REGREFRESH");
    Select({"ZOL_REGISTRY", "HKEY_USER_ROOT", "K"});
    Steps(Typed(name) + (c.asks ? "answer ok\n" : ""));
    Type("RENAMEKEY");
    EXPECT_NE(Key("HKEY_USER_ROOT\\" + name), "") << c.length;
    EXPECT_EQ(Key("HKEY_USER_ROOT\\K"), "") << c.length;
  }
  EXPECT_EQ(BoxesWith("longer than 180 characters"), 1u);
}

TEST_F(RenamesTest, ASubkeyRowIsRenamedAndTheSelectedItemRedrawn) {
  SelectRow("sub");
  Steps(Typed("sub2"));
  Type("RENAMEKEY");
  EXPECT_NE(Key("HKEY_USER_ROOT\\U\\sub2"), "");
  EXPECT_EQ(Current(), "U");
  EXPECT_EQ(Children(kUserU), Lines{"sub2"});
  // From the tree's menu the current key is renamed, and its parent redrawn.
  SelectRow("sub2");
  Steps(Typed("U2"));
  zolzu2::RegeditRenameItem(control_, 0, 1);
  EXPECT_NE(Key("HKEY_USER_ROOT\\U2\\sub2"), "");
  EXPECT_EQ(Current(), "HKEY_USER_ROOT");
  EXPECT_NE(Item({"ZOL_REGISTRY", "HKEY_USER_ROOT", "U2"}), nullptr);
  EXPECT_EQ(Item(kUserU), nullptr);
}

TEST_F(RenamesTest, AWritableSystemRegistryIsRenamedInItsOwnLayer) {
  AddKeys("[HKEY_SYSTEM_ROOT\\S]\n\"a\"=signed:1\n[HKEY_USER_ROOT\\S]\n\"b\"=signed:2\n");
  host().area<sim::Registry>().SetWritable(sim::RegistryView::System, true);
  Expand(kSystem);
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "S"});
  Steps(Typed("S2"));
  Type("RENAMEKEY");
  EXPECT_EQ(Key("HKEY_SYSTEM_ROOT\\S2"), "[HKEY_SYSTEM_ROOT\\S2]\n\"a\"=signed:1\n");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\S"), "[HKEY_USER_ROOT\\S]\n\"b\"=signed:2\n");
  // Read-only again, it is refused before anything is asked.
  host().area<sim::Registry>().SetWritable(sim::RegistryView::System, false);
  Select(kUser);
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "S2"});
  Steps("answer ok");
  Type("RENAMEKEY");
  EXPECT_EQ(BoxesWith("cannot be renamed: the registry that holds it is read-only"), 1u);
}

TEST_F(RenamesTest, ANameWithTheSeparatorIsRefused) {
  const std::string before = Export();
  const std::string refused = "type \"a\\b\" in entry#1\npress \"OK\"\nanswer ok\npress \"Cancel\"\n";
  Steps(refused + refused);
  Type("NEWKEY");
  Type("RENAMEKEY");
  SelectRow("v");
  Steps(refused);
  Type("RENAMEVAL");
  EXPECT_EQ(Export(), before);
  EXPECT_EQ(BoxesWith("cannot contain a backslash"), 3u);
}

// A label edit renames what was edited, whichever item or row is current: the user's U
// while the system's U is, the row w while v is selected.  The top node, the roots and a
// subkey's row rename nothing, whatever key or value is named like them.
TEST_F(RenamesTest, ALabelEditRenamesTheEditedItemAndNoOther) {
  AddKeys("[U]\n\"s\"=signed:9\n[HKEY_USER_ROOT\\ZOL_REGISTRY]\n[HKEY_USER_ROOT\\U]\n\"sub\"=signed:4\n");
  host().area<sim::Registry>().SetWritable(sim::RegistryView::System, true);
  const Path systemU{"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "U"};
  Expand(kSystem);
  Select(systemU);
  auto edit = [&](const Path& path, const std::string& label) {
    Fire(TreeEventRenamed, path, {AttrStr(0, label.data(), static_cast<int64_t>(label.size()))});
  };
  edit(kUserU, "X");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\X"), "[HKEY_USER_ROOT\\X]\n\"v\"=signed:1\n\"w\"=signed:2\n\"sub\"=signed:4\n"
                                    "[HKEY_USER_ROOT\\X\\sub]\n");
  EXPECT_EQ(Key("HKEY_SYSTEM_ROOT\\U"), "[HKEY_SYSTEM_ROOT\\U]\n\"s\"=signed:9\n");

  const std::string before = Export();
  Steps("answer ok\nanswer ok\nanswer ok");
  for (const Path& refused : {zoltest::kTop, kSystem, kUser}) edit(refused, "Y");
  EXPECT_EQ(Export(), before);
  EXPECT_EQ(BoxesWith("Select a key or value that can be renamed."), 3u);
  EXPECT_EQ(host().CallCount<host::svc::HostRegistryRenameKey>(), 1);

  const Path userX{"ZOL_REGISTRY", "HKEY_USER_ROOT", "X"};
  Select(userX);
  auto editRow = [&](const std::string& row, const std::string& name) {
    controls().FireNode(*List(), TreeEventRenamed, Row(row),
                        {AttrPtr(0, nullptr), AttrStr(0, name.data(), static_cast<int64_t>(name.size()))});
  };
  SelectRow("v");
  editRow("w", "z");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\X"), "[HKEY_USER_ROOT\\X]\n\"v\"=signed:1\n\"z\"=signed:2\n\"sub\"=signed:4\n"
                                    "[HKEY_USER_ROOT\\X\\sub]\n");
  // The subkey's row comes first: the value named like it is the other row.
  SelectRow("v");
  Steps("answer ok");
  editRow("sub", "t");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\X"), "[HKEY_USER_ROOT\\X]\n\"v\"=signed:1\n\"z\"=signed:2\n\"sub\"=signed:4\n"
                                    "[HKEY_USER_ROOT\\X\\sub]\n");
  EXPECT_EQ(BoxesWith("Select a key or value that can be renamed."), 4u);
}

TEST_F(RenamesTest, TheMergedViewRenamesOnlyTheUsersCopy) {
  OpenMerged(
      "[HKEY_SYSTEM_ROOT\\B]\n\"s\"=signed:1\n[HKEY_USER_ROOT\\B]\n\"s\"=signed:3\n"
      "[HKEY_SYSTEM_ROOT\\C]\n\"t\"=signed:1\n");
  Select({"ZOL_REGISTRY", "C"});
  SelectRow("t");
  Steps("answer ok");
  Type("RENAMEVAL");
  EXPECT_EQ(BoxesWith("The value is only in the system registry."), 1u);
  Steps("answer ok");
  Type("RENAMEKEY");
  EXPECT_EQ(BoxesWith("cannot be renamed"), 1u);
  Select({"ZOL_REGISTRY", "B"});
  Steps("answer ok\n" + Typed("B2"));
  Type("RENAMEKEY");
  EXPECT_EQ(BoxesWith("The key is in the system registry too."), 1u);
  EXPECT_EQ(Key("HKEY_USER_ROOT\\B2"), "[HKEY_USER_ROOT\\B2]\n\"s\"=signed:3\n");
  EXPECT_NE(Key("HKEY_SYSTEM_ROOT\\B"), "");
}

}  // namespace
