// Registry files and the registry search on a key of 100,000 subkeys (APP\cI\lJ, 100
// leaves a child), each with one value of a type that rotates through all of them:
// - Export: REGEXPORT's bridge writing APP to a file, against awk reading that file and
//   writing it out again (whole process);
// - Import: REGIMPORT's bridge reading that file back, against the same awk run;
// - Find: Find next for a text that is nowhere (one whole pass over names and data),
//   against grep -ci over the file.
// Each is reported as a ratio of the best rounds (and of the first round alone); the target
// is within 2.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/against_tools.h"
#include "bench/bench_session.h"
#include "regedit/regedit.h"
#include "simhost/controls/tree.h"
#include "simhost/registry/registry.h"
#include "simhost/siblings/siblings.h"

namespace {

constexpr int kLeaves = 100;

struct Editor {
  sim::Sim host;
  RegeditView view{};
  ControlHandle* control = nullptr;
  HostFrame* frame = nullptr;
  sim::SimControl* tree = nullptr;
  std::string file = (std::filesystem::temp_directory_path() / "zol-regedit-files-bench.zolxreg").string();
  std::string copy = file + ".awk";

  explicit Editor(int count) {
    sim::InstallSiblings(host);
    frame = zolbench::StartWithFrame(host, "Registry Editor");
    sim::Registry& registry = host.area<sim::Registry>();
    registry.AsOneChange([&] {
      for (int i = 0; i < count / kLeaves; ++i)
        for (int j = 0; j < kLeaves; ++j) {
          const sim::RegistryKeyPath key{sim::RegistryView::User, {"APP", "c" + std::to_string(i), "l" + std::to_string(j)}};
          registry.CreatePath(key, nullptr);
          const int n = i * kLeaves + j;
          const int32_t types[] = {RegistryString, RegistrySigned, RegistryUnsigned, RegistryDouble, RegistryBinary};
          const int32_t type = types[n % 5];
          std::string data = type == RegistryString || type == RegistryBinary ? "value " + std::to_string(n)
                                                                                : std::string(type == RegistryDouble ? 8 : 4, '\x01');
          registry.SetValueAt(key, "v" + std::to_string(n % 7), type, data);
        }
      return Status{0};
    });
    tree = zolbench::OpenRegistryEditor(host, frame, view, &control);
    auto& controls = host.area<sim::Controls>();
    controls.TreeExpand(*tree, Item({"HKEY_USER_ROOT"}));
    controls.TreeSelect(*tree, Item({"HKEY_USER_ROOT", "APP"}));
    view.findFlags = 7;
    std::snprintf(view.findText, sizeof view.findText, "%s", "absent text");
  }
  ~Editor() {
    ControlDestroy(control);
    RegeditViewRelease(view);
    std::filesystem::remove(file);
    std::filesystem::remove(copy);
  }
  NodeRecord* Item(std::vector<std::string> below) {
    below.insert(below.begin(), "ZOL_REGISTRY");
    return host.area<sim::Controls>().NodeByPath(*tree, below);
  }
  RegeditKeyNode* Current() { return zolzu2::RegeditNodeOfItem(tree->tree->current); }

  Status Export() {
    const OpenFileResult result{file.c_str(), static_cast<int32_t>(file.size()), 0};
    return zolzu2::RegeditExportFile(control, &result);
  }
  Status Import() {
    return zolzu2::RegeditImportFile(control, frame, Current(), file.c_str(), static_cast<int32_t>(file.size()));
  }
  double Awk() { return zolbench::Process({"awk", "{ print > \"" + copy + "\" }", file}); }
};

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

template <class Work, class Reference>
void Rounds(benchmark::State& state, const std::string& job, Work work, const std::string& tool, Reference reference) {
  std::vector<double> module, other;
  std::vector<long> faults;
  for (auto _ : state) {
    const long f0 = MinorFaults();
    const auto t0 = zolbench::Clock::now();
    if (work() != 0) state.SkipWithError((job + " failed").c_str());
    module.push_back(zolbench::Seconds(t0));
    faults.push_back(MinorFaults() - f0);
    other.push_back(reference());
    if (other.back() == 0) state.SkipWithError((tool + " failed").c_str());
  }
  zolbench::ReportRounds(state, job, module, tool, other);
  // The first round alone: the search reads the store only then, and keeps what it read
  // while the store stays as it was.
  if (!module.empty() && !other.empty())
    state.counters[job + "_first_ratio"] = module.front() / *std::min_element(other.begin(), other.end());
  // The first round against the best: what fresh buffers and pages cost it (minor faults).
  if (!module.empty()) {
    state.counters[job + "_first_s"] = module.front();
    state.counters[job + "_first_faults"] = static_cast<double>(faults.front());
    state.counters[job + "_faults"] = static_cast<double>(*std::min_element(faults.begin(), faults.end()));
  }
}

void Export(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  Rounds(state, "export", [&] { return editor.Export(); }, "awk", [&] { return editor.Awk(); });
}

void Import(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  editor.Export();
  Rounds(state, "import", [&] { return editor.Import(); }, "awk", [&] { return editor.Awk(); });
}

void Find(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  editor.Export();
  Rounds(
      state, "find", [&] { return zolzu2::RegeditFindNext(editor.control); }, "grep",
      // grep answers 1 when it counts nothing.
      [&] { return zolbench::Process({"grep", "-ci", "absent text", editor.file}, 1); });
  // The pass found nothing, so it read everything.
  if (editor.host.TranscriptOf("message").size() != static_cast<size_t>(state.iterations()))
    state.SkipWithError("the search did not end without a hit");
}

BENCHMARK(Export)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Import)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Find)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
