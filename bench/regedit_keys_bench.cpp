// The registry editor's key commands on a subtree of n keys (SRC\t with n/100 children of
// 100 leaves each, every key with one value; SRC itself lists one subkey, so that the
// editor's lists of it stay small):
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
  sim::RegistryTree left;  // what a round leaves below DST
  size_t copied = 0;       // the subkeys its paste made below DST\SRC\t

  explicit Editor(int count) {
    HostFrame* frame = zolbench::StartWithFrame(host, "Registry Editor");
    sim::Registry& registry = host.area<sim::Registry>();
    const sim::RegistryKeyPath source{sim::RegistryView::User, {"SRC"}};
    auto put = [&](const sim::RegistryKeyPath& key, MapKey& mirror, const std::string& data) {
      registry.CreatePath(key, nullptr);
      registry.SetValueAt(key, "v", RegistryString, data);
      mirror.values["v"] = data;
    };
    registry.AsOneChange([&] {
      put(source, reference, "top");
      registry.CreatePath(sim::RegistryKeyPath{sim::RegistryView::User, {"DST"}}, nullptr);
      put(sim::RegistryKeyPath{sim::RegistryView::User, {"SRC", "t"}}, reference.subkeys["t"], "t");
      MapKey& t = reference.subkeys["t"];
      for (int i = 0; i < count / kLeaves; ++i) {
        const std::string child = "c" + Number(i);
        put(sim::RegistryKeyPath{sim::RegistryView::User, {"SRC", "t", child}}, t.subkeys[child], child);
        for (int j = 0; j < kLeaves; ++j) {
          const std::string leaf = "l" + Number(j);
          put(sim::RegistryKeyPath{sim::RegistryView::User, {"SRC", "t", child, leaf}}, t.subkeys[child].subkeys[leaf],
              Number(i * kLeaves + j));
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
    uint32_t key = 0;
    int32_t subkeys = 0;
    if (HostRegistryOpenKey(zolzu2::Session(), RegistryRootUser, "DST\\SRC\\t", 9, &key) == 0) {
      HostRegistryQueryKeyInfo(zolzu2::Session(), key, &subkeys, nullptr, nullptr, nullptr, nullptr, 0);
      HostRegistryCloseKey(zolzu2::Session(), key);
    }
    copied = static_cast<size_t>(subkeys);
    Select({"HKEY_USER_ROOT", "DST"});
    host.area<sim::Script>().PushText("answer ok");
    int32_t accepted = 0;
    zolzu2::RegeditDeleteKey(control, "SRC", 3, &accepted);
  }

  // A label edit of a key directly below the user's root, and back.
  void RenameTwice(const char* name, const char* other) {
    Select({"HKEY_USER_ROOT", name});
    zolzu2::RegeditRenameKeyInPlace(control, Item({"HKEY_USER_ROOT", name}), name, 3, other, 3);
    Select({"HKEY_USER_ROOT", other});
    zolzu2::RegeditRenameKeyInPlace(control, Item({"HKEY_USER_ROOT", other}), other, 3, name, 3);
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
  // Each round must have copied the whole subtree and deleted it again.
  if (editor.host.area<sim::Registry>().Snapshot(sim::RegistryKeyPath{sim::RegistryView::User, {"DST"}}, true,
                                                  &editor.left) != 0 ||
      !editor.left.subkeys.empty() || editor.copied != static_cast<size_t>(state.range(0) / kLeaves))
    state.SkipWithError("the subtree was not pasted and deleted");
}

void Rename(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  zolbench::MeasureAgainst(
      state, [] {}, [&] { editor.RenameTwice("SRC", "SRX"); }, [&] { editor.RenameTwice("DST", "DSX"); });
  // A rename the host refused would have been shown.
  if (!editor.host.TranscriptOf("box").empty() ||
      editor.host.CallCount<host::svc::HostRegistryRenameKey>() != 4 * static_cast<int64_t>(state.iterations()))
    state.SkipWithError("a rename failed");
}

BENCHMARK(Paste)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Rename)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
