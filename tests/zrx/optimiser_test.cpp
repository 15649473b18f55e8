// The optimiser's literal, and that its fast path and jump threading never change what a
// match answers.
#include <random>

#include "tests/zrx/zrx_fixture.h"

namespace {

using zoltest::ZrxTest;
using OptimiserTest = ZrxTest;

// What the optimiser must record for a pattern: the literal text that a match has to contain, and
// how far that literal can stand in for the whole pattern.
struct LiteralCase {
  const char* pattern;
  const char* options;
  // Words that ignore case are held in capitals and quoted text as written, so "'a'b" gives aB.
  const char* literal;
  // True where finding the literal settles the match. A capture, an open end such as "abc:" or a
  // word boundary option makes it false even though the literal is known.
  bool simple;
  // A quoted digit has no case, so "'1'b" can still be searched without regard to case; "'a'b"
  // needs both ways at once and is not simple.
  bool exactCase;
  bool positioned;
  // Where the literal begins, not where the mark stands: in "ab@5c" the mark follows two
  // characters, so 5 - 2 = 3, and in "abc@0" the literal begins three before the end, -3.
  int32_t position;
};

TEST_F(OptimiserTest, FindsTheLiteral) {
  const LiteralCase cases[] = {
      {"abc", "o", "ABC", true, false, false, 0},
      {"'abc'", "o", "abc", true, true, false, 0},
      {"'a'b", "o", "aB", false, false, false, 0},
      {"'1'b", "o", "1B", true, false, false, 0},
      {"@5abc", "o", "ABC", true, false, true, 5},
      {"ab@5c", "o", "ABC", true, false, true, 3},
      {"abc@0", "o", "ABC", true, false, true, -3},
      {"ab@5c", "ob", "ABC", true, false, true, 3},
      {"abc@0", "ob", "ABC", true, false, true, -3},
      {"abc:", "o", "ABC", false, false, false, 0},
      {"ab?c", "o", "AB", false, false, false, 0},
      {"ab?c", "ob", "C", false, false, false, 0},
      {"x=<ab>c", "o", "ABC", false, false, false, 0},
      {"a|b", "o", "", false, true, false, 0},
      {"abc", "op", "ABC", false, false, false, 0},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(std::string("«") + c.pattern + "» " + c.options);
    zolzu2::ZrxPattern* h = Compile(c.pattern, c.options);
    EXPECT_EQ(std::string(h->optimiserLiteral, static_cast<size_t>(h->literalLength)), c.literal);
    EXPECT_EQ(h->simpleLiteral != 0, c.simple);
    // Without a literal the case flag has no bearing on a search, so the "a|b" row leaves it
    // unchecked.
    if (h->literalLength > 0) {
      EXPECT_EQ(h->literalExactCase != 0, c.exactCase);
    }
    EXPECT_EQ(h->literalPositioned != 0, c.positioned);
    if (c.positioned) {
      EXPECT_EQ(h->literalPosition, c.position);
    }
  }
}

TEST_F(OptimiserTest, ThreadsChainsOfEmptyJumps) {
  zolzu2::ZrxPattern* plain = Compile("((a))[(b)]", "");
  zolzu2::ZrxPattern* optimised = Compile("((a))[(b)]", "o");
  // Threading redirects the ways out of states but removes none, so both tables keep the same
  // size.
  ASSERT_EQ(plain->stateCount, optimised->stateCount);
  // Counts the ways out that lead to a state with op -10112 and no second way out, that is, one
  // that only passes control on. The test t > 0 comes first because an absent way out is negative
  // and must not index the table.
  auto jumpsFollowed = [](const zolzu2::ZrxPattern* h) {
    int n = 0;
    for (int32_t s = 1; s < h->stateCount; ++s) {
      const zolzu2::ZrxState& st = h->states[s];
      if (st.op == -10113) continue;
      for (int32_t t : {st.out1, st.out2})
        if (t > 0 && h->states[t].op == -10112 && h->states[t].out2 == -1) ++n;
    }
    return n;
  };
  // The plain pattern must contain such jumps, or the zero below would prove nothing.
  EXPECT_GT(jumpsFollowed(plain), 0);
  EXPECT_EQ(jumpsFollowed(optimised), 0);
}

// Patterns rich in literals, positions and marks, with and without the optimiser.
TEST_F(OptimiserTest, FastPathAnswersAsTheMachineDoes) {
  // The first nine parts are literals and positions, and line order matters: the draw below
  // favours those nine. The bounds 9, 20, 12 and 5 passed to pick are the sizes of these tables
  // and must change with them.
  static const char* const kParts[] = {"ab", "'aB'", "b", "@1", "@2", "@3", "@0", "@-1", "@-2", "?", ":", "a*",
                                       "\\",  "/",    "<a>", "[b]", "'a'", "$pa", "a$s", "#1"};
  static const char* const kOptions[] = {"", "a", "e", "b", "ab", "eb", "p", "s", "ps", "pe", "sb", "pb"};
  static const char kAlphabet[] = "abAB ";
  std::mt19937 rng(7);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  int compared = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string pattern;
    // Two draws in three take a part from the first nine, so that many patterns are simple enough
    // for the literal search.
    for (int n = 1 + pick(4); n > 0; --n) pattern += kParts[pick(pick(3) ? 9 : 20)];
    std::string options = kOptions[pick(12)];
    zolzu2::ZrxPattern* plain = nullptr;
    zolzu2::ZrxPattern* fast = nullptr;
    // Random parts often make a wrong pattern; that is no failure as long as both compilations
    // return the same number.
    int32_t r1 = zolzu2::zrxcomp(pattern.c_str(), nullptr, options.c_str(), pool_, &plain);
    int32_t r2 = zolzu2::zrxcomp(pattern.c_str(), nullptr, (options + "o").c_str(), pool_, &fast);
    ASSERT_EQ(r1, r2) << pattern;
    if (r1 != 0) continue;
    for (int t = 0; t < 6; ++t) {
      std::string text;
      for (int n = pick(9); n > 0; --n) text += kAlphabet[pick(5)];
      // Starts run from -1 to 2 and ends from -2 to 8 on texts of up to eight bytes, so ranges may
      // be empty, reversed or reach past the text.
      int32_t start = pick(4) - 1, end = pick(3) ? -1 - pick(2) : pick(9);
      SCOPED_TRACE("«" + pattern + "» " + options + " on «" + text + "» [" + std::to_string(start) + ", " +
                   std::to_string(end) + "]");
      int32_t a = zolzu2::zrxmatch(plain, text.data(), static_cast<int32_t>(text.size()), start, end);
      int32_t b = zolzu2::zrxmatch(fast, text.data(), static_cast<int32_t>(text.size()), start, end);
      ASSERT_EQ(a, b);
      if (a) {
        std::vector<int32_t> x = Registers(plain), y = Registers(fast);
        // For a simple literal only the first three registers are compared, which include the
        // match's start and end.
        if (fast->simpleLiteral) x.resize(3), y.resize(3);
        ASSERT_EQ(x, y);
      }
      ++compared;
    }
  }
  // At most 4000 * 6 = 24000 comparisons are possible; passing 10000 takes at least 1667 patterns
  // that compile, so the test cannot succeed by skipping nearly everything.
  EXPECT_GT(compared, 10000);
}

}  // namespace
