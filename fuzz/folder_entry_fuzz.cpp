// Fuzz target: a catalog file holding FOLDER entries with any tree of named lists, read
// by the FOLDER entry reader as the folder manager asks for LIB.DESK.MAIN.  Whatever the
// trees hold (any names, kinds, depths, FOLDPTR keys that lead anywhere, back to
// themselves included), the load must end, and once the folder it made is released
// nothing may be left open or allocated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "explorer_nodes/folder_entries.h"
#include "host/image.h"
#include "module/routines.h"
#include "simhost/core/sim.h"
#include "simhost/siblings/siblings.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("zol-folder-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(f / "libraries" / "lib");
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("zol-folder-fuzz-" + std::to_string(::getpid()))); });
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& folder = Folder();
  std::ofstream(folder / "libraries" / "lib" / "desk.zolcat", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  sim::Sim host(sim::SimOptions{folder.string()});
  mcn_main(host.Context(), host.HostModuleHandle());
  sim::InstallSiblings(host);

  LibraryItemRef ref{};
  std::memcpy(ref.libref, "LIB     ", 8);
  ref.nameLength = 4;
  std::memcpy(ref.name, "DESK", 4);
  ref.entryLength = 4;
  std::memcpy(ref.entryName, "MAIN", 4);
  std::memcpy(ref.type, "FOLDER  ", 8);
  FolderRecord loaded{};
  FolderRecord* p = &loaded;
  zolzu2::FolderEntryLoad(nullptr, &ref, &p);
  zolzu2::ReleaseFolder(&loaded, false);
  for (const std::string& problem : host.Accounting()) {
    std::fprintf(stderr, "left behind: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
