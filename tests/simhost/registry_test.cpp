// The registry services as the module calls them.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/simhost/registry_support.h"

namespace {

using namespace zoltest;
using sim::RegistryView;

// System keys A (values One, Shared) and B; the user layer shadows Shared, adds C and a
// value of its own, and holds its copy of B.
constexpr char kLayers[] = R"(ZOLXREG 1
[HKEY_SYSTEM_ROOT\Top\A]
"One"=signed:1
"Shared"=string:"system"
[HKEY_SYSTEM_ROOT\Top\B]
[HKEY_USER_ROOT\TOP\a]
"Own"=string:"user"
"SHARED"=string:"user wins"
[HKEY_USER_ROOT\Top\C]
[HKEY_USER_ROOT\Top\b]
)";

TEST_F(RegistryTest, SeedHoldsWhatTheFirstWindowsRead) {
  OpenedKey init(RegistryRootMerged, "CORE\\REGEDIT\\INIT");
  ASSERT_EQ(init.status(), 0);
  ValueRead viewtype = ReadValue(*init, "Viewtype", 4);
  EXPECT_EQ(viewtype.status, 0);
  EXPECT_EQ(viewtype.type, RegistrySigned);
  EXPECT_EQ(viewtype.data, Signed(1));

  OpenedKey sizes(RegistryRootMerged, "CORE\\WINDOWS\\SIZES\\Registry Sub-Dialog");
  EXPECT_EQ(ReadValue(*sizes, "NUMCOLS", 4).data, Signed(60));

  OpenedKey global(RegistryRootMerged, "CORE\\EXPLORER\\NEW\\GLOBAL");
  int32_t subkeys = -1;
  ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), *global, &subkeys, nullptr, nullptr, nullptr, nullptr, 32), 0);
  EXPECT_EQ(subkeys, 2);
  OpenedKey first(*global, SubkeyName(*global, 0));
  EXPECT_EQ(ReadValue(*first, "Name").data, "Library");

  // The seed is the system's, but for a favourite folder and a file-type icon of the user's.
  const std::string user = Dump(RegistryView::User);
  const size_t folder = user.find("[HKEY_USER_ROOT\\CORE\\EXPLORER\\FOLDERS\\EXPLORER1]");
  const size_t icon = user.find("[HKEY_USER_ROOT\\CORE\\EXPLORER\\ICONS\\FILES\\ZOL]");
  ASSERT_NE(folder, std::string::npos);
  ASSERT_NE(icon, std::string::npos);
  // Only their ancestors stand before them.
  EXPECT_EQ(user.rfind("[HKEY"), std::max(folder, icon));
  uint32_t flags = 0;
  EXPECT_EQ(HostRegistryKeyFlags(Caller(), RegistryRootSystem, &flags), 0);
  EXPECT_EQ(flags, RegistryReadOnly);
  EXPECT_EQ(HostRegistryKeyFlags(Caller(), RegistryRootMerged, &flags), 0);
  EXPECT_EQ(flags, RegistryWritable);
}

TEST_F(RegistryTest, MergedViewShowsTheUnionSystemOrderFirst) {
  Load(kLayers);
  OpenedKey top(RegistryRootMerged, "top");
  EXPECT_EQ(SubkeyName(*top, 0), "A");  // the system's spelling
  EXPECT_EQ(SubkeyName(*top, 1), "B");
  EXPECT_EQ(SubkeyName(*top, 2), "C");
  char name[8];
  int32_t length = sizeof name;
  EXPECT_EQ(HostRegistryEnumKey(Caller(), *top, 3, name, &length, 32), StatusNoMoreEntries);

  OpenedKey a(*top, "a");
  EXPECT_EQ(ValueName(*a, 0), "One");
  EXPECT_EQ(ValueName(*a, 1), "Shared");
  EXPECT_EQ(ValueName(*a, 2), "Own");
  EXPECT_EQ(ReadValue(*a, "shared").data, "user wins");

  // Exact counts over the union: 3 values, longest name "Shared", longest data "user wins".
  int32_t info[5];
  ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), *a, &info[0], &info[1], &info[2], &info[3], &info[4], 32), 0);
  EXPECT_EQ(std::vector<int32_t>(info, info + 5), (std::vector<int32_t>{0, 0, 3, 6, 9}));

  // Each root on its own, reached by id or by its label below the merged root.
  OpenedKey systemA(RegistryRootMerged, "HKEY_SYSTEM_ROOT\\Top\\A");
  EXPECT_EQ(ReadValue(*systemA, "Shared").data, "system");
  EXPECT_EQ(ReadValue(*systemA, "Own").status, StatusValueNotFound);
  OpenedKey userRoot(RegistryRootMerged, "HKEY_USER_ROOT");
  EXPECT_EQ(*userRoot, RegistryRootUser);
  OpenedKey systemRoot(RegistryRootSystem, "hkey_system_root");
  EXPECT_EQ(*systemRoot, RegistryRootSystem);
  // The labels are reserved at the top of each root.
  uint32_t key = 7;
  EXPECT_EQ(HostRegistryOpenKey(Caller(), RegistryRootSystem, "HKEY_USER_ROOT", 14, &key), StatusRegistryInvalid);
  EXPECT_EQ(key, 0u);
  double disposition = 0;
  EXPECT_EQ(HostRegistryCreateKey(Caller(), RegistryRootUser, "HKEY_SYSTEM_ROOT", 16, &key, &disposition, 0),
            StatusRegistryInvalid);
}

TEST_F(RegistryTest, WritesThroughTheMergedViewGoToTheUser) {
  Load(kLayers);
  OpenedKey b(RegistryRootMerged, "Top\\B");
  ASSERT_EQ(WriteValue(*b, "New", RegistryString, "x"), 0);
  OpenedKey systemB(RegistryRootSystem, "Top\\B");
  EXPECT_EQ(ReadValue(*systemB, "New").status, StatusValueNotFound);

  // A key only the system holds gets a user copy, spelled as the system spells it.
  Load("ZOLXREG 1\n[HKEY_SYSTEM_ROOT\\Only\\Here]\n");
  uint32_t created = 0;
  double disposition = 0;
  ASSERT_EQ(HostRegistryCreateKey(Caller(), RegistryRootMerged, "only\\here", 9, &created, &disposition, 0), 0);
  EXPECT_EQ(disposition, RegistryKeyExisted);  // and no copy is made until something is written
  HostRegistryCloseKey(Caller(), created);
  EXPECT_EQ(Dump(RegistryView::User), "ZOLXREG 1\n");
  OpenedKey here(RegistryRootMerged, "ONLY\\HERE");
  ASSERT_EQ(WriteValue(*here, "v", RegistrySigned, Signed(5)), 0);
  EXPECT_EQ(Dump(RegistryView::User),
            "ZOLXREG 1\n\n[HKEY_USER_ROOT\\Only]\n\n[HKEY_USER_ROOT\\Only\\Here]\n\"v\"=signed:5\n");

  // Deletes act on the user layer only: a value the system holds stays.
  Load(kLayers);
  OpenedKey a(RegistryRootMerged, "Top\\A");
  EXPECT_EQ(HostRegistryDeleteValue(Caller(), *a, "One", 3, 0), StatusValueNotFound);
  EXPECT_EQ(HostRegistryDeleteValue(Caller(), *a, "Shared", 6, 0), 0);
  EXPECT_EQ(ReadValue(*a, "Shared").data, "system");
}

TEST_F(RegistryTest, NamesIgnoreCaseButKeepTheirSpelling) {
  Load("ZOLXREG 1\n");
  uint32_t key = 0;
  double disposition = 0;
  ASSERT_EQ(HostRegistryCreateKey(Caller(), RegistryRootUser, "Mixed\\Case", 10, &key, &disposition, 0), 0);
  EXPECT_EQ(disposition, RegistryKeyCreated);
  ASSERT_EQ(WriteValue(key, "First", RegistryString, "1"), 0);
  ASSERT_EQ(WriteValue(key, "Second", RegistryString, "2"), 0);
  ASSERT_EQ(WriteValue(key, "FIRST", RegistryString, "one"), 0);  // an overwrite keeps place and spelling
  EXPECT_EQ(ValueName(key, 0), "First");
  EXPECT_EQ(ReadValue(key, "first").data, "one");
  HostRegistryCloseKey(Caller(), key);

  ASSERT_EQ(HostRegistryCreateKey(Caller(), RegistryRootUser, "MIXED\\CASE", 10, &key, &disposition, 0), 0);
  EXPECT_EQ(disposition, RegistryKeyExisted);
  HostRegistryCloseKey(Caller(), key);
  OpenedKey mixed(RegistryRootUser, "mixed");
  EXPECT_EQ(SubkeyName(*mixed, 0), "Case");

  // Blanks count: "Case " is another key.
  ASSERT_EQ(HostRegistryCreateKey(Caller(), *mixed, "Case ", 5, &key, &disposition, 0), 0);
  EXPECT_EQ(disposition, RegistryKeyCreated);
  HostRegistryCloseKey(Caller(), key);
}

TEST_F(RegistryTest, PathsAndNamesAreRefusedNotCut) {
  Load("ZOLXREG 1\n");
  std::string longest(RegistryNameMax, 'n');
  std::string deep = std::string(200, 'a') + "\\" + std::string(53, 'b');  // 254 bytes
  struct Case {
    std::string path;
    Status status;
  };
  const Case cases[] = {
      {"A\\B", 0},
      {deep, 0},
      {deep + "b", StatusRegistryInvalid},
      {"A\\\\B", StatusRegistryInvalid},
      {"\\A", StatusRegistryInvalid},
      {"A\\", StatusRegistryInvalid},
      {std::string("A\0B", 3), StatusRegistryInvalid},
  };
  for (const Case& c : cases) {
    uint32_t key = 0;
    double disposition = 0;
    EXPECT_EQ(HostRegistryCreateKey(Caller(), RegistryRootUser, c.path.data(), Len(c.path), &key, &disposition, 0),
              c.status)
        << c.path;
    if (key) HostRegistryCloseKey(Caller(), key);
  }
  // Nothing was made of the refused paths.
  EXPECT_EQ(Dump(RegistryView::User), "ZOLXREG 1\n\n[HKEY_USER_ROOT\\A]\n\n[HKEY_USER_ROOT\\A\\B]\n\n"
                                      "[HKEY_USER_ROOT\\" + std::string(200, 'a') + "]\n\n"
                                      "[HKEY_USER_ROOT\\" + deep + "]\n");

  OpenedKey a(RegistryRootUser, "A");
  EXPECT_EQ(WriteValue(*a, longest, RegistryString, ""), 0);
  EXPECT_EQ(WriteValue(*a, longest + "n", RegistryString, ""), StatusRegistryInvalid);
  EXPECT_EQ(WriteValue(*a, "", RegistryString, ""), StatusRegistryInvalid);
  EXPECT_EQ(WriteValue(*a, "back\\slash", RegistryLink, "A\\B"), 0);  // value names may hold one
}

TEST_F(RegistryTest, TypedValuesHaveTheirSizes) {
  Load("ZOLXREG 1\n[HKEY_USER_ROOT\\K]\n");
  OpenedKey k(RegistryRootUser, "K");
  struct Case {
    int32_t type;
    std::string data;
    Status status;
  };
  const Case cases[] = {
      {RegistryBinary, "", 0},          {RegistryBinary, std::string("\0\1", 2), 0},
      {RegistryDouble, Double(0.5), 0}, {RegistryDouble, "1234567", StatusRegistryInvalid},
      {RegistryString, "", 0},          {RegistryUnsigned, Unsigned(7), 0},
      {RegistrySigned, "123", StatusRegistryInvalid},
      {RegistryLink, "CORE\\X", 0},     {7, "x", StatusRegistryInvalid},
      {0, "x", StatusRegistryInvalid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteValue(*k, "v", c.type, c.data), c.status) << c.type << " " << c.data.size();
    if (c.status != 0) continue;
    ValueRead r = ReadValue(*k, "v");
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.data, c.data);
  }
  EXPECT_EQ(HostRegistrySetValue(Caller(), *k, "v", 1, RegistryBinary, nullptr, 3, 0), StatusRegistryInvalid);
}

TEST_F(RegistryTest, BuffersTakeCapacityInAndGiveLengthOut) {
  Load("ZOLXREG 1\n[HKEY_USER_ROOT\\K]\n\"hide_this_key\"=string:\"YES\"\n\"Style\"=string:\"V9\"\n");
  OpenedKey k(RegistryRootUser, "K");
  char buffer[8];

  // Exactly the capacity: no terminator written after it.
  std::memset(buffer, '#', sizeof buffer);
  int32_t type = 0, length = 3;
  ASSERT_EQ(HostRegistryQueryValue(Caller(), *k, "hide_this_key", 13, &type, buffer, &length, 0, 0), 0);
  EXPECT_EQ(std::string(buffer, 4), "YES#");
  EXPECT_EQ(length, 3);

  // Too small: nothing copied, the length needed comes back.
  std::memset(buffer, '#', sizeof buffer);
  length = 1;
  EXPECT_EQ(HostRegistryQueryValue(Caller(), *k, "hide_this_key", 13, &type, buffer, &length, 0, 0),
            StatusValueTooLarge);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(length, 3);

  // A shorter value leaves the rest of a blank-padded field alone.
  std::memcpy(buffer, "V8      ", 8);
  length = 8;
  ASSERT_EQ(HostRegistryQueryValue(Caller(), *k, "Style", 5, &type, buffer, &length, 288, 0), 0);
  EXPECT_EQ(std::string(buffer, 8), "V9      ");

  // No buffer: type and size only.
  type = 0;
  length = 0;
  EXPECT_EQ(HostRegistryQueryValue(Caller(), *k, "Style", 5, &type, nullptr, &length, 32, 0), 0);
  EXPECT_EQ(type, RegistryString);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(HostRegistryQueryValue(Caller(), *k, "Missing", 7, &type, buffer, &length, 32, 0), StatusValueNotFound);

  // EnumValue gives both or neither: a name that fits is not copied when the data does not.
  char name[16];
  int32_t nameLength = sizeof name, dataLength = 2;
  std::memset(name, '#', sizeof name);
  EXPECT_EQ(HostRegistryEnumValue(Caller(), *k, 0, name, &nameLength, &type, buffer, &dataLength, 32),
            StatusValueTooLarge);
  EXPECT_EQ(name[0], '#');
  EXPECT_EQ(nameLength, 13);
  EXPECT_EQ(dataLength, 3);

  // The longest name and data from QueryKeyInfo are exactly enough.
  int32_t longestName = 0, longestData = 0;
  ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), *k, nullptr, nullptr, nullptr, &longestName, &longestData, 32), 0);
  nameLength = longestName;
  dataLength = longestData;
  EXPECT_EQ(HostRegistryEnumValue(Caller(), *k, 0, name, &nameLength, &type, buffer, &dataLength, 32), 0);
  EXPECT_EQ(std::string(name, nameLength), "hide_this_key");
}

TEST_F(RegistryTest, EnumerationFollowsInsertionOrderThroughChanges) {
  Load("ZOLXREG 1\n[HKEY_USER_ROOT\\K\\b]\n[HKEY_USER_ROOT\\K\\A]\n[HKEY_USER_ROOT\\K\\c]\n");
  OpenedKey k(RegistryRootUser, "K");
  auto names = [&] {
    std::string all;
    for (int32_t i = 0; SubkeyName(*k, i)[0] != '<'; ++i) all += SubkeyName(*k, i) + " ";
    return all;
  };
  EXPECT_EQ(names(), "b A c ");
  ASSERT_EQ(HostRegistryDeleteKey(Caller(), *k, "A", 1, 0), 0);
  EXPECT_EQ(names(), "b c ");
  uint32_t d = 0;
  ASSERT_EQ(HostRegistryCreateKey(Caller(), *k, "d", 1, &d, nullptr, 0), 0);
  HostRegistryCloseKey(Caller(), d);
  ASSERT_EQ(HostRegistryRenameKey(Caller(), *k, "b", 1, "B2", 2, 1, 0), 0);  // renaming keeps the place
  EXPECT_EQ(names(), "B2 c d ");
}

TEST_F(RegistryTest, DeleteKeyNeedsALeafRemoveKeyTakesTheSubtree) {
  Load("ZOLXREG 1\n[HKEY_USER_ROOT\\K\\Sub\\Leaf]\n\"v\"=signed:1\n");
  EXPECT_EQ(HostRegistryDeleteKey(Caller(), RegistryRootUser, "K\\Sub", 5, 0), StatusKeyHasSubkeys);
  EXPECT_EQ(HostRegistryDeleteKey(Caller(), RegistryRootUser, "K\\Nothing", 9, 0), StatusKeyNotFound);
  EXPECT_EQ(HostRegistryDeleteKey(Caller(), RegistryRootUser, "K\\Sub\\Leaf", 10, 0), 0);
  EXPECT_EQ(HostRegistryDeleteKey(Caller(), RegistryRootUser, "", 0, 0), StatusRegistryRefused);
  uint32_t leaf = 0;
  ASSERT_EQ(HostRegistryCreateKey(Caller(), RegistryRootUser, "K\\Sub\\Leaf", 10, &leaf, nullptr, 0), 0);
  HostRegistryCloseKey(Caller(), leaf);
  EXPECT_EQ(HostRegistryRemoveKey(Caller(), RegistryRootUser, "k", 1, 0), 0);
  EXPECT_EQ(Dump(RegistryView::User), "ZOLXREG 1\n");
}

TEST_F(RegistryTest, TheSystemRegistryIsWrittenOnlyWhenMadeWritable) {
  Load(kLayers);
  EXPECT_EQ(HostRegistryRemoveKey(Caller(), RegistryRootSystem, "Top\\A", 5, 0), StatusRegistryReadOnly);
  // Through the merged view the user's copy goes and the system's shows again.
  ASSERT_EQ(HostRegistryRemoveKey(Caller(), RegistryRootMerged, "Top\\A", 5, 0), 0);
  EXPECT_EQ(HostRegistryRemoveKey(Caller(), RegistryRootMerged, "Top\\A", 5, 0), StatusKeyNotFound);
  OpenedKey a(RegistryRootMerged, "Top\\A");
  EXPECT_EQ(ReadValue(*a, "Shared").data, "system");

  EXPECT_EQ(HostRegistrySetKeyFlags(Caller(), RegistryRootSystem, nullptr, 0, RegistrySetAccess | RegistryWritable, 0),
            0);
  uint32_t flags = 0;
  HostRegistryKeyFlags(Caller(), RegistryRootSystem, &flags);
  EXPECT_EQ(flags, RegistryWritable);
  EXPECT_EQ(HostRegistryRemoveKey(Caller(), RegistryRootSystem, "Top\\A", 5, 0), 0);
  EXPECT_EQ(HostRegistrySetKeyFlags(Caller(), RegistryRootSystem, nullptr, 0, RegistrySetAccess | RegistryReadOnly, 0),
            0);
  HostRegistryKeyFlags(Caller(), RegistryRootSystem, &flags);
  EXPECT_EQ(flags, RegistryReadOnly);
  EXPECT_EQ(HostRegistrySetKeyFlags(Caller(), RegistryRootSystem, nullptr, 0, 4, 0), StatusRegistryInvalid);
  EXPECT_EQ(HostRegistrySetKeyFlags(Caller(), *a, nullptr, 0, RegistrySetAccess | RegistryWritable, 0),
            StatusRegistryRefused);
}

TEST_F(RegistryTest, KeysOutliveWhatTheyName) {
  Load(kLayers);
  OpenedKey c(RegistryRootUser, "Top\\C");
  OpenedKey a(RegistryRootMerged, "Top\\A");
  ASSERT_EQ(HostRegistryRemoveKey(Caller(), RegistryRootUser, "Top", 3, 0), 0);
  int32_t count = 0;
  EXPECT_EQ(HostRegistryQueryKeyInfo(Caller(), *c, &count, nullptr, nullptr, nullptr, nullptr, 32), StatusKeyNotFound);
  EXPECT_EQ(ReadValue(*c, "x").status, StatusKeyNotFound);
  EXPECT_EQ(WriteValue(*c, "x", RegistryString, ""), StatusKeyNotFound);
  // A merged key still shows the system's copy.
  EXPECT_EQ(ReadValue(*a, "Shared").data, "system");
  EXPECT_EQ(ValueName(*a, 2), "<" + std::to_string(StatusNoMoreEntries) + ">");

  // Closing what is not open is a fault; what is never closed is left behind.
  EXPECT_EQ(HostRegistryCloseKey(Caller(), 123456), StatusRegistryBadKey);
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{"registry key 123456 closed but not open"});
  uint32_t leaked = 0;
  ASSERT_EQ(HostRegistryOpenKey(Caller(), RegistryRootMerged, "Top", 3, &leaked), 0);
  std::vector<std::string> problems = host().Accounting();
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[2], "registry key " + std::to_string(leaked) + " (Top) never closed");
  EXPECT_EQ(HostRegistryCloseKey(Caller(), leaked), 0);
  // The predefined keys need no closing.
  EXPECT_EQ(HostRegistryCloseKey(Caller(), RegistryRootUser), 0);
}

TEST_F(RegistryTest, AttributesNameThePathAndTheLayers) {
  Load(kLayers);
  OpenedKey a(RegistryRootMerged, "TOP\\a");
  char path[16];
  int32_t length = sizeof path;
  ASSERT_EQ(HostRegistryQueryAttribute(Caller(), *a, nullptr, 0, RegistryAttributePath, path, &length), 0);
  EXPECT_EQ(std::string(path, length), "Top\\A");
  length = 4;
  EXPECT_EQ(HostRegistryQueryAttribute(Caller(), *a, nullptr, 0, RegistryAttributePath, path, &length),
            StatusValueTooLarge);
  length = sizeof path;
  ASSERT_EQ(HostRegistryQueryAttribute(Caller(), RegistryRootUser, nullptr, 0, RegistryAttributePath, path, &length),
            0);
  EXPECT_EQ(length, 0);

  struct Case {
    const char* value;  // null: the key itself
    std::array<uint32_t, 2> words;
    Status status;
  };
  const Case cases[] = {
      {nullptr, {RegistryRootUser, RegistryRootSystem}, 0},
      {"One", {0, RegistryRootSystem}, 0},
      {"Own", {RegistryRootUser, 0}, 0},
      {"shared", {RegistryRootUser, RegistryRootSystem}, 0},
      {"None", {0, 0}, StatusValueNotFound},
  };
  for (const Case& c : cases) {
    std::array<uint32_t, 2> words{9, 9};
    int32_t size = 8;
    int32_t nameLength = c.value ? static_cast<int32_t>(std::strlen(c.value)) : 0;
    EXPECT_EQ(HostRegistryQueryAttribute(Caller(), *a, c.value, nameLength, RegistryAttributeLayers, words.data(),
                                         &size),
              c.status)
        << (c.value ? c.value : "key");
    if (c.status == 0) {
      EXPECT_EQ(words, c.words) << (c.value ? c.value : "key");
    }
  }
}

TEST_F(RegistryTest, RenameKeyRules) {
  constexpr char kTree[] = R"(ZOLXREG 1
[HKEY_USER_ROOT\P\Old\Child]
"v"=signed:1
[HKEY_USER_ROOT\P\Other]
"w"=signed:2
[HKEY_SYSTEM_ROOT\P\SystemOnly]
)";
  auto rename = [](uint32_t root, std::string_view from, std::string_view to, int32_t keep) {
    return HostRegistryRenameKey(Caller(), root, from.data(), Len(from), to.data(), Len(to), keep, 0);
  };
  Load(kTree);
  std::string before = Dump(RegistryView::User);
  EXPECT_EQ(rename(RegistryRootUser, "P\\Old", "P\\Other", 1), StatusTargetExists);
  EXPECT_EQ(rename(RegistryRootUser, "P\\Old", "P\\Old\\Child\\X", 0), StatusRegistryRefused);
  EXPECT_EQ(rename(RegistryRootUser, "P\\Old\\Child", "P\\Old", 0), StatusRegistryRefused);
  EXPECT_EQ(rename(RegistryRootUser, "P", "", 0), StatusRegistryRefused);
  EXPECT_EQ(rename(RegistryRootMerged, "P\\Old", "HKEY_SYSTEM_ROOT\\P\\New", 0), StatusRegistryRefused);
  EXPECT_EQ(rename(RegistryRootMerged, "P\\SystemOnly", "P\\Mine", 0), StatusKeyNotFound);
  EXPECT_EQ(rename(RegistryRootUser, "P\\Old", "Q\\Old", 0), StatusKeyNotFound);
  // A new path whose subtree would pass the limit is refused whole.
  std::string longName(RegistryPathMax - 7, 'x');  // P\<name>\Child is 255 bytes
  EXPECT_EQ(rename(RegistryRootUser, "P\\Old", "P\\" + longName, 0), StatusRegistryInvalid);
  EXPECT_EQ(Dump(RegistryView::User), before);

  // Another spelling of the same name renames in place.
  ASSERT_EQ(rename(RegistryRootUser, "p\\old", "P\\OLD", 1), 0);
  // keep 0 replaces an existing key; the moved key keeps its subtree.
  ASSERT_EQ(rename(RegistryRootUser, "P\\OLD", "p\\other", 0), 0);
  EXPECT_EQ(Dump(RegistryView::User), "ZOLXREG 1\n\n[HKEY_USER_ROOT\\P]\n\n[HKEY_USER_ROOT\\P\\other]\n\n"
                                      "[HKEY_USER_ROOT\\P\\other\\Child]\n\"v\"=signed:1\n");
  // Into another parent, which the merged view makes on the user side.
  ASSERT_EQ(rename(RegistryRootMerged, "P\\other", "P\\SystemOnly\\Moved", 1), 0);
  OpenedKey moved(RegistryRootUser, "P\\SystemOnly\\Moved\\Child");
  EXPECT_EQ(moved.status(), 0);
}

TEST_F(RegistryTest, RenameAndCopyValueRules) {
  Load(R"(ZOLXREG 1
[HKEY_USER_ROOT\K]
"a"=signed:1
"b"=signed:2
"c"=signed:3
[HKEY_USER_ROOT\L]
[HKEY_SYSTEM_ROOT\K]
"sys"=string:"s"
)");
  OpenedKey k(RegistryRootMerged, "K");
  OpenedKey l(RegistryRootUser, "L");
  auto renameValue = [&](uint32_t from, std::string_view a, uint32_t to, std::string_view b, int32_t keep) {
    return HostRegistryRenameValue(Caller(), from, a.data(), Len(a), to, b.data(), Len(b), keep, 0);
  };
  auto copyValue = [&](uint32_t from, std::string_view a, uint32_t to, std::string_view b, int32_t keep) {
    return HostRegistryCopyEntry(Caller(), from, a.data(), Len(a), to, b.data(), Len(b), keep, 0);
  };
  EXPECT_EQ(renameValue(*k, "a", *k, "b", 1), StatusTargetExists);
  EXPECT_EQ(renameValue(*k, "sys", *k, "mine", 0), StatusValueNotFound);  // the system's stays the system's
  ASSERT_EQ(renameValue(*k, "a", *k, "A2", 1), 0);
  ASSERT_EQ(renameValue(*k, "A2", *k, "c", 0), 0);  // replaces c in c's place
  EXPECT_EQ(ValueName(*k, 1), "b");
  EXPECT_EQ(ValueName(*k, 2), "c");
  EXPECT_EQ(ReadValue(*k, "c").data, Signed(1));
  ASSERT_EQ(renameValue(*k, "b", *l, "b", 1), 0);
  EXPECT_EQ(ReadValue(*k, "b").status, StatusValueNotFound);
  EXPECT_EQ(ReadValue(*l, "b").data, Signed(2));

  EXPECT_EQ(copyValue(*l, "b", *k, "c", 1), StatusTargetExists);
  ASSERT_EQ(copyValue(*l, "b", *k, "c", 0), 0);
  EXPECT_EQ(ReadValue(*k, "c").data, Signed(2));
  ASSERT_EQ(copyValue(*k, "sys", *l, "sys", 1), 0);
  EXPECT_EQ(ReadValue(*l, "sys").data, "s");
  EXPECT_EQ(copyValue(*k, "c", *k, "C", 0), 0);  // onto itself: nothing changes
  EXPECT_EQ(ValueName(*k, 1), "c");
}

TEST_F(RegistryTest, CopyKeyContentsRules) {
  Load(R"(ZOLXREG 1
[HKEY_SYSTEM_ROOT\Src]
"s"=signed:1
[HKEY_USER_ROOT\Src]
"u"=signed:2
[HKEY_USER_ROOT\Src\Deep]
"d"=signed:3
[HKEY_USER_ROOT\Dst\Src]
"kept"=signed:4
"u"=signed:0
[HKEY_USER_ROOT\Empty]
)");
  OpenedKey src(RegistryRootMerged, "Src");
  OpenedKey dst(RegistryRootMerged, "Dst");
  OpenedKey empty(RegistryRootUser, "Empty");
  OpenedKey deep(RegistryRootUser, "Src\\Deep");
  auto copy = [](uint32_t from, uint32_t to, int32_t keep) {
    return HostRegistryCopyKeyContents(Caller(), from, to, keep, 0);
  };
  std::string before = Dump(RegistryView::User);
  EXPECT_EQ(copy(*src, *dst, 1), StatusTargetExists);
  EXPECT_EQ(copy(*src, *deep, 0), StatusRegistryRefused);               // into its own subtree
  EXPECT_EQ(copy(*src, RegistryRootMerged, 0), StatusRegistryRefused);  // onto itself
  EXPECT_EQ(copy(RegistryRootSystem, *empty, 0), StatusRegistryRefused);
  EXPECT_EQ(Dump(RegistryView::User), before);

  // A copy of the merged source: the union, into the user layer.
  ASSERT_EQ(copy(*src, *empty, 1), 0);
  OpenedKey copied(RegistryRootUser, "Empty\\Src");
  EXPECT_EQ(ReadValue(*copied, "s").data, Signed(1));
  EXPECT_EQ(ReadValue(*copied, "u").data, Signed(2));
  OpenedKey copiedDeep(*copied, "Deep");
  EXPECT_EQ(ReadValue(*copiedDeep, "d").data, Signed(3));

  // keep 0 merges into the existing copy.
  ASSERT_EQ(copy(*src, *dst, 0), 0);
  OpenedKey merged(RegistryRootUser, "Dst\\Src");
  EXPECT_EQ(ReadValue(*merged, "kept").data, Signed(4));
  EXPECT_EQ(ReadValue(*merged, "u").data, Signed(2));

  // The system's own key copied into the user's copy of the same path is no copy onto itself.
  OpenedKey systemSrc(RegistryRootSystem, "Src");
  ASSERT_EQ(copy(*systemSrc, *src, 1), 0);
  OpenedKey nested(RegistryRootUser, "Src\\Src");
  EXPECT_EQ(ReadValue(*nested, "s").data, Signed(1));
}

TEST_F(RegistryTest, FailuresCanBeInjectedByServiceAndByKeyPath) {
  Load(kLayers);
  host().FailService<sim::svc::HostRegistryQueryValue>(1, StatusFailed);
  OpenedKey a(RegistryRootMerged, "Top\\A");
  EXPECT_EQ(ReadValue(*a, "One").status, StatusFailed);
  EXPECT_EQ(ReadValue(*a, "One").status, 0);

  registry().FailKeyPath("top\\a", StatusOutOfMemory);
  OpenedKey b(RegistryRootMerged, "Top\\B");
  EXPECT_EQ(ReadValue(*b, "x").status, StatusValueNotFound);  // another key is not touched
  EXPECT_EQ(WriteValue(*a, "x", RegistrySigned, Signed(1)), StatusOutOfMemory);
  EXPECT_EQ(ReadValue(*a, "x").status, StatusValueNotFound);
  EXPECT_EQ(WriteValue(*a, "x", RegistrySigned, Signed(1)), 0);
  EXPECT_TRUE(host().TranscriptHas("fault-injected", "registry key Top\\A"));
}

TEST_F(RegistryTest, LargeKeysListInStepWithChanges) {
  // Listings are cached; removals and additions between index reads must show at once.
  Load("ZOLXREG 1\n[HKEY_USER_ROOT\\Big]\n");
  OpenedKey big(RegistryRootUser, "Big");
  constexpr int kKeys = 20000;
  for (int i = 0; i < kKeys; ++i) {
    std::string name = "k" + std::to_string(i);
    uint32_t key = 0;
    ASSERT_EQ(HostRegistryCreateKey(Caller(), *big, name.data(), Len(name), &key, nullptr, 0), 0);
    HostRegistryCloseKey(Caller(), key);
  }
  for (int i = 0; i < kKeys; i += 2) {
    std::string name = "k" + std::to_string(i);
    ASSERT_EQ(HostRegistryDeleteKey(Caller(), *big, name.data(), Len(name), 0), 0);
  }
  int32_t count = 0;
  ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), *big, &count, nullptr, nullptr, nullptr, nullptr, 32), 0);
  ASSERT_EQ(count, kKeys / 2);
  for (int32_t i = 0; i < count; ++i) ASSERT_EQ(SubkeyName(*big, i), "k" + std::to_string(2 * i + 1));
  // Deleting what index 0 names moves the next one up.
  for (int i = 1; i < 100; i += 2) {
    std::string first = SubkeyName(*big, 0);
    ASSERT_EQ(first, "k" + std::to_string(i));
    ASSERT_EQ(HostRegistryDeleteKey(Caller(), *big, first.data(), Len(first), 0), 0);
  }
  EXPECT_EQ(SubkeyName(*big, 0), "k101");
}

// A key word's lists once the store is read whole (as a search reads it, and every list
// read after it while the store stays) are the store's lists: each in its order of
// making, not by name or by row, the two layers merged, the user's data shown.
TEST_F(RegistryTest, ListsFromTheWholeStoreAreTheStoresLists) {
  std::string text = std::string(kLayers) + "[HKEY_SYSTEM_ROOT\\Other\\moved]\n\"v\"=signed:7\n";
  constexpr int kKeys = 5000;  // above the 4,096 items at which a list is weighed
  std::vector<std::string> big;
  for (int i = kKeys - 1; i >= 0; --i) {
    // Of either case; some share one or two words, so that their second or later words
    // decide.
    const std::string shared = i % 5 == 1 ? "shared_a_" : i % 5 == 2 ? "shared_past_two_words_" : "";
    big.push_back(shared + (i % 3 ? "k" : "K") + std::to_string(i));
    text += "[HKEY_SYSTEM_ROOT\\Big\\" + big.back() + "]\n";
  }
  text += "[HKEY_USER_ROOT\\BIG\\K10]\n\"u\"=signed:1\n[HKEY_USER_ROOT\\Big\\mine]\n";
  Load(text);
  registry().SetWritable(RegistryView::System, true);
  // Made first, listed last: its row is older than every k's, its place in Big the last.
  const std::string from = "Other\\moved", to = "Big\\moved";
  ASSERT_EQ(HostRegistryRenameKey(Caller(), RegistryRootSystem, from.data(), Len(from), to.data(), Len(to), 1, 0), 0);
  big.push_back("moved");
  big.push_back("mine");  // the user's own, after the system's
  // What a word lists: its subkeys, then its values with their data.
  auto listing = [](uint32_t parent, const std::string& path) {
    OpenedKey key(parent, path);
    std::string out = std::to_string(key.status()) + ":";
    std::string name;
    for (int32_t i = 0; name.empty() || name[0] != '<'; ++i) out += (name = SubkeyName(*key, i)) + ",";
    for (int32_t i = 0;; ++i) {
      char name[256], data[256];
      int32_t nameLength = sizeof name, dataLength = sizeof data, type = 0;
      if (HostRegistryEnumValue(Caller(), *key, i, name, &nameLength, &type, data, &dataLength, 32) != 0) break;
      out += std::string(name, static_cast<size_t>(nameLength)) + "=" + std::to_string(type) + ":" +
             std::string(data, static_cast<size_t>(dataLength)) + ",";
    }
    return out;
  };
  const std::pair<uint32_t, std::string> small[] = {{RegistryRootMerged, "Top"},      {RegistryRootMerged, "Top\\A"},
                                                   {RegistryRootSystem, "Top"},      {RegistryRootUser, "Top"},
                                                   {RegistryRootMerged, "Big\\k10"}, {RegistryRootMerged, "Big\\moved"}};
  std::vector<std::string> before;
  for (const auto& [root, path] : small) before.push_back(listing(root, path));
  const sim::RegistryRows* whole = nullptr;
  ASSERT_EQ(registry().KeptSnapshot(sim::RegistryKeyPath{RegistryView::Merged, {}}, &whole), 0);
  {
    OpenedKey key(RegistryRootMerged, "Big");
    std::vector<std::string> listed;
    for (int32_t i = 0; i < static_cast<int32_t>(big.size()) + 1; ++i) listed.push_back(SubkeyName(*key, i));
    big.push_back("<" + std::to_string(StatusNoMoreEntries) + ">");
    EXPECT_EQ(listed, big);
  }
  for (size_t i = 0; i < std::size(small); ++i) EXPECT_EQ(listing(small[i].first, small[i].second), before[i]) << i;
  // The whole store keeps each list sorted too, as an export writes it and a lookup needs.
  const sim::RegistryRows* rows = nullptr;
  ASSERT_EQ(registry().KeptSnapshot(sim::RegistryKeyPath{RegistryView::System, {"BIG"}}, &rows), 0);
  std::vector<std::string_view> sorted;
  for (size_t i = 0; i < rows->Top().subkeyCount; ++i) sorted.push_back(rows->Name(rows->KeyAt(rows->Top().subkeys + i)));
  EXPECT_EQ(sorted.size(), static_cast<size_t>(kKeys) + 1);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), sim::reg::NameLess));
  EXPECT_EQ(before[0], "0:A,B,C,<" + std::to_string(StatusNoMoreEntries) + ">,");
}

// A large key of one layer read as the value list reads it (each subkey listed, opened
// below the key, its value and its count of subkeys read, closed) lists its subkeys in
// their order of making with each one's rows and values, in either layer and through the
// merged view: from its own reads, whose list's keys are read with their values once many
// are asked, and from the whole store once that is read.  A cursor goes on in what it
// listed after a change has the rows read again.
TEST_F(RegistryTest, AOneLayerKeyOfManySubkeysReadsAsItsOwnListFromEveryPath) {
  constexpr int kKeys = 5000;  // far above the 1,024 keys of a list read with their values
  std::string text = "ZOLXREG 1\n[HKEY_SYSTEM_ROOT\\Other]\n";
  std::vector<std::string> names;
  size_t longest = 0;
  for (int i = 0; i < kKeys; ++i) {
    const int k = (i * 7919) % kKeys;
    names.push_back((k % 2 ? "Key_" : "a_much_longer_setting_") + std::to_string(k));
    longest = std::max(longest, names.back().size());
  }
  // Every 97th subkey has one of its own.
  for (const char* root : {"HKEY_SYSTEM_ROOT\\Sys", "HKEY_USER_ROOT\\Own"})
    for (int i = 0; i < kKeys; ++i) {
      text += std::string("[") + root + "\\" + names[i] + "]\n\"v\"=signed:" + std::to_string(i) + "\n";
      if (i % 97 == 0) text += std::string("[") + root + "\\" + names[i] + "\\below]\n";
    }
  const std::pair<uint32_t, const char*> keys[] = {
      {RegistryRootSystem, "Sys"}, {RegistryRootMerged, "SYS"}, {RegistryRootUser, "own"}, {RegistryRootMerged, "Own"}};
  for (const bool wholeFirst : {false, true}) {
    Load(text);
    for (const auto& [root, path] : keys) {
      SCOPED_TRACE(std::string(path) + (wholeFirst ? ", the whole store read first" : ""));
      const sim::RegistryRows* whole = nullptr;
      if (wholeFirst) {
        ASSERT_EQ(registry().KeptSnapshot(sim::RegistryKeyPath{RegistryView::Merged, {}}, &whole), 0);
      }
      OpenedKey key(root, path);
      ASSERT_EQ(key.status(), 0);
      int32_t count = 0, longestName = 0, alone = 0;
      ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), *key, &count, &longestName, nullptr, nullptr, nullptr, 32), 0);
      ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), *key, &alone, nullptr, nullptr, nullptr, nullptr, 32), 0);
      ASSERT_EQ(count, kKeys);
      EXPECT_EQ(alone, kKeys);
      EXPECT_EQ(longestName, static_cast<int32_t>(longest));
      for (int32_t i = 0; i < count; ++i) {
        if (i == count / 2) {
          // Another key changes: what was read is read again, the cursor goes on.
          OpenedKey other(RegistryRootUser, "Own");
          ASSERT_EQ(WriteValue(*other, "changed", RegistrySigned, Signed(i)), 0);
        }
        const std::string name = SubkeyName(*key, i);
        ASSERT_EQ(name, names[static_cast<size_t>(i)]) << i;
        OpenedKey sub(*key, name);
        ASSERT_EQ(sub.status(), 0) << name;
        EXPECT_EQ(ReadValue(*sub, "V").data, Signed(i)) << name;
        EXPECT_EQ(ReadValue(*sub, "absent").status, StatusValueNotFound) << name;
        int32_t below = -1;
        ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), *sub, &below, nullptr, nullptr, nullptr, nullptr, 32), 0);
        EXPECT_EQ(below, i % 97 == 0 ? 1 : 0) << name;
      }
      EXPECT_EQ(SubkeyName(*key, count), "<" + std::to_string(StatusNoMoreEntries) + ">");
    }
  }
}

// A key's count of subkeys, kept in its row, follows every kind of change: a key made
// with its missing ancestors, through the merged view or a layer's root, one removed
// alone or with its subtree, moved to another parent or over another key, a copy of a
// subtree, a registry file, and a change taken back.  Counted alone it answers what its
// list holds, in every view, whichever way the key was opened.
TEST_F(RegistryTest, EveryKeysCountOfSubkeysFollowsEveryChange) {
  Load(std::string(kLayers) + "[HKEY_SYSTEM_ROOT\\Other\\moved\\below]\n[HKEY_USER_ROOT\\Top\\C\\gone]\n");
  sim::Registry& r = registry();
  r.SetWritable(RegistryView::System, true);
  auto rename = [](uint32_t root, const std::string& from, const std::string& to, int32_t keep) {
    return HostRegistryRenameKey(Caller(), root, from.data(), Len(from), to.data(), Len(to), keep, 0);
  };
  auto path = [](RegistryView view, std::vector<std::string> names) { return sim::RegistryKeyPath{view, names}; };
  const std::pair<const char*, std::function<Status()>> changes[] = {
      {"made deep through the merged view", [&] { return r.CreatePath(path(RegistryView::Merged, {"Top", "A", "x", "y"}), nullptr); }},
      {"made below a root", [&] {
         uint32_t key = 0;
         const std::string name = "Top\\new";
         const Status s = HostRegistryCreateKey(Caller(), RegistryRootSystem, name.data(), Len(name), &key, nullptr, 0);
         HostRegistryCloseKey(Caller(), key);
         return s;
       }},
      {"moved to another parent", [&] { return rename(RegistryRootSystem, "Other\\moved", "Top\\A\\moved", 1); }},
      {"moved over another key", [&] { return rename(RegistryRootUser, "Top\\C", "Top\\b", 0); }},
      {"respelled", [&] { return rename(RegistryRootSystem, "Top\\B", "Top\\b", 1); }},
      {"a subtree copied", [&] {
         OpenedKey from(RegistryRootMerged, "Top\\A"), to(RegistryRootUser, "Top\\b");
         return HostRegistryCopyKeyContents(Caller(), *from, *to, 1, 0);
       }},
      {"a leaf removed", [&] {
         const std::string name = "Top\\new";
         return HostRegistryDeleteKey(Caller(), RegistryRootSystem, name.data(), Len(name), 0);
       }},
      {"a subtree removed", [&] { return r.RemoveAt(path(RegistryView::System, {"Top", "A", "moved"}), true); }},
      {"a registry file", [&] {
         sim::RegistryFileError error;
         return sim::LoadRegistryText(r,
                                      "ZOLXREG 1\n[HKEY_USER_ROOT\\Top\\b\\A\\x]\n[-HKEY_USER_ROOT\\Top\\b\\A\\x\\y]\n"
                                      "[HKEY_USER_ROOT\\Top\\D\\E]\n",
                                      {RegistryView::Merged, true, nullptr}, &error);
       }},
      {"a change taken back", [&] {
         EXPECT_EQ(r.AsOneChange([&]() -> Status {
           EXPECT_EQ(r.CreatePath(path(RegistryView::User, {"Top", "F", "G"}), nullptr), 0);
           EXPECT_EQ(r.RemoveAt(path(RegistryView::User, {"Top", "D"}), true), 0);
           return StatusFailed;
         }), StatusFailed);
         return 0;
       }},
  };
  // Each key's count alone against its list, the key opened by its path and from its
  // parent's list.
  std::function<void(uint32_t, const std::string&)> check = [&](uint32_t key, const std::string& label) {
    int32_t alone = -1, listed = -1, longest = -1;
    ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), key, &alone, nullptr, nullptr, nullptr, nullptr, 32), 0) << label;
    ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), key, &listed, &longest, nullptr, nullptr, nullptr, 32), 0) << label;
    std::vector<std::string> names;
    for (std::string name; (name = SubkeyName(key, static_cast<int32_t>(names.size())))[0] != '<';) names.push_back(name);
    EXPECT_EQ(alone, static_cast<int32_t>(names.size())) << label;
    EXPECT_EQ(listed, static_cast<int32_t>(names.size())) << label;
    for (size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(SubkeyName(key, static_cast<int32_t>(i)), names[i]) << label;
      OpenedKey listedSub(key, names[i]);
      int32_t fromList = -1;
      ASSERT_EQ(HostRegistryQueryKeyInfo(Caller(), *listedSub, &fromList, nullptr, nullptr, nullptr, nullptr, 32), 0);
      check(*listedSub, label + "\\" + names[i]);
      int32_t again = -1;
      EXPECT_EQ(HostRegistryQueryKeyInfo(Caller(), *listedSub, &again, nullptr, nullptr, nullptr, nullptr, 32), 0);
      EXPECT_EQ(fromList, again) << label << "\\" << names[i];
    }
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    ASSERT_EQ(change(), 0);
    host().BetweenEvents();
    for (const auto& [root, label] : {std::pair<uint32_t, const char*>{RegistryRootMerged, "merged"},
                                      {RegistryRootSystem, "system"}, {RegistryRootUser, "user"}})
      check(root, label);
  }
}

// An export of a key reads the same whichever read it is taken from: the key's own
// subtree, the keys of its list read with their values for the value list (they are the
// subtree when none of them has subkeys, and are not where one has), or the whole store.
TEST_F(RegistryTest, AnExportIsTheSameFromEveryRead) {
  constexpr int kKeys = 1500;  // above the 1,024 keys of a list read with their values
  std::string text = "ZOLXREG 1\n";
  for (const char* key : {"HKEY_SYSTEM_ROOT\\Flat", "HKEY_USER_ROOT\\Deep"}) {
    text += std::string("[") + key + "]\n\"own\"=signed:1\n";
    for (int i = 0; i < kKeys; ++i) {
      const int k = (i * 7919) % kKeys;
      text += std::string("[") + key + "\\" + (k % 3 ? "k" : "K") + std::to_string(k) + "]\n\"v\"=signed:" +
              std::to_string(k) + "\n";
      if (i % 2) text += "\"@\"=string:\"x\"\n";
    }
  }
  text += "[HKEY_USER_ROOT\\Deep\\k1\\below]\n\"w\"=signed:2\n";
  Load(text);
  const std::pair<uint32_t, const char*> keys[] = {{RegistryRootMerged, "Flat"}, {RegistryRootMerged, "DEEP"}};
  auto exported = [&](const char* name) {
    std::string out;
    size_t sections = 0;
    EXPECT_EQ(sim::ExportRegistryText(registry(), sim::RegistryKeyPath{RegistryView::Merged, {name}}, false, &out,
                                      &sections),
              0);
    return out;
  };
  std::vector<std::string> own;
  for (const auto& [root, name] : keys) {
    SCOPED_TRACE(name);
    own.push_back(exported(name));
    EXPECT_NE(own.back().find("\"v\"=signed:1499"), std::string::npos);
    // Read as the value list reads it: each subkey opened from the list and asked a value.
    {
      OpenedKey key(root, name);
      for (int32_t i = 0; i < kKeys; ++i) {
        OpenedKey sub(*key, SubkeyName(*key, i));
        ReadValue(*sub, "hide_this_key");
      }
      EXPECT_EQ(exported(name), own.back());
    }
    host().BetweenEvents();
    EXPECT_EQ(exported(name), own.back());
  }
  EXPECT_NE(own[1].find("below"), std::string::npos);
  const sim::RegistryRows* whole = nullptr;
  ASSERT_EQ(registry().KeptSnapshot(sim::RegistryKeyPath{RegistryView::Merged, {}}, &whole), 0);
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(exported(keys[i].second), own[i]) << keys[i].second;
}

// A snapshot of a subtree reads its rows in bulk; it must show what the key-by-key lists
// show: the merged order, the user's values over the system's, each list in its order.
// A search first asks the whole store whether any row holds its text: that pass puts
// every key's name (in upper case) and every value of both layers to the test, and the
// rows are read only when one passes.
TEST_F(RegistryTest, ASearchPutsEveryRowOfBothLayersToItsTest) {
  std::string bytes(300, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  Load(std::string(kLayers) + "[HKEY_SYSTEM_ROOT\\Other\\moved]\n\"v\"=signed:7\n");
  registry().SetWritable(RegistryView::System, true);
  const std::string from = "Other\\moved", to = "Top\\A\\Moved";
  ASSERT_EQ(HostRegistryRenameKey(Caller(), RegistryRootSystem, from.data(), Len(from), to.data(), Len(to), 1, 0), 0);
  {
    OpenedKey user(RegistryRootUser, "TOP\\a");
    ASSERT_EQ(WriteValue(*user, "Bytes", RegistryBinary, bytes), 0);
    ASSERT_EQ(WriteValue(*user, "Real", RegistryDouble, Double(2.5)), 0);
    ASSERT_EQ(WriteValue(*user, "Long", RegistryString, std::string(5000, 'x') + "Needle"), 0);
  }
  using Rows = std::multiset<std::string>;
  auto row = [](std::string_view name, int32_t type, std::string_view data) {
    return std::string(name) + '|' + std::to_string(type) + '|' + std::string(data);
  };
  Rows keys, values;
  std::function<void(const sim::RegistryTree&, bool)> walk = [&](const sim::RegistryTree& t, bool root) {
    if (!root) keys.insert(sim::reg::Folded(t.name));
    for (const sim::RegistryValueData& v : t.values) values.insert(row(v.name, v.type, v.data));
    for (const sim::RegistryTree& sub : t.subkeys) walk(sub, false);
  };
  for (RegistryView layer : {RegistryView::System, RegistryView::User}) {
    sim::RegistryTree tree;
    ASSERT_EQ(registry().Snapshot(sim::RegistryKeyPath{layer, {}}, true, &tree), 0);
    walk(tree, true);
  }
  ASSERT_EQ(keys.count("MOVED"), 1u);
  Rows seenKeys, seenValues;
  const sim::Registry::RowTest everyRow{
      [&](std::string_view name) { return seenKeys.insert(std::string(name)), false; },
      [&](std::string_view name, int32_t type, std::string_view data) {
        return seenValues.insert(row(name, type, data)), false;
      }};
  const sim::RegistryRows* rows = nullptr;
  EXPECT_EQ(registry().KeptSnapshot(sim::RegistryKeyPath{RegistryView::Merged, {}}, everyRow, &rows), 0);
  EXPECT_EQ(rows, nullptr);
  EXPECT_TRUE(seenKeys == keys);
  EXPECT_TRUE(seenValues == values);
  const sim::Registry::RowTest needle{
      [](std::string_view) { return false; },
      [](std::string_view, int32_t, std::string_view data) { return data.ends_with("Needle"); }};
  EXPECT_EQ(registry().KeptSnapshot(sim::RegistryKeyPath{RegistryView::Merged, {}}, needle, &rows), 0);
  EXPECT_NE(rows, nullptr);
}

TEST_F(RegistryTest, SubtreeSnapshotsShowWhatTheListsShow) {
  Load(R"(ZOLXREG 1
[HKEY_SYSTEM_ROOT\Top\A]
"One"=signed:1
"Shared"=string:"system"
[HKEY_SYSTEM_ROOT\Top\A\Deep\Er]
"z"=signed:1
"B"=signed:2
"a"=signed:3
[HKEY_SYSTEM_ROOT\Top\B]
[HKEY_USER_ROOT\TOP\a]
"Own"=string:"user"
"SHARED"=string:"user wins"
[HKEY_USER_ROOT\TOP\a\deep\ER]
"b"=binary:01,02
"Y"=signed:4
[HKEY_USER_ROOT\TOP\a\deep\Mine]
[HKEY_USER_ROOT\Top\C]
[HKEY_USER_ROOT\Top\b]
)");
  sim::Registry& r = registry();
  // The key-by-key reading: each key's values, then its subkeys as a key word lists them.
  std::function<std::string(const sim::RegistryKeyPath&)> walk = [&](const sim::RegistryKeyPath& path) {
    sim::RegistryTree key;
    EXPECT_EQ(r.Snapshot(path, false, &key), 0);
    std::string out = "[" + key.name;
    for (const auto& v : key.values) out += " " + v.name + "=" + std::to_string(v.type) + ":" + v.data;
    RegistryKey word = 0;
    const RegistryKey root = path.view == RegistryView::System ? RegistryRootSystem
                             : path.view == RegistryView::User ? RegistryRootUser
                                                               : RegistryRootMerged;
    std::string joined;
    for (const auto& name : path.names) joined += (joined.empty() ? "" : "\\") + name;
    EXPECT_EQ(r.Open(root, joined, &word), 0);
    std::vector<std::string> subkeys;
    std::string_view name;
    for (int64_t i = 0; r.EnumKey(word, i, &name) == 0; ++i) subkeys.emplace_back(name);
    if (word != root) r.Close(word);
    for (const auto& s : subkeys) {
      sim::RegistryKeyPath below = path;
      below.names.push_back(s);
      out += walk(below);
    }
    return out + "]";
  };
  std::function<std::string(const sim::RegistryTree&)> show = [&](const sim::RegistryTree& key) {
    std::string out = "[" + key.name;
    for (const auto& v : key.values) out += " " + v.name + "=" + std::to_string(v.type) + ":" + v.data;
    for (const auto& s : key.subkeys) out += show(s);
    return out + "]";
  };
  // Near a root the whole store is read, deeper down the subtree alone.
  const sim::RegistryKeyPath keys[] = {
      {RegistryView::Merged, {}},           {RegistryView::Merged, {"top"}},
      {RegistryView::Merged, {"top", "a"}}, {RegistryView::Merged, {"Top", "A", "DEEP"}},
      {RegistryView::System, {"Top", "A"}}, {RegistryView::User, {"top", "A"}},
      {RegistryView::User, {}},
  };
  for (const auto& key : keys) {
    sim::RegistryTree tree;
    ASSERT_EQ(r.Snapshot(key, true, &tree), 0) << sim::KeyPathLabel(key);
    EXPECT_EQ(show(tree), walk(key)) << sim::KeyPathLabel(key);
  }
}

// Lookups inside one change remember the paths they walked; what the change removes, or
// takes back, is not found again.
TEST_F(RegistryTest, KeptSnapshotsFollowEveryCommittedChange) {
  Load("ZOLXREG 1\n[HKEY_SYSTEM_ROOT\\S]\n\"s\"=signed:1\n[HKEY_USER_ROOT\\U]\n\"u\"=signed:2\n");
  sim::Registry& r = registry();
  // The values a snapshot shows, in its key's subtree.
  std::function<size_t(const sim::RegistryRows&, size_t)> shown = [&](const sim::RegistryRows& rows, size_t at) {
    const sim::RegistryRows::Key& key = rows.KeyAt(at);
    size_t n = key.valueCount;
    for (size_t i = 0; i < key.subkeyCount; ++i) n += shown(rows, key.subkeys + i);
    return n;
  };
  auto values = [&](RegistryView view) {
    const sim::RegistryRows* rows = nullptr;
    EXPECT_EQ(r.KeptSnapshot(sim::RegistryKeyPath{view, {}}, &rows), 0);
    return rows ? shown(*rows, rows->top) : 0;
  };
  const sim::RegistryKeyPath u{RegistryView::User, {"U"}};
  EXPECT_EQ(values(RegistryView::Merged), 2u);
  // Both roots are kept at once.
  const sim::RegistryRows *system = nullptr, *user = nullptr;
  ASSERT_EQ(r.KeptSnapshot(sim::RegistryKeyPath{RegistryView::System, {}}, &system), 0);
  ASSERT_EQ(r.KeptSnapshot(sim::RegistryKeyPath{RegistryView::User, {}}, &user), 0);
  EXPECT_EQ(shown(*system, system->top), 1u);
  EXPECT_EQ(shown(*user, user->top), 1u);
  EXPECT_EQ(user->Name(user->KeyAt(user->Top().subkeys)), "U");

  // A snapshot near a root takes the whole store as the kept roots read it, until a commit.
  auto exported = [&] {
    sim::RegistryTree tree;
    EXPECT_EQ(r.Snapshot(u, true, &tree), 0);
    return tree.values.size();
  };
  EXPECT_EQ(exported(), 1u);
  ASSERT_EQ(r.SetValueAt(u, "w", RegistrySigned, Signed(3)), 0);
  EXPECT_EQ(exported(), 2u);
  EXPECT_EQ(values(RegistryView::User), 2u);
  // Inside a change: what it wrote so far, and nothing of it once it is taken back.
  EXPECT_EQ(r.AsOneChange([&]() -> Status {
    EXPECT_EQ(r.DeleteValueAt(u, "w"), 0);
    EXPECT_EQ(values(RegistryView::User), 1u);
    EXPECT_EQ(exported(), 1u);
    return StatusFailed;
  }), StatusFailed);
  EXPECT_EQ(values(RegistryView::User), 2u);
  EXPECT_EQ(exported(), 2u);
  ASSERT_EQ(r.RemoveAt(u, true), 0);
  EXPECT_EQ(values(RegistryView::User), 0u);
  EXPECT_EQ(values(RegistryView::Merged), 1u);
}

TEST_F(RegistryTest, LookupsInOneChangeSeeItsOwnRemovalsAndTakeBacks) {
  // Each change runs twice: as it is, and after enough lookups that the registry reads the
  // whole store into memory for the rest of it.
  for (const int warmUp : {0, 400}) {
    SCOPED_TRACE(warmUp);
    Load("ZOLXREG 1\n[HKEY_USER_ROOT\\P\\a]\n[HKEY_USER_ROOT\\P\\b]\n\"v\"=signed:2\n");
    sim::Registry& r = registry();
    auto at = [](const char* name) { return sim::RegistryKeyPath{RegistryView::User, {"P", name}}; };
    ASSERT_EQ(r.AsOneChange([&]() -> Status {
      for (int i = 0; i < warmUp; ++i) EXPECT_EQ(r.CreatePath(at(i % 2 ? "a" : "b"), nullptr), 0);
      EXPECT_EQ(r.SetValueAt(at("a"), "v", RegistrySigned, Signed(1)), 0);
      EXPECT_EQ(r.SetValueAt(at("b"), "V", RegistrySigned, Signed(2)), 0);  // as stored
      EXPECT_EQ(r.CreatePath(at("c"), nullptr), 0);
      EXPECT_EQ(r.SetValueAt(at("c"), "v", RegistrySigned, Signed(3)), 0);
      EXPECT_EQ(r.AsOneChange([&]() -> Status {
        EXPECT_EQ(r.CreatePath(at("d"), nullptr), 0);
        EXPECT_EQ(r.SetValueAt(at("b"), "v", RegistrySigned, Signed(9)), 0);
        return StatusFailed;
      }), StatusFailed);
      EXPECT_EQ(r.SetValueAt(at("d"), "v", RegistrySigned, Signed(4)), StatusKeyNotFound);
      EXPECT_EQ(r.SetValueAt(at("b"), "v", RegistrySigned, Signed(2)), 0);  // as stored again
      EXPECT_EQ(r.RemoveAt(at("a"), true), 0);
      EXPECT_EQ(r.SetValueAt(at("a"), "v", RegistrySigned, Signed(5)), StatusKeyNotFound);
      EXPECT_EQ(r.CreatePath(at("a"), nullptr), 0);
      EXPECT_EQ(r.SetValueAt(at("a"), "w", RegistrySigned, Signed(6)), 0);
      EXPECT_EQ(r.SetValueAt(at("c"), "v", RegistrySigned, Signed(3)), 0);
      EXPECT_EQ(r.DeleteValueAt(at("c"), "v"), 0);
      EXPECT_EQ(r.SetValueAt(at("c"), "v", RegistrySigned, Signed(3)), 0);  // stored, deleted, stored
      return 0;
    }), 0);
    EXPECT_EQ(Dump(RegistryView::User),
              "ZOLXREG 1\n\n[HKEY_USER_ROOT\\P]\n\n[HKEY_USER_ROOT\\P\\a]\n\"w\"=signed:6\n\n"
              "[HKEY_USER_ROOT\\P\\b]\n\"v\"=signed:2\n\n[HKEY_USER_ROOT\\P\\c]\n\"v\"=signed:3\n");
  }
}

}  // namespace
