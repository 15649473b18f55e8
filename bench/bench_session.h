// What the benchmarks that run the module's windows share: the module loaded and started
// in a fresh host, and a modal frame with its client window to put controls in.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/image.h"
#include "host/regedit.h"
#include "module/host_calls.h"
#include "module/routines.h"
#include "simhost/controls/controls.h"
#include "simhost/core/sim.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

namespace zolbench {

inline HostFrame* StartWithFrame(sim::Sim& host, const char* title) {
  auto* image = mcn_main(host.Context(), host.HostModuleHandle());
  (*static_cast<const ModuleDescriptor* const*>(image->descriptorList))->init();
  HostFrame* frame = nullptr;
  HostFrameCreate(zolzu2::Session(), &frame, FrameCreateModal, title, 0);
  HostFrameSetGeometry(frame, 1, 1, 40, 100);
  HostFrameCreateWindow(frame, &frame->client, 1, 1, 999, 999, 0);
  return frame;
}

// Calls routine R of the module's vector as the host does.
template <class R, class... A>
Status Call(sim::Sim& host, A... args) {
  auto entry = reinterpret_cast<typename R::Sig*>(host.Context()->modules[ModuleSlotIndex(ModuleNumber)].routines[R::number]);
  return entry(args...);
}

// The registry editor started in a node-list control of the frame, with the view the
// window owns; answers the control's tree.
inline sim::SimControl* OpenRegistryEditor(sim::Sim& host, HostFrame* frame, RegeditView& view,
                                           ControlHandle** control) {
  view.registryHandle = zolzu2::Session();
  ControlAttribute create[] = {AttrInt(zolzu2::attr::Width, 1000), AttrInt(zolzu2::attr::Height, 600),
                               AttrPtr(zolzu2::attr::CallbackData, &view)};
  HostCreateControl(control, frame->client, frame->client, ClassNodeList, create, 3, nullptr);
  zolzu2::RegeditOpen(*control, nullptr, 0);
  ControlAttribute t = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
  ControlGetAttributes(*control, &t, 1);
  return host.area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(t)));
}

// Times the module's side and the reference on the same work, round after round, after
// `prepare` (untimed) each round: the rounds' time is the module's, "ratio" the module's
// total over the reference's.
template <class Prepare, class Module, class Reference>
void MeasureAgainst(benchmark::State& state, Prepare prepare, Module module, Reference reference) {
  using Clock = std::chrono::steady_clock;
  double moduleTime = 0, referenceTime = 0;
  for (auto _ : state) {
    prepare();
    auto t0 = Clock::now();
    module();
    auto t1 = Clock::now();
    reference();
    auto t2 = Clock::now();
    const double m = std::chrono::duration<double>(t1 - t0).count();
    moduleTime += m;
    referenceTime += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(m);
  }
  state.counters["ratio"] = referenceTime > 0 ? moduleTime / referenceTime : 0;
}

// A folder of n files (file_K.txt, K from 0 to n-1, made in a scrambled order), made once
// per size and kept in the temporary folder for later runs.
inline const std::filesystem::path& NumberedFolder(int64_t n) {
  namespace fs = std::filesystem;
  static std::vector<std::pair<int64_t, fs::path>> made;
  for (auto& [count, path] : made)
    if (count == n) return path;
  fs::path path = fs::temp_directory_path() / ("zol-bench-folder-" + std::to_string(n));
  if (!fs::exists(path / "done")) {
    fs::remove_all(path);
    fs::create_directories(path);
    for (int64_t i = 0; i < n; ++i) std::ofstream(path / ("file_" + std::to_string((i * 7919) % n) + ".txt")) << i;
    std::ofstream(path / "done");
  }
  made.emplace_back(n, path);
  return made.back().second;
}

// Names of 4 to 23 characters in no order, some repeated (equal names keep their order of
// arrival), half of them starting with `prefix`, half with `other`; the same for a count.
inline std::vector<std::string> ShuffledNames(size_t count, const char* prefix, const char* other) {
  std::mt19937 rng(static_cast<unsigned>(count));
  std::vector<std::string> names(count);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && rng() % 8 == 0) {
      names[i] = names[i - 1];
      continue;
    }
    std::string& n = names[i];
    n = rng() % 2 ? prefix : other;
    const size_t length = 4 + rng() % 20;
    while (n.size() < length) n += "abcdefgXYZ_0123"[rng() % 15];
  }
  return names;
}

// The reference of a listing: the folder's names read and stably sorted; answers seconds.
inline double ListAndSort(const std::filesystem::path& folder) {
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::stable_sort(names.begin(), names.end());
  benchmark::DoNotOptimize(names.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace zolbench
