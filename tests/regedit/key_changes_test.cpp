// New keys and the deletion of keys and values: what the prompt and the questions lead
// to in the registry, what the tree and the list show after, and that every Cancel
// leaves the registry as it was.
#include <string>

#include "simhost/registry/registry.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using Path = zoltest::RegeditPath;
using Lines = std::vector<std::string>;
using zoltest::kUser;

using zoltest::kUserU;
const Path kSub{"ZOL_REGISTRY", "HKEY_USER_ROOT", "U", "sub"};

class KeyChangesTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    AddKeys("[HKEY_USER_ROOT\\U]\n\"v\"=signed:1\n@=string:\"first\"\n[HKEY_USER_ROOT\\U\\sub]\n");
    ASSERT_EQ(Open(), 0);
    Expand(kUser);
    Select(kUserU);
  }
  // The merged view, with a key B that both registries hold and one only the user's has.
  void MergedView() {
    OpenMerged("[HKEY_SYSTEM_ROOT\\B]\n\"s\"=signed:1\n[HKEY_USER_ROOT\\B]\n\"u\"=signed:2\n\"s\"=signed:3\n");
    Select({"ZOL_REGISTRY", "B"});
  }
};

TEST_F(KeyChangesTest, ANewKeyShowsOnceAndAnExistingNameIsSaid) {
  Expand(kUserU);
  Steps("type \"sub\" in entry#1\npress \"OK\"\nanswer ok");
  Type("NEWKEY");
  EXPECT_EQ(BoxesWith("A key of that name exists already."), 1u);
  EXPECT_EQ(Item(kUserU)->flagA, 1);
  Expand(kUserU);
  EXPECT_EQ(Children(kUserU), Lines{"sub"});
  Steps("type \"new\" in entry#1\npress \"OK\"");
  Type("NEWKEY");
  EXPECT_NE(Key("HKEY_USER_ROOT\\U\\new"), "");
  // The list shows the new subkey at once; the tree once it is expanded, each child once.
  EXPECT_NE(controls().RowByText(*List(), "new"), 0);
  Expand(kUserU);
  EXPECT_EQ(Children(kUserU), (Lines{"new", "sub"}));
  // Deleting a subkey row reads the children again too.
  SelectRow("new");
  Steps("answer ok");
  Type("DELKEY");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U\\new"), "");
  Expand(kUserU);
  EXPECT_EQ(Children(kUserU), Lines{"sub"});
}

TEST_F(KeyChangesTest, BlanksInTheNameAreAskedAbout) {
  struct Case {
    const char* typed;
    const char* answer;
    const char* made;  // null: none
  };
  const Case cases[] = {
      {"  ", "no", nullptr},
      {"  ", "yes", "  "},
      {"x  ", "yes", "x"},
      {"y  ", "no", "y  "},
  };
  for (const Case& c : cases) {
    const std::string before = Export();
    Steps("type \"" + std::string(c.typed) + "\" in entry#1\npress \"OK\"\nanswer " + c.answer);
    Type("NEWKEY");
    if (c.made) EXPECT_NE(Key("HKEY_USER_ROOT\\U\\" + std::string(c.made)), "") << c.typed << c.answer;
    else EXPECT_EQ(Export(), before);
  }
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U\\x  "), "");
  EXPECT_EQ(BoxesWith("The name is only blanks."), 2u);
  EXPECT_EQ(BoxesWith("The name ends with blanks."), 2u);
}

TEST_F(KeyChangesTest, ANameThatDoesNotFitThePathOrHoldsTheSeparatorIsRefused) {
  // "U\" and the name: 254 characters fit, 255 do not, and nothing is cut.
  const std::string fits(RegistryPathMax - 2, 'f'), over(RegistryPathMax - 1, 'o');
  const std::string before = Export();
  Steps("type \"" + over + "\" in entry#1\npress \"OK\"\nanswer ok\n" +
        "type \"a\\b\" in entry#1\npress \"OK\"\nanswer ok\npress \"Cancel\"");
  Type("NEWKEY");
  EXPECT_EQ(Export(), before);
  EXPECT_EQ(BoxesWith("The path is too long."), 1u);
  EXPECT_EQ(BoxesWith("cannot contain a backslash"), 1u);
  Steps("type \"" + fits + "\" in entry#1\npress \"OK\"");
  Type("NEWKEY");
  EXPECT_NE(Key("HKEY_USER_ROOT\\U\\" + fits), "");
}

TEST_F(KeyChangesTest, TheDefaultRowDeletesTheUnnamedValue) {
  SelectRow("(Default)");
  Steps("answer ok");
  Type("DELVAL");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U"), "[HKEY_USER_ROOT\\U]\n\"v\"=signed:1\n[HKEY_USER_ROOT\\U\\sub]\n");
  EXPECT_EQ(BoxesWith("Do you want to remove it?"), 1u);
  // The last value greys the items of values.
  SelectRow("v");
  EXPECT_EQ(Grey(2709), 0);
  Steps("answer ok");
  Type("DELVAL");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U"), "[HKEY_USER_ROOT\\U]\n[HKEY_USER_ROOT\\U\\sub]\n");
  EXPECT_EQ(Grey(2709), 1);
}

TEST_F(KeyChangesTest, CancelOnEveryQuestionLeavesTheRegistry) {
  struct Case {
    const char* row;  // null: none selected
    const char* word;
  };
  const Case cases[] = {{"v", "DELVAL"}, {nullptr, "DELKEY"}, {"sub", "DELKEY"}};
  const std::string before = Export();
  for (const Case& c : cases) {
    controls().Select(*List(), {});
    if (c.row) SelectRow(c.row);
    Steps("answer cancel");
    Type(c.word);
    EXPECT_EQ(Export(), before) << c.word << " " << (c.row ? c.row : "");
  }
  // And the merged view's questions.
  MergedView();
  const std::string merged = Export();
  SelectRow("s");
  Steps("answer cancel");
  Type("DELVAL");
  Steps("answer cancel");
  Type("DELKEY");
  EXPECT_EQ(Export(), merged);
  EXPECT_EQ(BoxesWith("The value is in the system registry too."), 1u);
  EXPECT_EQ(BoxesWith("The key is in the system registry too."), 1u);
}

TEST_F(KeyChangesTest, ARemovalTheHostRefusesKeepsTheTree) {
  Expand(kUserU);
  Select(kSub);
  host().area<sim::Registry>().FailKeyPath("U\\sub");
  Steps("answer ok\nanswer ok");
  Type("DELKEY");
  EXPECT_NE(Item(kSub), nullptr);
  EXPECT_NE(Key("HKEY_USER_ROOT\\U\\sub"), "");
  EXPECT_EQ(BoxesWith("The operation failed."), 1u);
  // Accepted, the item goes with its key, and the list shows its parent.
  Steps("answer ok");
  Type("DELKEY");
  EXPECT_EQ(Item(kSub), nullptr);
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U\\sub"), "");
  EXPECT_EQ(Current(), "U");
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Rows()[0].first, "v");
}

TEST_F(KeyChangesTest, RootsAndTheTopNodeAreNotDeleted) {
  const std::string before = Export();
  for (const Path& path : {kUser, zoltest::kTop}) {
    Select(path);
    Steps("answer ok");
    Type("DELKEY");
  }
  EXPECT_EQ(Export(), before);
  EXPECT_EQ(BoxesWith("A root of the registry cannot be changed or deleted."), 2u);
}

TEST_F(KeyChangesTest, TheMergedViewDeletesOnlyTheUsersCopy) {
  MergedView();
  // The user's value goes, and the system's shows in its place; that one is not the
  // user's to delete.
  SelectRow("s");
  Steps("answer ok");
  Type("DELVAL");
  EXPECT_EQ(BoxesWith("The value is in the system registry too."), 1u);
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"s", "1"}, {"u", "2"}}));
  SelectRow("s");
  Steps("answer ok");
  Type("DELVAL");
  EXPECT_EQ(BoxesWith("The value is not in the user registry."), 1u);
  // The key: the user's copy goes, the item stays and shows the system's copy.
  Steps("answer ok");
  Type("DELKEY");
  EXPECT_EQ(BoxesWith("The key is in the system registry too."), 1u);
  EXPECT_EQ(Key("HKEY_USER_ROOT\\B"), "");
  EXPECT_NE(Item({"ZOL_REGISTRY", "B"}), nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"s", "1"}}));
  // Now only the system holds it.
  Steps("answer ok");
  Type("DELKEY");
  EXPECT_EQ(BoxesWith("The key is not in the user registry."), 1u);
  EXPECT_NE(Key("HKEY_SYSTEM_ROOT\\B"), "");
}

}  // namespace
