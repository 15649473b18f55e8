// The generated data the file and member benchmarks work on, made once and kept in the
// temporary folder for later runs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/against_tools.h"
#include "bench/bench_session.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"

namespace zolbench {

namespace bench_fs = std::filesystem;

// A tree of 10,000 files in 100 folders (10 folders of 9 sub-folders each, 100 files in
// every folder), each file of 0 to 64 KB.
inline constexpr int kFolders = 10, kSubFolders = 9, kFilesPerFolder = 100;
inline constexpr uint32_t kLargestFile = 64 * 1024;

inline const bench_fs::path& FileTree() {
  static const bench_fs::path root = [] {
    const bench_fs::path base = bench_fs::temp_directory_path() / "zol-bench-tree";
    const bench_fs::path tree = base / "tree";
    if (!bench_fs::exists(base / "done")) {
      bench_fs::remove_all(base);
      uint32_t seed = 12345;
      const std::string bytes(kLargestFile, 'z');
      auto fill = [&](const bench_fs::path& folder) {
        bench_fs::create_directories(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
          seed = seed * 1664525u + 1013904223u;
          std::ofstream(folder / ("file_" + std::to_string(i) + ".dat"), std::ios::binary)
              .write(bytes.data(), static_cast<std::streamsize>(seed % (kLargestFile + 1)));
        }
      };
      for (int f = 0; f < kFolders; ++f) {
        const bench_fs::path top = tree / ("folder_" + std::to_string(f));
        fill(top);
        for (int s = 0; s < kSubFolders; ++s) fill(top / ("sub_" + std::to_string(s)));
      }
      std::ofstream(base / "done");
    }
    return tree;
  }();
  return root;
}

// A library folder of 10,000 DATA members of 0 to 4 KB.
inline constexpr int kMembers = 10000;
inline constexpr uint32_t kLargestMember = 4 * 1024;

inline std::string MemberName(int i) { return "m" + std::to_string(100000 + i); }

inline const bench_fs::path& MemberFolder() {
  static const bench_fs::path folder = [] {
    const bench_fs::path base = bench_fs::temp_directory_path() / "zol-bench-members";
    const bench_fs::path source = base / "source";
    if (!bench_fs::exists(base / "done")) {
      bench_fs::remove_all(base);
      bench_fs::create_directories(source);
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

// The tool's side of copying files: one `cp` of them all into the folder; answers its time.
inline double CopyWithCp(const std::vector<std::string>& files, const bench_fs::path& into) {
  std::vector<std::string> argv = {"cp"};
  argv.insert(argv.end(), files.begin(), files.end());
  argv.push_back(into.string());
  return Process(argv);
}

// The module started in an Explorer frame of a fresh host with its sibling modules, and
// the generated member library assigned as SRC.
struct MemberLibraryHost {
  sim::Sim host;
  HostFrame* frame = StartWithFrame(host, "Explorer");
  bool ready = false;  // SRC is assigned

  MemberLibraryHost() {
    sim::InstallSiblings(host);
    ready = libraries().Attach("SRC", MemberFolder()) != nullptr;
  }
  sim::Libraries& libraries() { return host.area<sim::Libraries>(); }
  // A round's targets: the work folder emptied, DST assigned anew to the module's.
  bool FreshTarget(const bench_fs::path& work, const bench_fs::path& byModule, const bench_fs::path& byTool) {
    libraries().Deassign("DST");
    FreshTargets(work, byModule, byTool);
    return libraries().Attach("DST", byModule) != nullptr;
  }
};

}  // namespace zolbench
