// The registry editor's key commands on a subtree of n keys (a key with n/100 children of
// 100 leaves each, every key with one value):
// - Paste: COPYKEY of the subtree and REGPASTE into another key, then DELKEY of the copy
//   (its question answered OK), against a recursive std::map copy of the same tree and
//   its destruction.  Both grow linearly, so "ratio" should stay flat as n grows.
// - Rename: a label edit renaming the key with n descendants, against the same rename of
//   a leaf (DST, empty); "ratio" is the first over the second and should stay near 1, for a rename
//   moves one key whatever lies below it.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/bench_session.h"
#include "host/regedit.h"
#include "module/host_calls.h"
#include "regedit/regedit.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/registry/registry.h"
#include "simhost/script/script.h"

namespace {

struct MapKey {
  std::map<std::string, std::string> values;
  std::map<std::string, MapKey> subkeys;
};

constexpr int kLeaves = 100;

std::string Number(int i) { return std::to_string(i); }

struct Editor {
  sim::Sim host;
  RegeditView view{};
  ControlHandle* control = nullptr;
  sim::SimControl* tree = nullptr;
  MapKey reference;

  explicit Editor(int count) {
    HostFrame* frame = zolbench::StartWithFrame(host, "Registry Editor");
    sim::Registry& registry = host.area<sim::Registry>();
    const sim::RegistryKeyPath source{sim::RegistryView::User, {"SRC"}};
    registry.AsOneChange([&] {
      registry.SetValueAt(source, "v", RegistryString, "top");
      registry.CreatePath(sim::RegistryKeyPath{sim::RegistryView::User, {"DST"}}, nullptr);
      for (int i = 0; i < count / kLeaves; ++i) {
        MapKey& child = reference.subkeys["c" + Number(i)];
        for (int j = 0; j < kLeaves; ++j) {
          const std::string data = Number(i * kLeaves + j);
          registry.SetValueAt(sim::RegistryKeyPath{sim::RegistryView::User, {"SRC", "c" + Number(i), "l" + Number(j)}},
                              "v", RegistryString, data);
          child.subkeys["l" + Number(j)].values["v"] = data;
        }
      }
      return Status{0};
    });
    tree = zolbench::OpenRegistryEditor(host, frame, view, &control);
    host.area<sim::Controls>().TreeExpand(*tree, Item({"HKEY_USER_ROOT"}));
  }
  ~Editor() {
    ControlDestroy(control);
    RegeditViewRelease(view);
  }

  NodeRecord* Item(std::vector<std::string> below) {
    below.insert(below.begin(), "ZOL_REGISTRY");
    return host.area<sim::Controls>().NodeByPath(*tree, below);
  }
  void Select(const std::vector<std::string>& below) { host.area<sim::Controls>().TreeSelect(*tree, Item(below)); }

  void PasteAndDelete() {
    Select({"HKEY_USER_ROOT", "SRC"});
    zolzu2::RegeditCopyItem(control, 0, 1);
    Select({"HKEY_USER_ROOT", "DST"});
    zolzu2::RegeditPasteItem(control, 1);
    Select({"HKEY_USER_ROOT", "DST"});
    host.area<sim::Script>().PushText("answer ok");
    int32_t accepted = 0;
    zolzu2::RegeditDeleteKey(control, "SRC", 3, &accepted);
  }

  // A label edit of a key directly below the user's root, and back.
  void RenameTwice(const char* name, const char* other) {
    Select({"HKEY_USER_ROOT", name});
    zolzu2::RegeditRenameKeyInPlace(control, name, 3, other, 3);
    Select({"HKEY_USER_ROOT", other});
    zolzu2::RegeditRenameKeyInPlace(control, other, 3, name, 3);
  }
};

void Paste(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  zolbench::MeasureAgainst(
      state, [] {}, [&] { editor.PasteAndDelete(); },
      [&] {
        auto* copy = new MapKey(editor.reference);
        benchmark::DoNotOptimize(copy);
        delete copy;
      });
  sim::RegistryTree left;
  if (editor.host.area<sim::Registry>().Snapshot(sim::RegistryKeyPath{sim::RegistryView::User, {"DST"}}, true,
                                                  &left) != 0 ||
      !left.subkeys.empty())
    state.SkipWithError("the copy was not deleted");
}

void Rename(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  zolbench::MeasureAgainst(
      state, [] {}, [&] { editor.RenameTwice("SRC", "SRX"); }, [&] { editor.RenameTwice("DST", "DSX"); });
}

BENCHMARK(Paste)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Rename)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
