// The automaton's cache: states made as texts lead to them, emptied when it is full, and
// the machine deciding where no automaton can be built or a text keeps leading to new
// states.  Each answer is checked against the machine alone (the automaton taken away).
#include <algorithm>
#include <random>

#include "tests/zrx/zrx_fixture.h"
#include "zrx/machine.h"

namespace {

using zoltest::ZrxTest;
using CacheBase = ZrxTest;
using zolzu2::ZrxPattern;

// Every match of a global search: each from the end of the last, one further after an
// empty match.
std::vector<std::pair<int32_t, int32_t>> EveryMatch(ZrxPattern* h, const std::string& text, int32_t start = 1) {
  std::vector<std::pair<int32_t, int32_t>> found;
  const auto n = static_cast<int32_t>(text.size());
  while (start <= n + 1 && zolzu2::zrxmatch(h, text.data(), n, start, -1) != 0) {
    const int32_t* r = zolzu2::zrxregisters(h);
    found.push_back({r[1], r[2]});
    start = r[2] > r[1] ? r[2] : r[2] + 1;
  }
  return found;
}

// A handle compiled twice: one matched as compiled, one by its machine alone.
struct TwoHandles {
  ZrxPattern* fast;
  ZrxPattern* machine;
};

class CacheTest : public CacheBase {
 protected:
  TwoHandles Both(const std::string& pattern, const char* options) {
    TwoHandles p{Compile(pattern.c_str(), options), Compile(pattern.c_str(), options)};
    if (p.machine && p.machine->machine) p.machine->machine->automaton = nullptr;
    return p;
  }
};

// A global search over random a's and b's, where steps empty the cache: a state made
// just after the cache was emptied may have the number of the state it came from, which
// is then another state, and no match may be lost or shifted for it.
TEST_F(CacheTest, MatchesStayWhereTheyAreAcrossAnEmptiedCache) {
  std::string pattern = "'a'";
  for (int i = 0; i < 6; ++i) pattern += " ('a'|'b')";
  std::mt19937 rng(1708);
  for (int t = 0; t < 8; ++t) {
    std::string text(50 + rng() % 3000, ' ');
    for (char& c : text) c = static_cast<char>('a' + rng() % 2);
    SCOPED_TRACE("text " + std::to_string(t) + " of " + std::to_string(text.size()) + " bytes");
    for (const char* options : {"", "o"}) {
      TwoHandles p = Both(pattern, options);
      ASSERT_EQ(EveryMatch(p.fast, text), EveryMatch(p.machine, text)) << options;
    }
  }
}

// With a cache of two states (the dead one and one more), every step that makes a state
// empties the cache, and no give-up lets the machine hide what the automaton does: in
// every mode (a search, a match from the range's start, a whole range), both directions,
// with word starts and ends.  Ranges cut the text, and stand on each match the machine's
// search finds, and a byte around it, so that whole ranges and matches from a range's
// start match too.
TEST_F(CacheTest, EveryModeAnswersAsTheMachineWhenEveryStepEmptiesTheCache) {
  struct Case {
    std::string pattern;
    std::vector<std::string> pieces;  // texts are made of these
  };
  std::string sevenAfterA = "'a'";
  for (int i = 0; i < 6; ++i) sevenAfterA += " ('a'|'b')";
  const Case cases[] = {
      {sevenAfterA, {"a", "b"}},
      {"(a|b)* a (a|b) (a|b) (a|b)", {"a", "b", "c"}},
      {"a+ b* a", {"a", "b", " "}},
      {"|red green greenery reed", {"red", "green", "ery", "e", "x", " "}},
      {"$p (a|ab)+ $s", {"a", "b", " ", "."}},
      {"'\"' ^'\"'* '\"'", {"\"", "a", "b"}},
      {"x [?] [?] [?] y", {"x", "y", "z"}},
      {"<a+> b", {"a", "b"}},
  };
  std::mt19937 rng(2);
  for (const Case& c : cases) {
    for (const char* direction : {"", "b"}) {
      const std::string search = direction;
      TwoHandles spans = Both(c.pattern, search.c_str());
      for (const std::string modes : {"", "o", "a", "oa", "e", "oe"}) {
        const std::string options = modes + direction;
        TwoHandles p = Both(c.pattern, options.c_str());
        ASSERT_NE(p.fast->machine, nullptr) << c.pattern;
        zolzu2::ZrxAutomaton* a = p.fast->machine->automaton;
        if (!a) continue;  // backwards with a word start
        zolzu2::zrx::LimitCache(p.fast, 2, false);
        int32_t matched = 0;
        for (int t = 0; t < 40; ++t) {
          std::string text;
          for (size_t k = rng() % 40; k > 0; --k) text += c.pieces[rng() % c.pieces.size()];
          // Each text with its ranges: this one, and each match alone.
          std::vector<std::pair<std::string, std::vector<std::pair<int32_t, int32_t>>>> texts = {
              {text, {{1, -1}, {2, -1}, {1, -3}, {4, 30}}}};
          for (auto [start, end] : EveryMatch(spans.machine, text)) {
            texts[0].second.push_back({start, end - 1});
            texts[0].second.push_back({start - 1, end});
            texts.push_back({text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start)), {{1, -1}}});
          }
          for (const auto& [subject, ranges] : texts) {
            const auto n = static_cast<int32_t>(subject.size());
            for (auto [start, end] : ranges) {
              SCOPED_TRACE("«" + c.pattern + "» " + options + " on «" + subject + "» [" + std::to_string(start) + ", " +
                           std::to_string(end) + "]");
              int32_t answer = zolzu2::zrxmatch(p.fast, subject.data(), n, start, end);
              ASSERT_EQ(answer, zolzu2::zrxmatch(p.machine, subject.data(), n, start, end));
              // The names of an attempt that did not match are nobody's.
              std::vector<int32_t> got = Registers(p.fast), expected = Registers(p.machine);
              if (!answer) got.resize(3), expected.resize(3);
              ASSERT_EQ(got, expected);
              matched += answer != 0;
            }
          }
          SCOPED_TRACE("«" + c.pattern + "» " + options + " on «" + text + "», every match");
          ASSERT_EQ(EveryMatch(p.fast, text), EveryMatch(p.machine, text));
        }
        EXPECT_GT(matched, 0) << c.pattern << " " << options;
        // Every step made a state, and every state emptied the cache.
        if (!a->glob) {
          EXPECT_GT(a->forward.resets, 20) << c.pattern << " " << options;
        }
      }
    }
  }
}

// The finder that skips to the next place a string may begin is left where strings stand
// a few bytes apart, and taken up again once the text has gone on for a while; the
// matches are the machine's throughout.
TEST_F(CacheTest, AFinderLeftInADenseStretchIsTakenUpAgain) {
  TwoHandles p = Both("'\"' ^'\"'* '\"'", "");
  const zolzu2::ZrxAutomaton* a = p.fast->machine->automaton;
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->finderOn);
  std::string dense, sparse;
  for (int i = 0; i < 400; ++i) dense += "\"a\" ";
  for (int i = 0; i < 100; ++i) sparse += std::string(1000, 'x') + "\"b\"";
  EXPECT_EQ(EveryMatch(p.fast, dense), EveryMatch(p.machine, dense));
  EXPECT_FALSE(a->finderOn);
  EXPECT_EQ(EveryMatch(p.fast, sparse), EveryMatch(p.machine, sparse));
  EXPECT_TRUE(a->finderOn);
  const std::string both = dense + sparse + dense;
  EXPECT_EQ(EveryMatch(p.fast, both), EveryMatch(p.machine, both));
}

// A search pattern of thousands of alternatives compiles, and its handle may be matched:
// whether or not an automaton can be built for it, a match is found where the machine
// finds it.
TEST_F(CacheTest, ThousandsOfAlternativesMatch) {
  std::string as = "a";
  for (int i = 1; i < 4074; ++i) as += "|a";
  std::string words = "|";
  std::mt19937 rng(4100);
  for (int i = 0; i < 4100; ++i) {
    std::string w;
    for (size_t n = 3 + rng() % 6; n > 0; --n) w += static_cast<char>('a' + rng() % 26);
    words += w + " ";
  }
  words += "needle";
  const std::string texts[] = {"xxaxx", "b", "", "hay NEEDLE hay", "haystack of hay"};
  for (const std::string* pattern : {&as, &words}) {
    for (const char* options : {"", "o", "a", "e"}) {
      TwoHandles p = Both(*pattern, options);
      for (const std::string& text : texts) {
        SCOPED_TRACE(std::string(pattern == &as ? "a|a|..." : "word list") + " " + options + " on «" + text + "»");
        ASSERT_EQ(EveryMatch(p.fast, text), EveryMatch(p.machine, text));
      }
    }
  }
  EXPECT_EQ(EveryMatch(Compile(as.c_str(), ""), "xxaxx"), (std::vector<std::pair<int32_t, int32_t>>{{3, 4}}));
  const auto needles = EveryMatch(Compile(words.c_str(), ""), "hay NEEDLE hay");
  EXPECT_NE(std::find(needles.begin(), needles.end(), std::pair<int32_t, int32_t>{5, 11}), needles.end());
}

}  // namespace
