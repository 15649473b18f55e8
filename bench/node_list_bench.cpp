// Adding n nodes under one parent of a node-list control, sorted: in one node message and
// as n single-node messages, each rebuilding the outline.  The reference does the same
// job on plain data: std::stable_sort of the names, then one fill of the outline texts.
// Each benchmark reports the module's time and, as "ratio", the module's over the
// reference's; both should grow as n log n, like the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "explorer/node_list.h"
#include "module/host_calls.h"
#include "module/text.h"
#include "simhost/core/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Names(size_t count) { return zolbench::ShuffledNames(count, "folder_", "Q"); }

// Does nothing and returns 0, so a call to it adds little to the measured time.
Status Handler(ControlHandle*, NodeEvent*, ControlAttribute*, int32_t) { return 0; }

// A host, a frame and a node-list control with one top-level parent node.
struct Bench {
  sim::Sim host;
  HostFrame* frame = nullptr;
  ControlHandle* control = nullptr;
  CallbackHandle handler = nullptr;
  // The records point into these strings. A deque leaves its elements in place as it grows at the
  // end, so pointers from earlier Add calls stay valid; a vector could move them.
  std::deque<std::string> names;
  std::deque<std::vector<NodeRecord>> records;
  std::deque<std::vector<uint64_t>> data;
  std::deque<std::vector<uint32_t>> kinds;

  Bench() {
    frame = zolbench::StartWithFrame(host, "Bench");
    zolzu2::MakeCallback(&Handler, &handler, zolzu2::HostOwnerOf());
  }
  ~Bench() { HostFreeCallbackHandle(handler); }

  void Open() {
    ControlAttribute size[] = {AttrInt(39, 1000), AttrInt(40, 600)};
    HostCreateControl(&control, frame->client, frame->client, ClassNodeList, size, 2, nullptr);
    // This must be the first Add after Open, because Parent() takes the first record of the first
    // batch.
    Add(nullptr, {"parent"}, 0, 1, false);
  }
  void Close() {
    // The control goes before the storage whose addresses it was handed. Clearing the deques also
    // makes the next Open's parent the front record again.
    ControlDestroy(control);
    records.clear();
    names.clear();
    data.clear();
    kinds.clear();
  }
  // Valid only between Open and Close; with no batch stored, front() is undefined.
  NodeRecord* Parent() { return &records.front()[0]; }

  // Sends all[from] to all[from + n - 1] in one message; a null parent is passed for the top-level
  // node. The caller keeps from + n within all.size(), as the index is not checked.
  void Add(NodeRecord* parent, const std::vector<std::string>& all, size_t from, size_t n, bool sorted) {
    auto& batch = records.emplace_back(n);
    auto& d = data.emplace_back(n);
    auto& k = kinds.emplace_back(n, 1);
    for (size_t i = 0; i < n; ++i) {
      // A copy owned by the bench, since Open passes a temporary list that is gone after the call.
      std::string& s = names.emplace_back(all[from + i]);
      batch[i].name = s.data();
      batch[i].length = static_cast<int32_t>(s.size());
      // The numbering restarts in each batch: one message of 1000 nodes carries 0 to 999, while
      // 1000 messages of one node each carry 0.
      d[i] = i;
    }
    ControlAttribute list[] = {
        ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(parent), nullptr},
        AttrArray(0, AttrIntArray, static_cast<int64_t>(n), k.data()),
        AttrArray(0, AttrNodeRecords, static_cast<int64_t>(n), batch.data()),
        AttrArray(0, AttrNodeData, static_cast<int64_t>(n), d.data()),
        ControlAttribute{0, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(handler), nullptr},
        ControlAttribute{0, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(handler), nullptr},
        AttrI16(0, sorted ? 1 : 0)};
    // The 7 is the length of list and must change with it.
    ControlMethods(control, NodeAdd, list, 7);
  }
};

void Reference(const std::vector<std::string>& names) {
  std::vector<const std::string*> order;
  for (auto& n : names) order.push_back(&n);
  // Sorts pointers, so no string is moved; names that compare equal keep their input order.
  std::stable_sort(order.begin(), order.end(), [](const std::string* a, const std::string* b) {
    return zolzu2::CompareBlankPadded(a->data(), a->size(), b->data(), b->size()) < 0;
  });
  std::vector<std::string> outline{"parent"};
  for (auto* n : order) outline.push_back("    " + *n);
  benchmark::DoNotOptimize(outline.data());
}

// Times only the module call and the reference; Open and Close fall outside both intervals. Every
// iteration starts from a new control holding just the parent.
template <class Module>
void Measure(benchmark::State& state, Module module) {
  const auto names = Names(static_cast<size_t>(state.range(0)));
  Bench bench;
  double moduleSeconds = 0, referenceSeconds = 0;
  for (auto _ : state) {
    bench.Open();
    auto t0 = Clock::now();
    module(bench, names);
    auto t1 = Clock::now();
    bench.Close();
    auto t2 = Clock::now();
    Reference(names);
    auto t3 = Clock::now();
    double m = std::chrono::duration<double>(t1 - t0).count();
    moduleSeconds += m;
    referenceSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(m);
  }
  // A ratio of summed times, so longer iterations weigh more: 0.2 s and 0.4 s against 0.1 s and
  // 0.1 s give 3. A reference sum of zero reports 0 instead of dividing.
  state.counters["ratio"] = referenceSeconds > 0 ? moduleSeconds / referenceSeconds : 0;
  state.SetComplexityN(state.range(0));
}

void OneMessage(benchmark::State& state) {
  Measure(state, [](Bench& b, const std::vector<std::string>& names) {
    b.Add(b.Parent(), names, 0, names.size(), true);
  });
}

void SingleNodeMessages(benchmark::State& state) {
  Measure(state, [](Bench& b, const std::vector<std::string>& names) {
    // For 1000 names this sends 1000 messages, leaving 1001 batches with the parent's, all held
    // until Close.
    for (size_t i = 0; i < names.size(); ++i) b.Add(b.Parent(), names, i, 1, true);
  });
}

}  // namespace

// UseManualTime takes the time Measure sets for each iteration, and Complexity fits it against the
// n given to SetComplexityN.
BENCHMARK(OneMessage)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(SingleNodeMessages)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
