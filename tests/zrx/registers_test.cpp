// What a match leaves in the registers: the default counter, the match's start and end,
// then each name's registers (a counter's value; a capture's start and end).
#include <climits>
#include <cstring>

#include "simhost/text/text_area.h"
#include "tests/zrx/zrx_fixture.h"

namespace {

using zoltest::ZrxTest;
using RegistersTest = ZrxTest;

struct RegisterCase {
  const char* pattern;
  const char* options;
  const char* text;
  int32_t start;
  int32_t end;
  std::vector<int32_t> registers;  // empty: no match
};

TEST_F(RegistersTest, AfterAMatch) {
  const RegisterCase cases[] = {
      {"<a+>", "", "xaay", 1, -1, {0, 2, 4, 2, 4}},
      {"b", "", "abc", 2, -1, {0, 2, 3}},
      {"b", "", "abc", 3, -1, {}},
      {"b", "", "abc", 1, 1, {}},
      {"b", "", "abcb", -5, 99, {0, 2, 3}},
      {"ab", "b", "abab", 1, -1, {0, 3, 5}},
      {"ab", "", "abab", 1, -1, {0, 1, 3}},
      // Leftmost first, then (the default counter being used) the larger counter, then longest.
      {"(a #1 | ab)", "", "ab", 1, -1, {1, 1, 2}},
      {"(x #1 | ab #5)", "", "xab", 1, -1, {1, 1, 2}},
      {"$# (x #1 | ab #5)", "", "xab", 1, -1, {5, 2, 4}},
      {"(a|ab)(c|bcd)", "", "abcd", 1, -1, {0, 1, 5}},
      // Marks decide what is reported, in both directions.
      {"ab\\cd/ef", "", "abcdef", 1, -1, {0, 3, 5}},
      {"ab\\cd/ef", "b", "abcdef", 1, -1, {0, 3, 5}},
      {"cat", "p", "a cat", 1, -1, {0, 3, 6}},
      {"cat", "ps", "cat cat", 2, -1, {0, 5, 8}},
      // Named and numbered captures; backwards they are mirrored back.
      {"key=<$a+> '=' <$d+>", "", "xx abc=12", 1, -1, {0, 4, 10, 4, 7, 8, 10}},
      {"key=<$a+> '=' <$d+>", "b", "xx abc=12", 1, -1, {0, 4, 10, 4, 7, 8, 10}},
      {"<a>b", "b", "abab", 1, -1, {0, 3, 5, 3, 4}},
      {"x=<a> [y=<c>]", "", "ab", 1, -1, {0, 1, 2, 1, 2, 0, 0}},
      {"x=<a> [y=<c>]", "b", "ab", 1, -1, {0, 1, 2, 1, 2, 0, 0}},
      // Ties keep the earlier items as long as they can be.
      {"<a*><a*>", "", "aa", 1, -1, {0, 1, 3, 1, 3, 3, 3}},
      {"[x='s'] a", "", "a", 1, -1, {0, 1, 2, -1, 2}},
      // Counters: positions (real ones backwards too), arithmetic, numbers read from captures.
      {"#n@ a+ #m@", "", "xaa", 1, -1, {0, 2, 4, 2, 4}},
      {"#n@ a+ #m@", "b", "xaa", 1, -1, {0, 2, 4, 2, 4}},
      {"#=5 #*3 - #/2 #x=# #x\\70 ?", "", "z", 1, -1, {7, 1, 2, 10}},
      {"#x=<$d+> #x*2", "", "21", 1, -1, {0, 1, 3, 42, 1, 3}},
      {"#x=<'-' $d+> #x-1", "", "-5", 1, -1, {0, 1, 3, -6, 1, 3}},
      {"#(a, b, c)", "", "c", 1, -1, {3, 1, 2}},
      // A counter that would leave 32 bits, or divide by zero, ends only that attempt.
      {"#=2147483647 (#+1 a | a)", "", "a", 1, -1, {INT_MAX, 1, 2}},
      {"#x=-2147483647 #x-1 (#x/-1 a | a)", "", "a", 1, -1, {0, 1, 2, INT_MIN}},
      {"#x=-1 #y=-2147483647 #y-1 (#x\\y a | a #x=7)", "", "a", 1, -1, {0, 1, 2, 7, INT_MIN}},
      {"#z=0 #y=5 (#y/z a | a)", "", "a", 1, -1, {0, 1, 2, 0, 5}},
      {"#*2147483647 #*2 a", "", "a", 1, -1, {0, 1, 2}},
  };
  for (const RegisterCase& c : cases) {
    SCOPED_TRACE(std::string("«") + c.pattern + "» " + c.options + " on «" + c.text + "» [" +
                 std::to_string(c.start) + ", " + std::to_string(c.end) + "]");
    zolzu2::ZrxPattern* h = Compile(c.pattern, c.options);
    int32_t matched = zolzu2::zrxmatch(h, c.text, -1, c.start, c.end);
    EXPECT_EQ(matched != 0, !c.registers.empty());
    if (!c.registers.empty()) {
      EXPECT_EQ(Registers(h), c.registers);
    } else {
      EXPECT_EQ(Registers(h)[1], 0);
      EXPECT_EQ(Registers(h)[2], 0);
    }
  }
}

TEST_F(RegistersTest, TheHostsBackOptionMatchesBackwards) {
  host().area<sim::TextArea>().SetOption(4163, "trace BACK x");
  zolzu2::ZrxPattern* h = Compile("<a>b", "");
  EXPECT_EQ(h->backward, 1);
  ASSERT_NE(zolzu2::zrxmatch(h, "abab", -1, 1, -1), 0);
  EXPECT_EQ(Registers(h), (std::vector<int32_t>{0, 3, 5, 3, 4}));
  host().area<sim::TextArea>().SetOption(4163, "backup");
  EXPECT_EQ(Compile("<a>b", "")->backward, 0);
}

TEST_F(RegistersTest, NameTextLiesInTheLiteralBuffer) {
  zolzu2::ZrxPattern* h = Compile("x='it''s' a", "");
  ASSERT_NE(zolzu2::zrxmatch(h, "a", 1, 1, -1), 0);
  const zolzu2::ZrxSymbol* x = zolzu2::zrxsymbol(h, "x");
  ASSERT_NE(x, nullptr);
  const int32_t* r = zolzu2::zrxregisters(h) + x->firstRegister;
  ASSERT_LT(r[0], 0);
  EXPECT_EQ(std::string(h->literalBuffer - r[0], static_cast<size_t>(r[1] + r[0])), "it's");
}

TEST_F(RegistersTest, SecondUnnamedCaptureIsUnderscoreTwo) {
  zolzu2::ZrxPattern* h = Compile("<a> n=<b> <c>", "");
  ASSERT_NE(zolzu2::zrxsymbol(h, "_2"), nullptr);
  EXPECT_EQ(zolzu2::zrxsymbol(h, "_2")->firstRegister, 7);
  EXPECT_EQ(zolzu2::zrxsymbol(h, "N")->firstRegister, 5);
}

}  // namespace
