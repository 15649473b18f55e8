// The pattern engine against RE2 and std::regex on the same work, reported as ratios.
//  - Explorer-style: one compile, then a match of each of 100,000 cell texts, as SELECT
//    does ("oe": the whole cell).
//  - Pathological: nested optional and repeated groups over texts of up to 1 MB, where
//    the time per byte must stay flat; and (a?){n}a{n}, where a backtracking engine
//    takes time exponential in n.
#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <cstdio>
#include <map>
#include <memory>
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

sim::Sim& Host() {
  static sim::Sim* host = [] {
    auto* s = new sim::Sim();
    mcn_main(s->Context(), s->HostModuleHandle());
    return s;
  }();
  return *host;
}

// Cell texts as an Explorer list shows them: member names, file names, numbers, words.
const std::vector<std::string>& Cells() {
  static const std::vector<std::string> cells = [] {
    std::mt19937 rng(42);
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    static const char* const kWords[] = {"red", "green", "blue", "abc", "ABCdef", "class", "my-file1.txt",
                                         "report", "data_2024", "'it''s'", "1.5E+3", ".5", "12.", "-1"};
    static const char kNameChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::vector<std::string> out;
    out.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
      std::string s;
      switch (pick(5)) {
        case 0:
          s = kWords[pick(std::size(kWords))];
          break;
        case 1:
          for (size_t n = 1 + pick(12); n > 0; --n) s += kNameChars[pick(52 + (s.empty() ? 0 : 11))];
          break;
        case 2:
          s = std::to_string(pick(100000)) + (pick(2) ? "." + std::to_string(pick(1000)) : "");
          if (pick(3) == 0) s += "E+" + std::to_string(pick(30));
          break;
        case 3:
          s = "abc";
          for (size_t n = pick(20); n > 0; --n) s += kNameChars[pick(63)];
          break;
        default:
          for (size_t n = 1 + pick(30); n > 0; --n) s += kNameChars[pick(63)];
          s += ".txt";
          break;
      }
      out.push_back(std::move(s));
    }
    return out;
  }();
  return cells;
}

struct Family {
  const char* label;
  const char* zrx;       // with options "oe"
  const char* re2;       // for FullMatch
  const char* ecma;      // for std::regex_match
  bool ignoreCase;
};

const Family kFamilies[] = {
    {"abc:", "abc:", "(?is)abc.*", "abc[\\s\\S]*", true},
    {"a?c", "a?c", "(?is)a.c", "a[\\s\\S]c", true},
    {"|red green blue", "|red green blue", "(?i)red|green|blue", "red|green|blue", true},
    {"$n", "$n", "[A-Za-z_][A-Za-z0-9_]{0,7}", "[A-Za-z_][A-Za-z0-9_]{0,7}", false},
    {"$f", "$f", "(?:[0-9]+\\.?|[0-9]*\\.[0-9]+)(?:[DdEe][+-]?[0-9]+)?",
     "(?:[0-9]+\\.?|[0-9]*\\.[0-9]+)(?:[DdEe][+-]?[0-9]+)?", false},
    {"'my-file1.txt'", "'my-file1.txt'", "my-file1\\.txt", "my-file1\\.txt", false},
};

// One pass over every cell per iteration; the count of matches shows that the engines agree.
template <class MatchOne>
void EveryCell(benchmark::State& state, MatchOne matches) {
  const auto& cells = Cells();
  int64_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const std::string& c : cells) matched += matches(c) ? 1 : 0;
    benchmark::DoNotOptimize(matched);
  }
  state.counters["matched"] = static_cast<double>(matched);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells.size()));
}

void ZrxCells(benchmark::State& state, const Family* f) {
  Host();
  MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
  zolzu2::ZrxPattern* h = nullptr;
  if (zolzu2::zrxcomp(f->zrx, nullptr, "oe", pool, &h) != 0) state.SkipWithError("pattern does not compile");
  EveryCell(state, [h](const std::string& c) {
    return zolzu2::zrxmatch(h, c.data(), static_cast<int32_t>(c.size()), 1, -1) != 0;
  });
  HostPoolDestroy(pool);
}

void Re2Cells(benchmark::State& state, const Family* f) {
  RE2 re(f->re2);
  EveryCell(state, [&re](const std::string& c) { return RE2::FullMatch(c, re); });
}

void StdRegexCells(benchmark::State& state, const Family* f) {
  auto flags = std::regex::ECMAScript | std::regex::optimize | (f->ignoreCase ? std::regex::icase : std::regex::flag_type{});
  std::regex re(f->ecma, flags);
  EveryCell(state, [&re](const std::string& c) { return std::regex_match(c, re); });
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

// No match: every engine must look at the whole text.
void ZrxNested(benchmark::State& state, int64_t size) {
  Host();
  MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
  zolzu2::ZrxPattern* h = nullptr;
  if (zolzu2::zrxcomp(NestedZrx(3).c_str(), nullptr, "", pool, &h) != 0) state.SkipWithError("pattern does not compile");
  std::string text(static_cast<size_t>(size), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(zolzu2::zrxmatch(h, text.data(), static_cast<int32_t>(text.size()), 1, -1));
  state.SetBytesProcessed(state.iterations() * size);
  HostPoolDestroy(pool);
}

void Re2Nested(benchmark::State& state, int64_t size) {
  RE2 re(NestedRe2(3));
  std::string text(static_cast<size_t>(size), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(RE2::PartialMatch(text, re));
  state.SetBytesProcessed(state.iterations() * size);
}

// (a?){n}a{n} against a{n}.
void ZrxOptionalRun(benchmark::State& state, int n) {
  Host();
  std::string pattern, text(static_cast<size_t>(n), 'a');
  for (int i = 0; i < n; ++i) pattern += "[a]";
  for (int i = 0; i < n; ++i) pattern += "a";
  MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
  zolzu2::ZrxPattern* h = nullptr;
  if (zolzu2::zrxcomp(pattern.c_str(), nullptr, "e", pool, &h) != 0) state.SkipWithError("pattern does not compile");
  for (auto _ : state) benchmark::DoNotOptimize(zolzu2::zrxmatch(h, text.data(), n, 1, -1));
  HostPoolDestroy(pool);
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

// Keeps each run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Ratios() const {
    std::printf("\nRatios (time of ZRX / time of the other engine; below 1 means ZRX is faster)\n");
    std::printf("%-36s %10s %12s\n", "work", "vs RE2", "vs std::regex");
    for (const Family& f : kFamilies) {
      std::string label = f.label;
      PrintRow("cells " + label, "cells/zrx/" + label, "cells/re2/" + label, "cells/std::regex/" + label);
    }
    for (int64_t size : {64 << 10, 256 << 10, 1 << 20}) {
      std::string s = std::to_string(size);
      PrintRow("nested groups, " + s + " bytes", "nested/zrx/" + s, "nested/re2/" + s, "");
    }
    for (int n : {10, 16, 22}) {
      std::string s = std::to_string(n);
      PrintRow("(a?){n}a{n}, n = " + s, "optional-run/zrx/" + s, "optional-run/re2/" + s,
               "optional-run/std::regex/" + s);
    }
    // Linear time: the time per byte of the nested family at 1 MB against 64 KB.
    double small = Time("nested/zrx/65536"), large = Time("nested/zrx/1048576");
    if (small > 0 && large > 0)
      std::printf("\nnested groups, ZRX time per byte at 1 MB / at 64 KB: %.2f (1.00 is linear)\n",
                  (large / (1 << 20)) / (small / (64 << 10)));
  }

 private:
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }
  void PrintRow(const std::string& label, const std::string& zrx, const std::string& re2,
                const std::string& ecma) const {
    double z = Time(zrx), a = Time(re2), b = ecma.empty() ? 0 : Time(ecma);
    if (z <= 0) return;
    char ra[32] = "-", rb[32] = "-";
    if (a > 0) std::snprintf(ra, sizeof ra, "%.2f", z / a);
    if (b > 0) std::snprintf(rb, sizeof rb, "%.2f", z / b);
    std::printf("%-36s %10s %12s\n", label.c_str(), ra, rb);
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Family& f : kFamilies) {
    benchmark::RegisterBenchmark((std::string("cells/zrx/") + f.label).c_str(), ZrxCells, &f)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("cells/re2/") + f.label).c_str(), Re2Cells, &f)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("cells/std::regex/") + f.label).c_str(), StdRegexCells, &f)
        ->Unit(benchmark::kMillisecond);
  }
  for (int64_t size : {64 << 10, 256 << 10, 1 << 20}) {
    std::string s = std::to_string(size);
    benchmark::RegisterBenchmark(("nested/zrx/" + s).c_str(), ZrxNested, size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("nested/re2/" + s).c_str(), Re2Nested, size)->Unit(benchmark::kMillisecond);
  }
  for (int n : {10, 16, 22}) {
    std::string s = std::to_string(n);
    benchmark::RegisterBenchmark(("optional-run/zrx/" + s).c_str(), ZrxOptionalRun, n);
    benchmark::RegisterBenchmark(("optional-run/re2/" + s).c_str(), Re2OptionalRun, n);
    benchmark::RegisterBenchmark(("optional-run/std::regex/" + s).c_str(), StdRegexOptionalRun, n);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratios();
  benchmark::Shutdown();
  return 0;
}
