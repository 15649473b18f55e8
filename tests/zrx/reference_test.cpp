// The state-set matcher against a reference that follows every path of the machine one
// by one and keeps the best completed attempt.  Patterns are drawn at random from the
// forms whose operations keep the ranking of attempts (no counter operands, no end mark
// inside a loop), where the best attempt of all and the matcher's must agree.
#include <climits>
#include <cstring>
#include <random>

#include "tests/zrx/zrx_fixture.h"
#include "zrx/engine.h"
#include "zrx/machine.h"

namespace {

using zoltest::ZrxTest;
using namespace zolzu2::zrx;
using ReferenceTest = ZrxTest;

class Reference {
 public:
  Reference(const zolzu2::ZrxPattern* h, const std::string& text, int32_t start, int32_t end)
      : h_(h), text_(text), len_(static_cast<int32_t>(text.size())) {
    int64_t last = end < 0 ? std::max<int64_t>(len_ + int64_t{end} + 1, 0) : std::min<int64_t>(end, len_);
    first_ = (start < 1 ? 1 : start) - 1;
    last_ = static_cast<int32_t>(last) - 1;
    if (h->backward) {
      int32_t mirrored = len_ - 1 - last_;
      last_ = len_ - 1 - first_;
      first_ = mirrored;
    }
  }

  // False when the paths are too many to follow.
  bool Run() {
    int32_t scanFirst = h_->startBoundaryByDirection ? 0 : first_;
    int32_t scanLast = h_->endBoundaryByDirection ? len_ - 1 : last_;
    scanLast_ = scanLast;
    std::vector<int32_t> initial(static_cast<size_t>(h_->registerCount), 0);
    initial[1] = INT_MAX;
    initial[2] = -INT_MAX;
    bool anchored = (h_->anchored || h_->exact) && !h_->startBoundaryByDirection;
    for (int32_t p = scanFirst; p <= scanLast + 1 && p >= 0; ++p) {
      Walk(h_->states[0].out2, p, initial);
      if (anchored) break;
    }
    return steps_ < kBudget;
  }

  bool found() const { return found_ && best_[1] != INT_MAX && best_[2] != -INT_MAX; }
  std::vector<int32_t> Registers() const {
    std::vector<int32_t> r(best_.begin(), best_.begin() + 3);
    if (h_->backward) {
      int32_t s = len_ + 2 - r[2];
      r[2] = len_ + 2 - r[1];
      r[1] = s;
    }
    return r;
  }

 private:
  static constexpr int64_t kBudget = 400000;

  bool Higher(const std::vector<int32_t>& a, const std::vector<int32_t>& b) const {
    if (h_->startBoundaryByDirection && (a[1] >= first_ + 1) != (b[1] >= first_ + 1)) return a[1] >= first_ + 1;
    if (h_->endBoundaryByDirection && (a[2] <= last_ + 2) != (b[2] <= last_ + 2)) return a[2] <= last_ + 2;
    if (!h_->startBeforeScore && a[0] != b[0]) return a[0] > b[0];
    if (a[1] != b[1]) return a[1] < b[1];
    if (h_->defaultCounterUsed && a[0] != b[0]) return a[0] > b[0];
    return a[2] > b[2];
  }

  void Complete(const std::vector<int32_t>& r) {
    if (r[1] < first_ + 1 || r[2] > last_ + 2) return;
    if ((h_->anchored || h_->exact) && r[1] != first_ + 1) return;
    if (h_->exact && r[2] != last_ + 2) return;
    if (!found_ || Higher(r, best_)) best_ = r;
    found_ = true;
  }

  void Walk(int32_t s, int32_t pos, std::vector<int32_t> r) {
    if (++steps_ > kBudget) return;
    if (s == 0) return Complete(r);
    const zolzu2::ZrxState& st = h_->states[s];
    int32_t op = st.op;
    if (op == TokNoop) {
      Walk(st.out1, pos, r);
      if (st.out2 >= 0) Walk(st.out2, pos, r);
      return;
    }
    if (IsConsuming(op)) {
      if (pos > scanLast_) return;
      auto c = static_cast<uint8_t>(h_->backward ? text_[len_ - 1 - pos] : text_[pos]);
      int32_t arg = op == TokClass || op == TokNotClass || op == TokSet || op == TokNotSet ? h_->states[s + 1].out1 : 0;
      bool ok = op >= 0 ? c == op
                : op >= -255 ? (c == -op || (c >= 'a' && c <= 'z' && c - 32 == -op))
                : op == TokAny ? true
                : op == TokClass ? InSet(h_->classTable[arg], c)
                : op == TokNotClass ? !InSet(h_->classTable[arg], c)
                : op == TokSet ? InSet(h_->sets[arg], c)
                : !InSet(h_->sets[arg], c);
      if (!ok) return;
      Walk(st.out1, pos + 1, r);
      if (st.out2 >= 0) Walk(st.out2, pos + 1, r);
      return;
    }
    int32_t a = h_->states[s + 1].out1;
    if (op == OpSave || (op == OpSaveIfUnset && r[a] <= 0)) r[a] = pos + 1;
    if (op == TokPosition) {
      int64_t at = h_->backward ? int64_t{len_} - pos : pos;
      if (!(a > 0 ? at == a - 1 : at == int64_t{len_} + a)) return;
    }
    if (op == DefaultConstant - OpAdd) {
      int64_t v = int64_t{r[0]} + a;
      if (v < INT_MIN || v > INT_MAX) return;
      r[0] = static_cast<int32_t>(v);
    }
    Walk(st.out1, pos, r);
  }

  const zolzu2::ZrxPattern* h_;
  const std::string& text_;
  int32_t len_;
  int32_t first_;
  int32_t last_;
  int32_t scanLast_ = 0;
  std::vector<int32_t> best_;
  bool found_ = false;
  int64_t steps_ = 0;
};

// Random patterns over a, b and blanks.
class PatternGenerator {
 public:
  explicit PatternGenerator(uint32_t seed) : rng_(seed) {}
  std::string Pattern() {
    std::string p = Pick(8) == 0 ? "$#" : "";
    return p + Expression(0, false);
  }
  std::string Text() {
    static const char kAlphabet[] = "abA ";
    std::string t;
    for (int n = Pick(8); n > 0; --n) t += kAlphabet[Pick(4)];
    return t;
  }
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

 private:
  std::string Expression(int depth, bool looped) {
    std::string e = Sequence(depth, looped);
    while (Pick(4) == 0) e += "|" + Sequence(depth, looped);
    return e;
  }
  std::string Sequence(int depth, bool looped) {
    std::string s;
    for (int n = 1 + Pick(3); n > 0; --n) s += Item(depth, looped) + " ";
    return s;
  }
  std::string Item(int depth, bool looped) {
    static const char* const kAtoms[] = {"a", "b", "'a'", "'A'", "?", "$'b '", "^a", "#1", "#2", "-", "@1", "@0",
                                         "@2", "\\", "':'", "' '"};
    int k = Pick(depth < 3 ? 22 : 16);
    std::string item;
    if (k < 16) {
      item = kAtoms[k];
      if (k == 13 && looped) item = "a";
    } else {
      bool loop = Pick(3) == 0;
      std::string inner = Expression(depth + 1, looped || loop);
      switch (k) {
        case 16: case 17: item = "(" + inner + ")"; break;
        case 18: case 19: item = "[" + inner + "]"; break;
        default: item = "<" + inner + ">"; break;
      }
      if (loop) item += Pick(2) ? "*" : "+";
    }
    return item;
  }
  std::mt19937 rng_;
};

TEST_F(ReferenceTest, StateSetMatcherKeepsTheBestAttempt) {
  static const char* const kOptions[] = {"", "a", "e", "b", "be", "ba", "p", "s", "ps", "pb", "sb", "o", "oe", "ob"};
  PatternGenerator gen(20261214);
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string pattern = gen.Pattern();
    const char* options = kOptions[gen.Pick(14)];
    zolzu2::ZrxPattern* h = nullptr;
    if (zolzu2::zrxcomp(pattern.c_str(), nullptr, options, pool_, &h) != 0) continue;
    for (int t = 0; t < 4; ++t) {
      std::string text = gen.Text();
      int32_t start = 1 + gen.Pick(2), end = gen.Pick(3) == 0 ? static_cast<int32_t>(text.size()) : -1 - gen.Pick(2);
      Reference ref(h, text, start, end);
      if (!ref.Run()) continue;
      SCOPED_TRACE("«" + pattern + "» " + options + " on «" + text + "» [" + std::to_string(start) + ", " +
                   std::to_string(end) + "]");
      int32_t matched = zolzu2::zrxmatch(h, text.data(), static_cast<int32_t>(text.size()), start, end);
      ASSERT_EQ(matched != 0, ref.found());
      if (matched) {
        std::vector<int32_t> got = Registers(h);
        got.resize(3);
        ASSERT_EQ(got, ref.Registers());
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 5000);
}

}  // namespace

namespace {

// Matches a range with the automaton and with the machine alone: the answers and the
// registers must be the same (the names of an attempt that did not match are nobody's).
// Answers the match.
int32_t SameAsTheMachine(zolzu2::ZrxPattern* fast, zolzu2::ZrxPattern* machine, const std::string& text,
                         int32_t start, int32_t end) {
  auto size = static_cast<int32_t>(text.size());
  int32_t a = zolzu2::zrxmatch(fast, text.data(), size, start, end);
  EXPECT_EQ(a, zolzu2::zrxmatch(machine, text.data(), size, start, end));
  std::vector<int32_t> ra = ZrxTest::Registers(fast), rb = ZrxTest::Registers(machine);
  if (!a) ra.resize(3), rb.resize(3);
  EXPECT_EQ(ra, rb);
  return a;
}

// Exact matches go through the yes-or-no automaton, searches through the pair that finds
// a match's span; both must answer as the machine does, also when their caches fill up.
TEST_F(ReferenceTest, AutomatonAnswersAsTheMachine) {
  static const char* const kAtoms[] = {"a", "b", "'A'", "?", "$'ab'", "^b", "' '", "$w", "$pa", "[b]", "(a|bb)*",
                                       "(ab|a)+", "$n", "$f"};
  std::mt19937 rng(99);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  std::vector<std::string> patterns = {"(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)"};
  for (int i = 0; i < 300; ++i) {
    std::string p;
    for (int n = 1 + pick(5); n > 0; --n) p += std::string(kAtoms[pick(14)]) + (pick(4) == 0 ? "|" : "");
    patterns.push_back(p + "b");
  }
  for (const std::string& pattern : patterns) {
    // The first pattern needs more automaton states than the cache holds.
    bool longText = &pattern == &patterns.front();
    for (const char* options : {"e", "be", "oe", "", "b", "a", "o"}) {
      zolzu2::ZrxPattern* automaton = nullptr;
      zolzu2::ZrxPattern* machine = nullptr;
      if (zolzu2::zrxcomp(pattern.c_str(), nullptr, options, pool_, &automaton) != 0) continue;
      ASSERT_EQ(zolzu2::zrxcomp(pattern.c_str(), nullptr, options, pool_, &machine), 0);
      if (!automaton->machine || !automaton->machine->automaton) continue;
      machine->machine->automaton = nullptr;
      for (int t = 0; t < 20; ++t) {
        std::string text;
        for (int n = longText ? 200 + pick(2000) : pick(10); n > 0; --n) text += "abA 1."[pick(longText ? 2 : 6)];
        int32_t start = 1 + pick(2), end = -1 - pick(2);
        SCOPED_TRACE("«" + pattern + "» " + options + " on «" + text + "»");
        int32_t a = zolzu2::zrxmatch(automaton, text.data(), static_cast<int32_t>(text.size()), start, end);
        int32_t b = zolzu2::zrxmatch(machine, text.data(), static_cast<int32_t>(text.size()), start, end);
        ASSERT_EQ(a, b);
        std::vector<int32_t> ra = Registers(automaton), rb = Registers(machine);
        ASSERT_EQ(ra, rb);
      }
    }
  }
}

// A search finds the match's span with its automata and leaves the names to the machine,
// run on that span alone: registers and all, it must answer as the machine does over the
// whole range.  Texts are made of each case's pieces, so that matches start and end
// everywhere, overlap and nest.
TEST_F(ReferenceTest, SearchAnswersAsTheMachine) {
  struct SearchCase {
    const char* pattern;
    std::vector<std::string> pieces;
  };
  const SearchCase cases[] = {
      // Captures, numbered and named, nested and repeated: ties keep the earlier items.
      {"<a+>b", {"a", "b", "x"}},
      {"<a*><a*>b", {"a", "b"}},
      {"(<a>|<b>)+c", {"a", "b", "c"}},
      {"<(a|ab)(c|bcd)>(d*)", {"a", "b", "c", "d"}},
      {"key=<$a+> '=' <$d+>", {"k", "=", "1", "x", " "}},
      {"[x='s'] <a+>", {"a", "b"}},
      {"#n(a, bb, b) <c*>", {"a", "b", "c"}},
      // Alternations: the earliest start wins, then the latest end.
      {"ab|bcde", {"a", "b", "c", "d", "e"}},
      {"a|aa|aaa", {"a", "b"}},
      {"|red green greenery", {"red", "green", "ery", "e", "x"}},
      // Classes, sets and the predefined patterns.
      {"$d+ ['.' $d+]", {"1", "2", ".", "x"}},
      {"^a+ $'xyz'", {"a", "x", "1", "-"}},
      {"$q", {"'", "\"", "a"}},
      {"<$f>", {"1", ".", "e", "+", "x"}},
      {"$n", {"a", "_", "1", " "}},
      {"$(2)", {"(", ")", "a"}},
      // Matches of nothing, at any position.
      {"[a]", {"a", "b"}},
      {"b*", {"a", "b"}},
  };
  const std::pair<int32_t, int32_t> ranges[] = {{1, -1}, {2, -1}, {1, -2}, {3, 10}, {6, 5}};
  std::mt19937 rng(72);
  for (const SearchCase& c : cases) {
    for (const char* options : {"", "o", "b", "a", "ab"}) {
      zolzu2::ZrxPattern* fast = Compile(c.pattern, options);
      zolzu2::ZrxPattern* machine = Compile(c.pattern, options);
      ASSERT_NE(fast->machine, nullptr) << c.pattern;
      ASSERT_NE(fast->machine->automaton, nullptr) << c.pattern << " " << options;
      machine->machine->automaton = nullptr;
      int32_t matched = 0;
      for (int32_t t = 0; t < 300; ++t) {
        std::string text;
        for (size_t n = rng() % 25; n > 0; --n) text += c.pieces[rng() % c.pieces.size()];
        for (auto [start, end] : ranges) {
          SCOPED_TRACE("«" + std::string(c.pattern) + "» " + options + " on «" + text + "» [" +
                       std::to_string(start) + ", " + std::to_string(end) + "]");
          matched += SameAsTheMachine(fast, machine, text, start, end) != 0;
          ASSERT_FALSE(HasFailure());
        }
      }
      EXPECT_GT(matched, 10) << c.pattern << " " << options;
    }
  }
  // What the automaton cannot follow is left to the machine: marks, positions, counters
  // that rank or end attempts, and word tests other than one before and one after the
  // whole match on every path.
  for (const char* pattern : {"a\\b", "a/b", "@2a", "#1 a", "$# a", "#x+1 a", "a $p b", "a $s b", "[$p] a",
                              "$p $p a", "|$p a  b", "(a $s)+", "$p (a | b $s)"})
    EXPECT_EQ(Compile(pattern, "")->machine->automaton, nullptr) << pattern;
  for (const char* pattern : {"$p a $s", "a $s", "$p a", "|$pa $pbb", "$p (a $s | b $s)"})
    EXPECT_NE(Compile(pattern, "")->machine->automaton, nullptr) << pattern;
  EXPECT_NE(Compile("a", "ps")->machine->automaton, nullptr);
  EXPECT_EQ(Compile("$p a", "b")->machine->automaton, nullptr);
}

// A word start before the whole match and a word end after it are tested in the
// automaton's states, where the machine reads the byte beside the match: both must agree,
// registers and all, wherever the range cuts the text (a word start at the range's first
// position sees the byte before it only with option p, a word end at its last only with
// option s), and over every match of a global search.
TEST_F(ReferenceTest, WordStartsAndEndsAnswerAsTheMachine) {
  struct WordCase {
    const char* pattern;
    std::vector<std::string> pieces;
  };
  const WordCase cases[] = {
      {"$p a+ $s", {"a", "b", " ", ".", "aa"}},
      {"$p (red|green) $s", {"red", "green", " ", "x", ","}},
      {"$p <$d+> $s", {"1", "23", "x", " ", "-"}},  // names: the machine fills them on the span
      {"|$pab $pb", {"a", "b", " "}},                // word starts on every path of a list
      {"a $s", {"a", "b", " "}},
      {"$p a", {"a", "b", " "}},
      {"$p [a] $s", {"a", "b", " ", "."}},           // and the empty word between two non-word bytes
      {"$p (a $s | bb $s)", {"a", "b", " "}},
  };
  const std::pair<int32_t, int32_t> ranges[] = {{1, -1}, {2, -1}, {1, -2}, {3, 10}, {4, 4}, {6, 5}};
  std::mt19937 rng(80);
  for (const WordCase& c : cases) {
    for (const char* options : {"", "o", "a", "e", "oe"}) {
      zolzu2::ZrxPattern* fast = Compile(c.pattern, options);
      zolzu2::ZrxPattern* machine = Compile(c.pattern, options);
      ASSERT_NE(fast->machine->automaton, nullptr) << c.pattern << " " << options;
      machine->machine->automaton = nullptr;
      int32_t matched = 0;
      for (int32_t t = 0; t < 200; ++t) {
        std::string text;
        for (size_t n = rng() % 12; n > 0; --n) text += c.pieces[rng() % c.pieces.size()];
        for (auto [start, end] : ranges) {
          SCOPED_TRACE("«" + std::string(c.pattern) + "» " + options + " on «" + text + "» [" +
                       std::to_string(start) + ", " + std::to_string(end) + "]");
          matched += SameAsTheMachine(fast, machine, text, start, end) != 0;
          ASSERT_FALSE(HasFailure());
        }
        // Each search from the end of the last: a word end's byte is the next one's word start.
        for (int32_t start = 1; start <= static_cast<int32_t>(text.size()) + 1;) {
          SCOPED_TRACE("«" + std::string(c.pattern) + "» " + options + " on «" + text + "» from " +
                       std::to_string(start));
          bool found = SameAsTheMachine(fast, machine, text, start, -1) != 0;
          ASSERT_FALSE(HasFailure());
          if (!found) break;
          std::vector<int32_t> r = Registers(fast);
          start = r[2] > r[1] ? r[2] : r[2] + 1;
        }
      }
      // A whole range is rarely one word.
      EXPECT_GT(matched, std::strchr(options, 'e') ? 0 : 20) << c.pattern << " " << options;
    }
  }
  // Options p and s put a word start and end around the pattern; the byte before or after
  // the range is theirs to see.
  for (const char* options : {"p", "s", "ps", "pe", "sa", "pso"}) {
    for (const char* pattern : {"a+", "(a|bb)", "x=<a+>"}) {
      zolzu2::ZrxPattern* fast = Compile(pattern, options);
      zolzu2::ZrxPattern* machine = Compile(pattern, options);
      ASSERT_NE(fast->machine->automaton, nullptr) << pattern << " " << options;
      machine->machine->automaton = nullptr;
      for (int32_t t = 0; t < 200; ++t) {
        std::string text;
        for (size_t n = rng() % 10; n > 0; --n) text += "ab ."[rng() % 4];
        for (auto [start, end] : ranges) {
          SCOPED_TRACE("«" + std::string(pattern) + "» " + options + " on «" + text + "» [" + std::to_string(start) +
                       ", " + std::to_string(end) + "]");
          SameAsTheMachine(fast, machine, text, start, end);
          ASSERT_FALSE(HasFailure());
        }
      }
    }
  }
}

// When a search's cache fills in the middle of a match, it is emptied and the search goes
// on from the attempts it was following.  The cache is held to 64 states; the text leads
// to a new state at nearly every byte for a stretch of up to as many bytes, which puts
// the emptying before and inside the match at the end.
TEST_F(ReferenceTest, SearchGoesOnAcrossAnEmptiedCache) {
  const std::string pattern = "<a" + std::string(10, '?') + "c>";
  zolzu2::ZrxPattern* fast = Compile(pattern.c_str(), "");
  zolzu2::ZrxPattern* machine = Compile(pattern.c_str(), "");
  const zolzu2::ZrxAutomaton* automaton = fast->machine->automaton;
  ASSERT_NE(automaton, nullptr);
  machine->machine->automaton = nullptr;
  zolzu2::zrx::LimitCache(fast, 64, true);
  const int32_t capacity = automaton->forward.capacity;
  ASSERT_EQ(capacity, 64);
  std::mt19937 rng(4096);
  int32_t emptied = 0;
  for (int32_t t = 0; t < 60; ++t) {
    std::string text(static_cast<size_t>(20 * capacity), 'x');
    for (int32_t i = 0; i < t * capacity / 60; ++i) text += "ab"[rng() % 2];
    text += "a" + std::string(10, 'b') + "c";
    auto size = static_cast<int32_t>(text.size());
    SCOPED_TRACE(t);
    const int32_t resets = automaton->forward.resets;
    int32_t start = 0, end = 0;
    // Filling again soon after being emptied, it gives up: the machine decides.
    int32_t found = zolzu2::zrx::Search(fast, text.data(), size, 0, size - 1, &start, &end);
    ASSERT_NE(found, 0);
    emptied += found == 1 && automaton->forward.resets > resets;
    ASSERT_EQ(zolzu2::zrxmatch(fast, text.data(), size, 1, -1), zolzu2::zrxmatch(machine, text.data(), size, 1, -1));
    ASSERT_EQ(Registers(fast), Registers(machine));
  }
  EXPECT_GT(emptied, 10);
}

// A text that leads to a new automaton state at nearly every byte fills the search's
// cache over and over: the search gives up, and the machine finds the match alone.  The
// give-up is that search's: the next one starts afresh.
TEST_F(ReferenceTest, SearchThatOutgrowsItsCacheFallsBackToTheMachine) {
  // After each a, the next twelve bytes may end the match: the automaton keeps the last
  // twelve bytes' a's, 4096 states, more than the cache is held to.
  const std::string pattern = "<a" + std::string(12, '?') + "> c";
  zolzu2::ZrxPattern* fast = Compile(pattern.c_str(), "");
  zolzu2::ZrxPattern* machine = Compile(pattern.c_str(), "");
  ASSERT_NE(fast->machine->automaton, nullptr);
  machine->machine->automaton = nullptr;
  zolzu2::zrx::LimitCache(fast, 256, true);
  std::mt19937 rng(4096);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "ab"[rng() % 2];
  auto size = static_cast<int32_t>(text.size());
  int32_t start = 0, end = 0;
  EXPECT_EQ(zolzu2::zrx::Search(fast, text.data(), size, 0, size - 1, &start, &end), -1);
  const std::string easy = "xxxa" + std::string(12, 'b') + "c";
  EXPECT_EQ(zolzu2::zrx::Search(fast, easy.data(), static_cast<int32_t>(easy.size()), 0,
                                static_cast<int32_t>(easy.size()) - 1, &start, &end), 1);
  EXPECT_EQ(std::pair(start, end), std::pair(3, 17));
  for (const std::string& t : {text, text.substr(0, 9000) + "a" + std::string(12, 'b') + "c" + text.substr(9000)}) {
    auto n = static_cast<int32_t>(t.size());
    ASSERT_EQ(zolzu2::zrxmatch(fast, t.data(), n, 1, -1), zolzu2::zrxmatch(machine, t.data(), n, 1, -1));
    ASSERT_EQ(Registers(fast), Registers(machine));
  }
  EXPECT_EQ(Registers(fast), (std::vector<int32_t>{0, 9001, 9015, 9001, 9014}));
}

}  // namespace

namespace {

// Each check made before the automaton runs, and its early stops, against the machine alone
// on names at the check's edges: empty, one character, exactly the shortest and longest
// match, the literal at the very start and at the very end, and ranges that cut the name.
struct EdgeCase {
  const char* pattern;
  const char* options;
  std::vector<std::string> names;
};

TEST_F(ReferenceTest, ShortcutsAnswerAsTheMachineAtTheirEdges) {
  const EdgeCase cases[] = {
      // Bytes at the start, then anything: the automaton stops at its all state.
      {"abc:", "oe", {"", "a", "ab", "abc", "ABC", "abcx", "xabc", "abd", "aBcdef"}},
      {"rep?rt:", "oe", {"", "r", "rep", "repxr", "repxrt", "REP.RT", "repxrtzz", "xrepxrt", "repxxrt"}},
      // The all state only after at least one more byte.
      {"(a|bb)?+", "oe", {"", "a", "b", "ab", "bb", "bbx", "abc"}},
      // Bytes at the end.
      {":.txt", "oe", {"", "t", "txt", ".txt", ".TXT", "a.txt", ".txta", "x.tx", "..txt"}},
      {":$'0-9'$'0-9'", "oe", {"", "1", "12", "a12", "12a", "1a2", "123", "a1"}},
      // A run in the middle.
      {":tmp:", "oe", {"", "t", "tm", "tmp", "TMP", "tmpx", "xtmp", "xtmpx", "tnp", "ttmp", "tmtmp", "abcdefgtmp",
                       "abcdeTMp", "abcdefgTmpxyzuvwxy", "abcdefghijklmntm", "tmabcdefghijklmnop", "ttttttttttttttt"}},
      {":'q'x:", "oe", {"", "qx", "QX", "abcdefgqX", "abcdefghqx", "abcdefghijklmnQx", "abcdefghijklmnoq"}},
      {":$'ab'z:", "oe", {"", "az", "bZ", "cz", "abcdefgbz", "abcdefghijklmnaz", "abcdefghijklmnoa", "aaaaaaaaaaaaaaaaa"}},
      {"(a|b)*c(a|b)", "oe", {"", "c", "ca", "cb", "aca", "acc", "bbcab", "cca", "ac"}},
      {"a:b", "oe", {"", "a", "b", "ab", "aab", "abb", "ba", "axxb"}},
      // Shortest and longest.
      {"|red green blue", "oe", {"", "r", "re", "red", "RED", "redd", "blue", "green", "greens", "gree"}},
      {"??[?]", "oe", {"", "x", "xy", "xyz", "wxyz"}},
      {":", "oe", {"", "x", "xyz"}},
      {"[a]", "oe", {"", "a", "b", "aa"}},
      // The literal alone decides.
      {"report_2024.txt", "oe", {"", "r", "report_2024.tx", "report_2024.txt", "REPORT_2024.TXT", "report_2024.txtx",
                                 "xreport_2024.txt"}},
      // Backwards the checks are mirrored.
      {"abc:", "oeb", {"", "a", "abc", "abcx", "xabc"}},
      {":.txt", "oeb", {"", "t", ".txt", "a.txt", ".txta"}},
      {":tmp:", "oeb", {"", "tmp", "xtmp", "tmpx", "tnp"}},
  };
  const std::pair<int32_t, int32_t> ranges[] = {{1, -1}, {2, -1}, {1, -2}, {2, 3}};
  for (const EdgeCase& c : cases) {
    std::string plain = c.options;
    plain.erase(plain.find('o'), 1);
    zolzu2::ZrxPattern* fast = Compile(c.pattern, c.options);
    zolzu2::ZrxPattern* machine = Compile(c.pattern, plain.c_str());
    ASSERT_NE(machine->machine, nullptr);
    machine->machine->automaton = nullptr;
    for (const std::string& name : c.names) {
      for (auto [start, end] : ranges) {
        SCOPED_TRACE("«" + std::string(c.pattern) + "» " + c.options + " on «" + name + "» [" + std::to_string(start) +
                     ", " + std::to_string(end) + "]");
        int32_t a = zolzu2::zrxmatch(fast, name.data(), static_cast<int32_t>(name.size()), start, end);
        int32_t b = zolzu2::zrxmatch(machine, name.data(), static_cast<int32_t>(name.size()), start, end);
        ASSERT_EQ(a, b);
        ASSERT_EQ(Registers(fast), Registers(machine));
      }
    }
  }
}

// Sequences of byte sets and runs of anything are decided part by part, with each part
// between the first and the last looked for 16 places at a time.  Texts of every length
// up to 48 over a few bytes put the parts at every place: across each block of 16, at the
// very start and end, overlapping, in either case; with bytes of a multi-byte character.
TEST_F(ReferenceTest, PartsAnswerAsTheMachineWhereverTheyStand) {
  struct GlobCase {
    const char* pattern;
    std::vector<std::string> pieces;  // texts are made of these
  };
  const GlobCase cases[] = {
      {":tmp:", {"t", "m", "p", "T", "M", "P", "x", "tmp"}},
      {":ab:cd:", {"a", "b", "c", "d", "A", "x", "ab", "cd"}},
      {":aba:bab:", {"a", "b", "A", "B"}},  // parts that could overlap
      {"a?:b$'0-9':c", {"a", "b", "c", "A", "0", "1", "x", "b1"}},
      {":a?b:", {"a", "b", "B", "x"}},
      {":$'ab'$'cd':", {"a", "b", "c", "d", "x"}},  // no byte to look for: every place is tried
      {":'q'?'Q'?'q'?'Q'?'q'?'Q'?'q'?'Q'?'q'x:", {"q", "Q", "x", "qaQaqaQaqaQaqaQaqX", "qaQaqaQaqaQaqaQaqq"}},  // a part longer than 16
      {"ab:", {"a", "b", "A", "x"}},
      {":ab", {"a", "b", "B", "x"}},
      {"ab:cd", {"ab", "cd", "c", "x"}},
      {"?$'ab'?", {"a", "b", "x"}},  // no run of anything
      {":", {"a", "x"}},
      {"a:", {"a", "A", "x"}},
      {":'\xC3\xA9':", {"\xC3", "\xA9", "\xC3\xA9", "e", "x"}},
  };
  const std::pair<int32_t, int32_t> ranges[] = {{1, -1}, {2, -1}, {1, -2}, {3, 20}, {5, 2}};
  std::mt19937 rng(48);
  for (const GlobCase& c : cases) {
    zolzu2::ZrxPattern* fast = Compile(c.pattern, "oe");
    zolzu2::ZrxPattern* machine = Compile(c.pattern, "e");
    ASSERT_NE(fast->machine, nullptr) << c.pattern;
    ASSERT_NE(fast->machine->automaton->glob, nullptr) << c.pattern;
    machine->machine->automaton = nullptr;
    int32_t matched = 0;
    for (int32_t length = 0; length <= 48; ++length) {
      for (int32_t t = 0; t < 60; ++t) {
        std::string text;
        while (static_cast<int32_t>(text.size()) < length) text += c.pieces[rng() % c.pieces.size()];
        text.resize(static_cast<size_t>(length));
        for (auto [start, end] : ranges) {
          SCOPED_TRACE("«" + std::string(c.pattern) + "» on «" + text + "» [" + std::to_string(start) + ", " +
                       std::to_string(end) + "]");
          int32_t a = zolzu2::zrxmatch(fast, text.data(), length, start, end);
          ASSERT_EQ(a, zolzu2::zrxmatch(machine, text.data(), length, start, end));
          ASSERT_EQ(Registers(fast), Registers(machine));
          matched += a;
        }
      }
    }
    EXPECT_GT(matched, 50) << c.pattern;
  }
}

// A state that stays on a class passes its bytes without the table, up to the range's end
// and no further: the texts sit in blocks of exactly their size (the sanitizers see a byte
// read past them).
TEST_F(ReferenceTest, StayingStatesStopAtTheRangesEnd) {
  const char* const patterns[] = {"$'ab'*c$'ab'*", "(a|aa)+b*", "([(a|aa)+]a)+b*"};
  for (const char* pattern : patterns) {
    for (const char* options : {"oe", "oeb"}) {
      zolzu2::ZrxPattern* fast = Compile(pattern, options);
      zolzu2::ZrxPattern* machine = Compile(pattern, options + 1);
      ASSERT_NE(fast->machine->automaton, nullptr);
      ASSERT_EQ(fast->machine->automaton->glob, nullptr);
      machine->machine->automaton = nullptr;
      for (const std::string& text : {std::string(40, 'a'), std::string(40, 'a') + "c", "c" + std::string(40, 'b'),
                                      std::string(20, 'a') + "c" + std::string(20, 'a'), std::string(30, 'a') + "bbb"}) {
        std::vector<char> exact(text.begin(), text.end());
        for (auto [start, end] : {std::pair{1, -1}, {2, -2}, {1, 20}, {21, -1}}) {
          SCOPED_TRACE(std::string(pattern) + " " + options + " on «" + text + "» [" + std::to_string(start) + ", " +
                       std::to_string(end) + "]");
          int32_t size = static_cast<int32_t>(exact.size());
          ASSERT_EQ(zolzu2::zrxmatch(fast, exact.data(), size, start, end),
                    zolzu2::zrxmatch(machine, exact.data(), size, start, end));
          ASSERT_EQ(Registers(fast), Registers(machine));
        }
      }
    }
  }
}

// The checks are found where they apply.
TEST_F(ReferenceTest, AutomatonKnowsWhatEveryMatchHas) {
  struct Expected {
    const char* pattern;
    int32_t minLength, maxLength, prefix, suffix, required;
  };
  const Expected cases[] = {
      {"abc:", 3, -1, 3, 0, 0},       {":.txt", 4, -1, 0, 4, 0},   {":tmp:", 3, -1, 0, 0, 3},
      {"|red green blue", 3, 5, 5, 5, 0}, {"rep?rt:", 6, -1, 3, 0, 2}, {"??[?]", 2, 3, 0, 0, 0},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.pattern);
    zolzu2::ZrxPattern* h = Compile(e.pattern, "oe");
    ASSERT_NE(h->machine->automaton, nullptr);
    const zolzu2::ZrxChecks& d = h->machine->automaton->checks;
    EXPECT_EQ(d.minLength, e.minLength);
    EXPECT_EQ(d.maxLength, e.maxLength);
    EXPECT_EQ(d.prefixCount, e.prefix);
    EXPECT_EQ(d.suffixCount, e.suffix);
    EXPECT_EQ(d.requiredCount, e.required);
  }
  // Sequences of byte sets and runs of anything, and what is not one.
  const std::pair<const char*, int32_t> globs[] = {
      {"abc:", 2}, {":.txt", 2},   {":tmp:", 3},          {"rep?rt:", 2},  {":$'0-9'$'0-9'", 2},
      {"a:b:c", 3}, {"$'ab'?", 1}, {"|red green blue", 0}, {"::", 0},       {"(a|b)*c", 0},
      {":$'a'*:", 0}, {"a:(b|c)", 0}, {":?????????????????????????????????:", 0},  // more sets than it holds
  };
  for (auto [pattern, parts] : globs) {
    SCOPED_TRACE(pattern);
    zolzu2::ZrxPattern* h = Compile(pattern, "oe");
    ASSERT_NE(h->machine->automaton, nullptr);
    EXPECT_EQ(h->machine->automaton->glob ? h->machine->automaton->glob->parts : 0, parts);
    // Backwards it is left to the automaton.
    EXPECT_EQ(Compile(pattern, "oeb")->machine->automaton->glob, nullptr);
  }
}

}  // namespace
