// The host's DMPROPSHEET: the property sheet of the object the command names, opened
// through the module's property sheet routines as the host's own windows open them.
//
//   DMPROPSHEET libref TYPE=LIBRARY            a library (the libref may be quoted)
//   DMPROPSHEET 'fileref' TYPE=FILEREF         a file reference
//   DMPROPSHEET libref."member".type           a member; the three may be one quoted text
//   DMPROPSHEET libref.catalog.entry.type      a catalog entry, likewise
//   DMPROPSHEET 'path'                         a host file or folder
//
// With style V9 the module's library, entry and plain fileref sheets queue this very
// command again: the real host then shows sheets of its own, which this host has not, so
// it says so and shows none.  A member's sheet is then the module's tabbed one, and a host
// path's that of a temporary fileref.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/routines.h"
#include "simhost/commands/commands.h"
#include "simhost/files/files.h"
#include "simhost/registry/registry.h"
#include "simhost/windows/command_object.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

// A name as a routine reads it: a field of `width` bytes, blank padded.
std::string Field(const std::string& name, size_t width) { return (name + std::string(width, ' ')).substr(0, width); }

CountedName Counted(const std::string& name) {
  CountedName c{};
  c.length = static_cast<int16_t>(name.size());
  std::memcpy(c.text, name.data(), name.size());
  return c;
}

// A path the host can reach that names a file or folder, as a relative path names one.
bool OnDisk(const std::string& text) {
  std::string path;
  Status s = 0;
  struct stat st {};
  return ResolvePath(text, &path, &s) && lstat(path.c_str(), &st) == 0;
}

bool QueuedStyle(Sim& sim) {
  RegistryTree key;
  if (sim.area<Registry>().Snapshot({RegistryView::Merged, {"CORE", "EXPLORER", "CONFIGURATION", "PROPERTIES"}},
                                    false, &key) != 0)
    return false;
  for (const auto& value : key.values)
    if (SameIgnoringCase(value.name, "Style")) return SameIgnoringCase(Trimmed(value.data.data(), value.data.size()), "V9");
  return false;
}

void Run(Sim& sim) {
  Commands& commands = sim.area<Commands>();
  const CommandObject named = ReadCommandObject(commands);
  commands.EndCommand();
  // The window whose loop took the command is the sheet's parent, as it is for a key's.
  SimFrame* top = sim.area<Frames>().Top();
  HostFrame* parent = top ? &top->record : nullptr;
  const bool v9 = QueuedStyle(sim);
  const std::vector<std::string> parts = CommandObjectParts(named.text);
  auto none = [&sim, &named](const std::string& why) {
    sim.Record("command", "DMPROPSHEET " + Quoted(named.text) + ": " + why);
  };
  auto fits = [&parts](size_t at, size_t width) { return !parts[at].empty() && parts[at].size() <= width; };
  if (!named.stray.empty()) return none("names one object, and \"" + named.stray + "\" follows it");

  if (named.type == "LIBRARY" || named.type == "FILEREF") {
    const bool library = named.type == "LIBRARY";
    if (parts.size() != 1 || !fits(0, LibrefLength)) return none("names no " + std::string(library ? "libref" : "fileref"));
    std::string name = Field(parts[0], LibrefLength);
    if (v9 && (library || (name[0] != '#' && name[0] != '$')))
      return none("this host has no sheet of its own for style V9");
    if (library) {
      if (auto* sheet = sim.ModuleRoutine<routine::PropSheetLibrary>()) sheet(parent, name.c_str());
    } else if (auto* sheet = sim.ModuleRoutine<routine::PropSheetFileref>()) {
      sheet(parent, name.c_str());
    }
    return;
  }
  if (!named.type.empty()) return none("TYPE=" + named.type + " is no type of sheet");
  if (named.text.find('/') != std::string::npos || OnDisk(named.text)) {
    // A host path: the sheet of a fileref the host names for it, which a name beginning
    // with '#' shows on tabs in style V9.
    char fileref[FilerefNameLength];
    std::memset(fileref, ' ', sizeof fileref);
    Files& files = sim.area<Files>();
    if (files.Assign(fileref, named.text) != 0) return none("names no path the host can reach");
    if (auto* sheet = sim.ModuleRoutine<routine::PropSheetFileref>()) sheet(parent, fileref);
    files.Deassign(fileref);
    return;
  }
  if (parts.size() == 3 && fits(0, LibrefLength) && fits(1, NameLength) && fits(2, TypeLength)) {
    std::string libref = Field(parts[0], LibrefLength), type = Field(parts[2], TypeLength);
    CountedName member = Counted(parts[1]);
    // The P key's sheet; in style V9 that queues this command, and the tabbed sheet shows.
    if (v9) {
      if (auto* sheet = sim.ModuleRoutine<routine::PropSheetDataMember>())
        sheet(parent, libref.data(), &member, type.data(), nullptr);
    } else if (auto* sheet = sim.ModuleRoutine<routine::PropSheetMember>()) {
      sheet(parent, libref.data(), &member, type.c_str(), nullptr);
    }
    return;
  }
  if (parts.size() == 4 && fits(0, LibrefLength) && fits(1, NameLength) && fits(2, NameLength) &&
      fits(3, TypeLength)) {
    if (v9) return none("this host has no sheet of its own for style V9");
    const std::string libref = Field(parts[0], LibrefLength), type = Field(parts[3], TypeLength);
    const CountedName catalog = Counted(parts[1]), entry = Counted(parts[2]);
    if (auto* sheet = sim.ModuleRoutine<routine::PropSheetCatalogEntry>())
      sheet(parent, libref.c_str(), &catalog, &entry, type.c_str());
    return;
  }
  none("names no library, file reference, member, catalog entry or host path");
}

}  // namespace

void BindPropertySheetCommand(Sim& sim) {
  sim.area<Commands>().SetHostWindow(HostWordPropertySheet, [&sim] { Run(sim); });
}

}  // namespace sim
