// Fuzz target: a data folder as a user's machine may hold it.  The input is the registry
// seed, the message catalog, one catalog's seed, the registry's database, that catalog's
// database, the library's settings file, the folder's filerefs and the note a session
// killed between a table's two files would leave beside the table T, split at lines "%%";
// the host starts on that folder and reads the catalog's entries.  Whatever the files hold,
// the start must not crash, a catalog the start found usable must be readable, a note no
// session holds must be gone once the library was used or left and named, and the table U
// beside T must be as it was: a note acts on no other member.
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

// In memory where the machine has a file system there (/dev/shm): the store flushes every
// change to disk, which would cost each input more than all the rest of it.
fs::path FolderPath() {
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / ("zol-data-fuzz-" + std::to_string(::getpid()));
}

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = FolderPath();
    fs::create_directories(f / "libraries" / "lib");
    std::atexit([] { fs::remove_all(FolderPath()); });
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
  // A database's log and journal beside it belong to the file being replaced.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix, ec);
  if (present) std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (size == 0) rest = std::string_view("", 0);
  std::string_view registry, messages, catalog, registryStore, catalogStore;
  bool hasRegistry = NextPiece(rest, registry);
  bool hasMessages = NextPiece(rest, messages);
  bool hasCatalog = NextPiece(rest, catalog);
  bool hasRegistryStore = NextPiece(rest, registryStore);
  bool hasCatalogStore = NextPiece(rest, catalogStore);
  std::string_view settings, filerefs, note;
  bool hasSettings = NextPiece(rest, settings);
  bool hasFilerefs = NextPiece(rest, filerefs);
  bool hasNote = NextPiece(rest, note);
  const fs::path& folder = Folder();
  Put(folder / "registry.zolxreg", hasRegistry, registry);
  Put(folder / "messages.txt", hasMessages, messages);
  Put(folder / "libraries" / "lib" / "cat.zolcat", hasCatalog, catalog);
  Put(folder / "registry.zoldb", hasRegistryStore, registryStore);
  Put(folder / "libraries" / "lib" / "cat.zolcatdb", hasCatalogStore, catalogStore);
  Put(folder / "libraries" / "lib" / sim::kLibrarySettingsFile, hasSettings, settings);
  Put(folder / "filerefs.json", hasFilerefs, filerefs);
  const fs::path libFolder = folder / "libraries" / "lib", noteFile = libFolder / ".t.zoldat.zolstep";
  for (const char* file : {"t.zoldat", "t.zoldat.json", "u.zoldat", "u.zoldat.json"}) Put(libFolder / file, false, {});
  Put(libFolder / "t.zoldat", hasNote, "1");
  Put(libFolder / "t.zoldat.json", hasNote, R"({"table": {"label": "T"}})");
  constexpr std::string_view uData = "2", uDescription = R"({"table": {"label": "U"}})";
  Put(libFolder / "u.zoldat", hasNote, uData);
  Put(libFolder / "u.zoldat.json", hasNote, uDescription);
  Put(noteFile, hasNote, note);

  sim::Sim host(sim::SimOptions{folder.string()});
  sim::Libraries& libraries = host.area<sim::Libraries>();
  sim::Library* lib = libraries.Find("LIB");
  if (!lib) std::abort();
  // Settings that were read give one level per folder they name, after the library's own.
  if (lib->levelTexts.size() != lib->traits.levels.size()) std::abort();
  if (sim::Member* member = libraries.FindMember(*lib, "CATALOG", "CAT")) {
    // The check at start and the reading on first use agree on every file.
    // A database may be damaged past what a start looks at; a seed's is whole.
    bool readable = libraries.Entries(*member).has_value();
    if (member->Unreadable().empty() && !hasCatalogStore && !readable) std::abort();
  } else if (hasCatalog || hasCatalogStore) {
    std::abort();
  }
  std::error_code ec;
  if (lib->writable && fs::exists(fs::symlink_status(noteFile, ec))) {
    bool named = false;
    for (const sim::DataProblem& p : host.DataProblems()) named = named || p.file == noteFile.string();
    if (!named) std::abort();
  }
  auto holds = [&](const char* file, std::string_view text) {
    std::ifstream in(libFolder / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {}) == text;
  };
  if (hasNote && (!holds("u.zoldat", uData) || !holds("u.zoldat.json", uDescription))) std::abort();
  return 0;
}
