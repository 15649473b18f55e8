// The value list: how each type of value is shown, and the rows a key gets.
#include <algorithm>
#include <cstring>
#include <limits>

#include "simhost/text/text_area.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using Table = std::vector<std::pair<std::string, std::string>>;

std::string Word(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Real(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// What the list shows for a value, and its row's icon.
std::pair<std::string, int32_t> Shown(const RegeditView& view, int32_t type, const std::string& data) {
  std::string text;
  const int32_t icon = zolzu2::RegeditValueText(view, type, reinterpret_cast<const unsigned char*>(data.data()),
                                                static_cast<int32_t>(data.size()), text);
  return {text, icon};
}

TEST_F(RegeditTest, EachTypeIsShownAsStored) {
  struct Case {
    int32_t type;
    std::string data;
    uint32_t viewHex;
    const char* text;
    int32_t icon;
  };
  const Case cases[] = {
      {RegistryUnsigned, Word(7), 0, "7", zolzu2::RegeditIconUnsigned},
      {RegistryUnsigned, Word(7), 1, "00000007", zolzu2::RegeditIconHex},
      {RegistryUnsigned, Word(0xfffffffeu), 1, "fffffffe", zolzu2::RegeditIconHex},
      // Above the signed range: the host's %g text, never the negative number of its bits.
      {RegistryUnsigned, Word(0xffffffffu), 0, "4.29497e+09", zolzu2::RegeditIconUnsigned},
      {RegistryUnsigned, Word(0x80000000u), 0, "2.14748e+09", zolzu2::RegeditIconUnsigned},
      {RegistryUnsigned, "", 0, "", zolzu2::RegeditIconUnsigned},
      {RegistrySigned, Word(0xffffffffu), 0, "-1", zolzu2::RegeditIconSigned},
      {RegistryString, "", 0, "\"\"", zolzu2::RegeditIconString},
      {RegistryString, "say \"hi\"", 0, "\"say \"hi\"\"", zolzu2::RegeditIconString},
      {RegistryLink, "CORE\\X", 0, "\"CORE\\X\"", zolzu2::RegeditIconLink},
      {RegistryBinary, "", 0, "", zolzu2::RegeditIconBinary},
      {RegistryBinary, std::string("\x01\x02\x0a", 3), 0, "01,02,0a", zolzu2::RegeditIconBinary},
      {99, "\xff", 0, "ff", zolzu2::RegeditIconBinary},  // a type the editor does not know
      {RegistryDouble, "", 0, "", zolzu2::RegeditIconDouble},
  };
  RegeditView view{};
  view.registryHandle = zolzu2::Session();
  for (const Case& c : cases) {
    view.viewHex = c.viewHex;
    EXPECT_EQ(Shown(view, c.type, c.data), std::make_pair(std::string(c.text), c.icon)) << c.text;
  }
}

TEST_F(RegeditTest, DoublesAndLongBinariesReadBackToTheSameBytes) {
  RegeditView view{};
  view.registryHandle = zolzu2::Session();
  const double doubles[] = {0.1, -0.0, 1e300, 1e-40, std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(), 1.0 / 3};
  for (double v : doubles) {
    const auto [text, icon] = Shown(view, RegistryDouble, Real(v));
    EXPECT_EQ(icon, zolzu2::RegeditIconDouble);
    // The value editors' check takes digits, '-', 'e', 'E' and '.' only.
    EXPECT_EQ(text.find_first_not_of("0123456789-eE."), std::string::npos) << text;
    const double back = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
  }
  // Pairs across the runs in which the bytes go to the formatter.
  std::string bytes, pairs;
  for (int i = 0; i < 200; ++i) {
    bytes += static_cast<char>(i);
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", i);
    pairs += (i ? "," : "") + std::string(pair);
  }
  EXPECT_EQ(Shown(view, RegistryBinary, bytes).first, pairs);
}

TEST_F(RegeditTest, AKeysRowsAreItsSubkeysSortedThenItsValuesInOrder) {
  AddKeys(
      "[K\\zeta]\n[K\\Alpha]\n[K\\hidden]\n\"hide_this_key\"=string:\"y\"\n"
      "[K]\n\"second\"=signed:-1\n@=string:\"unnamed\"\n\"first\"=unsigned:7\n");
  ASSERT_EQ(Open(), 0);
  Expand({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT"});
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "K"});
  EXPECT_EQ(Rows(), (Table{{"Alpha", ""}, {"zeta", ""}, {"second", "-1"}, {"(Default)", "\"unnamed\""}, {"first", "7"}}));
  std::vector<int32_t> icons;
  for (const sim::ListRow& row : List()->rows) {
    icons.push_back(row.icon);
    // A row's datum repeats its icon; the unnamed value's row is marked, whatever its label.
    const bool unnamed = row.cells.View(0) == "(Default)";
    EXPECT_EQ(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(row.userData)),
              static_cast<uint64_t>(row.icon) | (unnamed ? zolzu2::RegeditUnnamedRowMark : 0));
  }
  EXPECT_EQ(icons, (std::vector<int32_t>{327, 327, zolzu2::RegeditIconSigned, zolzu2::RegeditIconString,
                                         zolzu2::RegeditIconUnsigned}));
  EXPECT_EQ(List()->otherTexts.at(attr::TitleText), "Contents of 'K'");
  // In double-byte mode the host compares the labels: the same ascending order.
  host().area<sim::TextArea>().SetDoubleByteCode(1);
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT"});
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "K"});
  EXPECT_EQ(Rows(), (Table{{"Alpha", ""}, {"zeta", ""}, {"second", "-1"}, {"(Default)", "\"unnamed\""}, {"first", "7"}}));
}

// The subkey rows are sorted by labels folded once into words: the order must stay the
// host's case-blind, blank-padded compare, equal labels in the order the key lists them.
TEST_F(RegeditTest, SubkeyRowsKeepTheCaseBlindBlankPaddedOrder) {
  // As the key lists them (its order of making); %09 is a tab, which sorts below a blank;
  // "x  " and "X" are equal once padded.
  const std::vector<std::string> given = {
      "setting_alpha_00000000_x", "b", "x  ", "Setting_Alpha_1", "setting_alpha!", "ab", "setting_alpha\t",
      "SETTING_alpha_0", "a", "setting_alpha", "X", "SETTING_ALPHA_00000000_Y", "setting_alpha_00000000", "A b",
      "a{", "a_", "zz", "setting_alpha_00000000_"};
  // Enough more that the list is sorted as long lists are: labels of mixed case that share
  // one or two words and differ in blanks, a tab or digits, some only past sixteen
  // characters.
  std::vector<std::string> made = given;
  for (int i = 0; i < 1200; ++i) {
    const int k = (i * 7919) % 1200;
    const std::string number = std::to_string(k % 400);
    made.push_back(k % 3 == 0   ? "Key_" + number + std::string(static_cast<size_t>(k % 400 % 4), ' ') + "!"
                   : k % 3 == 1 ? "SETTING_shared_word" + number
                                : "setting_SHARED_WORD" + number + "\t" + std::to_string(k));
  }
  std::string sections;
  for (const std::string& name : made) {
    std::string header = name;
    if (const size_t tab = header.find('\t'); tab != std::string::npos) header.replace(tab, 1, "%09");
    sections += "[S\\" + header + "]\n";
  }
  AddKeys(sections);
  std::vector<std::string> expected = made;
  std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return zolzu2::CompareIgnoreCase(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                     static_cast<int32_t>(b.size())) < 0;
  });
  ASSERT_EQ(Open(), 0);
  Expand({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT"});
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "S"});
  std::vector<std::string> shown;
  for (const auto& row : Rows()) shown.push_back(row.first);
  EXPECT_EQ(shown, expected);
}

TEST_F(RegeditTest, AKeyWithNothingShownHasAnEmptyList) {
  AddKeys("[E\\only]\n\"hide_this_key\"=string:\"Y\"\n");
  ASSERT_EQ(Open(), 0);
  Expand({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT"});
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "E"});
  EXPECT_TRUE(Rows().empty());
  // A key that cannot be read leaves the list empty too, and says why.
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT"});
  EXPECT_FALSE(Rows().empty());
  host().area<sim::Registry>().FailKeyPath("E");
  Steps("answer ok");
  Select({"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "E"});
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Boxes(), 1u);
}

}  // namespace
