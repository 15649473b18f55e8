// Listing a host folder of n files through a host-folder node's selection (event 1: the
// folder read, the rows made, sorted and handed to the list, each entry's kind tested),
// against std::filesystem::directory_iterator plus std::stable_sort of the same names.
// "ratio" is the module's time over the reference's; "stat_ratio" over the same reference
// that also lstats each entry for the kind, size and time a row shows; "ls_ratio" the
// module's over a whole `ls -f | sort` process (start-up included).  The folders are made once per size.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "module/host_calls.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/core/sim.h"
#include "tests/support/programs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Bench {
  sim::Sim host;
  HostFrame* frame = nullptr;
  ControlHandle* control = nullptr;

  Bench() {
    frame = zolbench::StartWithFrame(host, "Explorer");
    ControlAttribute size[] = {AttrInt(39, 1000), AttrInt(40, 600), AttrInt(8198, ClassList)};
    HostCreateControl(&control, frame->client, frame->client, ClassNodeList, size, 3, nullptr);
  }
  ~Bench() { ControlDestroy(control); }

  sim::SimControl& Tree() {
    ControlAttribute a = AttrQuery(8200, AttrPointer);
    ControlGetAttributes(control, &a, 1);
    return *host.area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(a)));
  }
};

// The same names with what a listing row shows of each: its kind, size and modification
// time, from one lstat per entry.
double ReferenceWithStat(const fs::path& folder) {
  auto t0 = Clock::now();
  struct Row {
    std::string name;
    bool folder;
    off_t size;
    time_t modified;
  };
  std::vector<Row> rows;
  for (const auto& e : fs::directory_iterator(folder)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0) continue;
    const bool folder = S_ISDIR(st.st_mode);
    rows.push_back(Row{e.path().filename().string(), folder, folder ? 0 : st.st_size, st.st_mtim.tv_sec});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
  benchmark::DoNotOptimize(rows.data());
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double WholeProcess(const fs::path& folder) {
  auto t0 = Clock::now();
  const zoltest::ProgramRun run = zoltest::RunPrograms({{"ls", "-f", folder.string()}, {"sort"}}, zoltest::Output::Discard);
  if (!run.error.empty() || run.status != 0) {
    std::fprintf(stderr, "%s\n", run.error.c_str());
    return 0;
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void ListFolder(benchmark::State& state) {
  const fs::path& folder = zolbench::NumberedFolder(state.range(0));
  Bench bench;
  const std::string path = folder.string();
  ControlAttribute init[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr}, AttrStr(0, "Top"),
                             AttrStr(0, path.data(), static_cast<int64_t>(path.size())), AttrStr(0, "")};
  reinterpret_cast<Status (*)(ControlHandle*, ControlAttribute*, int32_t)>(
      bench.host.Context()->modules[ModuleSlotIndex(ModuleNumber)].routines[19])(bench.control, init, 4);
  sim::SimControl& tree = bench.Tree();
  NodeRecord* root = tree.tree->top;
  double module = 0, reference = 0, withStat = 0, whole = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    bench.host.area<sim::Controls>().TreeSelect(tree, root);
    const double m = std::chrono::duration<double>(Clock::now() - t0).count();
    module += m;
    reference += zolbench::ListAndSort(folder);
    withStat += ReferenceWithStat(folder);
    whole += WholeProcess(folder);
    state.SetIterationTime(m);
  }
  state.counters["ratio"] = reference > 0 ? module / reference : 0;
  state.counters["stat_ratio"] = withStat > 0 ? module / withStat : 0;
  state.counters["ls_ratio"] = whole > 0 ? module / whole : 0;
}

}  // namespace

BENCHMARK(ListFolder)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
