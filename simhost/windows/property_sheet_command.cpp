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
#include "simhost/windows/frames.h"

namespace sim {

namespace {

// The object of the command: its text (the one word of names joined by their dots), the
// word after TYPE= when there is one, and the first other word that follows the object.
struct Named {
  std::string text;
  std::string type;
  std::string stray;
};

Named ReadObject(Commands& commands) {
  Named named;
  bool first = true;
  for (CommandRecord* t = commands.NextToken(); t->kind != TokenEndOfCommand && t->kind != TokenEndOfInput;
       t = commands.NextToken(), first = false) {
    const std::string word(t->text, static_cast<size_t>(t->length));
    if (t->kind == TokenName && SameIgnoringCase(word, "TYPE")) {
      if (commands.NextToken()->kind == TokenEquals) {
        const CommandRecord* value = commands.NextToken();
        named.type = Upper(std::string(value->text, static_cast<size_t>(value->length)));
      }
      break;
    }
    // A blank ends the object, as it ends a word on the host's command line.
    if (!first && commands.TokenSpaced()) {
      named.stray = word;
      break;
    }
    named.text += t->kind == TokenString ? Trimmed(word.data(), word.size()) : word;
  }
  return named;
}

std::vector<std::string> Parts(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string::npos ? dot : dot - from));
    if (dot == std::string::npos) return parts;
    from = dot + 1;
  }
}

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
  const Named named = ReadObject(commands);
  commands.EndCommand();
  // The window whose loop took the command is the sheet's parent, as it is for a key's.
  SimFrame* top = sim.area<Frames>().Top();
  HostFrame* parent = top ? &top->record : nullptr;
  const bool v9 = QueuedStyle(sim);
  const std::vector<std::string> parts = Parts(named.text);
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
