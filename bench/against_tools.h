// What the benchmarks that race the module against a user's tools share: the tool's whole
// process timed, and the rounds of both sides reported as ratios.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/programs.h"

namespace zolbench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The tool's whole process, start-up included; 0 when it failed (an exit status above
// `lastGood`, or it did not start).
inline double Process(const std::vector<std::string>& argv, int lastGood = 0) {
  const auto t0 = Clock::now();
  const zoltest::ProgramRun run = zoltest::RunPrograms({argv}, zoltest::Output::Discard);
  if (!run.error.empty() || run.status < 0 || run.status > lastGood) return 0;
  return Seconds(t0);
}

// One round of a job on both sides, the module's side first when `moduleFirst`: the time
// of `moduleSide` goes to `module`, what `toolSide` answers (Process()) to `reference`.
// Answers the module's time.
template <class ModuleSide, class ToolSide>
double TakeTurns(bool moduleFirst, ModuleSide moduleSide, ToolSide toolSide, std::vector<double>& module,
                 std::vector<double>& reference) {
  double m = 0, t = 0;
  for (int side = 0; side < 2; ++side) {
    if ((side == 0) == moduleFirst) {
      const auto t0 = Clock::now();
      moduleSide();
      m = Seconds(t0);
    } else {
      t = toolSide();
    }
  }
  module.push_back(m);
  reference.push_back(t);
  return m;
}

// The work folder emptied, with the module's and the tool's targets made in it anew.
inline void FreshTargets(const std::filesystem::path& work, const std::filesystem::path& byModule,
                         const std::filesystem::path& byTool) {
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(byModule);
  std::filesystem::create_directories(byTool);
}

// "<job>_ratio": the module's time over the tool's in the best round of each (on a machine
// others share, the rounds nothing else slowed down); "<job>_ratio_mean" over the means;
// "<job>_s" and "<tool>_s" the best rounds.
inline void ReportRounds(benchmark::State& state, const std::string& job, const std::vector<double>& module,
                         const std::string& tool, const std::vector<double>& reference) {
  auto best = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); };
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
  };
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  state.counters[job + "_ratio"] = ratio(best(module), best(reference));
  state.counters[job + "_ratio_mean"] = ratio(mean(module), mean(reference));
  state.counters[job + "_s"] = best(module);
  state.counters[tool + "_s"] = best(reference);
}

}  // namespace zolbench
