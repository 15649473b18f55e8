// Copy and paste of keys and values: what lands where, the question before anything is
// replaced, an empty copy, a copy into the copied key's own subtree, and a key whose name
// begins with a root's.
#include <string>

#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using Path = zoltest::RegeditPath;
using zoltest::kUser;

using zoltest::kUserU;
const Path kT{"ZOL_REGISTRY", "HKEY_USER_ROOT", "T"};
const Path kUSub{"ZOL_REGISTRY", "HKEY_USER_ROOT", "U", "sub"};

class CopyPasteTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    AddKeys(
        "[HKEY_USER_ROOT\\U]\n\"v\"=signed:1\n\"w\"=signed:2\n"
        "[HKEY_USER_ROOT\\U\\sub]\n\"deep\"=signed:5\n"
        "[HKEY_USER_ROOT\\T]\n");
    ASSERT_EQ(Open(), 0);
    Expand(kUser);
    Select(kUserU);
  }
  void Unselect() { controls().Select(*List(), {}); }
};

TEST_F(CopyPasteTest, AValueGoesOntoTheSelectedRowOrUnderItsOwnName) {
  SelectRow("v");
  Type("COPYVAL");
  // Onto the selected value, after the question: its data under its own name.
  SelectRow("w");
  Steps("answer ok");
  Type("REGPASTE");
  EXPECT_EQ(BoxesWith("An item of that name exists already."), 1u);
  EXPECT_EQ(Key("HKEY_USER_ROOT\\U"),
            "[HKEY_USER_ROOT\\U]\n\"v\"=signed:1\n\"w\"=signed:1\n[HKEY_USER_ROOT\\U\\sub]\n\"deep\"=signed:5\n");
  EXPECT_EQ(Rows()[2], (std::pair<std::string, std::string>{"w", "1"}));
  // Into another key with no row selected: under its own name.
  Select(kT);
  Unselect();
  Type("REGPASTE");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\T"), "[HKEY_USER_ROOT\\T]\n\"v\"=signed:1\n");
  // Cancel keeps what is there; the buffer stays for another paste.
  Select(kUserU);
  SelectRow("w");
  Steps("answer cancel");
  const std::string before = Export();
  Type("REGPASTE");
  EXPECT_EQ(Export(), before);
}

TEST_F(CopyPasteTest, ACopyOfNothingEmptiesTheBuffer) {
  SelectRow("v");
  Type("COPYVAL");
  Unselect();
  Type("COPYVAL");
  Select(kT);
  const std::string before = Export();
  Type("REGPASTE");
  EXPECT_EQ(Export(), before);
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(CopyPasteTest, ASubkeyRowIsCopiedUnlessTheTreesMenuAsks) {
  SelectRow("sub");
  Type("COPYKEY");
  Select(kT);
  Type("REGPASTE");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\T"), "[HKEY_USER_ROOT\\T]\n[HKEY_USER_ROOT\\T\\sub]\n\"deep\"=signed:5\n");
  // The roots are read again: T shows its new subkey.
  Expand(kT);
  EXPECT_NE(Item({"ZOL_REGISTRY", "HKEY_USER_ROOT", "T", "sub"}), nullptr);
  // From the tree's menu the current key is copied, whatever row is selected.
  Select(kUserU);
  SelectRow("sub");
  zolzu2::RegeditCopyItem(control_, 0, 1);
  Select(kT);
  zolzu2::RegeditPasteItem(control_, 1);
  EXPECT_NE(Key("HKEY_USER_ROOT\\T\\U\\sub"), "");
}

// The top node stands for no key: it is refused, and the copy buffer is left empty.
TEST_F(CopyPasteTest, TheTopNodeIsNotCopied) {
  SelectRow("v");
  Type("COPYVAL");
  Select(zoltest::kTop);
  Unselect();
  Steps("answer ok");
  Type("COPYKEY");
  EXPECT_EQ(BoxesWith("This item cannot be copied."), 1u);
  Select(kT);
  Unselect();
  const std::string before = Export();
  Type("REGPASTE");
  EXPECT_EQ(Export(), before);
}

TEST_F(CopyPasteTest, AKeyThatExistsIsMergedAfterTheQuestion) {
  AddKeys("[HKEY_USER_ROOT\\T\\sub]\n\"deep\"=signed:7\n\"own\"=signed:8\n");
  SelectRow("sub");
  Type("COPYKEY");
  Select(kT);
  Unselect();
  Steps("answer cancel");
  const std::string before = Export();
  Type("REGPASTE");
  EXPECT_EQ(Export(), before);
  Steps("answer ok");
  Type("REGPASTE");
  EXPECT_EQ(BoxesWith("A key of that name exists already where it is pasted."), 2u);
  EXPECT_EQ(Key("HKEY_USER_ROOT\\T\\sub"), "[HKEY_USER_ROOT\\T\\sub]\n\"deep\"=signed:5\n\"own\"=signed:8\n");
}

TEST_F(CopyPasteTest, AKeyPastedIntoItsOwnSubtreeIsRefused) {
  Type("COPYKEY");
  Expand(kUserU);
  Select(kUSub);
  Steps("answer ok");
  const std::string before = Export();
  Type("REGPASTE");
  EXPECT_EQ(Export(), before);
  EXPECT_EQ(BoxesWith("The registry refuses to change a root key"), 1u);
}

TEST_F(CopyPasteTest, AKeyNamedLikeARootCopiesAsItself) {
  // In the merged view, a key below the root whose name begins with a root's, and a value
  // of the root's own of the same name as one of its values.
  AddKeys(
      "[HKEY_USER_ROOT\\CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:2\n"
      "[HKEY_USER_ROOT]\n\"x\"=signed:100\n"
      "[HKEY_USER_ROOT\\HKEY_SYSTEM_ROOT_OLD]\n\"x\"=signed:1\n");
  Recreate();
  ASSERT_EQ(Open(), 0);
  const Path old{"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT_OLD"};
  Select(old);
  Type("COPYKEY");
  Select({"ZOL_REGISTRY", "T"});
  Type("REGPASTE");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\T"),
            "[HKEY_USER_ROOT\\T]\n[HKEY_USER_ROOT\\T\\HKEY_SYSTEM_ROOT_OLD]\n\"x\"=signed:1\n");
  Select(old);
  SelectRow("x");
  Type("COPYVAL");
  Select({"ZOL_REGISTRY", "T"});
  Unselect();
  Type("REGPASTE");
  EXPECT_EQ(Key("HKEY_USER_ROOT\\T"), "[HKEY_USER_ROOT\\T]\n\"x\"=signed:1\n"
                                      "[HKEY_USER_ROOT\\T\\HKEY_SYSTEM_ROOT_OLD]\n\"x\"=signed:1\n");
  // The merged registry itself is not copied whole.
  Select({"ZOL_REGISTRY"});
  Unselect();
  Steps("answer ok");
  Type("COPYKEY");
  EXPECT_EQ(BoxesWith("This item cannot be copied."), 1u);
}

}  // namespace
