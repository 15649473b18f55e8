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
#include "bench/bench_session.h"
#include "host/routines.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"

namespace {

namespace fs = std::filesystem;
using zolbench::Clock;
using zolbench::Process;
using zolbench::Seconds;

constexpr int kMembers = 10000;
constexpr uint32_t kLargestMember = 4 * 1024;

std::string MemberName(int i) { return "m" + std::to_string(100000 + i); }

// The source library's folder, made once and kept between runs.
const fs::path& Source() {
  static const fs::path folder = [] {
    const fs::path base = fs::temp_directory_path() / "zol-bench-members";
    const fs::path source = base / "source";
    if (!fs::exists(base / "done")) {
      fs::remove_all(base);
      fs::create_directories(source);
      uint32_t seed = 4242;
      const std::string bytes(kLargestMember, 'd');
      for (int i = 0; i < kMembers; ++i) {
        seed = seed * 1664525u + 1013904223u;
        std::ofstream(source / sim::MemberFileName(MemberName(i), "DATA", false), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(seed % (kLargestMember + 1)));
      }
      std::ofstream(base / "done");
    }
    return source;
  }();
  return folder;
}

CountedName Counted(const std::string& text) {
  CountedName n{};
  n.length = static_cast<int16_t>(text.size());
  std::memcpy(n.text, text.data(), text.size());
  return n;
}

void CopyAndDeleteMembers(benchmark::State& state) {
  const fs::path& source = Source();
  const fs::path work = fs::temp_directory_path() / "zol-bench-members-work";
  const fs::path byModule = work / "module", byTool = work / "tool";
  sim::Sim host;
  HostFrame* frame = zolbench::StartWithFrame(host, "Explorer");
  sim::InstallSiblings(host);
  auto& libraries = host.area<sim::Libraries>();
  if (!libraries.Attach("SRC", source)) {
    state.SkipWithError("the source library cannot be assigned");
    return;
  }
  std::vector<std::string> names, files;
  for (int i = 0; i < kMembers; ++i) {
    names.push_back(MemberName(i));
    files.push_back((source / sim::MemberFileName(names.back(), "DATA", false)).string());
  }
  std::vector<double> copyModule, copyTool, deleteModule, deleteTool;
  bool failed = false;
  int round = 0;
  for (auto _ : state) {
    libraries.Deassign("DST");
    fs::remove_all(work);
    fs::create_directories(byModule);
    fs::create_directories(byTool);
    failed |= libraries.Attach("DST", byModule) == nullptr;
    const bool moduleFirst = round++ % 2 == 0;
    double m = 0, t = 0;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == moduleFirst) {
        const auto t0 = Clock::now();
        for (const std::string& name : names) {
          CountedName from = Counted(name), to = Counted(name);
          int32_t run = 0;  // replace without asking: the target library starts empty
          failed |= zolbench::Call<routine::CopyDataMembers>(host, frame, "SRC     ", &from, "DST     ", &to, &run) != 0;
        }
        m = Seconds(t0);
      } else {
        std::vector<std::string> argv = {"cp"};
        argv.insert(argv.end(), files.begin(), files.end());
        argv.push_back(byTool.string());
        t = Process(argv);
      }
    }
    copyModule.push_back(m);
    copyTool.push_back(t);
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == moduleFirst) {
        const auto t0 = Clock::now();
        for (const std::string& name : names) {
          const CountedName member = Counted(name);
          int32_t run = 0;
          failed |= zolbench::Call<routine::DeleteMember>(host, frame, "DST     ", &member, "DATA    ", &run) != 0;
        }
        m = Seconds(t0);
      } else {
        std::vector<std::string> argv = {"rm"};
        for (const std::string& f : files) argv.push_back((byTool / fs::path(f).filename()).string());
        t = Process(argv);
      }
    }
    deleteModule.push_back(m);
    deleteTool.push_back(t);
    failed |= !fs::is_empty(byModule) || !fs::is_empty(byTool);
    host.ClearTranscript();
    state.SetIterationTime(copyModule.back() + m);
  }
  libraries.Deassign("DST");
  fs::remove_all(work);
  if (failed) state.SkipWithError("a copy or a delete failed");
  zolbench::ReportRounds(state, "copy", copyModule, "cp", copyTool);
  zolbench::ReportRounds(state, "delete", deleteModule, "rm", deleteTool);
}

}  // namespace

BENCHMARK(CopyAndDeleteMembers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

BENCHMARK_MAIN();
