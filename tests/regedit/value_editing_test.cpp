// Creating and changing values through their dialogs: a new value never overwrites one of
// its name, texts that do not fit the type come back cleared or as they were, and
// opening a value and pressing OK leaves every byte of it as it was.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "host/fields.h"
#include "module/host_calls.h"
#include "module/item_state.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using Path = zoltest::RegeditPath;
using zoltest::kUser;

using zoltest::kUserU;

struct Stored {
  Status status = 0;
  int32_t type = 0;
  std::string bytes;
  bool operator==(const Stored&) const = default;
};

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

class ValueEditingTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    AddKeys("[HKEY_USER_ROOT\\U]\n\"v\"=signed:1\n\"@\"=string:\"first\"\n\"big\"=string:\"" + std::string(100, 'b') +
            "\"\n");
    ASSERT_EQ(Open(), 0);
    Expand(kUser);
    Select(kUserU);
  }
  RegeditKeyNode* node() { return Node(kUserU); }

  Stored Read(const std::string& name) {
    Stored s;
    uint32_t key = 0;
    EXPECT_EQ(HostRegistryOpenKey(zolzu2::Session(), RegistryRootUser, "U", 1, &key), 0);
    int32_t length = 0;
    s.status = HostRegistryQueryValue(zolzu2::Session(), key, name.data(), static_cast<int32_t>(name.size()), &s.type,
                                      nullptr, &length, RegistryReadFlags, 0);
    if (s.status == 0) {
      s.bytes.resize(static_cast<size_t>(length));
      s.status = HostRegistryQueryValue(zolzu2::Session(), key, name.data(), static_cast<int32_t>(name.size()),
                                        &s.type, s.bytes.data(), &length, RegistryReadFlags, 0);
    }
    HostRegistryCloseKey(zolzu2::Session(), key);
    return s;
  }
  void Write(const std::string& name, int32_t type, const std::string& bytes) {
    uint32_t key = 0;
    ASSERT_EQ(HostRegistryOpenKey(zolzu2::Session(), RegistryRootUser, "U", 1, &key), 0);
    EXPECT_EQ(HostRegistrySetValue(zolzu2::Session(), key, name.data(), static_cast<int32_t>(name.size()), type,
                                   bytes.data(), static_cast<int32_t>(bytes.size()), 0),
              0);
    HostRegistryCloseKey(zolzu2::Session(), key);
  }

  // A new value of the type through the editing, as the menus ask for one.
  Status New(int32_t type, int32_t flags = zolzu2::RegeditEditNew) {
    char name[RegeditTextBuffer] = {};
    std::string data(8192, '\0');
    int32_t size = type == RegistryBinary ? 8192 : type == RegistryDouble ? 35 : type >= 4 && type <= 5 ? 14 : 256;
    int32_t accepted = 0;
    return zolzu2::RegeditEditValue(frame(), node(), "New Value", name, data.data(), &size, type, flags, &accepted);
  }
  // The value of that row changed through its dialog.
  Status Modify(const std::string& row, int32_t* accepted = nullptr) {
    zolzu2::RegeditFillValueList(control_, node());
    const int32_t number = controls().RowByText(*List(), row);
    EXPECT_NE(number, 0) << row;
    controls().Select(*List(), {number});
    int32_t ignored = 0;
    return zolzu2::RegeditModifyValue(control_, node(), accepted ? accepted : &ignored);
  }
};

TEST_F(ValueEditingTest, ANewValueNeverOverwritesOneOfItsName) {
  // "v" fits the probe; "big" does not.  Each time the dialog comes back without a name,
  // which OK then asks for.
  for (const char* name : {"v", "big"}) {
    const Stored before = Read(name);
    Steps("type \"" + std::string(name) + "\" in entry#1\ntype \"x\" in entry#2\npress \"OK\"\nanswer ok\n" +
          "press \"OK\"\nanswer ok\npress \"Cancel\"");
    EXPECT_EQ(New(RegistryString), 0);
    EXPECT_EQ(Read(name), before) << name;
  }
  EXPECT_EQ(BoxesWith("A value of that name exists already"), 2u);
  EXPECT_EQ(BoxesWith("Enter a name for the value."), 2u);
  // A free name is written, and the menu items of values enabled.
  Steps("type \"w\" in entry#1\ntype \"x\" in entry#2\npress \"OK\"");
  EXPECT_EQ(New(RegistryString), 0);
  EXPECT_EQ(Read("w"), (Stored{0, RegistryString, "x"}));
  EXPECT_EQ(Grey(2709), 0);
}

// A refused entry comes back with the focus on what to put right: the name of a new value
// whose name is taken, the data that did not fit, of a new value or a modified one.
TEST_F(ValueEditingTest, ARefusedEntryComesBackWithTheFocusOnWhatToPutRight) {
  const int32_t five = 5, seven = 7;
  Steps("type \"v\" in entry#1\ntype \"x\" in entry#2\npress \"OK\"\nanswer ok\ntype \"w\"\npress \"OK\"");
  EXPECT_EQ(New(RegistryString), 0);
  EXPECT_EQ(Read("w"), (Stored{0, RegistryString, "x"}));
  Steps("type \"i\" in entry#1\ntype \"1,5\" in entry#2\npress \"OK\"\nanswer ok\ntype \"5\"\npress \"OK\"");
  EXPECT_EQ(New(RegistrySigned), 0);
  EXPECT_EQ(Read("i"), (Stored{0, RegistrySigned, Bytes(&five, 4)}));
  Steps("type \"1,5\" in entry#2\npress \"OK\"\nanswer ok\ntype \"7\"\npress \"OK\"");
  EXPECT_EQ(Modify("v"), 0);
  EXPECT_EQ(Read("v"), (Stored{0, RegistrySigned, Bytes(&seven, 4)}));
}

// Deleting a key's last value greys the value items by itself, with no list filled again.
TEST_F(ValueEditingTest, DeletingTheLastValueGreysTheValueItems) {
  for (const char* row : {"v", "(Default)", "big"}) {
    zolzu2::RegeditFillValueList(control_, node());
    controls().Select(*List(), {controls().RowByText(*List(), row)});
    zolzu2::YUGRITM(frame(), 2709, 0);
    Steps("answer ok");
    int32_t accepted = 0;
    EXPECT_EQ(zolzu2::RegeditDeleteValue(control_, node(), &accepted), 0);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(Grey(2709), std::string(row) == "big" ? 1 : 0) << row;
  }
}

TEST_F(ValueEditingTest, AStringsNameTakesNoBackslashALinksDoes) {
  Steps("type \"a\\b\" in entry#1\ntype \"x\" in entry#2\npress \"OK\"\nanswer ok\npress \"Cancel\"");
  EXPECT_EQ(New(RegistryString), 0);
  EXPECT_EQ(Read("a\\b").status, StatusValueNotFound);
  EXPECT_EQ(BoxesWith("cannot contain a backslash"), 1u);
  Steps("type \"a\\b\" in entry#1\ntype \"x\" in entry#2\npress \"OK\"");
  EXPECT_EQ(New(RegistryLink), 0);
  EXPECT_EQ(Read("a\\b"), (Stored{0, RegistryLink, "x"}));
}

TEST_F(ValueEditingTest, TextsThatDoNotFitTheTypeComeBackCleared) {
  struct Case {
    int32_t type;
    const char* name;
    const char* typed;  // rejected; OK on the cleared field then writes the empty text's value
    Stored stored;
  };
  const int32_t five = 5;
  const double half = 0.5;
  const Case cases[] = {
      {RegistryBinary, "b", "1 2", {0, RegistryBinary, ""}},
      {RegistryBinary, "b3", "012", {0, RegistryBinary, ""}},
      {RegistrySigned, "i", "1,5", {0, 0, ""}},
      {RegistryDouble, "d", "1,5", {0, 0, ""}},
  };
  for (const Case& c : cases) {
    Steps("type \"" + std::string(c.name) + "\" in entry#1\ntype \"" + c.typed + "\" in entry#2\npress \"OK\"\n" +
          "answer ok\npress \"OK\"" + (c.stored.type ? "" : "\nanswer ok\npress \"Cancel\""));
    New(c.type);
    Stored expected = c.stored;
    if (!expected.type) expected.status = StatusValueNotFound;
    EXPECT_EQ(Read(c.name), expected) << c.name;
  }
  EXPECT_EQ(BoxesWith("The value data is not valid"), 6u);
  // And what fits is written in the registry's form.
  Steps("type \"p\" in entry#1\ntype \"01 02,0a\" in entry#2\npress \"OK\"\n"
        "type \"i\" in entry#1\ntype \"5\" in entry#2\npress \"OK\"\n"
        "type \"d\" in entry#1\ntype \"5e-1\" in entry#2\npress \"OK\"");
  New(RegistryBinary);
  New(RegistrySigned);
  New(RegistryDouble);
  EXPECT_EQ(Read("p"), (Stored{0, RegistryBinary, "\x01\x02\x0a"}));
  EXPECT_EQ(Read("i"), (Stored{0, RegistrySigned, Bytes(&five, 4)}));
  EXPECT_EQ(Read("d"), (Stored{0, RegistryDouble, Bytes(&half, 8)}));
}

TEST_F(ValueEditingTest, OkWithoutTypingLeavesEveryByteAsItWas) {
  std::mt19937 random(54);
  auto randomBytes = [&](size_t n, int from) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(std::uniform_int_distribution<int>(from, 255)(random));
    return s;
  };
  std::vector<std::pair<int32_t, std::string>> values;
  for (size_t n : {size_t{0}, size_t{1}, size_t{300}, size_t{5000}, size_t{65536}}) {
    values.emplace_back(RegistryBinary, randomBytes(n, 0));
    values.emplace_back(RegistryString, randomBytes(n, 1));  // a field holds no zero byte
    values.emplace_back(RegistryLink, randomBytes(n, 1));
  }
  values.emplace_back(RegistryString, "ends with blanks   ");
  for (double d : {-0.0, 1e-40, 1e40, 4.9e-324, 2.2250738585072009e-308, std::numeric_limits<double>::max(),
                   -std::numeric_limits<double>::max(), 0.1, 1.0 / 3})
    values.emplace_back(RegistryDouble, Bytes(&d, 8));
  for (int32_t i : {0, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    values.emplace_back(RegistrySigned, Bytes(&i, 4));
  for (uint32_t u : {0u, 7u, 2147483647u}) values.emplace_back(RegistryUnsigned, Bytes(&u, 4));

  auto roundTrip = [&](int32_t type, const std::string& bytes) {
    Write("r", type, bytes);
    Steps("press \"OK\"");
    int32_t accepted = 0;
    EXPECT_EQ(Modify("r", &accepted), 0) << type << " of " << bytes.size();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(Read("r"), (Stored{0, type, bytes})) << type << " of " << bytes.size();
  };
  for (const auto& [type, bytes] : values) roundTrip(type, bytes);
  // Unsigned values in hexadecimal, the largest too.
  view_.viewHex = 1;
  for (uint32_t u : {0u, 4294967295u}) roundTrip(RegistryUnsigned, Bytes(&u, 4));
}

TEST_F(ValueEditingTest, ALargeUnsignedInDecimalMustBeRetyped) {
  const uint32_t largest = 4294967295u;
  Write("r", RegistryUnsigned, Bytes(&largest, 4));
  Steps("press \"OK\"\nanswer ok\npress \"Cancel\"");
  EXPECT_EQ(Modify("r"), 0);
  EXPECT_EQ(BoxesWith("The value data is not valid"), 1u);
  EXPECT_EQ(Read("r"), (Stored{0, RegistryUnsigned, Bytes(&largest, 4)}));
  // Retyped in decimal it saves.
  const uint32_t three = 3000000000u;
  Steps("type \"3000000000\" in entry#2\npress \"OK\"");
  EXPECT_EQ(Modify("r"), 0);
  EXPECT_EQ(Read("r"), (Stored{0, RegistryUnsigned, Bytes(&three, 4)}));
}

TEST_F(ValueEditingTest, ARefusedChangeComesBackWithTheCallersText) {
  // Refused once: the dialog is back with "first", which OK then writes.
  host().FailService<host::svc::HostRegistrySetValue>(1, StatusRegistryReadOnly);
  Steps("type \"second\" in entry#2\npress \"OK\"\nanswer ok\npress \"OK\"");
  EXPECT_EQ(Modify("(Default)"), 0);
  EXPECT_EQ(Read("@"), (Stored{0, RegistryString, "first"}));
  EXPECT_EQ(BoxesWith("The registry is read-only."), 1u);
  // Refused, then cancelled: nothing written, and the failure told.
  host().FailService<host::svc::HostRegistrySetValue>(1, StatusRegistryReadOnly);
  Steps("type \"second\" in entry#2\npress \"OK\"\nanswer ok\npress \"Cancel\"\nanswer ok");
  EXPECT_LT(Modify("(Default)"), 0);
  EXPECT_EQ(Read("@"), (Stored{0, RegistryString, "first"}));
  EXPECT_EQ(BoxesWith("The value could not be changed."), 1u);
  // "(Default)" stands for "@".
  Steps("type \"second\" in entry#2\npress \"OK\"");
  EXPECT_EQ(Modify("(Default)"), 0);
  EXPECT_EQ(Read("@"), (Stored{0, RegistryString, "second"}));
}

// An unsigned value opened in hexadecimal, switched to decimal and refused: the dialog is
// back with the saved text in the base it is written in, so that OK then writes it.
TEST_F(ValueEditingTest, ARefusedChangeComesBackInTheBaseOfItsText) {
  view_.viewHex = 1;
  const uint32_t ten = 10, eleven = 11;
  Write("r", RegistryUnsigned, Bytes(&ten, 4));
  host().FailService<host::svc::HostRegistrySetValue>(1, StatusRegistryReadOnly);
  Steps("select 2 in radio#1\ntype \"11\" in entry#2\npress \"OK\"\nanswer ok\npress \"OK\"");
  EXPECT_EQ(Modify("r"), 0);
  EXPECT_EQ(BoxesWith("The registry is read-only."), 1u);
  EXPECT_EQ(BoxesWith("The value data is not valid"), 0u);
  EXPECT_EQ(Read("r"), (Stored{0, RegistryUnsigned, Bytes(&ten, 4)}));
  // Once more, the second OK in decimal.
  host().FailService<host::svc::HostRegistrySetValue>(1, StatusRegistryReadOnly);
  Steps("select 2 in radio#1\ntype \"11\" in entry#2\npress \"OK\"\nanswer ok\nselect 2 in radio#1\n"
        "type \"11\" in entry#2\npress \"OK\"");
  EXPECT_EQ(Modify("r"), 0);
  EXPECT_EQ(Read("r"), (Stored{0, RegistryUnsigned, Bytes(&eleven, 4)}));
}

TEST_F(ValueEditingTest, AValueThatIsGoneOrNotSelectedIsNotEdited) {
  zolzu2::RegeditFillValueList(control_, node());
  controls().Select(*List(), {});
  Steps("answer ok");
  int32_t accepted = 0;
  EXPECT_EQ(zolzu2::RegeditModifyValue(control_, node(), &accepted), 1);
  EXPECT_EQ(BoxesWith("No value is selected."), 1u);
  // Deleted after the list was read: the host's answer is shown, no dialog opens.
  controls().Select(*List(), {controls().RowByText(*List(), "v")});
  uint32_t key = 0;
  ASSERT_EQ(HostRegistryOpenKey(zolzu2::Session(), RegistryRootUser, "U", 1, &key), 0);
  HostRegistryDeleteValue(zolzu2::Session(), key, "v", 1, 0);
  HostRegistryCloseKey(zolzu2::Session(), key);
  Steps("answer ok");
  EXPECT_EQ(zolzu2::RegeditModifyValue(control_, node(), &accepted), StatusValueNotFound);
  EXPECT_EQ(BoxesWith("The registry value was not found."), 1u);
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(node()->openKey, 0u);
  // A binary whose text would not fit a field is not opened either.
  const std::string huge(EntryFieldTextMax / 3 + 1, '\x5a');
  Write("h", RegistryBinary, huge);
  Steps("answer ok");
  EXPECT_EQ(Modify("h"), StatusValueTooLarge);
  EXPECT_EQ(BoxesWith("The registry value is larger"), 1u);
  // A string that holds a zero byte would be saved cut at it: it is not opened.
  const std::string zero("a\0b", 3);
  Write("z", RegistryString, zero);
  Steps("answer ok");
  EXPECT_EQ(Modify("z"), StatusFailed);
  EXPECT_EQ(BoxesWith("The value data is not valid"), 1u);
  EXPECT_EQ(Read("z"), (Stored{0, RegistryString, zero}));
}

}  // namespace
