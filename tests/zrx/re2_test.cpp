// Random patterns written both in the pattern language and as RE2 expressions: the whole
// text with "oe", and the leftmost-longest match without options, must agree.
#include <re2/re2.h>

#include <random>

#include "tests/zrx/zrx_fixture.h"
#include "zrx/machine.h"

namespace {

using zoltest::ZrxTest;
using Re2Test = ZrxTest;

// One expression in both notations. Every step that extends one half extends the other alike,
// since the tests rest on the two meaning the same.
struct Pair {
  std::string zrx;
  std::string re2;
};

class PairGenerator {
 public:
  explicit PairGenerator(uint32_t seed) : rng_(seed) {}
  // Returns alternatives without a group around them, so a caller that puts the result inside
  // something larger must add its own, as Item and the test do.
  Pair Expression(int depth) {
    Pair e = Sequence(depth);
    while (Pick(4) == 0) {
      Pair s = Sequence(depth);
      e = {e.zrx + "|" + s.zrx, e.re2 + "|" + s.re2};
    }
    return e;
  }
  std::string Text() {
    std::string t;
    for (int n = Pick(9); n > 0; --n) t += "abA-"[Pick(4)];
    return t;
  }
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

 private:
  Pair Sequence(int depth) {
    Pair s;
    // The blank keeps neighbouring items apart in the pattern language; RE2 would take it as a
    // byte to match, so only the first half gets it.
    for (int n = 1 + Pick(3); n > 0; --n) {
      Pair i = Item(depth);
      s = {s.zrx + i.zrx + " ", s.re2 + i.re2};
    }
    return s;
  }
  Pair Item(int depth) {
    static const Pair kAtoms[] = {{"a", "[aA]"},     {"b", "[bB]"},      {"'a'", "a"},         {"'A'", "A"},
                                  {"?", "(?s:.)"},   {":", "(?s:.*)"},   {"$'ab'", "[ab]"},    {"^a", "[^a-zA-Z]"},
                                  {"$u", "[A-Z]"},   {"'-'", "-"},       {"$'a-b-'", "[ab-]"}, {"~'a'", "[^a]"}};
    // Choices 12 to 15 recurse, into a group or an optional part. At depth 3 only the 12 atoms
    // remain, which ends the recursion.
    int k = Pick(depth < 3 ? 16 : 12);
    if (k < 12) return kAtoms[k];
    Pair inner = Expression(depth + 1);
    Pair item = k < 14 ? Pair{"(" + inner.zrx + ")", "(?:" + inner.re2 + ")"}
                       : Pair{"[" + inner.zrx + "]", "(?:" + inner.re2 + ")?"};
    if (Pick(3) == 0) {
      const char* op = Pick(2) ? "*" : "+";
      // The added group makes the operator repeat the whole item: an optional part already ends in
      // "?", and "?*" would put two operators in a row.
      item = {item.zrx + op, "(?:" + item.re2 + ")" + op};
    }
    return item;
  }
  // Patterns and texts draw from this one sequence, so one draw more or less changes all that
  // follow.
  std::mt19937 rng_;
};

TEST_F(Re2Test, SameAnswersAsRe2) {
  PairGenerator gen(1214);
  RE2::Options longest;
  // By default RE2 prefers the earlier alternative: for a|ab on "ab" it would report "a", not the
  // longest match.
  longest.set_longest_match(true);
  longest.set_log_errors(false);
  int compared = 0;
  for (int i = 0; i < 2000; ++i) {
    Pair p = gen.Expression(0);
    zolzu2::ZrxPattern* whole = nullptr;
    zolzu2::ZrxPattern* search = nullptr;
    // Loops over what can match nothing are refused here and taken by RE2: skip those.
    if (zolzu2::zrxcomp(p.zrx.c_str(), nullptr, "oe", pool_, &whole) != 0) continue;
    ASSERT_EQ(zolzu2::zrxcomp(p.zrx.c_str(), nullptr, "", pool_, &search), 0);
    // The outer parentheses capture the whole match, which PartialMatch hands back in found.
    RE2 re("(" + p.re2 + ")", longest);
    ASSERT_TRUE(re.ok()) << p.re2;
    for (int t = 0; t < 5; ++t) {
      std::string text = gen.Text();
      SCOPED_TRACE("«" + p.zrx + "» as " + p.re2 + " on «" + text + "»");
      ASSERT_EQ(zolzu2::zrxmatch(whole, text.data(), static_cast<int32_t>(text.size()), 1, -1) != 0,
                RE2::FullMatch(text, re));
      re2::StringPiece found;
      bool matched = RE2::PartialMatch(text, re, &found);
      ASSERT_EQ(zolzu2::zrxmatch(search, text.data(), static_cast<int32_t>(text.size()), 1, -1) != 0, matched);
      if (matched) {
        // found points into text, so the difference is an offset from 0, while registers count
        // from 1 and end one past the match: "ab" found in "-ab" gives 2 and 4.
        int32_t start = static_cast<int32_t>(found.data() - text.data()) + 1;
        std::vector<int32_t> expected = {0, start, start + static_cast<int32_t>(found.size())};
        ASSERT_EQ(Registers(search), expected);
      }
      ++compared;
    }
  }
  // At five texts a pattern, at least 1001 of the 2000 must compile, so refusals cannot quietly
  // empty the test.
  EXPECT_GT(compared, 5000);
}

// Sequences of single bytes and runs of anything, which are decided part by part, on
// texts long enough for the parts to be looked for 16 places at a time.
TEST_F(Re2Test, SequencesAgreeWithRe2OnLongTexts) {
  static const Pair kAtoms[] = {{"a", "[aA]"}, {"b", "[bB]"},   {"'a'", "a"},     {"'B'", "B"},
                                {"?", "(?s:.)"}, {"$'ab'", "[ab]"}, {"^a", "[^a-zA-Z]"}, {"'-'", "-"}};
  std::mt19937 rng(2026);
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  int globs = 0, matched = 0;
  for (int i = 0; i < 400; ++i) {
    Pair p;
    for (size_t n = 1 + pick(7); n > 0; --n) {
      const Pair& atom = pick(3) == 0 ? Pair{":", "(?s:.*)"} : kAtoms[pick(std::size(kAtoms))];
      p = {p.zrx + atom.zrx + " ", p.re2 + atom.re2};
    }
    zolzu2::ZrxPattern* h = nullptr;
    if (zolzu2::zrxcomp(p.zrx.c_str(), nullptr, "oe", pool_, &h) != 0) continue;
    globs += h->machine && h->machine->automaton && h->machine->automaton->glob;
    // Default options do here, as a full match is a plain yes or no, whichever alternative is
    // preferred.
    RE2 re(p.re2);
    ASSERT_TRUE(re.ok()) << p.re2;
    for (int t = 0; t < 20; ++t) {
      std::string text;
      for (size_t n = pick(61); n > 0; --n) text += "abAB-x"[pick(6)];
      SCOPED_TRACE("«" + p.zrx + "» as " + p.re2 + " on «" + text + "»");
      bool expected = RE2::FullMatch(text, re);
      ASSERT_EQ(zolzu2::zrxmatch(h, text.data(), static_cast<int32_t>(text.size()), 1, -1) != 0, expected);
      matched += expected;
    }
  }
  // Agreement counts for little if few patterns are decided part by part or nearly every answer is
  // no.
  EXPECT_GT(globs, 200);
  EXPECT_GT(matched, 500);
}

}  // namespace
