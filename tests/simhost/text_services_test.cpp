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
    std::memcpy(request.name.text, c.name.data(), std::min<size_t>(c.name.size(), 32));
    EXPECT_EQ(HostCheckMemberName(&request) == 0, c.valid) << c.name;
  }
}

TEST_F(TextServicesTest, OptionTextsAreCopiedWholeOrRefused) {
  host().area<sim::TextArea>().SetOption(4163, "trace back");
  char buffer[16];
  int32_t length = sizeof buffer;
  ASSERT_EQ(HostGetOptionValueText(nullptr, 4163, 0, buffer, &length, host().Session()), 0);
  EXPECT_EQ(std::string(buffer, length), "trace back");
  length = 5;
  EXPECT_EQ(HostGetOptionValueText(nullptr, 4163, 0, buffer, &length, host().Session()), StatusFailed);
  EXPECT_EQ(length, 10);
  length = sizeof buffer;
  EXPECT_EQ(HostGetOptionValueText(nullptr, 9999, 0, buffer, &length, host().Session()), StatusFailed);
}

TEST_F(TextServicesTest, CompareTextIgnoresCaseOverTheGivenLength) {
  EXPECT_EQ(HostCompareText("rename", "RENAMESELS", 6), 0);
  EXPECT_LT(HostCompareText("AB", "ac", 2), 0);
  EXPECT_GT(HostCompareText("b", "A", 1), 0);
  EXPECT_EQ(HostCompareText("x", "y", 0), 0);
}

}  // namespace
