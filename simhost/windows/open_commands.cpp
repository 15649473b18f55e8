// The host's words that open or print what they name, each in a window this host has not:
// a table's rows, the editor, the browser, the program text included, the printer.  Each
// finds what its command names whole (a member by library, name and type, DATA and TABLE
// one kind; an entry by library, catalog, name and type; a file by its path) and says so
// in one line, or says why it cannot: nothing of that name, or a name that names two.
//
//   SHOWTABLE libref.member[.type]       a DATA, TABLE or VIEW member (the type tells
//                                        members of one name apart)
//   SHOWTABLE libref.member NEW          a new table of that name
//   JOTTER libref.catalog.entry.type     an entry, in the editor
//   JOTTER libref.catalog.type           a new entry of that type in the catalog
//   JOTTER FILE='path' [VIEWONLY]        a host file (VIEWONLY: to read, not to change)
//   PERUSE URL='path'                    a host file, in the browser
//   SPLICE 'path' | libref.catalog.entry.type
//                                        program text included: a file or an entry
//   HARDCOPY DATA=libref.member | FILE='path'
//                                        a DATA or TABLE member, or a host file, printed
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/entries.h"
#include "host/records.h"
#include "simhost/commands/commands.h"
#include "simhost/files/files.h"
#include "simhost/library/catalog_store.h"
#include "simhost/library/libraries.h"
#include "simhost/windows/command_object.h"

namespace sim {

namespace {

bool Fits(const std::string& part, size_t width) { return !part.empty() && part.size() <= width; }

// The members of the library that the name names among those of the types: of each type
// the one whose name is the name as the library compares names, or, where names keep
// their case and none is, each whose name differs from it only in case.
std::vector<Member*> MembersNamed(Libraries& libraries, Library& library, const std::vector<std::string>& types,
                                  const std::string& name) {
  std::vector<Member*> found;
  for (const std::string& type : types) {
    if (Member* m = libraries.FindMember(library, type, name)) {
      found.push_back(m);
      continue;
    }
    for (Member* m : libraries.Matches(library, type, name)) found.push_back(m);
  }
  return found;
}

// The one member `libref.name` of the types, or why there is none: `kinds` says what
// was looked for ("table or view").
std::string OneMember(Sim& sim, const std::string& libref, const std::string& name,
                      const std::vector<std::string>& types, const std::string& kinds, Library** library,
                      Member** member) {
  Libraries& libraries = sim.area<Libraries>();
  *library = libraries.Find(libref);
  if (!*library) return "no library " + Upper(libref) + " is assigned";
  const std::vector<Member*> found = MembersNamed(libraries, **library, types, name);
  if (found.empty()) return "names no " + kinds + " of " + (*library)->libref;
  if (found.size() > 1) {
    const Member& a = *found[0];
    const Member& b = *found[1];
    if (a.type != b.type)
      return "names the " + a.type + " and the " + b.type + " member " + a.name.str() + ": its type tells which";
    return "names the " + a.type + " members " + a.name.str() + " and " + b.name.str() +
           ", whose names differ only in case: the name as the library keeps it tells which";
  }
  *member = found[0];
  return {};
}

// The member types whose rows a table window shows; DATA and TABLE are one kind, which a
// lookup of either finds.
std::vector<std::string> TableTypes(const std::string& type) {
  if (type.empty()) return {"DATA", "VIEW"};
  if (type == "DATA" || type == "TABLE") return {"DATA"};
  if (type == "VIEW") return {"VIEW"};
  return {};
}

// What an operand names: what it is (the thing found) or why it is nothing; and, where
// the form says it, what this host lacks to do what the word asks.
struct Finding {
  std::string what, why, lacks;
};

// The member `libref.name` of the types.
void LookUpMember(Sim& sim, const std::vector<std::string>& parts, const std::vector<std::string>& types,
                const std::string& kinds, Finding* f) {
  Library* library = nullptr;
  Member* member = nullptr;
  f->why = OneMember(sim, parts[0], parts[1], types, kinds, &library, &member);
  if (f->why.empty()) f->what = member->type + " member " + library->libref + "." + member->name.str();
}

// The entry `libref.catalog.entry.type`.
void LookUpEntry(Sim& sim, const std::vector<std::string>& parts, Finding* f) {
  Library* library = nullptr;
  Member* catalog = nullptr;
  f->why = OneMember(sim, parts[0], parts[1], {"CATALOG"}, "catalog", &library, &catalog);
  if (!f->why.empty()) return;
  const std::string shown = library->libref + "." + catalog->name.str();
  CatalogStore* store = sim.area<Libraries>().Catalog(*catalog);
  const std::string name = Upper(parts[2]), type = Upper(parts[3]);
  StoredEntry entry;
  const Status s = store ? store->Get(name, type, &entry) : StatusMemberUnreadable;
  if (s == 0) f->what = type + " entry " + shown + "." + name;
  else if (s == StatusEntryNotFound) f->why = "names no " + type + " entry " + name + " of " + shown;
  else f->why = "catalog " + shown + " cannot be read";
}

// The host file at the path.  Nothing is opened, and a link is not followed.
void LookUpFile(const std::string& text, Finding* f) {
  std::string path;
  Status status = 0;
  struct stat st {};
  if (!ResolvePath(text, &path, &status)) f->why = "names no path the host can reach";
  else if (lstat(path.c_str(), &st) != 0) f->why = "names no file: nothing is at " + path;
  else if (S_ISDIR(st.st_mode)) f->why = path + " is a folder, not a file";
  else if (!S_ISREG(st.st_mode)) f->why = path + " is no regular file";
  else f->what = "file " + path;
}

// The forms of what a word may name.
enum Form : unsigned {
  FormEntry = 1,       // libref.catalog.entry.type
  FormNewEntry = 2,    // libref.catalog.type: a new entry of the type in the catalog
  FormFileKey = 4,     // FILE='path'
  FormUrlKey = 8,      // URL='path'
  FormPath = 16,       // 'path'
  FormDataMember = 32, // DATA=libref.member, a DATA or TABLE member
};

// Finds what the operand names when it is of the form; false when it is not.
bool FindAs(Sim& sim, Form form, const CommandOperand& o, Finding* f) {
  if (!o.wellFormed) return false;
  const std::vector<std::string>& p = o.parts;
  switch (form) {
    case FormEntry:
      if (!o.key.empty() || p.size() != 4 || !Fits(p[0], LibrefLength) || !Fits(p[1], NameLength) ||
          !Fits(p[2], NameLength) || !Fits(p[3], TypeLength))
        return false;
      LookUpEntry(sim, p, f);
      return true;
    case FormNewEntry:
      if (!o.key.empty() || p.size() != 3 || !Fits(p[0], LibrefLength) || !Fits(p[1], NameLength) ||
          !Fits(p[2], TypeLength))
        return false;
      LookUpMember(sim, p, {"CATALOG"}, "catalog", f);
      f->lacks = "editor of its own to write its new " + Upper(p[2]) + " entry in";
      return true;
    case FormFileKey:
    case FormUrlKey:
    case FormPath:
      if (o.key != (form == FormFileKey ? "FILE" : form == FormUrlKey ? "URL" : "") || p.size() != 1 ||
          (form == FormPath && !o.quoted))
        return false;
      LookUpFile(p[0], f);
      return true;
    case FormDataMember:
      if (o.key != "DATA" || p.size() != 2 || !Fits(p[0], LibrefLength) || !Fits(p[1], NameLength)) return false;
      LookUpMember(sim, p, TableTypes("DATA"), "table", f);
      return true;
  }
  return false;
}

struct OpenWord {
  HostWord number;
  const char* word;
  unsigned forms;        // the forms it takes, tried in this order
  const char* lacks;     // what this host has not, to do what the word asks
  const char* option;    // a word that may follow the object, or null
  const char* optionLacks;
  const char* names;     // what it names, as said when it names nothing it takes
  const char* usage;     // its forms, as said then
};

constexpr OpenWord kOpenWords[] = {
    {HostWordJotter, "JOTTER", FormEntry | FormNewEntry | FormFileKey, "editor of its own to open it in", "VIEWONLY",
     "editor of its own to show it in", "entry or file",
     "libref.catalog.entry.type, libref.catalog.type or FILE='path'"},
    {HostWordPeruse, "PERUSE", FormUrlKey, "browser of its own to show it in", nullptr, nullptr, "file", "URL='path'"},
    {HostWordSplice, "SPLICE", FormPath | FormEntry, "program editor of its own to include it in", nullptr, nullptr,
     "file or entry", "'path' or libref.catalog.entry.type"},
    {HostWordHardcopy, "HARDCOPY", FormDataMember | FormFileKey, "printer of its own to print it on", nullptr, nullptr,
     "member or file", "DATA=libref.member or FILE='path'"},
};

// The operands of the current command, which then ends.
std::vector<CommandOperand> Operands(Sim& sim) {
  Commands& commands = sim.area<Commands>();
  std::vector<CommandOperand> operands = ReadCommandOperands(commands);
  commands.EndCommand();
  return operands;
}

// An operand after the object, as the command wrote it; empty when there is none.
std::string Following(const std::vector<CommandOperand>& operands, size_t at = 1) {
  if (operands.size() <= at) return {};
  const CommandOperand& o = operands[at];
  return (o.key.empty() ? "" : o.key + "=") + o.Dotted();
}

// The word's one line: what its object names is there and what this host lacks to do
// what the word asks, or why it cannot be done.
void Answer(Sim& sim, const char* word, const CommandOperand& object, const Finding& f) {
  sim.Record("command", std::string(word) + " " + Quoted(object.Dotted()) + ": " +
                            (f.why.empty() ? f.what + " is there; this host has no " + f.lacks : f.why));
}

void Open(Sim& sim, const OpenWord& w) {
  const std::vector<CommandOperand> operands = Operands(sim);
  const CommandOperand object = operands.empty() ? CommandOperand{} : operands[0];
  const bool option = w.option && SameIgnoringCase(Following(operands), w.option);
  const std::string stray = Following(operands, option ? 2 : 1);
  Finding f{{}, {}, option ? w.optionLacks : w.lacks};
  if (!stray.empty()) {
    f.why = std::string("names one ") + w.names + ", and \"" + stray + "\" follows it";
  } else {
    bool taken = false;
    for (unsigned form = 1; !taken && form <= w.forms; form <<= 1)
      taken = (w.forms & form) && FindAs(sim, static_cast<Form>(form), object, &f);
    if (!taken) f.why = std::string("names no ") + w.names + ": " + w.usage;
  }
  Answer(sim, w.word, object, f);
}

void ShowTable(Sim& sim) {
  const std::vector<CommandOperand> operands = Operands(sim);
  const CommandOperand object = operands.empty() ? CommandOperand{} : operands[0];
  const std::string following = Following(operands);
  const bool made = operands.size() == 2 && SameIgnoringCase(following, "NEW");
  const std::vector<std::string>& p = object.parts;
  Finding f{{}, {}, "table window of its own to show it in"};
  if (!following.empty() && !made)
    f.why = "names one member, and \"" + following + "\" follows it";
  else if (!object.wellFormed || !object.key.empty() || p.size() < 2 || p.size() > 3 || !Fits(p[0], LibrefLength) ||
           !Fits(p[1], NameLength) || (p.size() == 3 && !Fits(p[2], TypeLength)))
    f.why = "names no member: libref.member or libref.member.type";
  else if (made)
    f.why = "this host has no table window of its own to make the new table in";
  else
    LookUpMember(sim, p, TableTypes(p.size() == 3 ? Upper(p[2]) : ""), "table or view", &f);
  Answer(sim, "SHOWTABLE", object, f);
}

}  // namespace

void BindOpenCommands(Sim& sim) {
  Commands& commands = sim.area<Commands>();
  commands.SetHostWindow(HostWordShowTable, [&sim] { ShowTable(sim); });
  for (const OpenWord& w : kOpenWords) commands.SetHostWindow(w.number, [&sim, &w] { Open(sim, w); });
}

}  // namespace sim
