// Handles that must not run, memory that runs out, and patterns and texts at the limits.
#include <cstring>
#include <random>

#include "tests/zrx/zrx_fixture.h"

namespace {

using zoltest::ZrxTest;
using RobustnessTest = ZrxTest;

TEST_F(RobustnessTest, OnlyACompiledHandleRuns) {
  EXPECT_EQ(zolzu2::zrxmatch(nullptr, "a", 1, 1, -1), 0);
  zolzu2::ZrxPattern* h = Compile("a", "");
  zolzu2::ZrxPattern copy = *h;
  std::memcpy(copy.tag, "ZRY ", 4);
  EXPECT_EQ(zolzu2::zrxmatch(&copy, "a", 1, 1, -1), 0);
  EXPECT_NE(zolzu2::zrxmatch(h, "a", 1, 1, -1), 0);
}

TEST_F(RobustnessTest, RunningOutOfMemoryAnywhereLeavesNoHandleToRun) {
  const char* pattern = "k=<$a+> #n(x, $(3)) [<$d+>] $'a-z'* @0";
  bool sawMinusOne = false;
  for (int64_t n = 0;; ++n) {
    MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
    host().pools().FailAfter(pool, n);
    zolzu2::ZrxPattern* h = nullptr;
    int32_t result = zolzu2::zrxcomp(pattern, nullptr, "o", pool, &h);
    bool pending = host().ErrorPending();
    host().SetErrorPending(false);
    if (n == 0) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(h, nullptr);
    }
    if (!pending) {
      // Enough memory at last: the compile succeeds and the handle works.
      EXPECT_EQ(result, 0);
      EXPECT_NE(zolzu2::zrxmatch(h, "ab(9)12zz", -1, 1, -1), 0);
      HostPoolDestroy(pool);
      break;
    }
    sawMinusOne = sawMinusOne || result == -1;
    EXPECT_NE(result, 0) << "allocation " << n;
    EXPECT_EQ(zolzu2::zrxmatch(h, "ab(9)12zz", -1, 1, -1), 0) << "allocation " << n;
    HostPoolDestroy(pool);
  }
  EXPECT_TRUE(sawMinusOne);
}

// The machine's work areas are made with the handle; the automaton's cache takes a block
// when a text first leads to a state, and a larger one in its place as it fills: matching
// the same texts again allocates nothing.
TEST_F(RobustnessTest, MatchingAllocatesOnlyTheCacheAsItGrows) {
  for (const char* pattern : {"x=<$n> '=' <$f> | $q", "(a|b)* a (a|b) (a|b) (a|b) (a|b) (a|b) (a|b) (a|b) (a|b)"}) {
    zolzu2::ZrxPattern* h = Compile(pattern, "");
    zolzu2::ZrxPattern* machine = Compile(pattern, "");
    machine->machine->automaton = nullptr;
    std::string ab(5000, 'a');
    std::mt19937 rng(5);
    for (char& c : ab) c = "ab"[rng() % 2];
    for (const std::string& text : {std::string("name=1.5e3 'q'"), ab}) {
      zolzu2::zrxmatch(h, text.data(), static_cast<int32_t>(text.size()), 1, -1);
      const int64_t blocks = host().pools().LiveBlocks(pool_);
      for (int i = 0; i < 20; ++i) {
        zolzu2::zrxmatch(h, text.data(), static_cast<int32_t>(text.size()), 1, -1);
        zolzu2::zrxmatch(machine, text.data(), static_cast<int32_t>(text.size()), 1, -1);
      }
      EXPECT_EQ(host().pools().LiveBlocks(pool_), blocks) << pattern;
    }
  }
}

// Where the automaton's cache cannot have a block, or a larger one, the machine answers:
// matching never fails.
TEST_F(RobustnessTest, AMatchWithoutRoomForTheCacheIsTheMachines) {
  std::string ab(3000, 'a');
  std::mt19937 rng(6);
  for (char& c : ab) c = "ab"[rng() % 2];
  for (const char* options : {"", "a", "e"}) {
    zolzu2::ZrxPattern* h = Compile("(a|b)* a (a|b) (a|b) (a|b) (a|b) (a|b) (a|b) (a|b) (a|b)", options);
    zolzu2::ZrxPattern* machine = Compile("(a|b)* a (a|b) (a|b) (a|b) (a|b) (a|b) (a|b) (a|b) (a|b)", options);
    machine->machine->automaton = nullptr;
    for (int64_t blocks : {0, 1, 3}) {
      host().pools().FailAfter(pool_, blocks);
      for (int32_t start : {1, 2, 900}) {
        SCOPED_TRACE(std::string(options) + " with " + std::to_string(blocks) + " blocks, from " + std::to_string(start));
        ASSERT_EQ(zolzu2::zrxmatch(h, ab.data(), static_cast<int32_t>(ab.size()), start, -1),
                  zolzu2::zrxmatch(machine, ab.data(), static_cast<int32_t>(ab.size()), start, -1));
        ASSERT_EQ(Registers(h), Registers(machine));
      }
      host().pools().FailAfter(pool_, -1);
      host().SetErrorPending(false);
    }
  }
}

TEST_F(RobustnessTest, TablesGrowPastTheLexersEstimate) {
  // "+" and the quoted-string and number programs take more states than their weights.
  zolzu2::ZrxPattern* h = Compile("(a+b+)+ $q+ $f $f", "e");
  EXPECT_GE(h->stateCapacity, h->stateCount);
  EXPECT_NE(zolzu2::zrxmatch(h, "aabab'x''y'\"z\"1.5.5", -1, 1, -1), 0);
}

TEST_F(RobustnessTest, BracketDepthIsCapped) {
  std::string nested100(100, '(');
  nested100 += std::string(100, ')');
  EXPECT_NE(Match("$(100)", "e", nested100), 0);
  EXPECT_EQ(Match("$(100)", "e", "(" + nested100 + ")"), 0);
  EXPECT_EQ(Compile("$(101)", "", 1)->errorNumber, 24);
}

TEST_F(RobustnessTest, DeepNestingIsRefusedNotOverflowed) {
  std::string deep = std::string(400, '(') + "a" + std::string(400, ')');
  EXPECT_NE(Match(deep.c_str(), "e", "a"), 0);
  std::string deeper = std::string(5000, '(') + "a" + std::string(5000, ')');
  zolzu2::ZrxPattern* h = Compile(deeper.c_str(), "", 1);
  EXPECT_EQ(h->errorNumber, 13);
}

TEST_F(RobustnessTest, NestingPastTheLimitIsRefusedWhereTheParserWouldRefuseIt) {
  // Refused before the rest of the pattern is read, at the token after the opener that
  // goes one past the limit, as the parser refused it; a group option's group counts.
  struct Case {
    const char* opener;
    const char* closer;
    const char* options;
    int depth;
    int32_t error, position;  // error 0: compiled
  };
  const Case cases[] = {
      {"(", ")", "", 999, 0, 0},          {"(", ")", "", 1000, 13, 1001},
      {"( ", ")", "", 1000, 13, 2001},    {"<", ">", "", 999, 0, 0},
      {"<", ">", "", 100000, 13, 1001},   {"A=<", ">", "", 1000, 13, 3001},
      {"#N(", ")", "", 1000, 13, 3001},   {"[", "]", "", 1000, 13, 1001},
      {"(", ")", "p", 999, 13, 1000},     {"(", ")", "s", 998, 0, 0},
  };
  for (const Case& c : cases) {
    std::string pattern;
    for (int i = 0; i < c.depth; ++i) pattern += c.opener;
    pattern += "a";
    for (int i = 0; i < c.depth; ++i) pattern += c.closer;
    zolzu2::ZrxPattern* h = Compile(pattern.c_str(), c.options, c.error == 0 ? 0 : 1);
    EXPECT_EQ(h->errorNumber, c.error) << c.opener << " x " << c.depth << " " << c.options;
    EXPECT_EQ(h->errorPosition, c.position) << c.opener << " x " << c.depth << " " << c.options;
  }
}

TEST_F(RobustnessTest, EachOfManyNamesIsFoundAsItself) {
  // Hundreds of names: each found by its own name, case and trailing blanks aside; a name
  // used again is the same capture, and a counter of a capture's name is refused.
  std::string pattern;
  for (int i = 0; i < 400; ++i) pattern += "N" + std::to_string(i) + "=<a>";
  zolzu2::ZrxPattern* h = Compile((pattern + "n123=<b>").c_str(), "e");
  std::string text(400, 'a');
  ASSERT_NE(zolzu2::zrxmatch(h, (text + "b").c_str(), -1, 1, -1), 0);
  const int32_t* registers = zolzu2::zrxregisters(h);
  struct Found {
    const char* name;
    int32_t start, end;
  };
  // N123 taken again: its first start and its last end.
  for (const Found& f : {Found{"N0", 1, 2}, {"n250", 251, 252}, {"N399 ", 400, 401}, {"N123", 124, 402}}) {
    const zolzu2::ZrxSymbol* s = zolzu2::zrxsymbol(h, f.name);
    ASSERT_NE(s, nullptr) << f.name;
    EXPECT_EQ(registers[s->firstRegister], f.start) << f.name;
    EXPECT_EQ(registers[s->firstRegister + 1], f.end) << f.name;
  }
  EXPECT_EQ(zolzu2::zrxsymbol(h, "N400"), nullptr);
  EXPECT_EQ(zolzu2::zrxsymbol(h, "N1234"), nullptr);
  h = Compile((pattern + "#N250+1").c_str(), "", 1);
  EXPECT_EQ(h->errorNumber, 20);
}

TEST_F(RobustnessTest, PatternsTooLargeToMatchAreRefused) {
  std::string huge;
  for (int i = 0; i < 200; ++i) huge += "<$(100)>";
  zolzu2::ZrxPattern* h = Compile(huge.c_str(), "", 1);
  EXPECT_EQ(h->errorNumber, 2);
  // A machine of more states than any matchable one stops growing at its limit.
  std::string larger;
  for (int i = 0; i < 22000; ++i) larger += "$(100)";
  h = Compile(larger.c_str(), "", 1);
  EXPECT_EQ(h->errorNumber, 2);
  EXPECT_LE(h->stateCount, 1 << 24);
}

TEST_F(RobustnessTest, TextsByLengthOrTerminator) {
  zolzu2::ZrxPattern* h = Compile("b:", "e");
  EXPECT_NE(zolzu2::zrxmatch(h, "bcd", -1, 1, -1), 0);
  EXPECT_EQ(zolzu2::zrxmatch(h, "bcd", 0, 1, -1), 0);
  EXPECT_EQ(zolzu2::zrxmatch(h, nullptr, 5, 1, -1), 0);
  EXPECT_NE(Match(":", "e", std::string()), 0);
  // A NUL inside a counted text is a character like any other.
  EXPECT_NE(zolzu2::zrxmatch(h, "b\0d", 3, 1, -1), 0);
  EXPECT_NE(zolzu2::zrxmatch(Compile("?", "e"), "\0", 1, 1, -1), 0);
}

TEST_F(RobustnessTest, LongTextsTakeLinearTime) {
  // Nested optional and repeated groups over a long text: each position is visited once
  // per state, however the groups nest.
  std::string text(200000, 'a');
  text += 'b';
  zolzu2::ZrxPattern* h = Compile("((a+)+[(a|aa)+])+b", "e");
  EXPECT_NE(zolzu2::zrxmatch(h, text.data(), static_cast<int32_t>(text.size()), 1, -1), 0);
  h = Compile("((a+)+[(a|aa)+])+c", "");
  EXPECT_EQ(zolzu2::zrxmatch(h, text.data(), static_cast<int32_t>(text.size()), 1, -1), 0);
}

}  // namespace
