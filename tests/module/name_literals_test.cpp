#include <cstring>
#include <string>

#include "tests/support/host_test.h"

namespace {

using zoltest::CallRoutine;
using NameLiteralTest = zoltest::HostTest;

struct Quoted {
  int32_t answer;
  std::string output;
};

Quoted Quote(const std::string& name, int32_t mode, int32_t capacity = 256) {
  char out[256];
  std::memset(out, '#', sizeof out);
  uint32_t length = 77;
  int32_t answer = CallRoutine<routine::QuoteNameLiteral>(name.data(), static_cast<int32_t>(name.size()), out,
                                                           capacity, &length, mode);
  return {answer, std::string(out, length)};
}

Quoted Unquote(const std::string& text, int32_t capacity = 256) {
  char out[256];
  uint32_t length = 77;
  int32_t answer =
      CallRoutine<routine::UnquoteNameLiteral>(text.data(), static_cast<int32_t>(text.size()), out, capacity, &length);
  return {answer, std::string(out, length)};
}

TEST_F(NameLiteralTest, QuoteByMode) {
  const std::string valid33(33, 'a');
  struct Case {
    std::string name;
    int32_t mode;
    int32_t answer;
    std::string output;
  };
  const Case cases[] = {
      {"my data", 1, 1, "\"my data\"n"},
      {"R&D plan", 1, 1, "'R&D plan'n"},
      {"100%", 1, 1, "'100%'n"},
      {"O'Brien & co", 1, 1, "'O''Brien & co'n"},
      {"\"SALES\"n", 1, 1, "SALES"},
      {"'SALES'n", 1, 1, "SALES"},
      {"\"SALES\"n", 2, 1, "\"SALES\"n"},
      {"SALES", 1, 1, "SALES"},
      {"SALES", 2, 1, "SALES"},
      {"SALES", 3, 1, "SALES"},
      {"SALES", 0, 1, "\"SALES\"n"},
      // An upper-case N closes no literal: the text is quoted again, its quotes doubled.
      {"\"SALES\"N", 1, 1, "\"\"\"SALES\"\"N\"n"},
      // Above mode 2 nothing is taken as a literal.
      {"\"SALES\"n", 3, 1, "\"\"\"SALES\"\"n\"n"},
      // A literal whose name is not a plain name stays as it is.
      {"'It''s'n", 1, 1, "'It''s'n"},
      {valid33, 1, 0, valid33},
      {"\"" + valid33 + "\"n", 1, 0, "\"" + valid33 + "\"n"},
      {"", 1, 0, ""},
      {std::string(197, 'a'), 0, 0, ""},
      // 1 + 100 doubled quotes + 3 is longer than any literal may be.
      {"&" + std::string(100, '\''), 0, 0, ""},
  };
  for (const Case& c : cases) {
    Quoted r = Quote(c.name, c.mode);
    EXPECT_EQ(r.answer, c.answer) << c.name << " mode " << c.mode;
    EXPECT_EQ(r.output, c.output) << c.name << " mode " << c.mode;
  }
}

TEST_F(NameLiteralTest, QuoteRespectsTheCapacityAndWorksInPlace) {
  EXPECT_EQ(Quote("my data", 1, 9).answer, 0);
  EXPECT_EQ(Quote("my data", 1, 9).output, "");
  EXPECT_EQ(Quote("my data", 1, 10).output, "\"my data\"n");
  EXPECT_EQ(Quote(std::string(33, 'a'), 1, 20).output, "");

  char buffer[32] = "a \"b\"";
  uint32_t length = 0;
  ASSERT_EQ(zolzu2::QuoteNameLiteral(buffer, 5, buffer, sizeof buffer, &length, 1), 1);
  EXPECT_EQ(std::string(buffer, length), "\"a \"\"b\"\"\"n");
  ASSERT_EQ(zolzu2::UnquoteNameLiteral(buffer, static_cast<int32_t>(length), buffer, sizeof buffer, &length), 1);
  EXPECT_EQ(std::string(buffer, length), "a \"b\"");
}

TEST_F(NameLiteralTest, UnquoteReadsBothForms) {
  struct Case {
    std::string text;
    std::string name;
  };
  const Case cases[] = {
      {"'It''s'n", "It's"},
      {"\"a\"\"b\"n", "a\"b"},
      {"\"a\"b\"n", "a\"b"},  // a lone double quote is part of the name
      // Written before quotes were doubled: no doubled reading closes, so every quote up
      // to the one followed by N is part of the name.
      {"\"a\"\"n", "a\""},
      {"\"a\"\"\"n", "a\""},
      {"\"a\"\"b\"\"n", "a\"\"b\""},
      {"\"a\"\"n;X", "a\""},
      // A doubled reading that closes wins.
      {"\"x\"\"y\"n", "x\"y"},
      {"\"ab\"N", "ab"},
      {"'a'b'n", "ab"},       // a lone single quote is dropped
      {"lib.\"my data\"n", "my data"},
      {"plain", "plain"},
      {"'open", "open"},
      {"\"", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    Quoted r = Unquote(c.text);
    EXPECT_EQ(r.answer, 1) << c.text;
    EXPECT_EQ(r.output, c.name) << c.text;
  }
  EXPECT_EQ(Unquote("'It''s'n", 3).answer, 0);
  EXPECT_EQ(Unquote("'It''s'n", 3).output, "");
  EXPECT_EQ(Unquote("'It''s'n", 4).output, "It's");
}

// Whatever a name holds, quoting keeps it whole inside its literal and unquoting gives it back.
TEST_F(NameLiteralTest, QuotingRoundTrips) {
  const std::string names[] = {"a\"b", "\"", "a\"", "\"a", "a\"n", "x\"\"nN\"", "O'Brien & co", "'&'",
                               "it's 100%", "n\"N'n", "end\"n\"n", "SALES"};
  for (const std::string& name : names) {
    Quoted quoted = Quote(name, 0);
    ASSERT_EQ(quoted.answer, 1) << name;
    EXPECT_EQ(Unquote(quoted.output).output, name) << name << " as " << quoted.output;
    // The literal ends at its last two bytes and nowhere sooner.
    EXPECT_EQ(Unquote(quoted.output + ";END;").output, name) << name;
  }
}

// A text counts as a literal only when it is one whole: what follows its closing quote, or
// a quote inside it left single, would end it where its name does not end.
TEST_F(NameLiteralTest, OnlyAWholeLiteralIsTakenAsOne) {
  for (const std::string text : {"'a';X;'n", "\"abc\"n;X", "'abc'n x", "\"n", "\"a\"n\"n"}) {
    for (int32_t mode : {1, 2}) {
      Quoted r = Quote(text, mode);
      ASSERT_EQ(r.answer, 1) << text << " mode " << mode;
      EXPECT_EQ(Unquote(r.output + ";END;").output, text) << text << " mode " << mode << " as " << r.output;
    }
  }
}

// A double-quoted literal written with its quotes single is taken as the literal it reads
// as, and handed on as quoting writes it, so that inside a command it still ends where its
// name does.
TEST_F(NameLiteralTest, AnUndoubledLiteralIsHandedOnDoubled) {
  struct Case {
    std::string text;
    std::string output;
  };
  const Case cases[] = {
      {"\"a\"\"n", "\"a\"\"\"n"},
      {"\"a\";X;\"n", "\"a\"\";X;\"n"},
      {"\"it's\"\"n", "\"it's\"\"\"n"},
  };
  for (const Case& c : cases) {
    for (int32_t mode : {1, 2}) {
      Quoted r = Quote(c.text, mode);
      EXPECT_EQ(r.answer, 1) << c.text << " mode " << mode;
      EXPECT_EQ(r.output, c.output) << c.text << " mode " << mode;
      EXPECT_EQ(Unquote(r.output + ";END;").output, Unquote(c.text).output) << c.text;
    }
  }
}

}  // namespace
