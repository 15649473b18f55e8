// The start of a drag (message 6) and the hand-over of its data (message 1) over n
// selected rows of a list, against a plain loop filling the same records from the same
// rows, reported as "ratio" (the module's time over the loop's); n = 1,000 and 10,000
// show whether the cost stays linear ("per_row" in microseconds).
//  - Members: routine 91 over member rows (one selection read per message, one
//    LibraryItemRef per row) against a loop filling LibraryItemRefs.
//  - Files: routine 105 over host-file rows (the paths copied into blocks of their own at
//    message 6, handed over and freed at message 1) against a loop doing the same copies.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "explorer_nodes/host_folders.h"
#include "host/explorer.h"
#include "host/host_folders.h"
#include "module/routines.h"
#include "simhost/controls/controls.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"

namespace {


struct Rows {
  std::vector<std::vector<std::string>> cells;  // name, description, type, path
};

Rows MakeRows(int64_t n) {
  Rows r;
  for (int64_t i = 0; i < n; ++i)
    r.cells.push_back({"MEMBER" + std::to_string(i), "", i % 3 ? "DATA" : "CATALOG",
                       "/data/reports/quarter/file" + std::to_string(i) + ".csv"});
  return r;
}

// A host with a list of n rows per size, all selected, and the records a member list and
// a folder list hand their rows; the first row's item carries one of them.
struct Bench {
  struct Shown {
    ControlHandle* list = nullptr;
    void* item = nullptr;
    Rows rows;
  };
  sim::Sim host;
  HostFrame* frame = nullptr;
  std::map<int64_t, Shown> lists;
  NodeObject view{};
  NodeEntry info{};
  NodeData data{};
  zolzu2::HostFolderRoot root{};
  HostFolderEntry entry{};
  zolzu2::HostFolderNodeData folder{};

  Bench() {
    frame = zolbench::StartWithFrame(host, "Bench");
    host.area<sim::Libraries>().Assign("WORK");
    static const char* const reps[RepresentationCount] = {"T", "C", "E", "O"};
    view.owner = frame->owner;
    for (int i = 0; i < RepresentationCount; ++i) view.representations[i] = reps[i];
    std::memcpy(view.libref, "WORK    ", 8);
    data.object = &view;
    data.entry = &info;
    data.kind = NodeKindLibrary;
    entry.path = "/data/reports";
    entry.pathLength = 13;
    folder.root = &root;
    folder.entry = &entry;
  }

  // The list of n rows, its first row's item carrying the member list's or the folder's
  // record.
  Shown& Show(int64_t n, bool files) {
    Shown& shown = lists[n];
    if (!shown.list) {
      shown.rows = MakeRows(n);
      HostCreateControl(&shown.list, frame->client, frame->client, ClassList, nullptr, 0, nullptr);
      for (const char* t : {"Name", "Description", "Type", "Path"}) {
        ControlAttribute column[] = {AttrInt(0, -1), AttrInt(0, 10), AttrStr(0, t)};
        ControlMethods(shown.list, ListAddColumn, column, 3);
      }
      std::vector<std::vector<TextItem>> cells;
      std::vector<TextItem*> pointers;
      for (auto& row : shown.rows.cells) {
        std::vector<TextItem> c;
        for (auto& text : row) c.push_back(TextItem{static_cast<uint32_t>(text.size()), 0, text.c_str()});
        cells.push_back(std::move(c));
      }
      for (auto& c : cells) pointers.push_back(c.data());
      ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr),
                                AttrRowList(0, n, 4, pointers.data())};
      ControlMethods(shown.list, ListAddRows, add, 3);
      ControlMethods(shown.list, ListSelectAll, nullptr, 0);
    }
    ControlAttribute attrs[] = {
        AttrPtr(zolzu2::item::Record, files ? static_cast<void*>(&folder) : static_cast<void*>(&data)),
        AttrPtr(ItemHintWindow, frame)};
    sim::Controls& controls = host.area<sim::Controls>();
    shown.item = controls.GiveRowItem(*controls.Find(shown.list), 0, attrs, 2);
    return shown;
  }
};

Bench& B() {
  static Bench* b = new Bench();
  return *b;
}

template <class Module, class Reference>
void Measure(benchmark::State& state, Module module, Reference reference) {
  zolbench::MeasureAgainst(state, [] {}, module, reference);
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Members(benchmark::State& state) {
  Bench::Shown& b = B().Show(state.range(0), false);
  Measure(
      state,
      [&] {
        zolzu2::MemberDragSource(DragStarts, b.item, b.list);
        zolzu2::MemberDragSource(DragDataWanted, b.item, b.list);
      },
      [&] {
        std::vector<LibraryItemRef> refs(b.rows.cells.size());
        for (size_t i = 0; i < refs.size(); ++i) {
          const auto& row = b.rows.cells[i];
          std::memcpy(refs[i].libref, "WORK    ", 8);
          refs[i].nameLength = static_cast<int16_t>(row[0].size());
          std::memcpy(refs[i].name, row[0].data(), row[0].size());
          std::memset(refs[i].type, ' ', 8);
          std::memcpy(refs[i].type, row[2].data(), std::min<size_t>(row[2].size(), 8));
        }
        benchmark::DoNotOptimize(refs.data());
      });
}

void Files(benchmark::State& state) {
  Bench::Shown& b = B().Show(state.range(0), true);
  Measure(
      state,
      [&] {
        zolzu2::HostFileDndCallback(DragStarts, b.item, b.list);
        zolzu2::HostFileDndCallback(DragDataWanted, b.item, b.list);
      },
      [&] {
        std::vector<DndBuffer> buffers(b.rows.cells.size());
        for (size_t i = 0; i < buffers.size(); ++i) {
          const std::string& path = b.rows.cells[i][3];
          auto* block = static_cast<char*>(std::malloc(path.size() + 1));
          std::memcpy(block, path.data(), path.size() + 1);
          buffers[i] = DndBuffer{0, path.size(), block};
        }
        benchmark::DoNotOptimize(buffers.data());
        for (auto& buffer : buffers) std::free(buffer.data);
      });
}

BENCHMARK(Members)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Files)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
