// Copying and deleting a folder tree through the module, against the tools a user would
// run for the same job, whole process against whole process: `cp -r` and `rm -r`.
//
// One generated tree: 10,000 files in 100 folders (10 folders of 9 sub-folders each, 100
// files in every folder), each file of 0 to 64 KB.  Each round copies the tree with
// routine 41 and with `cp -r` into fresh folders, then deletes both copies, with routine
// 42 and with `rm -r`; the two sides take turns at going first.  "ratio" is the module's
// time over the tool's in the best round of each ("ratio_mean" over the mean of the
// rounds); "listings" the most folder listings the module held at once, which is the
// depth of the deepest path, not the size of the tree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/against_tools.h"
#include "bench/bench_data.h"
#include "bench/bench_session.h"
#include "host/routines.h"
#include "simhost/core/sim.h"
#include "simhost/files/files.h"

namespace {

namespace fs = std::filesystem;
using zolbench::Process;

PathRecord Record(const std::string& text) {
  PathRecord r{};
  r.firstLength = r.length = text.size();
  r.text = text.data();
  return r;
}

// The most listings held at once, seen at every read.
size_t g_mostListings = 0;
sim::Sim* g_host = nullptr;
Status (*g_folderRead)(void*, const char*, const char*, int32_t, HostFolderEntry**) = nullptr;
Status CountingFolderRead(void* directory, const char* name8, const char* filter8, int32_t flag,
                          HostFolderEntry** listing) {
  const Status s = g_folderRead(directory, name8, filter8, flag, listing);
  g_mostListings = std::max(g_mostListings, g_host->area<sim::Files>().LiveListings());
  return s;
}

void CopyAndDeleteTree(benchmark::State& state) {
  const fs::path& tree = zolbench::FileTree();
  const fs::path work = fs::temp_directory_path() / "zol-bench-tree-work";
  sim::Sim host;
  zolbench::StartWithFrame(host, "Explorer");
  g_host = &host;
  g_folderRead = sim::Trampoline<host::svc::HostFolderRead>::impl;
  host.Bind<host::svc::HostFolderRead>(&CountingFolderRead);

  const std::string source = tree.string();
  const std::string byModule = (work / "module").string(), byTool = (work / "tool").string();
  std::vector<double> copyModule, copyTool, deleteModule, deleteTool;
  bool failed = false;
  int round = 0;
  for (auto _ : state) {
    zolbench::FreshTargets(work, byModule, byTool);
    const bool moduleFirst = round++ % 2 == 0;
    const double copiedIn = zolbench::TakeTurns(
        moduleFirst,
        [&] {
          failed |= zolbench::Call<routine::HostFolderTransfer>(host, Record(source), Record(byModule),
                                                                static_cast<HostFrame*>(nullptr),
                                                                static_cast<int32_t*>(nullptr)) != 0;
        },
        [&] { return Process({"cp", "-r", source, byTool + "/"}); }, copyModule, copyTool);
    const std::string copied = byModule + "/tree";
    const double deletedIn = zolbench::TakeTurns(
        moduleFirst,
        [&] {
          failed |=
              zolbench::Call<routine::HostFolderDeleteTree>(host, Record(copied), static_cast<HostFrame*>(nullptr)) != 0;
        },
        [&] { return Process({"rm", "-r", byTool + "/tree"}); }, deleteModule, deleteTool);
    host.ClearTranscript();
    state.SetIterationTime(copiedIn + deletedIn);
  }
  fs::remove_all(work);
  host.Bind<host::svc::HostFolderRead>(g_folderRead);
  if (failed) state.SkipWithError("a copy or a delete failed");
  zolbench::ReportRounds(state, "copy", copyModule, "cp", copyTool);
  zolbench::ReportRounds(state, "delete", deleteModule, "rm", deleteTool);
  state.counters["listings"] = static_cast<double>(g_mostListings);
}

}  // namespace

BENCHMARK(CopyAndDeleteTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

BENCHMARK_MAIN();
