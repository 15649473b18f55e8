// Handles that must not run, memory that runs out, and patterns and texts at the limits.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/zrx/zrx_fixture.h"
#include "zrx/engine.h"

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

// Tables that grow one element at a time (sets, template items) hold memory linear in
// their size: 8 times the elements, about 8 times the bytes, where a growth by a fixed
// step would copy and keep blocks 64 times the size.  Their numbering stays as written.
TEST_F(RobustnessTest, ATablesMemoryGrowsLinearlyWithItsElements) {
  static const Name8 kNames[] = {{{'F', 'I', 'R', 'S', 'T', ' ', ' ', ' '}}, {{'\0'}}};
  struct Case {
    const char* what;
    std::string (*pattern)(int n);
    std::string (*text)(int n);
    const Name8* names;
    int32_t (*count)(const zolzu2::ZrxPattern* h);
  } cases[] = {
      {"sets",
       [](int n) {
         // Set k holds the letter k % 26; the first and the last are named by number again.
         std::string p;
         for (int k = 0; k < n; ++k) p += std::string("$'") + static_cast<char>('a' + k % 26) + "'";
         return p + "$1$-1";
       },
       [](int n) {
         std::string t;
         for (int k = 0; k < n; ++k) t += static_cast<char>('a' + k % 26);
         return t + "a" + static_cast<char>('a' + (n - 1) % 26);
       },
       nullptr, [](const zolzu2::ZrxPattern* h) { return h->setCount - 1; }},
      {"template items",
       [](int n) {
         std::string p = "a FIRST";
         for (int k = 0; k < n; ++k) p += " " + std::to_string(k);
         return p;
       },
       [](int) { return std::string("a"); }, kNames,
       [](const zolzu2::ZrxPattern* h) { return h->templateItemCount - 1; }},
  };
  for (const Case& c : cases) {
    int64_t held[2] = {};
    const int sizes[2] = {1000, 8000};
    for (int i = 0; i < 2; ++i) {
      MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
      const std::string pattern = c.pattern(sizes[i]);
      zolzu2::ZrxPattern* h = nullptr;
      ASSERT_EQ(zolzu2::zrxcomp(pattern.c_str(), c.names, "e", pool, &h), 0) << c.what;
      EXPECT_EQ(c.count(h), sizes[i]) << c.what;
      const std::string text = c.text(sizes[i]);
      EXPECT_NE(zolzu2::zrxmatch(h, text.c_str(), -1, 1, -1), 0) << c.what;
      for (const auto& [block, bytes] : host().pools().Find(pool)->blocks) held[i] += bytes;
      HostPoolDestroy(pool);
    }
    EXPECT_LE(held[1], 12 * held[0]) << c.what << ": " << held[0] << " bytes, then " << held[1];
  }
}

// Names chosen so that their hashes share the bits that pick a slot, against the hash a
// table without a key would use and against this engine's hash under another handle's
// key: each compile keeps its names in short runs of slots, and finds each as itself.
TEST_F(RobustnessTest, NamesChosenToShareTheirHashMakeNoLongRunOfSlots) {
  // 600 names lie in 4,096 slots: sharing 10 bits, they would stand in 4 runs of 150.
  constexpr int kNames = 600;
  constexpr uint64_t kSlotBits = 0x3ff;
  auto choose = [](auto&& hash) {
    std::vector<std::string> names;
    for (uint64_t n = 0; names.size() < kNames; ++n) {
      std::string name = "Q";
      for (uint64_t v = n; name.size() < 8; v /= 36) name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[v % 36];
      if ((hash(name) & kSlotBits) == 0) names.push_back(name);
    }
    return names;
  };
  const auto unkeyed = [](const std::string& name) {
    uint32_t h = 2166136261u;
    for (char ch : name) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    return uint64_t{h};
  };
  zolzu2::ZrxPattern* other = Compile("A=<a>", "");
  const auto keyed = [other](const std::string& name) {
    uint64_t h = 0;
    EXPECT_TRUE(zolzu2::zrx::NameHash(other, name.data(), static_cast<int32_t>(name.size()), &h));
    return h;
  };
  const std::vector<std::string> chosen[] = {choose(unkeyed), choose(keyed)};
  for (const std::vector<std::string>& names : chosen) {
    std::string pattern;
    for (const std::string& name : names) pattern += name + "=<a>";
    zolzu2::ZrxPattern* h = Compile(pattern.c_str(), "e");
    ASSERT_GT(h->symbolSlotCount, 0);
    int32_t longest = 0, run = 0;
    for (int32_t i = 0; i < 2 * h->symbolSlotCount; ++i) {
      run = h->symbolSlots[i % h->symbolSlotCount] != 0 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 64) << names[0] << " and " << names.size() - 1 << " more";
    ASSERT_NE(zolzu2::zrxmatch(h, std::string(names.size(), 'a').c_str(), -1, 1, -1), 0);
    for (size_t i = 0; i < names.size(); ++i) {
      const zolzu2::ZrxSymbol* s = zolzu2::zrxsymbol(h, names[i].c_str());
      ASSERT_NE(s, nullptr) << names[i];
      EXPECT_EQ(zolzu2::zrxregisters(h)[s->firstRegister], static_cast<int32_t>(i) + 1) << names[i];
    }
  }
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
