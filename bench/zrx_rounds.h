// What the pattern engine's benchmarks share: the engines as each one is used (ZRX in the
// simulated host, RE2, PCRE2 with its JIT), and rows whose engines take turns, round after
// round (the first engine changes from round to round), reported as the median of the
// rounds' time ratios with their spread (lowest and highest round), so that a busy spell
// of the machine falls on all engines alike.  Times are the thread's CPU time.
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/image.h"
#include "module/host_calls.h"
#include "simhost/core/sim.h"
#include "zrx/zrx.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

namespace zolbench {

inline sim::Sim& ZrxHost() {
  static sim::Sim* host = [] {
    auto* s = new sim::Sim();
    mcn_main(s->Context(), s->HostModuleHandle());
    return s;
  }();
  return *host;
}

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
  int Match(const std::string& s, size_t from = 0) const {
    return pcre2_jit_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), from, 0, data_, nullptr);
  }
  // The last match's start and end.
  std::pair<size_t, size_t> Span() const {
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data_);
    return {v[0], v[1]};
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

struct Zrx {
  explicit Zrx(const char* pattern, const char* options = "oe") {
    ZrxHost();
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

// The thread's CPU time in seconds.
inline double CpuNow() {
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
  std::vector<Engine> engines;             // ZRX first, then its references
  std::vector<std::vector<double>> times;  // per engine, per round: seconds per unit
};

inline std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

inline void AddRow(std::string label, std::vector<Engine> engines) {
  Rows().push_back({std::move(label), std::move(engines), {}});
}

inline void RunRounds(benchmark::State& state, Row* row) {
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

// Registers every row, runs them `rounds` times each.
inline void RunRows(int rounds) {
  for (Row& row : Rows())
    benchmark::RegisterBenchmark(row.label.c_str(), RunRounds, &row)
        ->Iterations(rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
}

// The median of a list, and the list's lowest and highest.
struct Spread {
  double median = 0, low = 0, high = 0;
  bool valid = false;
};
inline Spread Of(std::vector<double> v) {
  std::erase_if(v, [](double x) { return !(x > 0) || !std::isfinite(x); });
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back(), true};
}

// Engine a's time over engine b's, round by round.
inline Spread Ratio(const Row& row, size_t b, size_t a = 0) {
  std::vector<double> r;
  for (size_t i = 0; i < row.times[a].size() && i < row.times[b].size(); ++i)
    if (row.times[a][i] > 0 && row.times[b][i] > 0) r.push_back(row.times[a][i] / row.times[b][i]);
  return Of(r);
}

// The row, when it ran.
inline const Row* FindRow(const std::string& label) {
  for (const Row& r : Rows())
    if (r.label == label && !r.times.empty() && !r.times[0].empty()) return &r;
  return nullptr;
}

inline std::string Cell(const Spread& s, const char* absent = "-") {
  if (!s.valid) return absent;
  char text[64];
  // Two decimals, or two digits for the ratios far below 1.
  const char* format = s.low >= 0.01 ? "%.2f (%.2f-%.2f)" : "%.2g (%.2g-%.2g)";
  std::snprintf(text, sizeof text, format, s.median, s.low, s.high);
  return text;
}

// The load average over the last minute, as the system reports it; -1 when unknown.
inline double LoadAverage() {
  double load[1];
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace zolbench
