// The pattern engine's answers against RE2's and against its own machine.  An input
// spells a pattern, made of items that both engines read alike (each written once in
// each language) and of items only the engine has (counters, marks, positions, names,
// the predefined patterns), or a word list of up to 1,500 words (some thousands of pattern
// bytes), a choice of options and a text.
//  - Every pattern is matched twice: as compiled, and with its automaton taken away, so
//    that the machine alone decides; the answers and every register must agree.
//  - A pattern of the shared items, searched or matched whole or from the start, must
//    also match where RE2 (leftmost-longest) matches, over the same span.  RE2 has faults
//    of its own: where it differs, PCRE2's matcher of the longest match at the first
//    place one starts is asked, and only a difference from PCRE2 too is a fault.
#include <fuzzer/FuzzedDataProvider.h>
#include <re2/re2.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/module_host.h"
#include "zrx/machine.h"
#include "zrx/zrx.h"

namespace {

constexpr size_t kMaxText = 2048;
constexpr int kMaxDepth = 4;
constexpr int kMaxItems = 40;
// A word list's words, and its texts, shorter: the machine alone reads each byte in time
// that grows with the list.
constexpr size_t kMaxWords = 1500;
constexpr size_t kMaxListText = 128;

struct Pair {
  std::string zrx;
  std::string re2;  // empty: the item is the engine's own
};

class Generator {
 public:
  explicit Generator(FuzzedDataProvider& in) : in_(in) {}
  Pair Expression(int depth) {
    Pair e = Sequence(depth);
    while (items_ < kMaxItems && in_.ConsumeIntegralInRange(0, 3) == 0) e = Join(e, "|", Sequence(depth), "|");
    return e;
  }
  bool shared() const { return shared_; }

 private:
  Pair Join(const Pair& a, const char* zrxBetween, const Pair& b, const char* re2Between) {
    return {a.zrx + zrxBetween + b.zrx, a.re2 + re2Between + b.re2};
  }
  Pair Sequence(int depth) {
    Pair s = Item(depth);
    for (int n = in_.ConsumeIntegralInRange(0, 3); n > 0 && items_ < kMaxItems; --n) s = Join(s, " ", Item(depth), "");
    return s;
  }
  Pair Item(int depth) {
    static const Pair kShared[] = {
        {"a", "[aA]"},        {"b", "[bB]"},           {"'a'", "a"},           {"'B'", "B"},
        {"?", "(?s:.)"},      {":", "(?s:.*)"},        {"$'ab'", "[ab]"},      {"^a", "[^a-zA-Z]"},
        {"$u", "[A-Z]"},      {"'-'", "-"},            {"$'a-b-'", "[ab\\-]"}, {"~'a'", "[^a]"},
        {"$d", "[0-9]"},      {"1", "1"},              {"$w", "[\\x08-\\x0d ]"}, {"$\\t", "\\t"},
    };
    static const char* const kOwn[] = {"#1", "-", "@1", "@0", "@3", "\\", "/", "$p", "$s", "$q", "$f",
                                       "$n", "$(2)", "x='t'", "#n@", "#n(a, bb)", "#>0", "#x=<$d>"};
    ++items_;
    int k = in_.ConsumeIntegralInRange(0, depth < kMaxDepth ? 7 : 4);
    Pair item;
    if (k <= 3) {
      item = kShared[in_.ConsumeIntegralInRange<size_t>(0, std::size(kShared) - 1)];
    } else if (k == 4) {
      shared_ = false;
      item = {kOwn[in_.ConsumeIntegralInRange<size_t>(0, std::size(kOwn) - 1)], ""};
    } else {
      Pair inner = Expression(depth + 1);
      if (k == 5) item = {"(" + inner.zrx + ")", "(?:" + inner.re2 + ")"};
      if (k == 6) item = {"[" + inner.zrx + "]", "(?:" + inner.re2 + ")?"};
      if (k == 7) item = {"<" + inner.zrx + ">", "(" + inner.re2 + ")"};
    }
    switch (in_.ConsumeIntegralInRange(0, 5)) {
      case 0: return {item.zrx + "*", "(?:" + item.re2 + ")*"};
      case 1: return {item.zrx + "+", "(?:" + item.re2 + ")+"};
      default: return item;
    }
  }

  FuzzedDataProvider& in_;
  int items_ = 0;
  bool shared_ = true;
};

// A word list in either case or exact, of words over a few letters, so that texts hold
// them, in part and inside one another.
Pair WordList(FuzzedDataProvider& in) {
  const bool exact = in.ConsumeBool();
  const size_t words = in.ConsumeIntegralInRange<size_t>(1, kMaxWords);
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  Pair p{"|", exact ? "" : "(?i)"};
  uint32_t x = seed | 1;
  for (size_t i = 0; i < words; ++i) {
    std::string w;
    for (size_t n = 1 + (x >> 28) % 6; n > 0; --n) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      w += "abAB"[x % (exact ? 4 : 2)];
    }
    p.zrx += (i ? " " : "") + (exact ? "'" + w + "'" : w);
    p.re2 += (i ? "|" : "") + w;
  }
  return p;
}

// A few bytes, some of each case, a digit, a blank and one above 127.
std::string Text(FuzzedDataProvider& in, size_t most) {
  static const char kAlphabet[] = "abAB-1 \t\xe1x";
  std::string bytes = in.ConsumeRemainingBytesAsString();
  if (bytes.size() > most) bytes.resize(most);
  for (char& c : bytes) c = kAlphabet[static_cast<uint8_t>(c) % (sizeof kAlphabet - 1)];
  return bytes;
}

std::vector<int32_t> Registers(const zolzu2::ZrxPattern* h, bool matched) {
  const int32_t* r = zolzu2::zrxregisters(h);
  return std::vector<int32_t>(r, r + (matched ? h->registerCount : 3));
}

// PCRE2's longest match at the first place one starts, as 0-based start and end; -1 none,
// -2 when it cannot tell (a limit of its own).
std::pair<int64_t, int64_t> PcreLongest(const std::string& pattern, const std::string& text, uint32_t anchors) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   anchors, &error, &offset, nullptr);
  if (!code) return {-2, -2};
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  std::vector<int> workspace(1 << 16);
  int result = pcre2_dfa_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr,
                               workspace.data(), workspace.size());
  std::pair<int64_t, int64_t> span{result == PCRE2_ERROR_NOMATCH ? -1 : -2, -1};
  if (result >= 0) {
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data);
    span = {static_cast<int64_t>(v[0]), static_cast<int64_t>(v[1])};
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return span;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Sim& host = zolfuzz::ModuleHost();
  FuzzedDataProvider in(data, size);
  static const char* const kOptions[] = {"", "e", "a", "o", "oe", "b", "be", "ab", "p", "s", "ps", "pe", "os"};
  const char* options = kOptions[in.ConsumeIntegralInRange<size_t>(0, std::size(kOptions) - 1)];
  int32_t start = in.ConsumeIntegralInRange(-1, 4), end = in.ConsumeIntegralInRange(-3, 60);
  Generator gen(in);
  const bool list = in.ConsumeIntegralInRange(0, 7) == 0;
  Pair p = list ? WordList(in) : gen.Expression(0);
  std::string text = Text(in, list ? kMaxListText : kMaxText);
  auto length = static_cast<int32_t>(text.size());

  MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
  zolzu2::ZrxPattern* h = nullptr;
  zolzu2::ZrxPattern* plain = nullptr;
  if (zolzu2::zrxcomp(p.zrx.c_str(), nullptr, options, pool, &h) == 0 &&
      zolzu2::zrxcomp(p.zrx.c_str(), nullptr, options, pool, &plain) == 0) {
    // A literal that decides alone has no machine.
    if (plain->machine) plain->machine->automaton = nullptr;
    // In a block of exactly its size, so that a byte read past the text is seen.
    std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    for (auto [first, last] : {std::pair{1, -1}, {start, end}}) {
      int32_t answer = zolzu2::zrxmatch(h, exact.get(), length, first, last);
      int32_t expected = zolzu2::zrxmatch(plain, exact.get(), length, first, last);
      if (answer != expected || Registers(h, answer != 0) != Registers(plain, answer != 0)) std::abort();
    }

    // RE2 reads the shared items alike; it has no backward matching, and its word
    // boundary is not the options' word start and end.
    std::string o = options;
    if (gen.shared() && o.find_first_of("bps") == std::string::npos) {
      RE2::Options longest;
      longest.set_longest_match(true);
      longest.set_log_errors(false);
      longest.set_encoding(RE2::Options::EncodingLatin1);
      RE2 re("(" + p.re2 + ")", longest);
      if (!re.ok()) std::abort();
      RE2::Anchor anchor = o.find('e') != std::string::npos   ? RE2::ANCHOR_BOTH
                           : o.find('a') != std::string::npos ? RE2::ANCHOR_START
                                                              : RE2::UNANCHORED;
      re2::StringPiece found;
      bool matched = re.Match(text, 0, text.size(), anchor, &found, 1);
      std::pair<int64_t, int64_t> expected{-1, -1};
      if (matched) expected = {found.data() - text.data(), found.data() - text.data() + found.size()};
      int32_t answer = zolzu2::zrxmatch(h, exact.get(), length, 1, -1);
      std::pair<int64_t, int64_t> got{-1, -1};
      if (answer != 0) got = {zolzu2::zrxregisters(h)[1] - 1, zolzu2::zrxregisters(h)[2] - 1};
      // The end of a whole range is asked for in PCRE2's pattern: its longest-match matcher
      // does not take it as an option.
      if (got != expected && PcreLongest("(" + p.re2 + ")" + (anchor == RE2::ANCHOR_BOTH ? "\\z" : ""), text,
                                         anchor == RE2::UNANCHORED ? 0 : PCRE2_ANCHORED) != got)
        std::abort();
    }
  }
  HostPoolDestroy(pool);
  host.SetErrorPending(false);
  host.ClearTranscript();
  host.TakeFaults();
  return 0;
}
