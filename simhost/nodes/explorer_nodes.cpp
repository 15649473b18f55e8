/*
 * Puts the host's own nodes into an Explorer tree and fills the list view beside it with what the
 * current node holds. Make builds a node's records, Add hands them to the control and keeps the
 * node in nodes_ under the address of its NodeData, and the events bring that address back to
 * OnNodeEvent and OnViewEvent. Those fill the view, add catalogs, or call a routine of the module.
 * Changes in a library, told by the watchers or the bus, first only mark nodes; BetweenEvents then
 * updates rows and children once the window is at rest. A node lives until the tree reports it
 * removed.
 */
#include "simhost/nodes/explorer_nodes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <set>
#include <utility>

#include "host/favorites.h"
#include "host/host_folders.h"
#include "host/image.h"
#include "host/messages.h"
#include "simhost/bus/bus.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/core/window_loops.h"
#include "simhost/files/files.h"
#include "simhost/windows/frames.h"
#include "simhost/library/libraries.h"
#include "simhost/registry/registry.h"
#include "simhost/text/text_area.h"

namespace sim {

namespace {

namespace msg = zolzu2::msg;

// A row: name, a second text unused here, type, description (a file reference's: its path).
constexpr int kCells = 4;
constexpr int32_t kIconClosed = 19, kIconOpen = 20;

// The control's callbacks are plain functions with no object, so they reach the area through the
// current simulation.
ExplorerNodes& X() { return Sim::Current().area<ExplorerNodes>(); }

// The node is taken from the event, not from the pointer bound to the handle, so an event for a
// node no longer held is refused.
Status NodeHandlerEntry(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  return X().OnNodeEvent(control, event, list, count);
}
Status ViewHandlerEntry(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  return X().OnViewEvent(control, event, list, count);
}

// The address travels in the integer value and the pointer field stays null; AttrValuePointer is
// the way such an argument is read back.
ControlAttribute NodeArg(int16_t code, const void* p) {
  return ControlAttribute{code, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}
// For arguments that go by position, hence code 0; Callback below builds the same record under an
// attribute code.
ControlAttribute Handle(CallbackHandle h) {
  return ControlAttribute{0, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(h)), nullptr};
}

// A text argument: its bytes without trailing blanks; empty when there is none.
std::string TextArg(const ControlAttribute* list, int32_t count, int32_t i) {
  // The index is tested first, so an argument that was not passed is never read. A length of 0 or
  // less, or above 4096, counts as no text, and the callers then treat the name as missing.
  if (i >= count || !list[i].pointer || list[i].value <= 0 || list[i].value > 4096) return {};
  return Trimmed(static_cast<const char*>(list[i].pointer), static_cast<size_t>(list[i].value));
}

// The roots CORE\EXPLORER\INIT switches on, in the order of its keys 1, 2, ...: the first
// value of each names a root, and data that begins with "On" switches it on.  A host
// without the key builds the favourites and the libraries.
std::vector<std::string> RootsSwitchedOn(Registry& registry) {
  // Only a key that can be read decides anything: one that exists but switches nothing on gives an
  // empty list, not the default pair.
  RegistryKeyPath init{RegistryView::Merged, {"CORE", "EXPLORER", "INIT"}};
  RegistryTree keys;
  if (registry.Snapshot(init, true, &keys) != 0) return {"Files", "Libraries"};
  std::map<int, const RegistryTree*> byNumber;
  for (const RegistryTree& key : keys.subkeys) {
    int n = 0;
    auto [end, ec] = std::from_chars(key.name.data(), key.name.data() + key.name.size(), n);
    // The whole name must be a number, so "3a" is skipped. The map sorts by value: keys 10 and 2
    // come out as 2, 10, where their names would sort the other way. Of "1" and "01" the first met
    // is kept.
    if (ec == std::errc() && end == key.name.data() + key.name.size() && n >= 1) byNumber.emplace(n, &key);
  }
  std::vector<std::string> on;
  // Position 0 makes this a test of the beginning, and case counts: "On" and "Only" pass, "on"
  // does not. A key without values is passed over.
  for (const auto& [n, key] : byNumber)
    if (!key->values.empty() && key->values[0].data.rfind("On", 0) == 0) on.push_back(key->values[0].name);
  return on;
}

// Asked anew at each use rather than remembered, because ShowView replaces the view. Callers must
// expect null.
ControlHandle* Child(ControlHandle* control, int16_t code) {
  ControlAttribute a = AttrQuery(code, AttrPointer);
  if (ControlGetAttributes(control, &a, 1) != 0) return nullptr;
  return static_cast<ControlHandle*>(AttrValuePointer(a));
}

// The representations of the lists' drags: TABLE rows, CATALOG rows, entries, others.
constexpr const char* kRepresentations[RepresentationCount] = {"_DND_TABLE", "_DND_CATALOG", "_DND_ENTRY",
                                                               "_DND_MEMBER"};
// The first number of each item is the length of its text, 10 for _DND_TABLE and 12 for
// _DND_CATALOG, so it has to change together with the string.
const TextItem kAllMembers[] = {{10, 0, kRepresentations[RepresentationTable]},
                                {12, 0, kRepresentations[RepresentationCatalog]},
                                {11, 0, kRepresentations[RepresentationOthers]},
                                {9, 0, DragRepresentationFile}};
const TextItem kEntries[] = {{10, 0, kRepresentations[RepresentationEntries]}};
const TextItem kCatalogItself[] = {{12, 0, kRepresentations[RepresentationCatalog]}};

ControlAttribute Callback(int16_t code, CallbackHandle h) {
  return ControlAttribute{code, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(h)), nullptr};
}

// The item attributes every drag item of a node carries: its record, the hint window and
// the callback under its five codes.
std::vector<ControlAttribute> DragAttributes(NodeData* data, HostFrame* window, CallbackHandle callback) {
  // The item keeps the address of the node's data, so the node must outlive the item. DescribeDrop
  // reads the same record back to name the target.
  std::vector<ControlAttribute> list = {AttrPtr(zolzu2::item::Record, data), AttrPtr(ItemHintWindow, window)};
  for (int16_t code : {zolzu2::item::CallbackData, zolzu2::item::CallbackDrag, zolzu2::item::CallbackDrop,
                       zolzu2::item::CallbackCopy, zolzu2::item::CallbackProperties})
    list.push_back(Callback(code, callback));
  return list;
}

// A field that is filled to its width has no terminator; strnlen keeps the read inside it.
std::string Field(const char* text, size_t width) { return Trimmed(text, strnlen(text, width)); }

}  // namespace

std::string ExplorerNodes::ShownLibrary(const std::string& libref) {
  // As the Explorer shows a libref in its titles: upper case only under MSGCASE.
  const std::string* msgcase = sim_.area<TextArea>().Option("MSGCASE");
  // An option that is missing, empty or "0" counts as off, and WORK is then shown as Work. An
  // empty libref leaves here too.
  if ((msgcase && !msgcase->empty() && *msgcase != "0") || libref.empty()) return libref;
  std::string shown = libref;
  // Starts at 1 to keep the first letter. The cast matters because tolower is undefined for
  // negative values, which a plain char can hold.
  for (size_t i = 1; i < shown.size(); ++i) shown[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(shown[i])));
  return shown;
}

// Builds a node that is in no tree yet. Its data points at the object and entry inside the same
// Node, so a Node must not be copied or moved; passing the unique_ptr on leaves it where it is.
std::unique_ptr<ExplorerNodes::Node> ExplorerNodes::Make(uint32_t kind, std::string name, const std::string& libref,
                                                         const std::string& member) {
  auto n = std::make_unique<Node>();
  n->name = std::move(name);
  n->libref = Upper(libref);
  // A catalog or data set as its library keys it: where names keep their case, `Q1` and
  // `q1` are two nodes of two members.
  Library* lib = n->libref.empty() ? nullptr : sim_.area<Libraries>().Find(n->libref);
  n->member = lib ? Libraries::NameKey(*lib, member) : Upper(member);
  // The libref field is padded with blanks, not ended by a zero: WORK is followed by blanks. No
  // more than 8 bytes are copied.
  std::memset(n->object.libref, ' ', sizeof n->object.libref);
  std::memcpy(n->object.libref, n->libref.data(), std::min<size_t>(n->libref.size(), 8));
  if (kind == NodeKindCatalog || kind == HostNodeKindDataSet) {
    // The catalog field is counted instead of padded: a longer name is cut to the field, and the
    // length says how much of it holds.
    n->object.catalogLength = static_cast<int16_t>(std::min<size_t>(n->member.size(), sizeof n->object.catalog));
    std::memcpy(n->object.catalog, n->member.data(), static_cast<size_t>(n->object.catalogLength));
  }
  // The entry names the library by its libref, a catalog by its own name and its libref.
  const std::string& entryName = kind == NodeKindLibrary ? n->libref
                                 : kind == NodeKindCatalog || kind == HostNodeKindDataSet ? n->member
                                                                                          : n->name;
  // One byte less than the field is copied at most, which leaves the last one for the terminator.
  std::memcpy(n->entry.name, entryName.data(), std::min(entryName.size(), sizeof n->entry.name - 1));
  // This borrows the padded libref inside the node's own object, so the two live and go together.
  if (kind == NodeKindCatalog) n->entry.libref = n->object.libref;
  n->data.object = &n->object;
  n->data.entry = &n->entry;
  n->data.kind = kind;
  n->data.loaded = 1;
  // A library that cannot be written marks its nodes as protected; a node without a library keeps
  // the value it was built with.
  if (lib) n->data.protection = lib->writable ? 0 : 1;
  return n;
}

// Returns the node once the control has given it an item, or null when it has not, in which case
// the node is already destroyed. A null parent puts it at the top level.
ExplorerNodes::Node* ExplorerNodes::Add(ControlHandle* control, NodeRecord* parent, std::unique_ptr<Node> node,
                                        bool sorted) {
  Node* n = node.get();
  n->control = control;
  n->handler = sim_.MakeHostCallback(&NodeHandlerEntry, n, "host node handler");
  n->viewHandler = sim_.MakeHostCallback(&ViewHandlerEntry, n, "host view handler");
  // The record borrows the characters of n->name, so the name must stay unchanged while the node
  // is in the tree.
  n->record.name = n->name.data();
  n->record.length = static_cast<int32_t>(n->name.size());
  n->record.closedIcon = kIconClosed;
  n->record.openIcon = kIconOpen;
  n->record.nodeData = &n->data;
  n->record.flagA = 1;
  // Stored before NodeAdd runs, so that an event sent during the call already finds its node. The
  // raw pointer n stays good, since only the unique_ptr moves.
  nodes_[&n->data] = std::move(node);
  // The bus is listened to only while the host has nodes: the first one subscribes, and the
  // removal of the last one ends it. While listener_ is null, the next Add tries again.
  if (!listener_) Subscribe();
  uint32_t kind = n->data.kind;
  uint64_t word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&n->data));
  // The method takes its arguments by position: parent, then kinds, records and data as arrays of
  // one, the two handlers, and the flag for sorted insertion.
  ControlAttribute add[] = {NodeArg(0, parent),
                            AttrArray(0, AttrIntArray, 1, &kind),
                            AttrArray(0, AttrNodeRecords, 1, &n->record),
                            AttrArray(0, AttrNodeData, 1, &word),
                            Handle(n->handler),
                            Handle(n->viewHandler),
                            AttrI16(0, sorted ? 1 : 0)};
  ControlMethods(control, NodeAdd, add, 7);
  // The item in the record, not the status of the method, tells whether the tree took the node.
  // Dress needs that item, so it cannot run earlier.
  if (n->record.item) {
    Dress(control, *n);
    return n;
  }
  // Not in the tree: no removal will ever give it back.
  sim_.FreeCallback(n->handler);
  sim_.FreeCallback(n->viewHandler);
  // This destroys the node, so the handles above have to be read out of it first.
  nodes_.erase(&n->data);
  return nullptr;
}

// Null when the module has no routine R. The routine is stored under a general entry type, and the
// signature tag says how it is to be called. The handle is bound to the node and is freed when the
// node is removed.
template <class R>
CallbackHandle ExplorerNodes::DragCallback(Node& node) {
  auto* routine = sim_.ModuleRoutine<R>();
  if (!routine) return nullptr;
  return sim_.MakeCallback(reinterpret_cast<RoutineEntry>(routine), host::SignatureTag<ItemCallback>(), &node,
                           "drag callback");
}

// Makes a library or catalog node a source and a target of drags; other kinds stay plain. It may
// run only once for a node, because a second run would overwrite the two callback handles without
// freeing the first pair.
void ExplorerNodes::Dress(ControlHandle* control, Node& n) {
  const uint32_t kind = n.data.kind;
  if (kind != NodeKindLibrary && kind != NodeKindCatalog) return;
  auto* window = static_cast<HostFrame*>(static_cast<void*>(Child(control, zolzu2::attr::NodeListWindow)));
  n.object.explorer = control;
  n.object.owner = window ? window->owner : nullptr;
  for (int r = 0; r < RepresentationCount; ++r) n.object.representations[r] = kRepresentations[r];
  n.entry.nodeKind = kind == NodeKindLibrary ? NodeInfoLibrary : NodeInfoCatalog;
  ControlHandle* tree = Child(control, zolzu2::attr::NodeListTree);
  // A library drags through the member routine both in the tree and in its rows. A catalog needs
  // two different routines, one for itself and one for the entries listed in its rows.
  n.drag = kind == NodeKindLibrary ? DragCallback<routine::MemberDragSource>(n) : DragCallback<routine::CatalogDragSource>(n);
  n.rowDrag = DragCallback<routine::MemberDragSource>(n);
  // Without a tree or a drag routine the node stays in the tree undressed. A rowDrag made just
  // above is still kept, and freed at removal.
  if (!tree || !n.drag) return;
  std::vector<ControlAttribute> list = DragAttributes(&n.data, window, n.drag);
  // A library takes members and files; a catalog takes entries and is dragged itself.
  if (kind == NodeKindLibrary) {
    list.push_back(AttrArray(ItemAccepts, AttrTextList, std::size(kAllMembers), kAllMembers));
  } else {
    list.push_back(AttrArray(ItemAccepts, AttrTextList, std::size(kEntries), kEntries));
    list.push_back(AttrArray(ItemOffers, AttrTextList, std::size(kCatalogItself), kCatalogItself));
    list.push_back(ControlAttribute{ItemOperations, 0, AttrMask, 0, 0, DragAllowsCopyOrMove, nullptr});
  }
  ControlSetItemAttributes(tree, n.record.item, list.data(), static_cast<int32_t>(list.size()));
}

// Writes one record of a drop: the target, move or copy, the representation, and what was dragged.
// It changes nothing; the module's routine, called afterwards, does the work. The argument through
// is the tree or the view that holds the item.
void ExplorerNodes::DescribeDrop(ControlHandle* control, ControlHandle* through, void* item) {
  if (!through || !item) return;
  std::string name;
  ControlAttribute record = AttrQuery(zolzu2::item::Record, AttrPointer);
  ControlGetItemAttributes(through, item, &record, 1);
  if (auto* data = static_cast<const NodeData*>(AttrValuePointer(record)); record.status == 0 && data) {
    // A record is either a node's NodeData or, in the rows of the Libraries node, a NodeEntry.
    // Only the lookup by address tells them apart, so it must come before the cast.
    auto it = nodes_.find(data);
    if (it != nodes_.end()) name = it->second->name;
    else name = Field(reinterpret_cast<const NodeEntry*>(data)->name, sizeof(NodeEntry::name));
  }
  // The name has been copied by now, so nothing points into the attribute when it is given back.
  ControlReleaseItemAttributes(through, item, &record, 1);
  ControlAttribute drop[] = {AttrQuery(ItemDragData, AttrBufferList), AttrQuery(ItemDropRepresentation, AttrText),
                             AttrQuery(ItemDropOperation, AttrMask)};
  ControlGetItemAttributes(through, item, drop, 3);
  const std::string representation =
      drop[1].status == 0 && drop[1].pointer ? std::string(static_cast<const char*>(drop[1].pointer),
                                                           static_cast<size_t>(std::max<int64_t>(drop[1].value, 0)))
                                             : std::string();
  // Anything but DropMove is written as a copy.
  std::string text = "drop on " + Quoted(name) + ": " + (drop[2].value == DropMove ? "move" : "copy") + " as " +
                     representation + ":";
  // A failed query leaves this null, and the loop below then does not run.
  const auto* buffers = drop[0].status == 0 ? static_cast<const DndBuffer*>(drop[0].pointer) : nullptr;
  for (int64_t b = 0; buffers && b < drop[0].value; ++b) {
    const char* bytes = static_cast<const char*>(buffers[b].data);
    if (SameIgnoringCase(representation, DragRepresentationFile)) {
      text += " " + Quoted(std::string(bytes, buffers[b].byteCount));
      continue;
    }
    // Other representations carry an array of records. The condition skips an incomplete one at
    // the end: 2 records and 5 more bytes give 2 rounds. Table CLASS of WORK is written as
    // WORK.CLASS(DATA), an entry with its catalog in between, as in WORK.CAT.PGM(SOURCE).
    for (uint64_t at = 0; at + sizeof(LibraryItemRef) <= buffers[b].byteCount; at += sizeof(LibraryItemRef)) {
      LibraryItemRef ref;
      // Copied out, because the bytes of a drag need not be aligned for the record.
      std::memcpy(&ref, bytes + at, sizeof ref);
      // Lengths come with the drag and are held to the field: a negative one counts as 0, a larger
      // one as NameLength.
      text += " " + Field(ref.libref, LibrefLength) + "." +
              std::string(ref.name, static_cast<size_t>(std::clamp<int16_t>(ref.nameLength, 0, NameLength)));
      if (ref.entryLength > 0)
        text += "." + std::string(ref.entryName, static_cast<size_t>(std::min<int16_t>(ref.entryLength, NameLength)));
      text += "(" + Field(ref.type, TypeLength) + ")";
    }
  }
  // Only now, since the buffers and the representation point into what these attributes hold.
  ControlReleaseItemAttributes(through, item, drop, 3);
  sim_.Record("node", text);
}

// The address in the event is used only as a key and not followed, so one that the host does not
// hold gives null.
ExplorerNodes::Node* ExplorerNodes::Find(const NodeEvent* event) {
  if (!event) return nullptr;
  auto it = nodes_.find(reinterpret_cast<const void*>(static_cast<uintptr_t>(event->nodeData)));
  return it == nodes_.end() ? nullptr : it->second.get();
}

// Builds the top level of an Explorer: the root first, then the switched-on roots in key order,
// and at last a node to start on. It can run again for the same control.
void ExplorerNodes::Roots(ControlHandle* control, bool librariesCurrent) {
  if (!control) return;
  auto text = [&](msg::MessageId id, const char* fallback) {
    auto t = sim_.messages().Text(id.set, id.number);
    return t ? std::string(*t) : std::string(fallback);
  };
  Node* root = Add(control, nullptr, Make(HostNodeKindExplorerRoot, text(msg::ExplorerRootName, "Explorer"), "", ""),
                   false);
  ControlHandle* tree = Child(control, zolzu2::attr::NodeListTree);
  // Roots built again (the module removed its Explorer item): the host's other roots go too.
  std::vector<NodeRecord*> old;
  // The records are gathered first because a deletion comes back as TreeEventRemoved, which erases
  // from nodes_ and would break a walk over it.
  for (auto& [data, n] : nodes_)
    if (n->control == control && n->initRoot) old.push_back(&n->record);
  for (NodeRecord* r : old) {
    ControlAttribute at = AttrArray(0, AttrNodeRecord, reinterpret_cast<intptr_t>(r), nullptr);
    if (tree) ControlMethods(tree, TreeDelete, &at, 1);
  }
  Node* libraries = nullptr;
  auto top = [&](uint32_t kind, msg::MessageId label, const char* fallback) {
    Node* n = Add(control, nullptr, Make(kind, text(label, fallback), "", ""), false);
    // Marks the node for the loop above, which takes it out when the roots are built again. The
    // Explorer root is left unmarked.
    if (n) n->initRoot = true;
    return n;
  };
  for (const std::string& name : RootsSwitchedOn(sim_.area<Registry>())) {
    if (reg::SameName(name, "Files")) {
      // The favourites hang under the Explorer root and not beside it, so they are left out when
      // that root could not be added.
      if (root) FavoritesRoot(control, NodeArg(0, &root->record));
    } else if (reg::SameName(name, "Libraries") && !libraries) {
      // A second value with this name finds the pointer set and builds nothing more.
      libraries = top(NodeKindLibraries, msg::RootLibraries, "Libraries");
      // One child for each library there is now; those that come or go later are followed through
      // LibrariesChanged and FollowChildren.
      if (libraries)
        for (auto& [libref, library] : sim_.area<Libraries>().All())
          Add(control, &libraries->record, Make(NodeKindLibrary, ShownLibrary(libref), libref, ""), true);
    } else if (reg::SameName(name, "Filerefs")) {
      top(NodeKindFilerefs, msg::RootFilerefs, "File Shortcuts");
    } else if (reg::SameName(name, "Extensions")) {
      top(HostNodeKindExtensions, msg::RootExtensions, "Extensions");
    } else if (reg::SameName(name, "Results")) {
      top(HostNodeKindResults, msg::RootResults, "Results");
    }
  }
  // The window starts on a node, so that its view shows something and typed words reach it.
  Node* current = librariesCurrent && libraries ? libraries : root;
  if (!current || !tree) return;
  ControlAttribute select = NodeArg(zolzu2::attr::CurrentNode, &current->record);
  ControlMethods(tree, TreeSelect, &select, 1);
  ControlAttribute expand = NodeArg(0, &current->record);
  ControlMethods(tree, TreeExpand, &expand, 1);
}

// The control's own method builds this node, so it does not pass through Make and Add and gets no
// place in nodes_. The title falls back to the English text when the message is missing.
void ExplorerNodes::FavoritesRoot(ControlHandle* control, const ControlAttribute& parent) {
  std::string name = "Favorite Folders";
  if (auto text = sim_.messages().Text(msg::FavoritesNodeName.set, msg::FavoritesNodeName.number))
    name = std::string(*text);
  ControlAttribute init[] = {parent, AttrStr(0, name.data(), static_cast<int64_t>(name.size()))};
  ControlMethods(control, NodeFavoriteInit, init, 2);
  // Posted with no data, only the header and the instance of the control, once the node has been
  // asked for.
  const InterestRecord header{{FavoriteEventMask, FavoriteSubkindFolder, FavoriteFlagAdded}};
  sim_.area<Bus>().Post(header, nullptr, 0, control->instance);
}

// Takes parent, shown name, kind and libref, and for a catalog its name as a fifth argument. When
// the fifth is missing it reads as empty, and the lookup of the member decides.
void ExplorerNodes::LibraryRoot(ControlHandle* control, ControlAttribute* list, int32_t count) {
  if (!control || !list || count < 4) return;
  const uint32_t kind = static_cast<uint32_t>(list[2].value);
  const std::string name = TextArg(list, count, 1), libref = TextArg(list, count, 3);
  const std::string catalog = kind == NodeKindCatalog ? TextArg(list, count, 4) : "";
  Library* lib = sim_.area<Libraries>().Find(libref);
  // The library is tested first because the member lookup uses it. What is not there is recorded,
  // and no node is added.
  if (!lib || name.empty() || (kind != NodeKindLibrary && kind != NodeKindCatalog) ||
      (kind == NodeKindCatalog && !sim_.area<Libraries>().FindMember(*lib, "CATALOG", catalog))) {
    sim_.Record("node", "no library or catalog " + Quoted(libref + (catalog.empty() ? "" : "." + catalog)));
    return;
  }
  Add(control, static_cast<NodeRecord*>(AttrValuePointer(list[0])), Make(kind, name, libref, catalog), false);
}

// Takes parent and name only. The node has no libref, and Fill lists all file references under it.
void ExplorerNodes::FilerefRoot(ControlHandle* control, ControlAttribute* list, int32_t count) {
  if (!control || !list || count < 2) return;
  std::string name = TextArg(list, count, 1);
  if (name.empty()) return;
  Add(control, static_cast<NodeRecord*>(AttrValuePointer(list[0])), Make(NodeKindFilerefs, name, "", ""), false);
}

// Here the libref is the third argument and the member the fourth, whereas LibraryRoot has the
// kind third and the libref fourth.
void ExplorerNodes::DataSetRoot(ControlHandle* control, ControlAttribute* list, int32_t count) {
  if (!control || !list || count < 4) return;
  const std::string name = TextArg(list, count, 1), libref = TextArg(list, count, 2), member = TextArg(list, count, 3);
  Library* lib = sim_.area<Libraries>().Find(libref);
  if (!lib || name.empty() || !sim_.area<Libraries>().FindMember(*lib, "DATA", member)) {
    sim_.Record("node", "no data set " + Quoted(libref + "." + member));
    return;
  }
  Add(control, static_cast<NodeRecord*>(AttrValuePointer(list[0])), Make(HostNodeKindDataSet, name, libref, member),
      false);
}

// Fills a library's branch the first time it is opened; later changes come through expanded_ and
// FollowChildren. The flag is set before the lookup, so a library that is missing then is not
// tried again here.
void ExplorerNodes::AddCatalogs(ControlHandle* control, Node& library) {
  if (library.expanded) return;
  library.expanded = true;
  Library* lib = sim_.area<Libraries>().Find(library.libref);
  if (!lib) return;
  // Done before the node joins expanded_, so a change reported meanwhile queues nothing for a
  // branch that is about to be listed in full.
  sim_.area<Libraries>().Relist(*lib);
  library.listed = lib;
  expanded_.push_back(&library);
  // The names are copied before the first Add, so that nothing the control does in between can
  // disturb a walk over the members.
  std::vector<std::string> catalogs;
  for (const Member& member : lib->Members())
    if (member.type == "CATALOG") catalogs.push_back(member.name);
  for (const std::string& c : catalogs)
    Add(control, &library.record, Make(NodeKindCatalog, c, library.libref, c), true);
}

// Puts a fresh list in the place of the control's view and gives it columns; the rows come with
// Fill. The second argument brings back the new view.
void ExplorerNodes::ShowView(ControlHandle* control) {
  ControlAttribute replace[] = {AttrInt(0, ClassList), AttrQuery(0, AttrPointer)};
  if (ControlMethods(control, NodeReplaceView, replace, 2) != 0) return;
  auto* view = static_cast<ControlHandle*>(AttrValuePointer(replace[1]));
  if (!view) return;
  // The order is that of the cells Fill makes. Relist and ChangeRows count on it as well, reading
  // the name from cell 0 and the type from cell 2.
  static const std::array<std::pair<const char*, int32_t>, kCells> kColumns = {
      {{"Name", 120}, {"", 40}, {"Type", 80}, {"Description", 240}}};
  for (const auto& [title, width] : kColumns) {
    ControlAttribute column[] = {AttrInt(0, ListAppend), AttrInt(0, width), AttrStr(0, title)};
    ControlMethods(view, ListAddColumn, column, 3);
  }
}

// Lists a node from nothing: old rows out, new rows in name order, then items for dragging and
// dropping. Any changes that were waiting for the node's rows are dropped, since the new listing
// already shows them.
void ExplorerNodes::Fill(ControlHandle* control, const Node& shown) {
  ControlHandle* view = Child(control, zolzu2::attr::NodeListView);
  if (!view) return;
  // From now on the rows follow what they list; another node's rows in this view are gone.
  Node& node = const_cast<Node&>(shown);
  // A control has one view, so at most one of its nodes may remain in filled_; otherwise a change
  // would be written into rows of another node.
  std::erase_if(filled_, [&](const Node* n) { return n != &node && n->control == control; });
  if (std::find(filled_.begin(), filled_.end(), &node) == filled_.end()) filled_.push_back(&node);
  node.filled = view;
  // Null for nodes without a libref. MemberChanged compares this address, so such nodes are not
  // touched by changes of members.
  node.listed = node.libref.empty() ? nullptr : sim_.area<Libraries>().Find(node.libref);
  node.changed.clear();
  node.relist = false;
  // The rows' texts are views of what the host holds: a library of many members is not
  // copied to be shown, and only the row pointers are sorted.
  std::vector<std::array<TextItem, kCells>> items;
  auto row = [&items](std::string_view name, std::string_view type, std::string_view description) {
    // An empty text gets the address of "" rather than whatever its view holds, which may be null.
    auto cell = [](std::string_view t) { return TextItem{static_cast<uint32_t>(t.size()), 0, t.empty() ? "" : t.data()}; };
    items.push_back({cell(name), cell(""), cell(type), cell(description)});
  };
  // Declared outside the switch because the cells point into these strings until ListAddRows has
  // taken them.
  std::vector<CatalogEntry> entries;
  std::string refused;  // why the node's rows cannot be listed
  Libraries& libs = sim_.area<Libraries>();
  switch (node.data.kind) {
    case NodeKindLibraries:
      for (auto& [libref, library] : libs.All()) row(libref, "LIBRARY", "");
      break;
    case NodeKindLibrary:
      if (Library* lib = libs.Find(node.libref)) {
        // Reserving spares repeated moves of the cells while a large library is read.
        items.reserve(lib->Members().size());
        for (const Member& m : lib->Members()) row(m.name, m.type, "");
      }
      break;
    case NodeKindCatalog:
      if (Library* lib = libs.Find(node.libref))
        if (Member* m = libs.FindMember(*lib, "CATALOG", node.member)) {
          // Opening a catalog that cannot be read is refused, as the module's opens are:
          // a box says so, and the view lists nothing.
          CatalogStore* store = libs.Catalog(*m);
          const std::string catalog = lib->libref + "." + m->name;
          if (!store) {
            sim_.Record("library", "catalog " + catalog + " refused: it cannot be read (" + m->Unreadable() + ")");
            refused = "ERROR: The catalog " + catalog + " cannot be read; it is kept as it is.";
          } else if (const Status s = store->List(&entries, false); s != 0) {
            const std::optional<std::string_view> text = sim_.messages().StatusText(static_cast<uint32_t>(s));
            refused = text ? std::string(*text) : "ERROR: The catalog " + catalog + " cannot be listed.";
          } else {
            for (const CatalogEntry& e : entries) row(e.name, e.type, e.description);
          }
        }
      break;
    case NodeKindFilerefs:
      for (auto& [name, f] : sim_.area<Files>().AllFilerefs()) row(name, "DISK", f.path);
      break;
    case HostNodeKindDataSet:
      if (Library* lib = libs.Find(node.libref))
        if (Member* m = libs.FindMember(*lib, "DATA", node.member)) row(m->name, m->type, "");
      break;
    default: break;
  }
  // Pointers are taken only after the last row is in, because growing items moves its arrays.
  std::vector<TextItem*> rows(items.size());
  for (size_t r = 0; r < items.size(); ++r) rows[r] = items[r].data();
  auto name = [](const TextItem* cells) { return std::string_view(cells[0].text, cells[0].length); };
  // Names compare byte by byte. ChangeRows searches the rows by halving in this same order, so the
  // two must agree.
  std::sort(rows.begin(), rows.end(), [&](const TextItem* a, const TextItem* b) { return name(a) < name(b); });
  // The old rows go before the box appears, so a refused catalog leaves an empty list and not the
  // rows of the node before.
  ControlMethods(view, ListClearRows, nullptr, 0);
  if (!refused.empty()) sim_.area<Frames>().MessageBox({refused}, "Message", BoxIconStop);
  if (rows.empty()) return;
  // Each row belongs to the node; an item for the node's entry goes to its first row
  // without one, so the rows get theirs in order.
  const auto word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&node.data));
  std::vector<uint64_t> rowEntries(rows.size(), word);
  ControlAttribute add[] = {AttrInt(0, ListAppend), AttrArray(0, AttrIntArray, 0, nullptr),
                            AttrRowList(0, static_cast<int64_t>(rows.size()), kCells, rows.data()),
                            AttrArray(0, AttrNodeData, static_cast<int64_t>(rows.size()), rowEntries.data())};
  ControlMethods(view, ListAddRows, add, 4);
  // The host holds the rows' texts now: a member's row needs nothing more of them to get its
  // item, and a large library's would be kept twice meanwhile.
  const size_t rowCount = rows.size();
  // Swapping with an empty vector gives the memory back at once; clear would keep it.
  decltype(rowEntries)().swap(rowEntries);
  // The Libraries node still reads the names out of its rows below, so it must keep them.
  if (node.data.kind != NodeKindLibraries) {
    decltype(rows)().swap(rows);
    decltype(items)().swap(items);
  }
  auto* window = static_cast<HostFrame*>(static_cast<void*>(Child(control, zolzu2::attr::NodeListWindow)));
  if (node.data.kind == NodeKindLibraries) {
    // A library's row takes what its node takes; its record names the library.
    Node& libraries = const_cast<Node&>(node);
    // Each item holds the address of its entry. The entries can go only now that ListClearRows has
    // taken the old rows out, and adding one must not move those before it.
    libraries.rowEntries.clear();
    for (const TextItem* cells : rows) {
      NodeEntry& entry = libraries.rowEntries.emplace_back();
      entry.nodeKind = NodeInfoLibrary;
      std::memcpy(entry.name, cells[0].text, std::min<size_t>(cells[0].length, sizeof entry.name - 1));
      ControlAttribute attrs[] = {AttrPtr(zolzu2::item::Record, &entry), AttrPtr(ItemHintWindow, window),
                                  AttrArray(ItemAccepts, AttrTextList, std::size(kAllMembers), kAllMembers),
                                  AttrPtr(zolzu2::item::Entry, &node.data)};
      void* item = nullptr;
      ControlAddItem(view, &item, attrs, 4);
    }
    return;
  }
  // Members and entries are dragged through the module's drag source.
  if (!node.rowDrag || (node.data.kind != NodeKindLibrary && node.data.kind != NodeKindCatalog)) return;
  std::vector<ControlAttribute> attrs = DragAttributes(const_cast<NodeData*>(&node.data), window, node.rowDrag);
  attrs.push_back(AttrPtr(zolzu2::item::Entry, &node.data));
  // One call for each row: the view gives every new item to the first row that has none. All rows
  // of the node share one callback and one record.
  for (size_t r = 0; r < rowCount; ++r) {
    void* item = nullptr;
    ControlAddItem(view, &item, attrs.data(), static_cast<int32_t>(attrs.size()));
  }
}

// A routine the module does not provide answers StatusFailed, so the callers need no test of their
// own.
template <class R, class... A>
Status ExplorerNodes::CallRoutine(A... args) {
  auto* routine = sim_.ModuleRoutine<R>();
  return routine ? routine(args...) : StatusFailed;
}

// The tree's events for one node. An unknown node is refused with StatusFailed; a kind of event
// not handled here answers 0.
Status ExplorerNodes::OnNodeEvent(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  Node* n = Find(event);
  if (!n) return StatusFailed;
  switch (event->kind) {
    // Only sets up the empty list and its columns. The rows come with TreeEventSelected, and Fill
    // does nothing when there is no view.
    case NodeBecameCurrent: ShowView(control); return 0;
    case TreeEventSelected:
      // A library's members are listed as its folder holds them now: another session's or
      // a shell's changes show when the user asks for them.
      if (n->data.kind == NodeKindLibrary)
        if (Library* lib = sim_.area<Libraries>().Find(n->libref)) sim_.area<Libraries>().Relist(*lib);
      Fill(control, *n);
      return 0;
    case TreeEventExpanded:
      if (n->data.kind == NodeKindLibrary) AddCatalogs(control, *n);
      return 0;
    case TreeEventKey:
      // A key on the node: the character first, the node second.
      if (count < 2 || !list) return StatusFailed;
      return CallRoutine<routine::MemberKeyEvent>(control, &n->data, list);
    case NodeNotified: return CallRoutine<routine::ExplorerCommand>(control, &n->data);
    case TreeEventDrop:
      // The drop is recorded before the routine runs, since that may change the tree and the
      // target with it.
      if (count > 1 && list)
        if (const auto* target = static_cast<const NodeRecord*>(AttrValuePointer(list[1])))
          DescribeDrop(control, Child(control, zolzu2::attr::NodeListTree), target->item);
      return CallRoutine<routine::MemberDropHandler>(control, static_cast<void*>(event), list);
    // Frees only the two drag callbacks. The handlers given to the control in Add are not freed
    // here; the answer NodeReleaseHandles stands for them.
    case TreeEventRemoved:
      for (CallbackHandle h : {n->drag, n->rowDrag})
        if (h) sim_.FreeCallback(h);
      // Both lists hold plain pointers, so the node has to leave them before it is destroyed.
      std::erase(filled_, n);
      std::erase(expanded_, n);
      // The node ends here, and n must not be used after this line.
      nodes_.erase(&n->data);
      if (nodes_.empty() && listener_) {
        sim_.area<Bus>().Unsubscribe(listener_);
        listener_ = nullptr;
      }
      return NodeReleaseHandles;
    default: return 0;
  }
}

// The rows' events. They carry the node the rows belong to, as Fill gave it, and a drop names the
// row's item in its first argument. Other events answer 0.
Status ExplorerNodes::OnViewEvent(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  Node* n = Find(event);
  if (!n) return StatusFailed;
  // A key on a row: the character first, the row second.
  if (event->kind == TreeEventKey && list && count >= 2)
    return CallRoutine<routine::EntryKeyEvent>(control, &n->data, list);
  if (event->kind == TreeEventDrop && list && count >= 1) {
    DescribeDrop(control, Child(control, zolzu2::attr::NodeListView), AttrValuePointer(list[0]));
    return CallRoutine<routine::MemberDropHandlerAlt>(control, static_cast<void*>(event), list);
  }
  return 0;
}

// ---- lists that follow their library ----

namespace {

// Past this many changes a node's rows are listed anew: one listing then costs no more.
constexpr size_t kChangesKept = 4096;
// The module's member notices (a MemberRequest) and entry notices (a LibraryItemRef).
constexpr uint32_t kLibraryNotices = 4, kMemberNotice = 2, kEntryNotice = 4;

}  // namespace

// The watchers capture this and only set marks. A library can therefore report a change in the
// middle of its own work without the tree or a view being altered under it.
ExplorerNodes::ExplorerNodes(Sim& sim) : sim_(sim) {
  Libraries::ChangeWatcher watcher;
  watcher.member = [this](const Library& l, std::string_view type, std::string_view name) {
    MemberChanged(l, type, name);
  };
  watcher.entries = [this](const Library& l, std::string_view catalog) { EntriesChanged(l, catalog); };
  watcher.libraries = [this](std::string_view libref) { LibrariesChanged(libref); };
  sim_.area<Libraries>().Watch(std::move(watcher));
}

void ExplorerNodes::Subscribe() {
  Bus& bus = sim_.area<Bus>();
  if (bus.Subscribe(sim_.HostOwnerRecord(), sim_.Session(), &listener_, this) != 0 || !listener_) return;
  // The second word is the mask of wanted notices, 2 | 4 = 6; Noticed tests the same bits to tell
  // them apart.
  InterestRecord interest{{kLibraryNotices, kMemberNotice | kEntryNotice, 0}};
  InterestRecord* interests[] = {&interest};
  bus.Interests(listener_, interests, 1);
}

// Marks the nodes that show this library, which is compared by address. A library's node keeps
// each changed (type, name); a catalog's or data set's node needs only to know that its own member
// was meant.
void ExplorerNodes::MemberChanged(const Library& library, std::string_view type, std::string_view name) {
  if (filled_.empty() && expanded_.empty()) return;
  for (Node* n : filled_) {
    if (n->listed != &library) continue;
    const uint32_t kind = n->data.kind;
    if (kind == NodeKindLibrary && !n->relist) {
      n->changed.emplace_back(type, name);
      // The 4097th change turns the list into one full listing and gives its memory back. While
      // relist is set, later changes are not collected.
      if (n->changed.size() > kChangesKept) {
        n->relist = true;
        decltype(n->changed)().swap(n->changed);
      }
    } else if ((kind == NodeKindCatalog && type == "CATALOG") || (kind == HostNodeKindDataSet && type == "DATA")) {
      n->relist = n->relist || n->member == Libraries::NameKey(library, name);
    }
    // Set even when the name did not match. BetweenEvents asks Pending of each node, so a needless
    // mark costs one look.
    pending_ = true;
  }
  // Of the members, only catalogs have nodes in the tree, so the rest concern the rows alone.
  if (type != "CATALOG") return;
  for (Node* n : expanded_)
    if (n->listed == &library) {
      // Queued whether the catalog came or went; FollowChildren looks up which it was.
      n->children.emplace_back(name);
      pending_ = true;
    }
}

// A change to an entry lists the whole catalog again; only the members of a library are changed
// row by row.
void ExplorerNodes::EntriesChanged(const Library& library, std::string_view catalog) {
  for (Node* n : filled_)
    if (n->listed == &library && n->data.kind == NodeKindCatalog && n->member == Libraries::NameKey(library, catalog)) {
      n->relist = true;
      pending_ = true;
    }
}

void ExplorerNodes::LibrariesChanged(std::string_view libref) {
  // Rare: every node is looked at.  A library taken away may leave its record behind, so
  // what a node listed is never used again.
  for (auto& [data, n] : nodes_) {
    // This node has libraries for children, so the libref is queued as a child. Its rows are
    // listed again only if it has filled a view.
    if (n->data.kind == NodeKindLibraries) {
      n->children.emplace_back(libref);
      n->relist = n->relist || n->filled != nullptr;
    } else if (n->libref == libref) {
      // Without this, a new library at the same address could be taken for the old one. Fill sets
      // it again.
      n->listed = nullptr;
      n->relist = n->relist || n->filled != nullptr;
      std::erase(expanded_, n.get());
    } else {
      continue;
    }
    // Opening a branch puts only library nodes into expanded_. The Libraries node joins here,
    // once, so that BetweenEvents comes to it.
    if (n->data.kind == NodeKindLibraries && std::find(expanded_.begin(), expanded_.end(), n.get()) == expanded_.end())
      expanded_.push_back(n.get());
    pending_ = true;
  }
}

// Takes the waiting notices off the bus and turns them into the same marks that the watchers set.
// A change told both ways is harmless, since duplicates are dropped before rows or children are
// changed.
void ExplorerNodes::Noticed() {
  Bus& bus = sim_.area<Bus>();
  BusEvent event{};
  const InterestRecord* header = nullptr;
  int64_t a = 0, b = 0;
  Libraries& libs = sim_.area<Libraries>();
  while (bus.Next(listener_, &event, &header, &a, &b) == 0 && header) {
    const auto* bytes = static_cast<const char*>(event.data);
    // The length is tested before the copy, so a notice too short for its record is passed over.
    if (header->word[1] & kMemberNotice && bytes && event.length >= sizeof(MemberRequest)) {
      MemberRequest r;
      std::memcpy(&r, bytes, sizeof r);
      Library* library = libs.Find(Field(r.libref, LibrefLength));
      // A length outside 1 to NameLength would read past the name field.
      if (!library || r.nameLength < 1 || r.nameLength > NameLength) continue;
      const std::string name(r.name, static_cast<size_t>(r.nameLength)), type = Upper(Field(r.type, TypeLength));
      // The notice names the member as the user reads it; the row shows it as it is kept.
      const Member* member = libs.FindMember(*library, type, name);
      // A member that was deleted is no longer found. Its name is then keyed as the library would
      // key it, so that the row it left can still be matched.
      MemberChanged(*library, type, member ? member->name.view() : std::string_view(Libraries::NameKey(*library, name)));
    } else if (header->word[1] & kEntryNotice && bytes && event.length >= sizeof(LibraryItemRef)) {
      LibraryItemRef ref;
      std::memcpy(&ref, bytes, sizeof ref);
      if (Library* library = libs.Find(Field(ref.libref, LibrefLength));
          library && ref.nameLength > 0 && ref.nameLength <= NameLength)
        EntriesChanged(*library, std::string(ref.name, static_cast<size_t>(ref.nameLength)));
    }
  }
}

// Does the work the marks ask for, outside the calls that set them. With nothing marked it costs a
// look at the bus and one test.
void ExplorerNodes::BetweenEvents() {
  if (listener_) Noticed();
  if (!pending_) return;
  // Cleared before the work, so that a mark set while a node is being followed is kept for the
  // next round.
  pending_ = false;
  // Keys are kept, not node pointers, because a node may be destroyed before its turn; a key is
  // only looked up.
  std::vector<const void*> waiting;
  for (const std::vector<Node*>* list : {&filled_, &expanded_})
    for (const Node* n : *list)
      if (Pending(*n)) waiting.push_back(&n->data);
  Controls& controls = sim_.area<Controls>();
  const WindowLoops& loops = sim_.area<WindowLoops>();
  for (const void* key : waiting) {
    // Following one node may take others out of the tree.
    auto it = nodes_.find(key);
    // Asking again also covers a node that stands in both lists: once followed, it is skipped the
    // second time.
    if (it == nodes_.end() || !Pending(*it->second)) continue;
    Node& n = *it->second;
    const SimControl* c = controls.Find(n.control);
    const SimFrame* frame = c ? c->Frame() : nullptr;
    // A window that is busy, or a control with no frame, keeps its marks and is tried again in the
    // next round.
    if (!frame || !loops.AtRest(*frame)) {
      pending_ = true;
      continue;
    }
    Follow(n);
  }
}

// Brings the children up to date first and then the rows, which are touched only while the node is
// current and its view is the one it filled.
void ExplorerNodes::Follow(Node& n) {
  ControlHandle* control = n.control;
  if (!n.children.empty()) FollowChildren(control, n);
  if (!n.relist && n.changed.empty()) return;
  Controls& controls = sim_.area<Controls>();
  const SimControl* tree = controls.Find(Child(control, zolzu2::attr::NodeListTree));
  const NodeRecord* current = tree && tree->tree ? tree->tree->current : nullptr;
  if (!n.filled || current != &n.record || Child(control, zolzu2::attr::NodeListView) != n.filled) {
    // Its rows are no longer shown: it lists anew when it is current again.
    std::erase(filled_, &n);
    // Giving up the rows clears all marks for them; otherwise the node would stay pending and be
    // visited in each round.
    n.filled = nullptr;
    decltype(n.changed)().swap(n.changed);
    n.relist = false;
    return;
  }
  const SimControl* view = controls.Find(n.filled);
  // Rows can be changed in place only where they are in name order. A list the user has sorted
  // otherwise would defeat the search by halving, so it is listed again.
  if (n.relist || n.data.kind != NodeKindLibrary || !view || view->sortedByUser) Relist(control, n);
  else ChangeRows(control, n);
}

// Lists the rows anew but keeps the user's selection. The rows themselves are replaced, so it is
// remembered by name and type, in strings copied before Fill drops them.
void ExplorerNodes::Relist(ControlHandle* control, Node& n) {
  Controls& controls = sim_.area<Controls>();
  std::set<std::pair<std::string, std::string>> selected;  // (name, type)
  auto key = [](const ListRow& r) {
    return std::pair{std::string(r.cells.size() > 0 ? r.cells.View(0) : ""),
                     std::string(r.cells.size() > 2 ? r.cells.View(2) : "")};
  };
  if (const SimControl* view = controls.Find(n.filled))
    for (const ListRow& r : view->rows)
      if (r.selected) selected.insert(key(r));
  Fill(control, n);
  // Looked up again after Fill rather than carried across it. With nothing selected there is
  // nothing to restore.
  SimControl* view = controls.Find(n.filled);
  if (!view || selected.empty()) return;
  // Rows are read through const access, and only one that matches is opened for writing. A
  // selected member that is gone simply has no match.
  for (size_t i = 0; i < view->rows.size(); ++i)
    if (selected.count(key(std::as_const(view->rows)[i]))) view->rows.Unindexed(i).selected = true;
}

// Changes only the rows named in n.changed. Each is checked against the library as it is now, so a
// member that was created and deleted again since the last round changes nothing.
void ExplorerNodes::ChangeRows(ControlHandle* control, Node& n) {
  Libraries& libs = sim_.area<Libraries>();
  Controls& controls = sim_.area<Controls>();
  Library* library = libs.Find(n.libref);
  SimControl* view = controls.Find(n.filled);
  if (!library || !view) return Relist(control, n);
  // The rows are not altered until the end, so a member reported twice would be found missing
  // twice and added twice.
  std::sort(n.changed.begin(), n.changed.end());
  n.changed.erase(std::unique(n.changed.begin(), n.changed.end()), n.changed.end());
  // The rows are in name order, as they were listed: each change is found by halving.
  const ListRows& rows = view->rows;
  auto cell = [&rows](size_t i, size_t k) {
    return k < rows[i].cells.size() ? rows[i].cells.View(k) : std::string_view();
  };
  // Both lists count in the rows as they stand before any change, and are applied together by one
  // call.
  std::vector<size_t> gone;
  std::vector<std::pair<size_t, ListRow>> added;
  for (const auto& [type, name] : n.changed) {
    // Finds the first row with the name. For C in A, C, C, D: mid 2 gives hi 2, mid 1 gives hi 1,
    // mid 0 gives lo 1. The end then moves to 3, and the type is looked for in rows 1 and 2. A new
    // C goes in at 3, before D.
    size_t lo = 0, hi = rows.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (cell(mid, 0) < name) lo = mid + 1;
      else hi = mid;
    }
    size_t end = lo;
    while (end < rows.size() && cell(end, 0) == name) ++end;
    size_t at = lo;
    while (at < end && cell(at, 2) != type) ++at;
    const Member* member = library->Members().Find(type, name);
    // A member found under another spelling does not count as there, so a row with the old
    // spelling goes. When both hold, or neither, the row is right as it is.
    const bool listed = at < end, there = member && member->name == name;
    if (there && !listed) {
      ListRow row;
      row.cells = RowCells{std::string_view(name), std::string_view(), std::string_view(type), std::string_view()};
      // Marks the node as the row's owner, as Fill does for a whole listing.
      row.userData = &n.data;
      added.emplace_back(end, std::move(row));
    } else if (!there && listed) {
      gone.push_back(at);
    }
  }
  decltype(n.changed)().swap(n.changed);
  const std::vector<size_t> placed = controls.ChangeRows(*view, std::move(gone), std::move(added));
  // Only the rows just placed need items; the others keep theirs.
  if (!n.rowDrag || placed.empty()) return;
  auto* window = static_cast<HostFrame*>(static_cast<void*>(Child(control, zolzu2::attr::NodeListWindow)));
  std::vector<ControlAttribute> attrs = DragAttributes(&n.data, window, n.rowDrag);
  attrs.push_back(AttrPtr(zolzu2::item::Entry, &n.data));
  for (size_t row : placed) controls.GiveRowItem(*view, row, attrs.data(), static_cast<int32_t>(attrs.size()));
}

// Compares the queued names with what exists now and adds or removes the child nodes to match.
// When the library itself is gone, the names are dropped.
void ExplorerNodes::FollowChildren(ControlHandle* control, Node& n) {
  std::vector<std::string> names;
  // Swapped out before the work, so a name queued while children are added or removed waits for
  // the next round.
  names.swap(n.children);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  Libraries& libs = sim_.area<Libraries>();
  const bool libraries = n.data.kind == NodeKindLibraries;
  Library* library = libraries ? nullptr : libs.Find(n.libref);
  if (!libraries && !library) return;
  // Kept apart so that the check after each change need not read the node.
  const NodeData* self = &n.data;
  for (const std::string& name : names) {
    const std::string upper = Upper(name);
    // Libraries are matched by the libref in upper case, catalogs by the key their library uses,
    // the same forms that Make stores.
    const std::string key = libraries ? upper : Libraries::NameKey(*library, name);
    Node* child = nullptr;
    for (NodeRecord* r = n.record.firstChild; r && !child; r = r->next) {
      auto it = nodes_.find(r->nodeData);
      // A child that the host does not hold is stepped over.
      if (it == nodes_.end()) continue;
      Node& c = *it->second;
      if (libraries ? c.data.kind == NodeKindLibrary && c.libref == upper
                    : c.data.kind == NodeKindCatalog && c.member == key)
        child = &c;
    }
    // The queue says only that something happened; this says what. Present without a node is
    // added, absent with a node is removed, and the rest stays.
    const bool there = libraries ? libs.Find(upper) != nullptr : libs.FindMember(*library, "CATALOG", name) != nullptr;
    if (there && !child) {
      if (libraries) Add(control, &n.record, Make(NodeKindLibrary, ShownLibrary(upper), upper, ""), true);
      else Add(control, &n.record, Make(NodeKindCatalog, name, n.libref, name), true);
    } else if (!there && child) {
      Remove(control, n, *child);
    }
    // The node itself stays: taking a child out never takes its parent.
    if (nodes_.find(self) == nodes_.end()) return;
  }
}

// Takes one child out of the tree. The deletion comes back as TreeEventRemoved, which destroys the
// node, so the caller must not use child afterwards.
void ExplorerNodes::Remove(ControlHandle* control, Node& parent, Node& child) {
  ControlHandle* tree = Child(control, zolzu2::attr::NodeListTree);
  if (!tree) return;
  const SimControl* t = sim_.area<Controls>().Find(tree);
  // The window shows the parent rather than nothing.
  for (const NodeRecord* r = t && t->tree ? t->tree->current : nullptr; r; r = r->parent)
    if (r == &child.record) {
      // The current node may also lie below the child, which is why the walk goes up through the
      // parents. After the selection moves, the walk has to stop.
      ControlAttribute select = NodeArg(zolzu2::attr::CurrentNode, &parent.record);
      ControlMethods(tree, TreeSelect, &select, 1);
      break;
    }
  ControlAttribute at = AttrArray(0, AttrNodeRecord, reinterpret_cast<intptr_t>(&child.record), nullptr);
  ControlMethods(tree, TreeDelete, &at, 1);
}

// Nodes leave nodes_ when the tree reports them removed, so whatever is left was never reported
// and is counted as a problem.
void ExplorerNodes::Account(std::vector<std::string>& problems) const {
  if (!nodes_.empty()) problems.push_back(std::to_string(nodes_.size()) + " Explorer node(s) of the host still in a tree");
}

}  // namespace sim
