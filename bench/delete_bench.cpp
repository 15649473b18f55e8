// DELETE of a large selection through the module (routine 96), against `rm` of the same
// files, whole process, start-up included.
//  - Files: 10,000 selected files of a host folder, with 100 favourite folders in the
//    registry (the favourites are read once per call, and a removed path's are purged).
//  - Members: 10,000 selected DATA members of a library, each a file of its folder.
// Each round makes both sides' files anew (untimed); "ratio" is the module's time over
// rm's in the best round of each, "ratio_mean" over the means.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "host/favorites.h"
#include "host/key_events.h"
#include "module/routines.h"
#include "simhost/controls/controls.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"
#include "simhost/registry/registry.h"
#include "simhost/script/script.h"
#include "tests/support/programs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both sides use this count, so a round makes 20,000 one-byte files: 10,000 for the module and
// 10,000 for rm.
constexpr int kRows = 10000;
constexpr int kFavorites = 100;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The Explorer control as the delete sees it: its window, a list as its view and tree,
// and the kind of what the list shows.
struct Scene {
  ControlHandle handle{};
  ControlMethodTable methods{};
  // Attribute code to the value Get answers for it. Bench fills in the window, view and tree once;
  // Measure sets the current kind before its rounds.
  std::map<int16_t, int64_t> values;
  static Status Get(void* instance, ControlAttribute* list, int32_t count) {
    auto* s = static_cast<Scene*>(instance);
    // A code without a value is answered with 0. The count() test comes first because operator[]
    // alone would add an entry for every unknown code asked for.
    for (int32_t i = 0; i < count; ++i) list[i].value = s->values.count(list[i].code) ? s->values[list[i].code] : 0;
    return 0;
  }
  // Accepts every change and keeps none, so what Get answers does not depend on what was set
  // before.
  static Status Set(void*, ControlAttribute*, int32_t) { return 0; }
};

struct Bench {
  sim::Sim host;
  HostFrame* frame = nullptr;
  ControlHandle* list = nullptr;
  Scene scene;
  fs::path work = fs::temp_directory_path() / "zol-bench-delete";

  Bench() {
    frame = zolbench::StartWithFrame(host, "Explorer");
    HostCreateControl(&list, frame->client, frame->client, ClassList, nullptr, 0, nullptr);
    // The handle points back into this same object, and Get casts the instance to Scene, so a
    // Bench must stay at its address once built.
    scene.handle.instance = &scene;
    scene.handle.methods = &scene.methods;
    scene.methods.slot[SlotGetAttributes] = host.MakeHostCallback(&Scene::Get, &scene);
    scene.methods.slot[SlotSetAttributes] = host.MakeHostCallback(&Scene::Set, &scene);
    // The one list control serves as both view and tree, with pointers stored as integers.
    scene.values = {{zolzu2::attr::NodeListWindow, reinterpret_cast<intptr_t>(frame)},
                    {zolzu2::attr::NodeListView, reinterpret_cast<intptr_t>(list)},
                    {zolzu2::attr::NodeListTree, reinterpret_cast<intptr_t>(list)}};
    sim::Registry& registry = host.area<sim::Registry>();
    for (int i = 0; i < kFavorites; ++i) {
      // Adding 100 gives the keys EXPLORER100 to EXPLORER199, all of the same length. Their paths,
      // elsewhere0 to elsewhere99, name none of the files a round deletes.
      const sim::RegistryKeyPath key{sim::RegistryView::User,
                                     {"CORE", "EXPLORER", "FOLDERS", "EXPLORER" + std::to_string(100 + i)}};
      registry.SetValueAt(key, FavoriteValuePath, RegistryString, (work / ("elsewhere" + std::to_string(i))).string());
      registry.SetValueAt(key, FavoriteValueName, RegistryString, "Favorite " + std::to_string(i));
    }
  }

  // The rows shown, all selected: name, size, type, path, date.
  void Show(const std::vector<std::vector<std::string>>& rows) {
    // The list is shared by all rounds and both benchmarks; a row left in it would be selected
    // below along with the new ones.
    ControlMethods(list, ListClearRows, nullptr, 0);
    std::vector<std::vector<TextItem>> cells;
    std::vector<TextItem*> pointers;
    for (const auto& row : rows) {
      std::vector<TextItem> c;
      // The cell only points at the text in `rows`, so `rows` must stay unchanged until the rows
      // have been added.
      for (const auto& text : row) c.push_back(TextItem{static_cast<uint32_t>(text.size()), 0, text.c_str()});
      cells.push_back(std::move(c));
    }
    for (auto& c : cells) pointers.push_back(c.data());
    // Each row is announced as 5 cells, so every caller must give exactly five texts per row,
    // empty ones included.
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr),
                              AttrRowList(0, static_cast<int64_t>(rows.size()), 5, pointers.data())};
    ControlMethods(list, ListAddRows, add, 3);
    ControlMethods(list, ListSelectAll, nullptr, 0);
  }
};

// Built at the first call and kept to the end of the process, so both benchmarks share one host,
// list and set of favourites.
Bench& B() {
  static Bench* b = new Bench();
  return *b;
}

// Empties the folder first, so it holds exactly kRows files afterwards, and answers their full
// paths in the order they were made.
std::vector<std::string> MakeFiles(const fs::path& folder, const std::string& stem, const std::string& suffix) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> paths;
  for (int i = 0; i < kRows; ++i) {
    const fs::path p = folder / (stem + std::to_string(i) + suffix);
    std::ofstream(p) << "x";
    paths.push_back(p.string());
  }
  return paths;
}

double Rm(const std::vector<std::string>& paths) {
  std::vector<std::string> argv{"rm", "-f"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  const auto t0 = Clock::now();
  // A failed run counts as 0 seconds, which then becomes rm's best round and makes "ratio" 0.
  if (zoltest::RunPrograms({argv}, zoltest::Output::Discard).status != 0) return 0;
  return Seconds(t0);
}

// Rounds of the module's delete (after `prepare`, untimed) against rm of the same number
// of files.
template <class Prepare>
void Measure(benchmark::State& state, Prepare prepare, void* node, int64_t kind, const char* what) {
  Bench& b = B();
  b.scene.values[zolzu2::attr::NodeListCurrentKind] = kind;
  std::vector<double> module, tool;
  bool failed = false;
  for (auto _ : state) {
    prepare();
    // rm gets a folder of its own, so neither side deletes the other's files.
    const std::vector<std::string> theirs = MakeFiles(b.work / "rm", "file", ".dat");
    b.host.area<sim::Script>().PushText("answer ok");
    const auto t0 = Clock::now();
    // With |= the delete runs in every round and one failure sticks; a short-circuiting || would
    // skip the call after the first failure.
    failed |= zolzu2::ExplorerDeleteSelections(&b.scene.handle, node, nullptr) != 0;
    module.push_back(Seconds(t0));
    tool.push_back(Rm(theirs));
    b.host.ClearTranscript();
    // Only the module's time is reported as the round's time; making the files and running rm stay
    // out of it.
    state.SetIterationTime(module.back());
  }
  if (failed) state.SkipWithError(what);
  auto best = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); };
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
  };
  // With module rounds of 0.30 and 0.20 s against 0.10 and 0.10 s for rm, "ratio" is 0.20 / 0.10 =
  // 2 and "ratio_mean" 0.25 / 0.10 = 2.5. A reference of 0 gives 0 instead of a division by zero.
  auto ratio = [](double a, double c) { return c > 0 ? a / c : 0; };
  state.counters["ratio"] = ratio(best(module), best(tool));
  state.counters["ratio_mean"] = ratio(mean(module), mean(tool));
  state.counters["module_s"] = best(module);
  state.counters["rm_s"] = best(tool);
}

void Files(benchmark::State& state) {
  Bench& b = B();
  Measure(
      state,
      [&] {
        const std::vector<std::string> paths = MakeFiles(b.work / "files", "file", ".dat");
        std::vector<std::vector<std::string>> rows;
        for (const auto& p : paths) rows.push_back({fs::path(p).filename().string(), "1", "DAT", p, ""});
        b.Show(rows);
      },
      nullptr, ContentKindHostFiles, "a file was not deleted");
  // Looks at the disk itself, whatever status the deletes answered. MakeFiles empties the folder
  // each round, so this sees what the last round left.
  bool left = false;
  for (const auto& e : fs::directory_iterator(b.work / "files")) left |= e.exists();
  if (left) state.SkipWithError("files were left");
}

void Members(benchmark::State& state) {
  Bench& b = B();
  static NodeEntry entry{};
  static NodeObject object{};
  static NodeData node{};
  // The name takes its 8 blank-padded characters and the closing null, 9 bytes; the libref below
  // takes the 8 characters alone.
  std::memcpy(entry.name, "BENCH   ", 9);
  std::memcpy(object.libref, "BENCH   ", 8);
  node.kind = NodeKindLibrary;
  node.entry = &entry;
  node.object = &object;
  sim::Libraries& libs = b.host.area<sim::Libraries>();
  Measure(
      state,
      [&] {
        const fs::path folder = b.work / "library";
        std::vector<std::vector<std::string>> rows;
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < kRows; ++i) {
          const std::string name = "MEMBER" + std::to_string(i);
          std::ofstream(folder / sim::MemberFileName(name, "DATA", false)) << "x";
          rows.push_back({name, "1", "DATA", "", ""});
        }
        // The previous round's assignment is dropped and BENCH assigned again once the folder has
        // been refilled.
        libs.Deassign("BENCH");
        libs.Attach("BENCH", folder);
        b.Show(rows);
      },
      &node, -1, "a member was not deleted");
  // A library that can no longer be found counts as a failure too, just like one with members
  // left.
  if (sim::Library* lib = libs.Find("BENCH"); !lib || !lib->Members().empty()) state.SkipWithError("members were left");
}

}  // namespace

// UseManualTime makes the benchmark library take the time Measure sets. The fixed 5 rounds keep it
// from choosing a count of its own, and best and mean are taken over those five.
BENCHMARK(Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Members)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
