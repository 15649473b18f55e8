/*
 * Checks the host's text calls by status, result and, where the call reports it, how much of the
 * text was used. Most tests push a table of rows through one call, so a new edge case is a new
 * row. The integer and menu tables preset their outputs to -1, which no row expects, to prove that
 * the host writes them even when it refuses the text. Only the option test puts state into the
 * host first.
 */
#include <climits>
#include <cstring>
#include <string>

#include "module/host_calls.h"
#include "simhost/text/text_area.h"
#include "tests/support/host_test.h"

namespace {

using TextServicesTest = zoltest::HostTest;

TEST_F(TextServicesTest, TextToIntegerReadsASignedNumberAndReportsWhatItUsed) {
  struct Case {
    const char* text;
    int32_t length, flags;
    Status status;
    int32_t value, used;
  };
  // Flag 1 demands that only blanks follow the number. For "12 x" the call then passes "12" and
  // the blank, meets the x and fails with value 0 and used 3, while "12  " succeeds with used 2,
  // its trailing blanks not counted.
  const Case cases[] = {
      {"3 x", -1, 0, 0, 3, 1},
      {"  -17", 5, 0, 0, -17, 5},
      {"+8", 2, 0, 0, 8, 2},
      {"12  ", 4, 1, 0, 12, 2},
      {"12 x", 4, 1, StatusFailed, 0, 3},
      {"2147483647", -1, 0, 0, 2147483647, 10},
      {"-2147483648", -1, 0, 0, -2147483647 - 1, 11},
      {"2147483648", -1, 0, StatusFailed, 0, 10},
      {"x", -1, 0, StatusFailed, 0, 0},
      {"-", -1, 0, StatusFailed, 0, 0},
      {"123", 2, 0, 0, 12, 2},
  };
  for (const auto& c : cases) {
    int32_t used = -1, value = -1;
    EXPECT_EQ(HostTextToInteger(c.text, c.length, c.flags, &used, &value), c.status) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
}

TEST_F(TextServicesTest, TextToInteger64ReadsTheWholeRangeAndReportsOverflow) {
  struct Case {
    const char* text;
    Status status;
    int64_t value;
    int32_t used;
  };
  // Overflow has a status of its own, apart from text without a number. Digits past the limit are
  // still consumed: the twenty nines give used 20, and the x is not counted.
  const Case cases[] = {
      {"4294967295", 0, 4294967295, 10},
      {" 9223372036854775807", 0, INT64_MAX, 20},
      {"-9223372036854775808", 0, INT64_MIN, 20},
      {"9223372036854775808", StatusFieldOverflow, 0, 19},
      {"99999999999999999999x", StatusFieldOverflow, 0, 20},
      {"", StatusFailed, 0, 0},
  };
  for (const auto& c : cases) {
    int32_t used = -1;
    int64_t value = -1;
    EXPECT_EQ(HostTextToInteger64(c.text, -1, 0, &used, &value), c.status) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
}

TEST_F(TextServicesTest, ReadNumberTakesSubnormalsAndRefusesWhatIsNoNumber) {
  const std::pair<const char*, double> read[] = {{"4.9e-324", 4.9e-324}, {" 1e-40 ", 1e-40}, {"-0", -0.0}};
  for (auto [text, want] : read) {
    double value = 1;
    EXPECT_EQ(HostReadNumber(text, static_cast<int32_t>(std::strlen(text)), &value), 0) << text;
    // Compares the bits, because == holds -0.0 and 0.0 equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&value, &want, sizeof value), 0) << text;
  }
  for (const char* text : {"1e400", "1e-400", "", "1 2"}) {
    double value = 0;
    EXPECT_NE(HostReadNumber(text, static_cast<int32_t>(std::strlen(text)), &value), 0) << text;
  }
}

TEST_F(TextServicesTest, MemberNameRule) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"SALES", true}, {"_x1", true}, {std::string(32, 'a'), true}, {std::string(33, 'a'), false},
      {"", false},     {"1abc", false}, {"my data", false},          {"a-b", false},
  };
  for (const auto& c : cases) {
    MemberNameRequest request{{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, {'D', 'A', 'T', 'A', ' ', ' ', ' ', ' '}, {}};
    request.name.length = static_cast<int16_t>(c.name.size());
    // At most 32 characters are copied while length keeps the true size, so the 33-character name
    // has to be refused by its length alone.
    std::memcpy(request.name.text, c.name.data(), std::min<size_t>(c.name.size(), 32));
    EXPECT_EQ(HostCheckMemberName(&request) == 0, c.valid) << c.name;
  }
}

TEST_F(TextServicesTest, OptionTextsAreCopiedWholeOrRefused) {
  host().area<sim::TextArea>().SetOption(4163, "trace back");
  char buffer[16];
  int32_t length = sizeof buffer;
  ASSERT_EQ(HostGetOptionValueText(nullptr, 0, 4163, 0, 0, buffer, &length, nullptr, host().Session()), 0);
  EXPECT_EQ(std::string(buffer, length), "trace back");
  // length is the capacity going in and the text's length coming out: with 5 the call fails yet
  // answers 10, the size needed, so it is set again before the next call.
  length = 5;
  EXPECT_EQ(HostGetOptionValueText(nullptr, 0, 4163, 0, 0, buffer, &length, nullptr, host().Session()), StatusFailed);
  EXPECT_EQ(length, 10);
  length = sizeof buffer;
  EXPECT_EQ(HostGetOptionValueText(nullptr, 0, 9999, 0, 0, buffer, &length, nullptr, host().Session()), StatusFailed);
}

TEST_F(TextServicesTest, CompareTextIgnoresCaseOverTheGivenLength) {
  EXPECT_EQ(HostCompareText("rename", "RENAMESELS", 6), 0);
  EXPECT_LT(HostCompareText("AB", "ac", 2), 0);
  EXPECT_GT(HostCompareText("b", "A", 1), 0);
  EXPECT_EQ(HostCompareText("x", "y", 0), 0);
}

// The one syntax of menu item texts (host/menu_items.h), as the service reads it and as a
// menu shows it.
TEST_F(TextServicesTest, MenuItemTextsGiveTheirMnemonicWordAndPosition) {
  // The number before ';' is the position, the one after its comma the word. "2,96;E&xplore" gives
  // 2, 96 and 'X' and shows "Explore". A doubled & shows as one and marks nothing, a last & stays
  // as text, and a number too large for int32_t stops at INT32_MAX.
  struct Case {
    const char* text;
    int16_t code;
    int32_t word, position;
    const char* shown;
  } cases[] = {
      {"&Open", 'O', 0, 0, "Open"},
      {"3;&Edit", 'E', 0, 3, "Edit"},
      {"-2;", 0, 0, -2, ""},
      {"-4;&Greyed", 'G', 0, -4, "Greyed"},
      {"2,96;E&xplore", 'X', 96, 2, "Explore"},
      {"12;Save &As  ", 'A', 0, 12, "Save As"},
      {"Run;now", 0, 0, 0, "Run;now"},       // no number: all label
      {";5", 0, 0, 0, ";5"},                 // ';' first: all label
      {"2,;x", 0, 0, 0, "2,;x"},             // a word needs digits
      {"1;Fish && &Chips", 'C', 0, 1, "Fish & Chips"},
      {"@", 0, 0, 0, "@"},
      {"1;a&", 0, 0, 1, "a&"},
      {"99999999999;big", 0, 0, INT32_MAX, "big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t word = -1, position = -1;
    EXPECT_EQ(HostParseMenuItemText(c.text, static_cast<int32_t>(std::strlen(c.text)), &word, &position), c.code);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(sim::MenuItemShown(c.text), c.shown);
  }
  EXPECT_EQ(HostParseMenuItemText("&x", 2, nullptr, nullptr), 'X');
}

}  // namespace
