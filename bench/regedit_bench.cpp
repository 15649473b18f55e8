// The registry editor on a key of n subkeys made in random order: the key is expanded
// (its subkeys read, measured, sorted and added to the tree) and selected (its value list
// filled with the subkeys as sorted rows), in both views.  The reference does the least
// of that job on plain data: the n names enumerated by index through the host, then
// std::stable_sort with the editor's comparison.  "ratio" is the editor's time over the
// reference's; both grow as n log n, so it should stay flat as n grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "host/regedit.h"
#include "module/host_calls.h"
#include "module/routines.h"
#include "module/text.h"
#include "regedit/regedit.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/registry/registry.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Names of 6 to 24 characters in no order, of either case.
std::vector<std::string> Names(size_t count) {
  std::mt19937 rng(static_cast<unsigned>(count));
  std::vector<std::string> names(count);
  for (size_t i = 0; i < count; ++i) {
    std::string& n = names[i];
    n = rng() % 2 ? "Key" : "setting_";
    const size_t length = 6 + rng() % 19;
    while (n.size() < length) n += "abcdefgXYZ_0123"[rng() % 15];
    n += "_" + std::to_string(i);  // keys of one parent differ
  }
  return names;
}

struct Editor {
  sim::Sim host;
  RegeditView view{};
  ControlHandle* control = nullptr;
  sim::SimControl* tree = nullptr;
  NodeRecord* big = nullptr;

  Editor(size_t count, uint32_t viewType) {
    HostFrame* frame = zolbench::StartWithFrame(host, "Registry Editor");
    sim::Registry& registry = host.area<sim::Registry>();
    registry.SetWritable(sim::RegistryView::System, true);
    for (const std::string& name : Names(count))
      registry.CreatePath(sim::RegistryKeyPath{sim::RegistryView::System, {"BIG", name}}, nullptr);
    const int32_t type = static_cast<int32_t>(viewType);
    const sim::RegistryKeyPath init{sim::RegistryView::User, {"CORE", "REGEDIT", "INIT"}};
    registry.CreatePath(init, nullptr);
    registry.SetValueAt(init, "Viewtype",
                        RegistrySigned, std::string(reinterpret_cast<const char*>(&type), sizeof type));
    tree = zolbench::OpenRegistryEditor(host, frame, view, &control);
    auto& controls = host.area<sim::Controls>();
    if (viewType == RegeditTwoRoots) {
      controls.TreeExpand(*tree, controls.NodeByPath(*tree, {"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT"}));
      big = controls.NodeByPath(*tree, {"ZOL_REGISTRY", "HKEY_SYSTEM_ROOT", "BIG"});
    } else {
      big = controls.NodeByPath(*tree, {"ZOL_REGISTRY", "BIG"});
    }
  }
  ~Editor() { ControlDestroy(control); }

  // Selected and expanded afresh: its list filled, its old children gone, the new ones read.
  void ExpandAndList() { zolzu2::RegeditRefreshItem(tree->Handle(), big); }

  // The names by index through the host, then the editor's sort.
  size_t Reference() {
    uint32_t key = 0;
    HostRegistryOpenKey(zolzu2::Session(), RegistryRootSystem, "BIG", 3, &key);
    int32_t count = 0;
    HostRegistryQueryKeyInfo(zolzu2::Session(), key, &count, nullptr, nullptr, nullptr, nullptr, RegistryReadFlags);
    std::vector<std::string> names(static_cast<size_t>(count));
    char name[RegeditTextBuffer];
    for (int32_t i = 0; i < count; ++i) {
      int32_t length = RegeditTextBuffer;
      HostRegistryEnumKey(zolzu2::Session(), key, i, name, &length, RegistryReadFlags);
      names[static_cast<size_t>(i)].assign(name, static_cast<size_t>(length));
    }
    HostRegistryCloseKey(zolzu2::Session(), key);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return zolzu2::CompareIgnoreCase(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                       static_cast<int32_t>(b.size())) < 0;
    });
    return names.size();
  }
};

void ExpandAndList(benchmark::State& state, uint32_t viewType) {
  const auto count = static_cast<size_t>(state.range(0));
  Editor editor(count, viewType);
  double measured = 0, reference = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    editor.ExpandAndList();
    const double t = Since(start);
    state.SetIterationTime(t);
    measured += t;
    start = Clock::now();
    benchmark::DoNotOptimize(editor.Reference());
    reference += Since(start);
  }
  if (editor.big->firstChild == nullptr) state.SkipWithError("the key was not expanded");
  state.counters["ratio"] = measured / reference;
}

void TwoRoots(benchmark::State& state) { ExpandAndList(state, RegeditTwoRoots); }
void Merged(benchmark::State& state) { ExpandAndList(state, RegeditMergedView); }

BENCHMARK(TwoRoots)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Merged)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
