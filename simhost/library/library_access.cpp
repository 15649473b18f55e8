// Whether a library or a member may be changed, taking a libref away, and the split of a
// dotted name into its parts, as callers ask before they write into a library.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "simhost/files/files.h"
#include "simhost/library/libraries.h"

namespace sim {

namespace {

constexpr int32_t kPartMax = 32;

int32_t LibraryIsWritable(const char* libref8) {
  if (!libref8) {
    Sim::Current().Fault("HostLibraryIsWritable without a libref");
    return 0;
  }
  const Library* library = Sim::Current().area<Libraries>().Find(Trimmed(libref8, 8));
  return library && library->writable ? 1 : 0;
}

int32_t MemberIsWritable(const char* libref8, const CountedName* member) {
  if (!libref8 || !member || member->length < 0 || member->length > kPartMax) {
    Sim::Current().Fault("HostMemberIsWritable without a libref or a member name it can read");
    return 0;
  }
  auto& libraries = Sim::Current().area<Libraries>();
  Library* library = libraries.Find(Trimmed(libref8, 8));
  if (!library || !library->writable) return 0;
  // A member of any type by that name: the callers ask for catalogs by name alone.
  const std::string name = Upper(Trimmed(member->text, static_cast<size_t>(member->length)));
  for (const Member& m : library->Members())
    if (library->traits.keepsCase ? m.name == name : SameIgnoringCase(m.name, name)) return m.writable ? 1 : 0;
  return 0;
}

Status LibraryDeassign(SessionHandle, const char* libref8) {
  if (!libref8) return StatusFailed;
  const std::string libref = Trimmed(libref8, 8);
  Libraries& libraries = Sim::Current().area<Libraries>();
  // The temporary library and the profile catalog's are there for every session.
  if (SameIgnoringCase(libref, "WORK") || SameIgnoringCase(libref, Trimmed(ProfileLibref, 8))) {
    Sim::Current().NameInStatus(StatusLibraryAlwaysAssigned, {Upper(libref)});
    return StatusLibraryAlwaysAssigned;
  }
  // As a host keeps a library in use: what is open in it would lose its library.
  if (!libraries.Holders(libref).empty()) return StatusLibraryInUse;
  if (!libraries.Deassign(libref)) return StatusLibraryNotAssigned;
  Sim::Current().Record("library", "libref " + libref + " deassigned");
  return 0;
}

// Periods split; a part that begins with a quote runs to its closing quote (a doubled
// quote stays inside) and may end in a name-literal letter.  A name of n parts fills the
// last n slots, so the last part of a name always lands in the last slot the caller gave
// (an entry name in the entry slot, a lone catalog name in the catalog slot); the slots
// before it are left empty.  A name with more parts than slots fills them all with its
// first parts.
Status SplitName(int32_t, const char* text, int32_t length, int32_t* count, int32_t capacity, CountedName* parts) {
  if (!count || length < 0 || (length > 0 && !text) || capacity < 0 || (capacity > 0 && !parts)) return StatusFailed;
  auto clear = [&](int32_t slots) {
    for (int32_t k = 0; k < slots; ++k) {
      parts[k].length = 0;
      std::memset(parts[k].text, ' ', sizeof parts[k].text);
    }
  };
  *count = 0;
  clear(capacity);
  int32_t found = 0, i = 0;
  auto fail = [&] {
    *count = 0;
    clear(capacity);
    return StatusFailed;
  };
  if (length == 0) return fail();
  while (i <= length) {
    const int32_t start = i;
    if (i < length && (text[i] == '\'' || text[i] == '"')) {
      const char quote = text[i++];
      for (;;) {
        if (i >= length) return fail();
        if (text[i] == quote && i + 1 < length && text[i + 1] == quote) {
          i += 2;
          continue;
        }
        if (text[i++] == quote) break;
      }
      if (i < length && text[i] != '.' && (text[i] == 'n' || text[i] == 'N')) ++i;
      if (i < length && text[i] != '.') return fail();
    } else {
      while (i < length && text[i] != '.') ++i;
    }
    const int32_t n = i - start;
    if (n == 0 || n > kPartMax) return fail();
    if (found < capacity) {
      parts[found].length = static_cast<int16_t>(n);
      std::memcpy(parts[found].text, text + start, static_cast<size_t>(n));
    }
    ++found;
    if (i == length) break;
    ++i;  // the period
    if (i == length) return fail();  // a trailing period leaves an empty part
  }
  if (found < capacity) {
    const int32_t shift = capacity - found;
    for (int32_t k = found - 1; k >= 0; --k) parts[k + shift] = parts[k];
    clear(shift);
  }
  *count = found;
  return 0;
}

// Who holds a library: a listing of their names, as a folder listing is made.
Status LibraryLockHolders(void* directory, int32_t, int32_t, const char* libref8, int32_t, HostFolderEntry** list) {
  Sim& sim = Sim::Current();
  Files& files = sim.area<Files>();
  if (!files.IsDirectory(directory)) {
    sim.Fault("lock holders asked with something that is not the session's directory object");
    return StatusFailed;
  }
  if (!list || !libref8) return StatusFailed;
  *list = nullptr;
  const std::string libref = Trimmed(libref8, FilerefNameLength);
  const std::vector<std::string> holders = sim.area<Libraries>().Holders(libref);
  if (holders.empty()) return 0;
  std::vector<HostFolderEntry> entries(holders.size());
  std::string paths;
  for (size_t i = 0; i < holders.size(); ++i) {
    const std::string& h = holders[i];
    std::memcpy(entries[i].name, h.data(), std::min(h.size(), static_cast<size_t>(FolderEntryNameLength)));
    std::memcpy(entries[i].type, FileTypeBlank, sizeof entries[i].type);
    entries[i].kindKnown = 1;
    paths.append(h).append(1, '\0');
  }
  *list = files.MakeListing(std::move(entries), std::move(paths));
  sim.Record("library", Upper(libref) + " held by " + std::to_string(holders.size()));
  return 0;
}

// The engine names the host takes for another engine's.
Status EngineCanonicalName(const char* engine, int32_t length, char* name8) {
  if (!name8 || length < 0 || (length > 0 && !engine)) return StatusFailed;
  static const std::map<std::string, std::string> kAliases = {{"V9", "BASE"}, {"FLAT", "PLAIN"}};
  std::string name = Upper(Trimmed(engine, static_cast<size_t>(std::min(length, 8))));
  if (auto it = kAliases.find(name); it != kAliases.end()) name = it->second;
  std::memset(name8, ' ', 8);
  std::memcpy(name8, name.data(), std::min<size_t>(name.size(), 8));
  return 0;
}

}  // namespace

void BindLibraryAccessServices(Sim& sim) {
  sim.Bind<host::svc::HostEngineCanonicalName>(&EngineCanonicalName);
  sim.Bind<host::svc::HostLibraryIsWritable>(&LibraryIsWritable);
  sim.Bind<host::svc::HostMemberIsWritable>(&MemberIsWritable);
  sim.Bind<host::svc::HostLibraryDeassign>(&LibraryDeassign);
  sim.Bind<host::svc::HostSplitName>(&SplitName);
  sim.Bind<host::svc::HostLibraryLockHolders>(&LibraryLockHolders);
}

}  // namespace sim
