/*
 * Answers the host's routine-loading and node-message services for the current simulation. Loading
 * takes two steps: Load turns an 8-byte name into an opaque pointer to a table entry, and Entry
 * turns that pointer into the callable address. Node messages meet in NodeMessage, which records
 * the call, lets ExplorerNodes build the nodes that belong to it and returns the answer set for
 * that number, or 0. The bound functions carry no context, so they find their Nodes area through
 * Sim::Current().
 */
#include <cstdio>

#include "simhost/nodes/nodes.h"

#include "simhost/controls/controls.h"
#include "simhost/nodes/explorer_nodes.h"

namespace sim {

namespace {

Nodes& N() { return Sim::Current().area<Nodes>(); }

std::string Hex(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", static_cast<unsigned>(v));
  return b;
}

// Names are also cut at 8, so two that agree in their first 8 characters share one key. "ZOLZMEML"
// stays as it is, "ZOLZSLN" gains one blank.
std::string Padded8(const std::string& name) {
  std::string s = name.substr(0, 8);
  s.resize(8, ' ');
  return s;
}

// The sibling stand-ins: they record what they were handed.
Status RecordingRoutine(const char* name, ControlHandle* control, int64_t object, ControlAttribute* list,
                        int32_t count) {
  Sim::Current().Record("routine", std::string(name) + " for object " + (object ? "given" : "none") + " with " +
                                       std::to_string(count) + " record" + (count == 1 ? "" : "s"));
  return 0;
}
Status SiblingListStandIn(ControlHandle* control, int64_t object, ControlAttribute* list, int32_t count) {
  return RecordingRoutine("ZOLZSLN", control, object, list, count);
}
Status MemberListStandIn(ControlHandle* control, int64_t object, ControlAttribute* list, int32_t count) {
  return RecordingRoutine("ZOLZMEML", control, object, list, count);
}

Status LoadRoutine(void** routine, const char* name8, int32_t capacity, int32_t mode, int32_t, int32_t) {
  if (!routine || !name8) return StatusFailed;
  return N().Load(routine, name8);
}
Status RoutineEntryOf(void* routine, RoutineEntry* entry) {
  if (!entry) return StatusFailed;
  return N().Entry(routine, entry);
}

// The service's arguments do not carry the message number, so each number gets its own
// instantiation. The 64-bit answer is narrowed to Status here; 0x2004 has a separate function that
// returns it whole.
template <int32_t Message>
Status NodeService(ControlHandle* control, ControlAttribute* list, int32_t count) {
  return static_cast<Status>(N().NodeMessage(Message, control, list, count));
}
int64_t NodeService2004(ControlHandle* control, ControlAttribute* list, int32_t count) {
  return N().NodeMessage(NodeRootLibraries, control, list, count);
}

}  // namespace

Nodes::Nodes(Sim& sim) : sim_(sim) {
  DefineRoutine("ZOLZSLN", &SiblingListStandIn);
  DefineRoutine("ZOLZMEML", &MemberListStandIn);
}

void Nodes::DefineRoutine(const std::string& name, RoutineEntry routine) {
  std::string key = Padded8(Upper(name));
  // A second definition is assigned over the first in place, so a pointer Load already handed out
  // stays valid and Entry then yields the new routine.
  routines_[key] = Loadable{key, routine};
}

void Nodes::RemoveRoutine(const std::string& name) { routines_.erase(Padded8(Upper(name))); }

Status Nodes::Load(void** routine, const char* name8) {
  *routine = nullptr;
  // Exactly 8 bytes are read and no terminator is looked for, so the caller must supply a full
  // blank-padded name. Map entries do not move, which lets their address serve as the handle.
  std::string key = Upper(std::string(name8, 8));
  auto it = routines_.find(key);
  if (it == routines_.end()) {
    sim_.Record("routine", "cannot load " + Quoted(key));
    return StatusRoutineNotFound;
  }
  *routine = &it->second;
  return 0;
}

Status Nodes::Entry(void* routine, RoutineEntry* entry) {
  *entry = nullptr;
  // The handle is compared by address and not dereferenced, so a foreign pointer ends in the fault
  // below instead of being read.
  for (auto& [key, loadable] : routines_)
    if (&loadable == routine) {
      *entry = loadable.routine;
      return 0;
    }
  sim_.Fault("HostRoutineEntry of something HostLoadRoutine did not hand out");
  return StatusFailed;
}

int64_t Nodes::NodeMessage(int32_t message, ControlHandle* control, ControlAttribute* list, int32_t count) {
  sim_.Record("node", "host node message " + Hex(message) + " with " + std::to_string(count) + " record" +
                          (count == 1 ? "" : "s"));
  auto it = answers_.find(message);
  ExplorerNodes& classes = sim_.area<ExplorerNodes>();
  // Without a record the parent becomes a node record attribute whose pointer is null.
  if (message == NodeRootFiles && control)
    classes.FavoritesRoot(control, count > 0 ? list[0] : ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr});
  if (message == NodeRootLibraries || message == NodeRootExplorer) classes.Roots(control, message == NodeRootLibraries);
  if (message == NodeRootLibrary) classes.LibraryRoot(control, list, count);
  if (message == NodeRootFilerefs) classes.FilerefRoot(control, list, count);
  return it == answers_.end() ? 0 : it->second;
}

// The tree's items are its node records; their name is the item's text.
int32_t ItemTextCompare(void* item, const char* text, int32_t length) {
  // The result is 1 for a match and 0 for none, not an ordering. A null item or an impossible
  // length counts as no match, while an unnamed node matches an empty text.
  const auto* node = static_cast<const NodeRecord*>(item);
  if (!node || length < 0 || (length > 0 && !text)) return 0;
  std::string a = node->name && node->length > 0 ? Trimmed(node->name, static_cast<size_t>(node->length)) : "";
  std::string b = Trimmed(text ? text : "", static_cast<size_t>(length));
  return SameIgnoringCase(a, b) ? 1 : 0;
}

void BindNodeServices(Sim& sim) {
  sim.area<Controls>().OnDataSetRoot([&sim](ControlHandle* control, ControlAttribute* list, int32_t count) {
    sim.area<ExplorerNodes>().DataSetRoot(control, list, count);
  });
  sim.Bind<host::svc::HostItemTextCompare>(&ItemTextCompare);
  sim.Bind<host::svc::HostLoadRoutine>(&LoadRoutine);
  sim.Bind<host::svc::HostRoutineEntry>(&RoutineEntryOf);
  sim.Bind<host::svc::HostNodeMessage2004>(&NodeService2004);
  sim.Bind<host::svc::HostNodeMessage2009>(&NodeService<NodeHost2009>);
  sim.Bind<host::svc::HostNodeMessage200D>(&NodeService<NodeRootFilerefs>);
  sim.Bind<host::svc::HostNodeMessage200E>(&NodeService<NodeHost200E>);
  sim.Bind<host::svc::HostNodeMessage2013>(&NodeService<NodeRootLibrary>);
  sim.Bind<host::svc::HostNodeMessage2015>(&NodeService<NodeRootExplorer>);
  sim.Bind<host::svc::HostNodeMessage2017>(&NodeService<NodeRootFiles>);
}

}  // namespace sim
