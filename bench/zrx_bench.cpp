// The pattern engine against RE2 and PCRE2 (with its JIT) on the same work.  Each row runs
// every engine's share of the work in turn, round after round (the first engine changes
// from round to round), and reports the median of the rounds' time ratios with their
// spread (lowest and highest round), so that a busy spell of the machine falls on all
// engines alike.  Times are the thread's CPU time.
//  - Names: one compile with "oe", then a match of each of 100,000 generated names as a
//    whole, as SELECT and OPENITEM do.  Before timing, every name is matched by all three
//    engines and any disagreement is reported (and makes the program fail).
//  - Compile: 1,000 small "oe" patterns of the same shapes.
//  - Nested: nested optional and repeated groups over texts of 10 KB, 100 KB and 1 MB,
//    whole text and search (find a match anywhere), with the growth of ZRX's time between
//    sizes (n^1.00 is linear); and (a?){n}a{n}, where a backtracking engine takes time
//    exponential in n.
#include <benchmark/benchmark.h>
#include <re2/re2.h>
#include <time.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "host/image.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "simhost/core/sim.h"
#include "zrx/zrx.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

namespace {

constexpr int kRounds = 15;

sim::Sim& Host() {
  static sim::Sim* host = [] {
    auto* s = new sim::Sim();
    mcn_main(s->Context(), s->HostModuleHandle());
    return s;
  }();
  return *host;
}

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

class Pcre {
 public:
  // Anchored at both ends unless `search`.
  Pcre(const std::string& pattern, uint32_t options, bool search = false) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                          options | (search ? 0 : PCRE2_ANCHORED | PCRE2_ENDANCHORED), &error, &offset, nullptr);
    if (code_ && pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0)
      data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~Pcre() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  Pcre(const Pcre&) = delete;
  Pcre& operator=(const Pcre&) = delete;
  bool ok() const { return data_ != nullptr; }
  bool FullMatch(const std::string& s) const { return Match(s) >= 0; }
  // Above 0 a match, -1 none, below -1 the engine gave up (a limit of its stack or steps).
  int Match(const std::string& s) const {
    return pcre2_jit_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, data_, nullptr);
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

struct Zrx {
  explicit Zrx(const char* pattern, const char* options = "oe") {
    Host();
    pool = HostPoolCreate(nullptr, 1024, 0);
    if (zolzu2::zrxcomp(pattern, nullptr, options, pool, &h) != 0) h = nullptr;
  }
  ~Zrx() { HostPoolDestroy(pool); }
  Zrx(const Zrx&) = delete;
  Zrx& operator=(const Zrx&) = delete;
  bool FullMatch(const std::string& s) const {
    return zolzu2::zrxmatch(h, s.data(), static_cast<int32_t>(s.size()), 1, -1) != 0;
  }
  MemoryPool* pool = nullptr;
  zolzu2::ZrxPattern* h = nullptr;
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

// The thread's CPU time in seconds.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One row: each engine's share of the work, timed in turns round after round.  An engine
// whose share fails (the engine gave up) has no time in that round.
struct Engine {
  std::string name;
  std::function<bool()> share;
  int64_t units = 1;  // the share does the row's unit of work this many times
};
struct Row {
  std::string label;
  std::vector<Engine> engines;  // ZRX first, then its references
  std::vector<std::vector<double>> times;  // per engine, per round: seconds per unit
};

std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

void RunRounds(benchmark::State& state, Row* row) {
  const size_t n = row->engines.size();
  row->times.assign(n, {});
  size_t round = 0;
  for (auto _ : state) {
    double zrx = 0;
    for (size_t k = 0; k < n; ++k) {
      size_t e = (round + k) % n;
      double t0 = CpuNow();
      bool done = row->engines[e].share();
      double t = CpuNow() - t0;
      row->times[e].push_back(done ? t / static_cast<double>(row->engines[e].units) : -1);
      if (e == 0) zrx = t;
    }
    state.SetIterationTime(zrx);
    ++round;
  }
}

// The median of a list, and the list's lowest and highest.
struct Spread {
  double median = 0, low = 0, high = 0;
  bool valid = false;
};
Spread Of(std::vector<double> v) {
  std::erase_if(v, [](double x) { return !(x > 0) || !std::isfinite(x); });
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back(), true};
}

// ZRX's time over engine e's, round by round.
Spread Ratio(const Row& row, size_t e) {
  std::vector<double> r;
  for (size_t i = 0; i < row.times[0].size() && i < row.times[e].size(); ++i)
    if (row.times[0][i] > 0 && row.times[e][i] > 0) r.push_back(row.times[0][i] / row.times[e][i]);
  return Of(r);
}

// The row, when it ran.
const Row* Find(const std::string& label) {
  for (const Row& r : Rows())
    if (r.label == label && !r.times.empty() && !r.times[0].empty()) return &r;
  return nullptr;
}

std::string Cell(const Spread& s, const char* absent = "-") {
  if (!s.valid) return absent;
  char text[64];
  // Two decimals, or two digits for the ratios far below 1.
  const char* format = s.low >= 0.01 ? "%.2f (%.2f-%.2f)" : "%.2g (%.2g-%.2g)";
  std::snprintf(text, sizeof text, format, s.median, s.low, s.high);
  return text;
}

void AddRow(std::string label, std::vector<Engine> engines) { Rows().push_back({std::move(label), std::move(engines), {}}); }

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
    const Row* r = Find(std::string("names ") + w.label);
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
  if (const Row* r = Find("compile 1,000 small patterns")) {
    Spread s = Ratio(*r, 1);
    std::printf("%-40s %-20s %-20s %-20s\n", r->label.c_str(), Cell(s).c_str(), Cell(Ratio(*r, 2)).c_str(),
                Cell(Ratio(*r, 3)).c_str());
    std::printf("  goal: <= 1.50 of RE2 (%s)\n", verdict(s.valid && s.median <= 1.5));
  }

  for (Text kind : {Text::Search, Text::Mixed, Text::Whole}) {
    const char* title = kind == Text::Whole ? "nested groups, whole text"
                        : kind == Text::Search ? "nested groups, search"
                                               : "nested groups, search, mixed text";
    std::printf("\n%-44s %-20s %-20s %s\n", title, "vs RE2", "vs PCRE2-JIT", "ZRX ns/byte");
    const Row* previous = nullptr;
    int64_t previousSize = 0;
    bool within = true;
    for (int64_t size : kNestedSizes) {
      const Row* r = Find(NestedLabel(kind, size));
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
      const Row* small = Find(NestedLabel(kind, kNestedSizes[0]));
      const Row* large = Find(NestedLabel(kind, kNestedSizes[2]));
      double k = small && large ? Growth(*small, kNestedSizes[0], *large, kNestedSizes[2]) : NAN;
      std::printf("  goals: <= 1.50 of RE2 at every size (%s); linear, growth 10 KB -> 1 MB n^%.2f <= n^1.10 (%s)\n",
                  verdict(within), k, verdict(k <= 1.1));
    }
    if (kind == Text::Whole) {
      const Row* r = Find(NestedLabel(kind, kNestedSizes[2]));
      Spread s = r ? Ratio(*r, 1) : Spread{};
      std::printf("  goal: whole text at 1 MB <= 1.00 of RE2 (%s)\n", verdict(s.valid && s.median <= 1.0));
    }
  }

  std::printf("\n%-40s %-20s %-20s\n", "(a?){n}a{n}, whole text", "vs RE2", "vs std::regex");
  for (int n : {10, 16, 22})
    if (const Row* r = Find("(a?){n}a{n}, n = " + std::to_string(n)))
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
  for (Text kind : {Text::Search, Text::Mixed, Text::Whole}) agree = AddNestedRows(kind) && agree;
  AddOptionalRunRows();
  for (Row& row : Rows())
    benchmark::RegisterBenchmark(row.label.c_str(), RunRounds, &row)
        ->Iterations(kRounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  Report();
  benchmark::Shutdown();
  return agree ? 0 : 1;
}
