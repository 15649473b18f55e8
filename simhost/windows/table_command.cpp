// The host's SHOWTABLE: a table's or a view's rows in the host's table window, which this
// host has not.  It finds the member the command names, whole, and says so.
//
//   SHOWTABLE libref.member[.type]      a DATA, TABLE or VIEW member (the type tells
//                                       members of one name apart)
//   SHOWTABLE libref.member NEW         a new table of that name
#include <string>
#include <vector>

#include "host/records.h"
#include "simhost/commands/commands.h"
#include "simhost/library/libraries.h"
#include "simhost/windows/command_object.h"

namespace sim {

namespace {

// The member types whose rows the window shows; DATA and TABLE are one kind.
std::vector<std::string> TableTypes(const std::string& type) {
  if (type.empty()) return {"DATA", "TABLE", "VIEW"};
  if (type == "DATA" || type == "TABLE") return {"DATA", "TABLE"};
  if (type == "VIEW") return {"VIEW"};
  return {};
}

void Run(Sim& sim) {
  Commands& commands = sim.area<Commands>();
  const CommandObject named = ReadCommandObject(commands);
  commands.EndCommand();
  auto say = [&sim, &named](const std::string& what) {
    sim.Record("command", "SHOWTABLE " + Quoted(named.text) + ": " + what);
  };
  const bool made = SameIgnoringCase(named.stray, "NEW");
  if (!named.stray.empty() && !made) return say("names one member, and \"" + named.stray + "\" follows it");
  const std::vector<std::string> parts = CommandObjectParts(named.text);
  auto fits = [&parts](size_t at, size_t width) { return !parts[at].empty() && parts[at].size() <= width; };
  if (!named.type.empty() || parts.size() < 2 || parts.size() > 3 || !fits(0, LibrefLength) ||
      !fits(1, NameLength) || (parts.size() == 3 && !fits(2, TypeLength)))
    return say("names no member: libref.member or libref.member.type");
  if (made) return say("this host has no table window of its own to make the new table in");
  Libraries& libraries = sim.area<Libraries>();
  Library* library = libraries.Find(parts[0]);
  if (!library) return say("no library " + Upper(parts[0]) + " is assigned");
  std::vector<const Member*> found;
  for (const std::string& type : TableTypes(parts.size() == 3 ? Upper(parts[2]) : std::string()))
    if (const Member* m = libraries.FindMember(*library, type, parts[1])) found.push_back(m);
  if (found.empty()) return say("names no table or view of " + library->libref);
  if (found.size() > 1)
    return say("names the " + found[0]->type + " and the " + found[1]->type + " member " + found[0]->name +
               ": its type tells which");
  say(found[0]->type + " member " + library->libref + "." + found[0]->name +
      " is there; this host has no table window of its own to show it in");
}

}  // namespace

void BindShowTableCommand(Sim& sim) {
  sim.area<Commands>().SetHostWindow(HostWordShowTable, [&sim] { Run(sim); });
}

}  // namespace sim
