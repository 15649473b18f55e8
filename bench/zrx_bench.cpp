// The pattern engine against RE2 and PCRE2 (with its JIT) on the same work, reported as
// ratios.
//  - Names: one compile with "oe", then a match of each of 100,000 generated names as a
//    whole, as SELECT and OPENITEM do.  Before timing, every name is matched by all three
//    engines and any disagreement is reported (and makes the program fail).
//  - Compile: 1,000 small "oe" patterns of the same shapes.
//  - Nested: nested optional and repeated groups over texts of up to 1 MB, whole text and
//    search, where the time per byte must stay flat; and (a?){n}a{n}, where a
//    backtracking engine takes time exponential in n.
// The machine may be busy: repetitions take turns at random, and each figure is the
// lowest CPU time of its repetitions.
#include <benchmark/benchmark.h>
#include <re2/re2.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "host/image.h"
#include "module/host_calls.h"
#include "simhost/core/sim.h"
#include "zrx/zrx.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

namespace {

constexpr int kRepetitions = 7;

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
  Pcre(const std::string& pattern, uint32_t options) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                          options | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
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
  bool FullMatch(const std::string& s) const {
    return pcre2_jit_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, data_, nullptr) >= 0;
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

// One pass over every name per iteration.
template <class Engine>
void EveryName(benchmark::State& state, const Engine& engine) {
  const auto& names = Names();
  for (auto _ : state) {
    int64_t matched = 0;
    for (const std::string& s : names) matched += engine.FullMatch(s) ? 1 : 0;
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void ZrxNames(benchmark::State& state, const Workload* w) {
  Zrx zrx(w->zrx);
  if (!zrx.h) return state.SkipWithError("pattern does not compile");
  EveryName(state, zrx);
}

void Re2Names(benchmark::State& state, const Workload* w) {
  RE2 re(w->re2);
  struct {
    const RE2& re;
    bool FullMatch(const std::string& s) const { return RE2::FullMatch(s, re); }
  } engine{re};
  EveryName(state, engine);
}

void PcreNames(benchmark::State& state, const Workload* w) {
  Pcre pcre(w->pcre, w->pcreOptions);
  if (!pcre.ok()) return state.SkipWithError("pattern does not compile");
  EveryName(state, pcre);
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

void ZrxCompile(benchmark::State& state) {
  Host();
  const auto& patterns = SmallPatterns();
  for (auto _ : state) {
    MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
    for (const SmallPattern& p : patterns) {
      zolzu2::ZrxPattern* h = nullptr;
      benchmark::DoNotOptimize(zolzu2::zrxcomp(p.zrx.c_str(), nullptr, "oe", pool, &h));
    }
    HostPoolDestroy(pool);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(patterns.size()));
}

void Re2Compile(benchmark::State& state) {
  const auto& patterns = SmallPatterns();
  for (auto _ : state) {
    for (const SmallPattern& p : patterns) {
      RE2 re(p.re2);
      benchmark::DoNotOptimize(re.ok());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(patterns.size()));
}

// Compiling for the JIT is what using it takes; the interpreter's compile alone is shown too.
void PcreCompile(benchmark::State& state, bool jit) {
  const auto& patterns = SmallPatterns();
  for (auto _ : state) {
    for (const SmallPattern& p : patterns) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.pcre.c_str()), p.pcre.size(),
                                       p.pcreOptions | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
      if (jit) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
      pcre2_code_free(code);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(patterns.size()));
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

// Every engine must look at the whole text.  whole: "oe" against FullMatch on a^(n-1)b,
// which matches; otherwise a search against PartialMatch on a^n, which does not.
std::string NestedText(int64_t size, bool whole) {
  std::string text(static_cast<size_t>(size), 'a');
  if (whole) text.back() = 'b';
  return text;
}

void ZrxNested(benchmark::State& state, int64_t size, bool whole) {
  Zrx zrx(NestedZrx(3).c_str(), whole ? "oe" : "");
  if (!zrx.h) return state.SkipWithError("pattern does not compile");
  std::string text = NestedText(size, whole);
  if (zrx.FullMatch(text) != whole) return state.SkipWithError("wrong answer");
  for (auto _ : state) benchmark::DoNotOptimize(zolzu2::zrxmatch(zrx.h, text.data(), static_cast<int32_t>(size), 1, -1));
  state.SetBytesProcessed(state.iterations() * size);
}

void Re2Nested(benchmark::State& state, int64_t size, bool whole) {
  RE2 re(NestedRe2(3));
  std::string text = NestedText(size, whole);
  for (auto _ : state) benchmark::DoNotOptimize(whole ? RE2::FullMatch(text, re) : RE2::PartialMatch(text, re));
  state.SetBytesProcessed(state.iterations() * size);
}

// (a?){n}a{n} against a{n}.
void ZrxOptionalRun(benchmark::State& state, int n) {
  std::string pattern, text(static_cast<size_t>(n), 'a');
  for (int i = 0; i < n; ++i) pattern += "[a]";
  for (int i = 0; i < n; ++i) pattern += "a";
  Zrx zrx(pattern.c_str(), "e");
  if (!zrx.h) return state.SkipWithError("pattern does not compile");
  for (auto _ : state) benchmark::DoNotOptimize(zolzu2::zrxmatch(zrx.h, text.data(), n, 1, -1));
}

void Re2OptionalRun(benchmark::State& state, int n) {
  RE2 re("(?:a?){" + std::to_string(n) + "}a{" + std::to_string(n) + "}");
  std::string text(static_cast<size_t>(n), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(RE2::FullMatch(text, re));
}

void StdRegexOptionalRun(benchmark::State& state, int n) {
  std::regex re("(?:a?){" + std::to_string(n) + "}a{" + std::to_string(n) + "}");
  std::string text(static_cast<size_t>(n), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(std::regex_match(text, re));
}

// Keeps each benchmark's lowest CPU time over its repetitions and prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      std::string name = r.run_name.function_name;
      double t = r.GetAdjustedCPUTime();
      auto [it, fresh] = times_.try_emplace(name, t);
      if (!fresh) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool Ratios() const {
    bool held = true;
    std::printf("\nRatios: ZRX's time / the other engine's (lowest CPU time of the repetitions; below 1 ZRX is faster)\n");
    std::printf("%-36s %10s %10s\n", "names, whole name with \"oe\"", "vs RE2", "vs PCRE2-JIT");
    double zrxSum = 0, pcreSum = 0, re2Sum = 0, worst = 0;
    for (const Workload& w : kWorkloads) {
      std::string l = w.label;
      double z = Time("names/zrx/" + l), a = Time("names/re2/" + l), b = Time("names/pcre2-jit/" + l);
      Row(l + (w.counted ? "" : " (extra)"), z, a, b);
      if (!w.counted || z <= 0 || a <= 0 || b <= 0) continue;
      zrxSum += z;
      re2Sum += a;
      pcreSum += b;
      worst = std::max(worst, z / b);
    }
    if (zrxSum > 0) {
      Row("the seven summed", zrxSum, re2Sum, pcreSum);
      std::printf("  targets: sum <= 0.90 of PCRE2-JIT (%s), none above 1.10 (worst %.2f: %s)\n",
                  zrxSum / pcreSum <= 0.9 ? "held" : "MISSED", worst, worst <= 1.1 ? "held" : "MISSED");
      held = held && zrxSum / pcreSum <= 0.9 && worst <= 1.1;
    }
    double cz = Time("compile/zrx"), ca = Time("compile/re2");
    Row("compile 1,000 small patterns", cz, ca, Time("compile/pcre2-jit"));
    Row("  (PCRE2 without its JIT)", cz, 0, Time("compile/pcre2"));
    if (cz > 0 && ca > 0) {
      std::printf("  target: <= 2.00 of RE2 (%s)\n", cz / ca <= 2 ? "held" : "MISSED");
      held = held && cz / ca <= 2;
    }
    for (bool whole : {true, false}) {
      const char* kind = whole ? "whole" : "search";
      for (int64_t size : {64 << 10, 256 << 10, 1 << 20}) {
        std::string s = std::to_string(size);
        Row(std::string("nested groups, ") + kind + ", " + s + " B", Time(std::string("nested-") + kind + "/zrx/" + s),
            Time(std::string("nested-") + kind + "/re2/" + s), 0);
      }
      // Linear time: the time per byte at 1 MB against 64 KB.
      double small = Time(std::string("nested-") + kind + "/zrx/65536");
      double large = Time(std::string("nested-") + kind + "/zrx/1048576");
      if (small > 0 && large > 0)
        std::printf("  ZRX time per byte at 1 MB / at 64 KB: %.2f (1.00 is linear)\n", large / small / 16);
    }
    double nz = Time("nested-whole/zrx/1048576"), nr = Time("nested-whole/re2/1048576");
    if (nz > 0 && nr > 0) {
      std::printf("  target: whole text at 1 MB <= 1.00 of RE2 (%s)\n", nz <= nr ? "held" : "MISSED");
      held = held && nz <= nr;
    }
    std::printf("%-36s %10s %10s\n", "(a?){n}a{n}, whole text", "vs RE2", "vs std::regex");
    for (int n : {10, 16, 22}) {
      std::string s = std::to_string(n);
      Row("  n = " + s, Time("optional-run/zrx/" + s), Time("optional-run/re2/" + s),
          Time("optional-run/std::regex/" + s));
    }
    return held;
  }

 private:
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }
  static void Row(const std::string& label, double z, double a, double b) {
    if (z <= 0) return;
    char ra[32] = "-", rb[32] = "-";
    if (a > 0) std::snprintf(ra, sizeof ra, "%.2f", z / a);
    if (b > 0) std::snprintf(rb, sizeof rb, "%.2f", z / b);
    std::printf("%-36s %10s %10s\n", label.c_str(), ra, rb);
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of the engines take turns, so that a busy spell of the machine does not
  // fall on one engine alone.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  bool chosen = false;
  for (char* a : args) chosen = chosen || std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  if (!chosen) args.push_back(interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  std::printf("Agreement of ZRX, RE2 and PCRE2-JIT on every name\n");
  bool agree = true;
  for (const Workload& w : kWorkloads) agree = Agree(w) && agree;
  std::printf("\n");

  auto add = [](const std::string& name, auto&&... args) {
    return benchmark::RegisterBenchmark(name.c_str(), args...)->Repetitions(kRepetitions)->ReportAggregatesOnly(false);
  };
  for (const Workload& w : kWorkloads) {
    std::string l = w.label;
    add("names/zrx/" + l, ZrxNames, &w)->Unit(benchmark::kMillisecond);
    add("names/re2/" + l, Re2Names, &w)->Unit(benchmark::kMillisecond);
    add("names/pcre2-jit/" + l, PcreNames, &w)->Unit(benchmark::kMillisecond);
  }
  add("compile/zrx", ZrxCompile)->Unit(benchmark::kMillisecond);
  add("compile/re2", Re2Compile)->Unit(benchmark::kMillisecond);
  add("compile/pcre2-jit", PcreCompile, true)->Unit(benchmark::kMillisecond);
  add("compile/pcre2", PcreCompile, false)->Unit(benchmark::kMillisecond);
  for (bool whole : {true, false}) {
    std::string kind = whole ? "nested-whole" : "nested-search";
    for (int64_t size : {64 << 10, 256 << 10, 1 << 20}) {
      std::string s = std::to_string(size);
      add(kind + "/zrx/" + s, ZrxNested, size, whole)->Unit(benchmark::kMillisecond);
      add(kind + "/re2/" + s, Re2Nested, size, whole)->Unit(benchmark::kMillisecond);
    }
  }
  for (int n : {10, 16, 22}) {
    std::string s = std::to_string(n);
    add("optional-run/zrx/" + s, ZrxOptionalRun, n);
    add("optional-run/re2/" + s, Re2OptionalRun, n);
    add("optional-run/std::regex/" + s, StdRegexOptionalRun, n);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratios();
  benchmark::Shutdown();
  return agree ? 0 : 1;
}
