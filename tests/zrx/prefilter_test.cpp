// Looking ahead before the machine reads: the finder against a plain scan, and the
// literal fast path against the machine, at the edges of the text and the case of its
// letters, with matches that overlap.
#include <random>

#include "tests/zrx/zrx_fixture.h"
#include "zrx/machine.h"

namespace {

using zoltest::ZrxTest;
using PrefilterTest = ZrxTest;
using zolzu2::ZrxFinder;

// A run of byte sets, one set per position, each written as the bytes it holds.
struct RunCase {
  std::vector<std::string> sets;
  int32_t minLength;
  std::string alphabet;  // texts are made of these bytes
};

// Every place from every start, in texts of every length up to 80 (the blocks of 32 and
// 16 and the short rest), over a few bytes, so that runs stand at the very start and end,
// overlap and repeat.
TEST_F(PrefilterTest, FinderFindsTheFirstPlaceAPlainScanFinds) {
  const RunCase cases[] = {
      {{"q"}, 1, "qxy"},                                     // one byte: memchr
      {{"e", "r", "r", "o", "r"}, 5, "erox"},                // two probes, each one byte
      {{"eE", "rR", "rR", "oO", "rR"}, 5, "eErRoOx"},        // letters in either case
      {{"a", "a", "a"}, 3, "ab"},                            // places that overlap
      {{"'\"", "x"}, 2, "'\"xy"},                            // two bytes apart in more than one bit
      {{"0123456789", "-"}, 2, "05-x"},                      // a common set beside a rare one
      {{"z", "a", "b", "c", "d", "e", "f", "g", "h", "i"}, 10, "zabcdefghi"},  // longer than the sets kept
      {{"ab", "cd", "ef"}, 6, "abcdefx"},                    // a run longer than its sets
  };
  std::mt19937 rng(80);
  for (const RunCase& c : cases) {
    uint8_t sets[zolzu2::zrx::kEdgeSets][32] = {};
    const auto count = static_cast<int32_t>(std::min<size_t>(c.sets.size(), zolzu2::zrx::kEdgeSets));
    for (int32_t i = 0; i < count; ++i)
      for (char b : c.sets[i]) zolzu2::zrx::AddToSet(sets[i], static_cast<uint8_t>(b));
    ZrxFinder f;
    zolzu2::zrx::MakeFinder(sets, count, c.minLength, true, &f);
    ASSERT_GT(f.probes, 0) << c.sets[0];
    auto plain = [&](const std::string& t, int64_t from) -> int64_t {
      for (int64_t p = from; p + c.minLength <= static_cast<int64_t>(t.size()); ++p) {
        bool holds = true;
        for (int32_t i = 0; i < count && holds; ++i)
          holds = zolzu2::zrx::InSet(sets[i], static_cast<uint8_t>(t[static_cast<size_t>(p + i)]));
        if (holds) return p;
      }
      return -1;
    };
    int32_t found = 0;
    for (size_t length = 0; length <= 80; ++length) {
      for (int32_t t = 0; t < 16; ++t) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text += c.alphabet[rng() % c.alphabet.size()];
        // Half of them with the run planted, whole or cut by the text's end.
        for (size_t at = rng() % (length + 1), i = 0; t % 2 == 0 && at + i < length && i < c.sets.size(); ++i)
          text[at + i] = c.sets[i][rng() % c.sets[i].size()];
        // In a block of exactly its size, so that a byte read past the text is seen.
        std::vector<uint8_t> exact(text.begin(), text.end());
        for (int64_t from = 0; from <= static_cast<int64_t>(length); ++from) {
          SCOPED_TRACE(c.sets[0] + "… on «" + text + "» from " + std::to_string(from));
          int64_t expected = plain(text, from);
          ASSERT_EQ(zolzu2::zrx::FindNext(f, exact.data(), from, static_cast<int64_t>(length)), expected);
          found += expected >= 0;
        }
      }
    }
    EXPECT_GT(found, 500) << c.sets[0];
  }
}

// Every match of a literal, one after the other from the end of the last, as the fast
// path finds them and as the machine does.  (A literal that must stand alone as a word is
// no simple literal: the automaton decides, see reference_test.cpp.)
TEST_F(PrefilterTest, LiteralFastPathFindsEveryMatchTheMachineFinds) {
  struct LiteralCase {
    const char* pattern;
    const char* options;
    std::vector<std::string> texts;
  };
  const std::string longText = std::string(70, 'x') + "error" + std::string(40, 'x') + "ERROR";
  const LiteralCase cases[] = {
      // At the very end and the very start, in the other case, and in part.
      {"'error'", "", {"error", "xerror", "errorx", "ERROR", "erro", "rror", "an error, an error", longText}},
      {"error", "", {"error", "xErRoR", "erroR", "ERRO", "an eRRor, an error", longText}},
      // Matches that overlap: each search goes on from the end of the last.
      {"'aa'", "", {"a", "aa", "aaa", "aaaaa", "baaab", std::string(67, 'a')}},
      {"aba", "", {"ababa", "ABABABA", "abaaba", std::string(40, 'x') + "abababa"}},
      // A literal longer than the sets the finder keeps.
      {"'abcdefghijk'", "", {"abcdefghijk", "abcdefghij", "xabcdefghijkabcdefghijk", "abcdefghijx"}},
  };
  for (const LiteralCase& c : cases) {
    std::string fastOptions = std::string(c.options) + "o";
    zolzu2::ZrxPattern* fast = Compile(c.pattern, fastOptions.c_str());
    zolzu2::ZrxPattern* machine = Compile(c.pattern, c.options);
    ASSERT_TRUE(fast->simpleLiteral) << c.pattern;
    if (machine->machine) machine->machine->automaton = nullptr;
    for (const std::string& text : c.texts) {
      SCOPED_TRACE("«" + std::string(c.pattern) + "» " + c.options + " on «" + text + "»");
      auto every = [&](zolzu2::ZrxPattern* h) {
        std::vector<std::pair<int32_t, int32_t>> spans;
        auto n = static_cast<int32_t>(text.size());
        for (int32_t start = 1; start <= n + 1 && zolzu2::zrxmatch(h, text.data(), n, start, -1) != 0;) {
          const int32_t* r = zolzu2::zrxregisters(h);
          spans.push_back({r[1], r[2]});
          start = r[2] > r[1] ? r[2] : r[2] + 1;
        }
        return spans;
      };
      EXPECT_EQ(every(fast), every(machine));
    }
  }
}

}  // namespace
