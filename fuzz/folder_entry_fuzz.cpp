// Fuzz target: a catalog holding FOLDER entries with any tree of named lists, read by the
// FOLDER entry reader as the folder manager asks for LIB.DESK.MAIN.  Whatever the trees
// hold (any names, kinds, depths, FOLDPTR keys that lead anywhere, back to themselves
// included), the load must end, and once the folder it made is released nothing may be
// left open or allocated.  The catalog is filled from the input in memory, as a seed fills
// one: nothing is written to disk, so that an input costs little beyond its own reading.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "explorer_nodes/folder_entries.h"
#include "host/image.h"
#include "module/routines.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Sim host;
  mcn_main(host.Context(), host.HostModuleHandle());
  sim::InstallSiblings(host);
  sim::Libraries& libraries = host.area<sim::Libraries>();
  sim::Member desk;
  desk.name = "DESK";
  desk.type = "CATALOG";
  std::string problem;
  desk.SetStore(sim::CatalogStore::InMemory(&problem));
  if (!desk.Store()) std::abort();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A seed that is no catalog leaves the catalog unreadable, as at a start.
  if (!desk.Store()->Seed([&text](std::string*) { return std::make_unique<std::istringstream>(text); }, &problem)) {
    desk.SetStore(nullptr);
    desk.SetUnreadable(problem);
  }
  libraries.PutMember(libraries.Assign("LIB"), std::move(desk));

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
  for (const std::string& left : host.Accounting()) {
    std::fprintf(stderr, "left behind: %s\n", left.c_str());
    std::abort();
  }
  return 0;
}
