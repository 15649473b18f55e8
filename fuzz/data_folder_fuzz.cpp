// Fuzz target: a data folder as a user's machine may hold it.  The input is the registry
// file, the message catalog and one catalog, split at lines "%%"; the host starts on
// that folder and reads the catalog's entries.  Whatever the files hold, the start must
// not crash, and the catalog's check at start and its reading on first use must agree.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "simhost/library/libraries.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("zol-data-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(f / "libraries" / "lib");
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("zol-data-fuzz-" + std::to_string(::getpid()))); });
    return f;
  }();
  return folder;
}

// The next piece of the input, up to a line "%%"; a missing piece is absent from the folder.
bool NextPiece(std::string_view& rest, std::string_view& piece) {
  if (rest.data() == nullptr) return false;
  size_t end = rest.find("\n%%\n");
  piece = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 4);
  return true;
}

void Put(const fs::path& file, bool present, std::string_view text) {
  std::error_code ec;
  fs::remove(file, ec);
  if (present) std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (size == 0) rest = std::string_view("", 0);
  std::string_view registry, messages, catalog;
  bool hasRegistry = NextPiece(rest, registry);
  bool hasMessages = NextPiece(rest, messages);
  bool hasCatalog = NextPiece(rest, catalog);
  const fs::path& folder = Folder();
  Put(folder / "registry.zolxreg", hasRegistry, registry);
  Put(folder / "messages.txt", hasMessages, messages);
  Put(folder / "libraries" / "lib" / "cat.zolcat", hasCatalog, catalog);

  sim::Sim host(sim::SimOptions{folder.string()});
  sim::Libraries& libraries = host.area<sim::Libraries>();
  sim::Library* lib = libraries.Find("LIB");
  if (!lib) std::abort();
  if (sim::Member* member = libraries.FindMember(*lib, "CATALOG", "CAT")) {
    // The check at start and the reading on first use agree on every file.
    bool passed = member->unreadable.empty();
    if (passed != (libraries.Entries(*member) != nullptr)) std::abort();
  } else if (hasCatalog) {
    std::abort();
  }
  return 0;
}
