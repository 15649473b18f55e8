// Copying and deleting library members one by one through the module, against the tools a
// user would run on the member files instead, whole process: `cp` and `rm`.
//
// One generated library of 10,000 DATA members of 0 to 4 KB.  Each round copies every
// member into an empty library with routine 60 and the same files with one `cp` into an
// empty folder, then deletes the copies, each member with routine 63 and all files with
// one `rm`; the two sides take turns at going first.  "copy_ratio" and "delete_ratio" are
// the module's time over the tool's in the best round of each ("_mean" over the means).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/against_tools.h"
#include "bench/bench_data.h"
#include "bench/bench_session.h"
#include "host/routines.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"

namespace {

namespace fs = std::filesystem;
using zolbench::Process;

CountedName Counted(const std::string& text) {
  CountedName n{};
  n.length = static_cast<int16_t>(text.size());
  std::memcpy(n.text, text.data(), text.size());
  return n;
}

void CopyAndDeleteMembers(benchmark::State& state) {
  const fs::path& source = zolbench::MemberFolder();
  const fs::path work = fs::temp_directory_path() / "zol-bench-members-work";
  const fs::path byModule = work / "module", byTool = work / "tool";
  zolbench::MemberLibraryHost bench;
  if (!bench.ready) {
    state.SkipWithError("the source library cannot be assigned");
    return;
  }
  sim::Sim& host = bench.host;
  HostFrame* frame = bench.frame;
  std::vector<std::string> names, files;
  for (int i = 0; i < zolbench::kMembers; ++i) {
    names.push_back(zolbench::MemberName(i));
    files.push_back((source / sim::MemberFileName(names.back(), "DATA", false)).string());
  }
  std::vector<double> copyModule, copyTool, deleteModule, deleteTool;
  bool failed = false;
  int round = 0;
  for (auto _ : state) {
    failed |= !bench.FreshTarget(work, byModule, byTool);
    const bool moduleFirst = round++ % 2 == 0;
    const double copied = zolbench::TakeTurns(
        moduleFirst,
        [&] {
          for (const std::string& name : names) {
            CountedName from = Counted(name), to = Counted(name);
            int32_t run = 0;  // replace without asking: the target library starts empty
            failed |=
                zolbench::Call<routine::CopyDataMembers>(host, frame, "SRC     ", &from, "DST     ", &to, &run) != 0;
          }
        },
        [&] { return zolbench::CopyWithCp(files, byTool); },
        copyModule, copyTool);
    const double deleted = zolbench::TakeTurns(
        moduleFirst,
        [&] {
          for (const std::string& name : names) {
            const CountedName member = Counted(name);
            int32_t run = 0;
            failed |= zolbench::Call<routine::DeleteMember>(host, frame, "DST     ", &member, "DATA    ", &run) != 0;
          }
        },
        [&] {
          std::vector<std::string> argv = {"rm"};
          for (const std::string& f : files) argv.push_back((byTool / fs::path(f).filename()).string());
          return Process(argv);
        },
        deleteModule, deleteTool);
    failed |= !fs::is_empty(byModule) || !fs::is_empty(byTool);
    host.ClearTranscript();
    state.SetIterationTime(copied + deleted);
  }
  bench.libraries().Deassign("DST");
  fs::remove_all(work);
  if (failed) state.SkipWithError("a copy or a delete failed");
  zolbench::ReportRounds(state, "copy", copyModule, "cp", copyTool);
  zolbench::ReportRounds(state, "delete", deleteModule, "rm", deleteTool);
}

}  // namespace

BENCHMARK(CopyAndDeleteMembers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

BENCHMARK_MAIN();
