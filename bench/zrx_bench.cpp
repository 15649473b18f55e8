// The pattern engine against RE2 and PCRE2 (with its JIT) on the same work, in rows whose
// engines take turns (bench/zrx_rounds.h).
//  - Names: one compile with "oe", then a match of each of 100,000 generated names as a
//    whole, as SELECT and OPENITEM do.  Before timing, every name is matched by all three
//    engines and any disagreement is reported (and makes the program fail).
//  - Compile: 1,000 small "oe" patterns of the same shapes.
//  - Many names: a pattern of 10,000 and 40,000 captures, unnamed and named, and of
//    25,000 and 100,000 nested captures, compiled or refused by each engine, with the
//    growth of ZRX's time between sizes (n^1.00 is linear).
//  - Many sets and chosen names: patterns of 5,000 and 40,000 sets, and of 10,000 and
//    40,000 names chosen so that their hashes share the bits that pick a slot, with the
//    growth of ZRX's time between sizes (linear is 8x and 4x).
//  - Nested: nested optional and repeated groups over texts of 10 KB, 100 KB and 1 MB,
//    whole text and search (find a match anywhere), with the growth of ZRX's time between
//    sizes (n^1.00 is linear); and (a?){n}a{n}, where a backtracking engine takes time
//    exponential in n.
#include <re2/re2.h>

#include <memory>
#include <random>
#include <regex>

#include "bench/zrx_rounds.h"
#include "module/host_resources.h"
#include "zrx/engine.h"

namespace {

using namespace zolbench;

constexpr int kRounds = 15;

// Names as an Explorer list shows them: 3 to 40 characters of mixed-case letters, digits,
// underscores and dots, some built around the words the patterns look for.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::mt19937 rng(20261214);
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.";
    static const char* const kWords[] = {"abc", "ABC", "tmp", "TMP", "report", "Report", "REP0RT", "red", "Green",
                                         "blue", "data", ".txt", ".TXT", "_2024", "v01"};
    static const char* const kWhole[] = {"red", "GREEN", "blue", "report_2024.txt", "Report_2024.TXT", "redgreen"};
    auto random = [&](size_t n) {
      std::string s;
      for (; n > 0; --n) s += kChars[pick(sizeof kChars - 1)];
      return s;
    };
    std::vector<std::string> out;
    out.reserve(100000);
    while (out.size() < 100000) {
      std::string s;
      size_t length = 3 + pick(38);
      switch (pick(8)) {
        case 0:
          s = kWhole[pick(std::size(kWhole))];
          break;
        case 1:  // a word first
          s = kWords[pick(std::size(kWords))];
          s += random(length > s.size() ? length - s.size() : 0);
          break;
        case 2:  // a word last
          s = kWords[pick(std::size(kWords))];
          s = random(length > s.size() ? length - s.size() : 0) + s;
          break;
        case 3: {  // a word inside
          std::string w = kWords[pick(std::size(kWords))];
          size_t rest = length > w.size() ? length - w.size() : 0;
          size_t before = pick(rest + 1);
          s = random(before) + w + random(rest - before);
          break;
        }
        default:
          s = random(length);
          break;
      }
      if (s.size() < 3 || s.size() > 40) continue;
      out.push_back(std::move(s));
    }
    return out;
  }();
  return names;
}

// One workload in each engine's language: the whole name must match.
struct Workload {
  const char* label;
  const char* zrx;   // with options "oe"
  const char* re2;   // for FullMatch
  const char* pcre;  // compiled anchored at both ends
  uint32_t pcreOptions;
  bool counted;      // one of the seven whose sum is the headline figure
};

constexpr uint32_t kCaseless = PCRE2_CASELESS;
constexpr uint32_t kAny = PCRE2_CASELESS | PCRE2_DOTALL;

const Workload kWorkloads[] = {
    {"prefix abc:", "abc:", "(?is)abc.*", "abc.*", kAny, true},
    {"suffix :.txt", ":.txt", "(?is).*\\.txt", ".*\\.txt", kAny, true},
    {"contains :tmp:", ":tmp:", "(?is).*tmp.*", ".*tmp.*", kAny, true},
    {"digit set :$'0-9'$'0-9'", ":$'0-9'$'0-9'", "(?s).*[0-9][0-9]", ".*[0-9][0-9]", PCRE2_DOTALL, true},
    {"alternation |red green blue", "|red green blue", "(?i)red|green|blue", "red|green|blue", kCaseless, true},
    {"exact report_2024.txt", "report_2024.txt", "(?i)report_2024\\.txt", "report_2024\\.txt", kCaseless, true},
    {"wildcard rep?rt:", "rep?rt:", "(?is)rep.rt.*", "rep.rt.*", kAny, true},
    {"name $n", "$n", "[A-Za-z_][A-Za-z0-9_]{0,7}", "[A-Za-z_][A-Za-z0-9_]{0,7}", 0, false},
    {"number $f", "$f", "(?:[0-9]+\\.?|[0-9]*\\.[0-9]+)(?:[DdEe][+-]?[0-9]+)?",
     "(?:[0-9]+\\.?|[0-9]*\\.[0-9]+)(?:[DdEe][+-]?[0-9]+)?", 0, false},
};

// Every name through all three engines; prints the disagreements.  False when any.
bool Agree(const Workload& w) {
  Zrx zrx(w.zrx);
  RE2 re2(w.re2);
  Pcre pcre(w.pcre, w.pcreOptions);
  if (!zrx.h || !re2.ok() || !pcre.ok()) {
    std::printf("%s: a pattern does not compile\n", w.label);
    return false;
  }
  int64_t matched = 0, disagreements = 0;
  for (const std::string& s : Names()) {
    bool a = zrx.FullMatch(s), b = RE2::FullMatch(s, re2), c = pcre.FullMatch(s);
    matched += a;
    if (a != b || a != c) {
      if (++disagreements <= 5) std::printf("%s: «%s» ZRX %d RE2 %d PCRE2 %d\n", w.label, s.c_str(), a, b, c);
    }
  }
  std::printf("%-36s %6lld of %zu names match, %lld disagreements\n", w.label, static_cast<long long>(matched),
              Names().size(), static_cast<long long>(disagreements));
  return disagreements == 0;
}

// Names: one pass over every name.
template <class Engine>
bool EveryName(const Engine& engine) {
  int64_t matched = 0;
  for (const std::string& s : Names()) matched += engine.FullMatch(s) ? 1 : 0;
  benchmark::DoNotOptimize(matched);
  return true;
}

struct Re2Full {
  RE2 re;
  explicit Re2Full(const char* pattern) : re(pattern) {}
  bool FullMatch(const std::string& s) const { return RE2::FullMatch(s, re); }
};

void AddNameRows() {
  for (const Workload& w : kWorkloads) {
    auto zrx = std::make_shared<Zrx>(w.zrx);
    auto re2 = std::make_shared<Re2Full>(w.re2);
    auto pcre = std::make_shared<Pcre>(w.pcre, w.pcreOptions);
    AddRow(std::string("names ") + w.label, {{"zrx", [zrx] { return EveryName(*zrx); }},
                                              {"re2", [re2] { return EveryName(*re2); }},
                                              {"pcre2-jit", [pcre] { return EveryName(*pcre); }}});
  }
}

// 1,000 small patterns of the workloads' shapes around generated words.
struct SmallPattern {
  std::string zrx, re2, pcre;
  uint32_t pcreOptions;
};

const std::vector<SmallPattern>& SmallPatterns() {
  static const std::vector<SmallPattern> patterns = [] {
    std::mt19937 rng(1000);
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    auto word = [&](size_t min) {
      std::string s;
      for (size_t n = min + pick(6); n > 0; --n) s += static_cast<char>('a' + pick(26));
      return s;
    };
    std::vector<SmallPattern> out;
    for (int i = 0; i < 1000; ++i) {
      std::string a = word(2), b = word(2), c = word(2);
      std::string d = std::to_string(pick(1000));
      switch (i % 7) {
        case 0: out.push_back({a + ":", "(?is)" + a + ".*", a + ".*", kAny}); break;
        case 1: out.push_back({":." + a, "(?is).*\\." + a, ".*\\." + a, kAny}); break;
        case 2: out.push_back({":" + a + ":", "(?is).*" + a + ".*", ".*" + a + ".*", kAny}); break;
        case 3: out.push_back({a + "$'0-9'$'0-9':", "(?s)(?i:" + a + ")[0-9][0-9].*", "(?i:" + a + ")[0-9][0-9].*", PCRE2_DOTALL}); break;
        case 4: out.push_back({"|" + a + " " + b + " " + c, "(?i)" + a + "|" + b + "|" + c, a + "|" + b + "|" + c, kCaseless}); break;
        case 5: out.push_back({a + "_" + d + "." + b, "(?i)" + a + "_" + d + "\\." + b, a + "_" + d + "\\." + b, kCaseless}); break;
        default: out.push_back({a + "?" + b + ":", "(?is)" + a + "." + b + ".*", a + "." + b + ".*", kAny}); break;
      }
    }
    return out;
  }();
  return patterns;
}

bool ZrxCompile() {
  zolzu2::OwnedPool pool(HostPoolCreate(nullptr, 1024, 0));
  for (const SmallPattern& p : SmallPatterns()) {
    zolzu2::ZrxPattern* h = nullptr;
    benchmark::DoNotOptimize(zolzu2::zrxcomp(p.zrx.c_str(), nullptr, "oe", pool.get(), &h));
  }
  return true;
}

bool Re2Compile() {
  for (const SmallPattern& p : SmallPatterns()) {
    RE2 re(p.re2);
    benchmark::DoNotOptimize(re.ok());
  }
  return true;
}

// Compiling for the JIT is what using it takes; the interpreter's compile alone is shown too.
bool PcreCompile(bool jit) {
  for (const SmallPattern& p : SmallPatterns()) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.pcre.c_str()), p.pcre.size(),
                                     p.pcreOptions | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
    if (jit) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_code_free(code);
  }
  return true;
}

// Patterns whose size is their names: n captures of "a" one after the other, unnamed or
// each with a name of its own, and n captures each inside the last (which every engine
// refuses past its nesting limit).
enum class NameKind { Unnamed, Named, Nested };
// One pattern in ZRX's language and in RE2's (which PCRE2 reads too).
struct SamePattern {
  std::string zrx, re2;
};
SamePattern ManyNamesPattern(NameKind kind, int n) {
  SamePattern p;
  for (int i = 0; i < n; ++i) {
    std::string name = "N" + std::to_string(i);
    switch (kind) {
      case NameKind::Unnamed: p.zrx += "<a>", p.re2 += "(a)"; break;
      case NameKind::Named: p.zrx += name + "=<a>", p.re2 += "(?P<" + name + ">a)"; break;
      case NameKind::Nested: p.zrx += "<", p.re2 += "("; break;
    }
  }
  if (kind == NameKind::Nested) p.zrx += std::string(static_cast<size_t>(n), '>'), p.re2 += std::string(static_cast<size_t>(n), ')');
  return p;
}
constexpr int kManyNamesSizes[] = {10000, 40000};
constexpr int kNestedNamesSizes[] = {25000, 100000};
std::string ManyNamesLabel(NameKind kind, int n) {
  const char* k = kind == NameKind::Unnamed ? "captures" : kind == NameKind::Named ? "named captures" : "nested captures";
  return "compile " + std::to_string(n) + " " + k;
}

// One compile per engine, compiled or refused as too large to match (every name is
// entered first); ZRX in a pool of its own, given back at once.
void AddCompileRow(const std::string& label, std::shared_ptr<SamePattern> p) {
  AddRow(label, {{"zrx",
                  [p] {
                    zolzu2::OwnedPool pool(HostPoolCreate(nullptr, 1024, 0));
                    zolzu2::ZrxPattern* h = nullptr;
                    benchmark::DoNotOptimize(zolzu2::zrxcomp(p->zrx.c_str(), nullptr, "", pool.get(), &h));
                    return true;
                  }},
                 {"re2",
                  [p] {
                    RE2 re(p->re2, RE2::Quiet);
                    benchmark::DoNotOptimize(re.ok());
                    return true;
                  }},
                 {"pcre2", [p] {
                    int error = 0;
                    PCRE2_SIZE offset = 0;
                    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p->re2.c_str()), p->re2.size(), 0,
                                                     &error, &offset, nullptr);
                    benchmark::DoNotOptimize(code);
                    pcre2_code_free(code);
                    return true;
                  }}});
}

void AddManyNamesRows() {
  for (NameKind kind : {NameKind::Unnamed, NameKind::Named, NameKind::Nested})
    for (int n : kind == NameKind::Nested ? kNestedNamesSizes : kManyNamesSizes)
      AddCompileRow(ManyNamesLabel(kind, n), std::make_shared<SamePattern>(ManyNamesPattern(kind, n)));
}

// n sets, set k holding the letter k % 26.
SamePattern ManySetsPattern(int n) {
  SamePattern p;
  for (int k = 0; k < n; ++k) {
    const char c = static_cast<char>('a' + k % 26);
    p.zrx += std::string("$'") + c + "'";
    p.re2 += std::string("[") + c + "]";
  }
  return p;
}
constexpr int kManySetsSizes[] = {5000, 40000};
std::string ManySetsLabel(int n) { return "compile " + std::to_string(n) + " sets"; }

// Names whose hashes share their low 12 bits: in a table of 2^18 slots they would stand in
// 64 runs of hundreds, were the hash the one they were chosen against.  An attacker who
// knows the code chooses them against a hash without a key (FNV-1a over the folded name)
// or against this engine's hash under a key it has learnt: another handle's.
enum class Chosen { Unkeyed, OtherKey };
constexpr uint64_t kSharedBits = 0xfff;
const std::vector<std::string>& ChosenNames(Chosen kind) {
  static std::vector<std::string> chosen[2];
  std::vector<std::string>& names = chosen[kind == Chosen::Unkeyed ? 0 : 1];
  if (!names.empty()) return names;
  Zrx other("A=<a>", "");
  for (uint64_t n = 0; names.size() < 40000; ++n) {
    std::string name = "Q";
    for (uint64_t v = n; name.size() < 8; v /= 36) name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[v % 36];
    uint64_t hash = 0;
    if (kind == Chosen::Unkeyed) {
      uint32_t h = 2166136261u;
      for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
      hash = h;
    } else if (!zolzu2::zrx::NameHash(other.h, name.data(), static_cast<int32_t>(name.size()), &hash)) {
      break;
    }
    if ((hash & kSharedBits) == 0) names.push_back(std::move(name));
  }
  return names;
}
constexpr int kChosenSizes[] = {10000, 40000};
std::string ChosenLabel(Chosen kind, int n) {
  return "compile " + std::to_string(n) + " names sharing " +
         (kind == Chosen::Unkeyed ? "an unkeyed hash" : "another handle's hash");
}

void AddSetAndChosenNameRows() {
  for (int n : kManySetsSizes) {
    AddCompileRow(ManySetsLabel(n), std::make_shared<SamePattern>(ManySetsPattern(n)));
  }
  for (Chosen kind : {Chosen::Unkeyed, Chosen::OtherKey}) {
    const std::vector<std::string>& names = ChosenNames(kind);
    for (int n : kChosenSizes) {
      if (names.size() < static_cast<size_t>(n)) continue;
      auto p = std::make_shared<SamePattern>();
      for (int i = 0; i < n; ++i) p->zrx += names[i] + "=<a>", p->re2 += "(?P<" + names[i] + ">a)";
      AddCompileRow(ChosenLabel(kind, n), p);
    }
  }
}

// ZRX's time at the larger size over its time at the smaller: the medians' ratio, with
// the lowest and highest of the rounds' ratios (round i of one row over round i of the
// other).
Spread GrowthTimes(const Row& small, const Row& large) {
  const std::vector<double>& a = small.times[0];
  const std::vector<double>& b = large.times[0];
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] > 0 && b[i] > 0) r.push_back(b[i] / a[i]);
  Spread s = Of(r);
  const Spread sa = Of(a), sb = Of(b);
  if (s.valid && sa.valid && sb.valid) s.median = sb.median / sa.median;
  return s;
}

// Nested optional and repeated groups, depth d: each level is ([inner]a)+ around (a|aa)+.
std::string NestedZrx(int depth) {
  std::string p = "(a|aa)+";
  for (int i = 0; i < depth; ++i) p = "([" + p + "]a)+";
  return p + "b";
}
std::string NestedRe2(int depth) {
  std::string p = "(?:a|aa)+";
  for (int i = 0; i < depth; ++i) p = "(?:(?:" + p + ")?a)+";
  return p + "b";
}

// Texts every engine must read whole.  Whole: a^(n-1)b, which matches as a whole.
// Search: a^n, where the pattern is found nowhere; mixed: a and c at random, where the
// automaton moves between its states at every few bytes.
enum class Text { Whole, Search, Mixed };
std::string NestedText(int64_t size, Text kind) {
  std::string text(static_cast<size_t>(size), 'a');
  if (kind == Text::Whole) text.back() = 'b';
  if (kind == Text::Mixed) {
    std::mt19937 rng(static_cast<uint32_t>(size));
    for (char& c : text) c = rng() % 3 == 0 ? 'c' : 'a';
  }
  return text;
}

constexpr int64_t kNestedSizes[] = {10 << 10, 100 << 10, 1 << 20};
// Each engine reads this many bytes per round: short texts are matched again and again.
constexpr int64_t kNestedBytesPerRound = 2 << 20;

std::string NestedLabel(Text kind, int64_t size) {
  const char* k = kind == Text::Whole ? "whole" : kind == Text::Search ? "search" : "search, mixed text";
  return std::string("nested groups, ") + k + ", " + std::to_string(size >> 10) + " KB";
}

// False when ZRX does not answer as RE2 does.
bool AddNestedRows(Text kind) {
  bool whole = kind == Text::Whole;
  bool agree = true;
  for (int64_t size : kNestedSizes) {
    auto text = std::make_shared<std::string>(NestedText(size, kind));
    auto zrx = std::make_shared<Zrx>(NestedZrx(3).c_str(), whole ? "oe" : "");
    auto re2 = std::make_shared<RE2>(NestedRe2(3));
    auto pcre = std::make_shared<Pcre>(NestedRe2(3), 0, !whole);
    bool expected = whole ? RE2::FullMatch(*text, *re2) : RE2::PartialMatch(*text, *re2);
    if (!zrx->h || (zolzu2::zrxmatch(zrx->h, text->data(), static_cast<int32_t>(size), 1, -1) != 0) != expected) {
      std::printf("%s: ZRX does not answer as RE2 does\n", NestedLabel(kind, size).c_str());
      agree = false;
      continue;
    }
    const int64_t times = std::max<int64_t>(1, kNestedBytesPerRound / size);
    auto zrxWork = [zrx, text, times] {
      for (int64_t i = 0; i < times; ++i)
        benchmark::DoNotOptimize(zolzu2::zrxmatch(zrx->h, text->data(), static_cast<int32_t>(text->size()), 1, -1));
      return true;
    };
    auto re2Work = [re2, text, times, whole] {
      for (int64_t i = 0; i < times; ++i)
        benchmark::DoNotOptimize(whole ? RE2::FullMatch(*text, *re2) : RE2::PartialMatch(*text, *re2));
      return true;
    };
    auto pcreWork = [pcre, text, times] {
      for (int64_t i = 0; i < times; ++i)
        if (pcre->Match(*text) < -1) return false;
      return true;
    };
    AddRow(NestedLabel(kind, size), {{"zrx", zrxWork, times}, {"re2", re2Work, times}, {"pcre2-jit", pcreWork, times}});
  }
  return agree;
}

// (a?){n}a{n} against a{n}.
void AddOptionalRunRows() {
  for (int n : {10, 16, 22}) {
    std::string pattern, re = "(?:a?){" + std::to_string(n) + "}a{" + std::to_string(n) + "}";
    for (int i = 0; i < n; ++i) pattern += "[a]";
    for (int i = 0; i < n; ++i) pattern += "a";
    auto text = std::make_shared<std::string>(static_cast<size_t>(n), 'a');
    auto zrx = std::make_shared<Zrx>(pattern.c_str(), "e");
    auto re2 = std::make_shared<RE2>(re);
    auto ecma = std::make_shared<std::regex>(re);
    // Matches that take microseconds are timed a few thousand at a time; the backtracking
    // engine's, which take up to seconds, one at a time.
    constexpr int kTimes = 2000;
    AddRow("(a?){n}a{n}, n = " + std::to_string(n),
           {{"zrx",
             [zrx, text] {
               for (int i = 0; i < kTimes; ++i)
                 benchmark::DoNotOptimize(zolzu2::zrxmatch(zrx->h, text->data(), static_cast<int32_t>(text->size()), 1, -1));
               return true;
             },
             kTimes},
            {"re2",
             [re2, text] {
               for (int i = 0; i < kTimes; ++i) benchmark::DoNotOptimize(RE2::FullMatch(*text, *re2));
               return true;
             },
             kTimes},
            {"std::regex", [ecma, text] { return std::regex_match(*text, *ecma); }}});
  }
}

// The growth exponent k of time ~ n^k between two sizes, from ZRX's median time.
double Growth(const Row& small, int64_t smallSize, const Row& large, int64_t largeSize) {
  double a = Of(small.times[0]).median, b = Of(large.times[0]).median;
  if (!(a > 0) || !(b > 0)) return NAN;
  return std::log(b / a) / std::log(static_cast<double>(largeSize) / static_cast<double>(smallSize));
}

// Prints every row with its ratios and whether each goal held; false when one did not.
bool Report() {
  bool held = true;
  auto verdict = [&held](bool ok) {
    held = held && ok;
    return ok ? "held" : "MISSED";
  };
  std::printf("\nZRX's time / the other engine's: median of %d alternated rounds (lowest-highest round); "
              "below 1 ZRX is faster\n", kRounds);
  std::printf("%-40s %-20s %-20s\n", "names, whole name with \"oe\"", "vs RE2", "vs PCRE2-JIT");
  // The seven summed, round by round.
  std::vector<double> zrxSum, re2Sum, pcreSum;
  double worst = 0;
  for (const Workload& w : kWorkloads) {
    const Row* r = FindRow(std::string("names ") + w.label);
    if (!r) continue;
    std::printf("%-40s %-20s %-20s\n", (std::string(w.label) + (w.counted ? "" : " (extra)")).c_str(),
                Cell(Ratio(*r, 1)).c_str(), Cell(Ratio(*r, 2)).c_str());
    if (!w.counted) continue;
    worst = std::max(worst, Ratio(*r, 2).median);
    size_t n = r->times[0].size();
    zrxSum.resize(n), re2Sum.resize(n), pcreSum.resize(n);
    for (size_t i = 0; i < n; ++i) zrxSum[i] += r->times[0][i], re2Sum[i] += r->times[1][i], pcreSum[i] += r->times[2][i];
  }
  if (!zrxSum.empty()) {
    std::vector<double> a, b;
    for (size_t i = 0; i < zrxSum.size(); ++i) a.push_back(zrxSum[i] / re2Sum[i]), b.push_back(zrxSum[i] / pcreSum[i]);
    Spread sb = Of(b);
    std::printf("%-40s %-20s %-20s\n", "the seven summed", Cell(Of(a)).c_str(), Cell(sb).c_str());
    std::printf("  goals: sum <= 0.90 of PCRE2-JIT (%s); none above 1.10 (worst %.2f: %s)\n",
                verdict(sb.valid && sb.median <= 0.9), worst, verdict(worst <= 1.1));
  }

  std::printf("\n%-40s %-20s %-20s %-20s\n", "compile", "vs RE2", "vs PCRE2-JIT", "vs PCRE2");
  if (const Row* r = FindRow("compile 1,000 small patterns")) {
    Spread s = Ratio(*r, 1);
    std::printf("%-40s %-20s %-20s %-20s\n", r->label.c_str(), Cell(s).c_str(), Cell(Ratio(*r, 2)).c_str(),
                Cell(Ratio(*r, 3)).c_str());
    std::printf("  goal: <= 1.50 of RE2 (%s)\n", verdict(s.valid && s.median <= 1.5));
  }

  std::printf("\n%-40s %-20s %-20s %s\n", "compile, many names", "vs RE2", "vs PCRE2", "ZRX ms");
  for (NameKind kind : {NameKind::Unnamed, NameKind::Named, NameKind::Nested}) {
    const Row* previous = nullptr;
    int previousSize = 0;
    for (int n : kind == NameKind::Nested ? kNestedNamesSizes : kManyNamesSizes) {
      const Row* r = FindRow(ManyNamesLabel(kind, n));
      if (!r) continue;
      std::printf("%-40s %-20s %-20s %.2f\n", r->label.c_str(), Cell(Ratio(*r, 1)).c_str(), Cell(Ratio(*r, 2)).c_str(),
                  Of(r->times[0]).median * 1e3);
      if (previous) {
        double k = Growth(*previous, previousSize, *r, n);
        std::printf("  growth %d -> %d: n^%.2f; goal: near linear, <= n^1.20 (%s)\n", previousSize, n, k,
                    verdict(k <= 1.2));
      }
      previous = r;
      previousSize = n;
    }
  }

  std::printf("\n%-50s %-20s %-20s %s\n", "compile, many sets and chosen names", "vs RE2", "vs PCRE2", "ZRX ms");
  auto growth = [&](const std::string& smallLabel, int small, const std::string& largeLabel, int large, double goal) {
    const Row* a = FindRow(smallLabel);
    const Row* b = FindRow(largeLabel);
    for (const Row* r : {a, b})
      if (r)
        std::printf("%-50s %-20s %-20s %.2f\n", r->label.c_str(), Cell(Ratio(*r, 1)).c_str(),
                    Cell(Ratio(*r, 2)).c_str(), Of(r->times[0]).median * 1e3);
    if (!a || !b) return;
    const Spread g = GrowthTimes(*a, *b);
    std::printf("  growth %d -> %d: %sx (linear %dx); goal within %.0fx (%s)\n", small, large, Cell(g).c_str(),
                large / small, goal, verdict(g.valid && g.median <= goal));
  };
  growth(ManySetsLabel(kManySetsSizes[0]), kManySetsSizes[0], ManySetsLabel(kManySetsSizes[1]), kManySetsSizes[1],
         16);
  for (Chosen kind : {Chosen::Unkeyed, Chosen::OtherKey})
    growth(ChosenLabel(kind, kChosenSizes[0]), kChosenSizes[0], ChosenLabel(kind, kChosenSizes[1]), kChosenSizes[1],
           8);

  for (Text kind : {Text::Search, Text::Mixed, Text::Whole}) {
    const char* title = kind == Text::Whole ? "nested groups, whole text"
                        : kind == Text::Search ? "nested groups, search"
                                               : "nested groups, search, mixed text";
    std::printf("\n%-44s %-20s %-20s %s\n", title, "vs RE2", "vs PCRE2-JIT", "ZRX ns/byte");
    const Row* previous = nullptr;
    int64_t previousSize = 0;
    bool within = true;
    for (int64_t size : kNestedSizes) {
      const Row* r = FindRow(NestedLabel(kind, size));
      if (!r) continue;
      Spread s = Ratio(*r, 1);
      double perByte = Of(r->times[0]).median * 1e9 / static_cast<double>(size);
      std::printf("%-44s %-20s %-20s %.2f\n", r->label.c_str(), Cell(s).c_str(), Cell(Ratio(*r, 2), "gave up").c_str(),
                  perByte);
      within = within && s.valid && s.median <= 1.5;
      if (previous)
        std::printf("  growth %lld KB -> %lld KB: n^%.2f\n", static_cast<long long>(previousSize >> 10),
                    static_cast<long long>(size >> 10), Growth(*previous, previousSize, *r, size));
      previous = r;
      previousSize = size;
    }
    if (kind == Text::Search) {
      const Row* small = FindRow(NestedLabel(kind, kNestedSizes[0]));
      const Row* large = FindRow(NestedLabel(kind, kNestedSizes[2]));
      double k = small && large ? Growth(*small, kNestedSizes[0], *large, kNestedSizes[2]) : NAN;
      std::printf("  goals: <= 1.50 of RE2 at every size (%s); linear, growth 10 KB -> 1 MB n^%.2f <= n^1.10 (%s)\n",
                  verdict(within), k, verdict(k <= 1.1));
    }
    if (kind == Text::Whole) {
      const Row* r = FindRow(NestedLabel(kind, kNestedSizes[2]));
      Spread s = r ? Ratio(*r, 1) : Spread{};
      std::printf("  goal: whole text at 1 MB <= 1.00 of RE2 (%s)\n", verdict(s.valid && s.median <= 1.0));
    }
  }

  std::printf("\n%-40s %-20s %-20s\n", "(a?){n}a{n}, whole text", "vs RE2", "vs std::regex");
  for (int n : {10, 16, 22})
    if (const Row* r = FindRow("(a?){n}a{n}, n = " + std::to_string(n)))
      std::printf("%-40s %-20s %-20s\n", ("  n = " + std::to_string(n)).c_str(), Cell(Ratio(*r, 1)).c_str(),
                  Cell(Ratio(*r, 2)).c_str());
  return held;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("Agreement of ZRX, RE2 and PCRE2-JIT on every name\n");
  bool agree = true;
  for (const Workload& w : kWorkloads) agree = Agree(w) && agree;
  std::printf("\n");

  AddNameRows();
  AddRow("compile 1,000 small patterns", {{"zrx", ZrxCompile},
                                           {"re2", Re2Compile},
                                           {"pcre2-jit", [] { return PcreCompile(true); }},
                                           {"pcre2", [] { return PcreCompile(false); }}});
  AddManyNamesRows();
  AddSetAndChosenNameRows();
  for (Text kind : {Text::Search, Text::Mixed, Text::Whole}) agree = AddNestedRows(kind) && agree;
  AddOptionalRunRows();
  RunRows(kRounds);
  Report();
  benchmark::Shutdown();
  return agree ? 0 : 1;
}
