// PASTESELS through the module against the tools a user would run for the same job, whole
// process against whole process: 10,000 members pasted into another library against one
// `cp` of their files, and a folder tree of 10,000 files pasted into a folder against
// `cp -r`.  Each round pastes into fresh targets, the two sides taking turns at going
// first; "ratio" is the module's time over the tool's in the best round ("ratio_mean"
// over the means).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/against_tools.h"
#include "bench/bench_data.h"
#include "bench/bench_session.h"
#include "explorer_ops/object_ops.h"
#include "module/explorer_record.h"
#include "simhost/commands/commands.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"

namespace {

namespace fs = std::filesystem;
using zolbench::Process;

// The command PASTESELS reads its option from, made current.
void Current(sim::Sim& host, const std::string& command) {
  auto& commands = host.area<sim::Commands>();
  commands.Submit(command + ";");
  commands.TakeNext();
}

void PasteMembers(benchmark::State& state) {
  const fs::path& source = zolbench::MemberFolder();
  const fs::path work = fs::temp_directory_path() / "zol-bench-paste-members";
  const fs::path byModule = work / "module", byTool = work / "tool";
  zolbench::MemberLibraryHost bench;
  if (!bench.ready) {
    state.SkipWithError("the source library cannot be assigned");
    return;
  }
  sim::Sim& host = bench.host;
  // The paste buffer as COPYSELS leaves it after selecting every member of SRC.
  zolzu2::ExplorerRecord* record = zolzu2::ReachExplorerRecord();
  zolzu2::PasteBuffer& buffer = record->pasteBuffer;
  buffer.items = static_cast<LibraryItemRef*>(HostAllocate(zolbench::kMembers * int64_t{sizeof(LibraryItemRef)}));
  std::memset(buffer.items, 0, zolbench::kMembers * sizeof(LibraryItemRef));
  buffer.kind = NodeKindLibrary;
  buffer.count = zolbench::kMembers;
  std::vector<std::string> files;
  for (int i = 0; i < zolbench::kMembers; ++i) {
    LibraryItemRef& item = buffer.items[i];
    const std::string name = zolbench::MemberName(i);
    std::memcpy(item.libref, "SRC     ", 8);
    std::memcpy(item.type, "DATA    ", 8);
    item.nameLength = static_cast<int16_t>(name.size());
    std::memcpy(item.name, name.data(), name.size());
    files.push_back((source / sim::MemberFileName(name, "DATA", false)).string());
  }
  NodeEntry entry{};
  std::memcpy(entry.name, "SRC", 4);
  NodeData node{};
  node.kind = NodeKindLibrary;
  node.entry = &entry;

  std::vector<double> module, tool;
  bool failed = false;
  int round = 0;
  for (auto _ : state) {
    failed |= !bench.FreshTarget(work, byModule, byTool);
    Current(host, "PASTESELS DEST=DST");
    const double m = zolbench::TakeTurns(
        round++ % 2 == 0, [&] { zolzu2::ExplorerPasteSelections(bench.frame, nullptr, nullptr, nullptr, &node); },
        [&] { return zolbench::CopyWithCp(files, byTool); },
        module, tool);
    int64_t copied = 0;
    for (const auto& e : fs::directory_iterator(byModule)) copied += e.is_regular_file();
    failed |= copied != zolbench::kMembers;
    host.ClearTranscript();
    state.SetIterationTime(m);
  }
  bench.libraries().Deassign("DST");
  fs::remove_all(work);
  zolzu2::ReleaseExplorerSelections(record);
  if (failed) state.SkipWithError("a paste failed");
  zolbench::ReportRounds(state, "paste", module, "cp", tool);
}

void PasteFolder(benchmark::State& state) {
  const std::string tree = zolbench::FileTree().string();
  const fs::path work = fs::temp_directory_path() / "zol-bench-paste-tree";
  const std::string byModule = (work / "module").string(), byTool = (work / "tool").string();
  sim::Sim host;
  HostFrame* frame = zolbench::StartWithFrame(host, "Explorer");
  // The host-file selection as COPYSELS leaves it after copying the tree's folder.
  zolzu2::ExplorerRecord* record = zolzu2::ReachExplorerRecord();
  auto* text = static_cast<char*>(HostAllocate(PathTextSize));
  std::memset(text, 0, PathTextSize);
  std::memcpy(text, tree.data(), tree.size());
  record->hostFileSelection = static_cast<PathRecord*>(HostAllocate(sizeof(PathRecord)));
  record->hostFileSelection[0] = PathRecord{0, tree.size(), text, {}};
  record->hostFileSelectionCount = 1;
  HostFolderEntry folder{};
  folder.path = byModule.c_str();
  folder.pathLength = static_cast<int32_t>(byModule.size());
  NodeData node{};
  node.kind = NodeKindHostFolder;
  node.entry = reinterpret_cast<NodeEntry*>(&folder);

  std::vector<double> module, tool;
  bool failed = false;
  int round = 0;
  for (auto _ : state) {
    zolbench::FreshTargets(work, byModule, byTool);
    Current(host, "PASTESELS");
    const double m = zolbench::TakeTurns(
        round++ % 2 == 0, [&] { zolzu2::ExplorerPasteSelections(frame, nullptr, nullptr, nullptr, &node); },
        [&] { return Process({"cp", "-r", tree, byTool + "/"}); }, module, tool);
    failed |= !fs::exists(fs::path(byModule) / "tree");
    host.ClearTranscript();
    state.SetIterationTime(m);
  }
  fs::remove_all(work);
  zolzu2::ReleaseExplorerSelections(record);
  if (failed) state.SkipWithError("a paste failed");
  zolbench::ReportRounds(state, "paste", module, "cp", tool);
}

}  // namespace

BENCHMARK(PasteMembers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(PasteFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

BENCHMARK_MAIN();
