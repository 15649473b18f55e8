// The DISK entry handler (routine 47): the host-folder nodes of one Explorer window follow
// the path notices of the event bus.  A folder that appeared gets a child node below every
// node showing its parent, one that went is removed (or closes the window whose only node
// it was), a renamed one takes its new path and name, and a new or removed file refreshes
// the list of the folder shown.
//
// A notice costs one walk of the tree per path looked for (each host-folder node's path
// read once) and one item search per node found; nothing is quadratic in the tree.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "explorer_nodes/host_folder_internal.h"
#include "host/host_folders.h"
#include "module/composite_control.h"
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/message_boxes.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr uint32_t kFilerefKind = 0x20;
constexpr uint32_t kFilerefChanged = 0x40;
constexpr char kListCreateName[] = "XEXPDIN ";
constexpr char kIgnoredName[] = ".Shaft";
constexpr int32_t kIgnoredLength = 6;
// A path is mostly shown by one node or none: a notice of a file, which no node shows,
// allocates nothing.
constexpr int32_t kFirstCapacity = 4;
constexpr char kDiskEngine[] = "DISK    ";

ControlAttribute NodeArgument(const void* p) {
  return ControlAttribute{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

HostFolderNodeData* DataOf(const NodeRecord* r) {
  if (!r || !r->extension || r->extension->nodeData == 0) return nullptr;
  const uint32_t kind = r->extension->nodeKind;
  if (kind != NodeKindHostFolder && kind != NodeKindFavoriteFolder) return nullptr;
  return reinterpret_cast<HostFolderNodeData*>(static_cast<uintptr_t>(r->extension->nodeData));
}

bool FilerefNamed(const char* name8) { return name8[0] != '\0' && name8[0] != ' '; }

// The path a host-folder node shows: its fileref's for the node that owns the root, else
// its entry's.
bool NodePath(const HostFolderNodeData* d, const char** path, int32_t* length) {
  if (d->ownsRoot) {
    if (!FilerefNamed(d->fileref)) return false;
    FileInfoRecord info{};
    if (HostFileInfo(0, d->fileref, Session(), FileInfoPath, 0, &info) != 0 || !info.path) return false;
    *path = info.path;
    *length = info.pathLength;
    return true;
  }
  if (!d->entry || !d->entry->path) return false;
  *path = d->entry->path;
  *length = d->entry->pathLength;
  return true;
}

// The last component of the folder a node shows, whole (an entry's name field may cut it):
// its fileref's path when it has one, else its entry's.
bool FolderNameOf(const HostFolderNodeData* d, char* last, int32_t* length) {
  if (!d) return false;
  const char* path = nullptr;
  int32_t pathLength = 0;
  FileInfoRecord info{};
  if (FilerefNamed(d->fileref)) {
    if (HostFileInfo(0, d->fileref, Session(), FileInfoPath, 0, &info) != 0 || !info.path) return false;
    path = info.path, pathLength = info.pathLength;
  } else if (d->entry && d->entry->path) {
    path = d->entry->path, pathLength = d->entry->pathLength;
  } else {
    return false;
  }
  *length = PathTextSize;
  return HostSplitPath(last, length, path, pathLength, nullptr, nullptr) == 0;
}

// The copies of the nodes that show one path, closed by a null entry.
struct NodeSet {
  NodeRecord** nodes = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  bool Append(const NodeRecord* r) {
    if (count + 1 >= capacity) {
      const int32_t grown = capacity == 0 ? kFirstCapacity : capacity * 2;
      auto* more = static_cast<NodeRecord**>(HostAllocate(int64_t{grown} * sizeof(NodeRecord*)));
      if (!more) return false;
      if (nodes) {
        std::memcpy(more, nodes, static_cast<size_t>(count) * sizeof(NodeRecord*));
        HostFree(nodes);
      }
      nodes = more;
      capacity = grown;
    }
    auto* copy = static_cast<NodeRecord*>(HostAllocate(sizeof(NodeRecord)));
    if (!copy) return false;
    std::memcpy(copy, r, sizeof(NodeRecord));
    nodes[count++] = copy;
    nodes[count] = nullptr;
    return true;
  }
};

void WalkChain(const NodeRecord* first, const char* path, int32_t length, NodeSet& set) {
  while (first && first->prev) first = first->prev;
  for (const NodeRecord* r = first; r; r = r->next) {
    if (const HostFolderNodeData* d = DataOf(r)) {
      const char* shown = nullptr;
      int32_t shownLength = 0;
      if (NodePath(d, &shown, &shownLength) && SameHostPath(shown, shownLength, path, length))
        set.Append(r);
    }
    if (r->firstChild) FolderNodesByPathBelow(r->firstChild, path, length, &set.nodes, &set.count, &set.capacity);
  }
}

// ---- what one notice works with ----

struct Notice {
  ControlHandle* control;
  ControlHandle* tree;
  HostFrame* window;
  CallbackHandle compare;  // made for the first item search: most notices need none
  ExplorerRecord* record;
  Status failed = 0;  // the last host call that failed

  CallbackHandle Compare() {
    if (!compare)
      if (Status s = MakeCallback(&FolderItemMatchesSearchName, &compare, Session())) failed = s;
    return compare;
  }

  void Refresh() {
    ControlAttribute a{attr::NodeListRefresh, 0, AttrShort, 0, 0, 1, nullptr};
    ControlSetAttributes(control, &a, 1);
  }
  const NodeRecord* Current() {
    ControlAttribute a = AttrQuery(attr::CurrentNode, AttrNodeRecord);
    ControlGetAttributes(control, &a, 1);
    return static_cast<const NodeRecord*>(AttrValuePointer(a));
  }
  bool HasCurrent() { return Current() != nullptr; }
  // Sets the refresh flag when `node` is the current node.  The flag, once set, stays
  // until the event pump that runs this handler has refreshed the list: a delete of
  // many files in one folder asks which node is current once, not for every file.
  void RefreshIfCurrent(const NodeRecord* node) {
    ControlAttribute set = AttrQuery(attr::NodeListRefresh, AttrShort);
    ControlGetAttributes(control, &set, 1);
    if (set.value == 0 && IsCurrent(node)) Refresh();
  }
  bool IsCurrent(const NodeRecord* node) {
    const NodeRecord* current = Current();
    return current && node && current->extension && current->extension == node->extension;
  }
  NodeRecord** Nodes(const char* path, int32_t length, int32_t* count) {
    return FolderNodesByPath(tree, path, length, count);
  }
};

// An item search below a node: the child whose name is `name`, or null.  The tree's answer
// goes back when the search goes.
struct ChildSearch {
  explicit ChildSearch(const Notice& n) : handedOut(n.tree, entries, 5) {}
  ControlAttribute entries[5]{};
  HandedOut handedOut;

  NodeRecord* Find(Notice& n, const NodeRecord* parent, const char* name, int32_t length) {
    const CallbackHandle compare = n.Compare();
    if (!compare) return nullptr;
    n.record->searchName = name;
    n.record->searchNameLength = static_cast<uint32_t>(length);
    entries[0] = NodeArgument(parent);
    entries[1] = ControlAttribute{0, 0, AttrTextAlt, 0, 0, length, const_cast<char*>(name)};
    entries[2] = AttrInt(0, TreeFindChildren);
    entries[3] = ControlAttribute{0, 0, AttrCallback, 0, 0,
                                  static_cast<int64_t>(reinterpret_cast<intptr_t>(compare)), nullptr};
    entries[4] = NodeArgument(nullptr);
    ControlMethods(n.tree, TreeFind, entries, 5);
    n.record->searchName = nullptr;
    n.record->searchNameLength = 0;
    return static_cast<NodeRecord*>(AttrValuePointer(entries[4]));
  }
};

void FreeSet(NodeRecord** nodes) { FreeFolderNodes(nodes); }

// Deletes a node from the tree; the tree's answer.
Status DeleteNode(Notice& n, const NodeRecord* node) {
  ControlAttribute a = NodeArgument(node);
  return ControlMethods(n.tree, TreeDelete, &a, 1);
}

bool Split(const char* path, int32_t length, char* name, int32_t* nameLength, char* folder, int32_t* folderLength,
           Status* status) {
  *nameLength = PathTextSize;
  *folderLength = PathTextSize;
  *status = HostSplitPath(name, nameLength, path, length, folder, folderLength);
  if (*folderLength < 0) *folderLength = 0;
  return *status == 0;
}

// ---- action 1: a path appeared ----

Status Added(Notice& n, const PathNoticeHead& head, const char* text) {
  // A notice that names its path gets a fileref of its own, given back with it.
  AssignedFileref made;
  const char* fileref = head.fileref;
  if (head.length > 0) {
    if (Status s = made.Assign(kDiskEngine, text, static_cast<int32_t>(head.length))) return s;
    fileref = made.name();
  }
  FileInfoRecord info{};
  if (Status s = HostFileInfo(0, fileref, Session(), FileInfoPath, 0, &info); s != 0 || !info.path)
    return s != 0 ? s : StatusFailed;
  void* object = nullptr;
  const Status query = HostQueryFileObject(fileref, Session(), &object);
  if (object) HostReleaseFileObject(object);
  char name[PathTextSize], folder[PathTextSize];
  int32_t nameLength = 0, folderLength = 0;
  Status s = 0;
  if (!Split(info.path, info.pathLength, name, &nameLength, folder, &folderLength, &s)) return s;
  int32_t count = 0;
  NodeRecord** nodes = n.Nodes(folder, folderLength, &count);
  // The child node keeps the path as the notice gave it; one given by its fileref alone
  // is the fileref's.
  const char* given = head.length > 0 ? text : info.path;
  const int32_t givenLength = head.length > 0 ? static_cast<int32_t>(head.length) : info.pathLength;
  if (query != 0) {
    // A file: the list of its folder shows it at the next refresh.
    for (int32_t i = 0; i < count; ++i)
      n.RefreshIfCurrent(nodes[i]);
    FreeSet(nodes);
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    NodeRecord* parent = nodes[i];
    HostFolderNodeData* d = DataOf(parent);
    if (!d) continue;
    // A node not expanded yet lists its sub-folders when it is: adding one now would make
    // it twice.
    if (d->expanded) {
      ChildSearch search(n);
      if (!search.Find(n, parent, name, nameLength)) {
        ControlAttribute add[] = {NodeArgument(parent),
                                  ControlAttribute{0, 0, AttrTextAlt, 0, 0, nameLength, name},
                                  ControlAttribute{0, 0, AttrTextAlt, 0, 0, givenLength, const_cast<char*>(given)},
                                  AttrPtr(0, d->root)};
        ControlMethods(n.control, NodeHostFolderInitKeepCase, add, 4);
      }
    }
    n.RefreshIfCurrent(parent);
  }
  FreeSet(nodes);
  return 0;
}

// ---- action 2: a path went ----

Status Removed(Notice& n, const PathNoticeHead& head, const char* text) {
  const char* path = text;
  int32_t length = static_cast<int32_t>(head.length);
  if (length == 0) {
    FileInfoRecord info{};
    if (Status s = HostFileInfo(0, head.fileref, Session(), FileInfoPath, 0, &info); s != 0 || !info.path)
      return s != 0 ? s : StatusFailed;
    path = info.path;
    length = info.pathLength;
  }
  char name[PathTextSize], folder[PathTextSize];
  int32_t nameLength = 0, folderLength = 0;
  Status s = 0;
  if (!Split(path, length, name, &nameLength, folder, &folderLength, &s)) return s;
  if (nameLength >= kIgnoredLength && CompareBlankPadded(name, kIgnoredLength, kIgnoredName, kIgnoredLength) == 0)
    return 0;
  int32_t count = 0;
  NodeRecord** parents = n.Nodes(folder, folderLength, &count);
  if (count == 0) {
    FreeSet(parents);
    // The folder may be a root of its own: the window's only node goes with the window.
    int32_t own = 0;
    NodeRecord** selves = n.Nodes(path, length, &own);
    if (own > 0) {
      const NodeRecord* only = selves[0];
      if (!only->prev && !only->next && !only->firstChild && !only->parent) {
        HostPostFrameEvent(n.window ? n.window->owner : nullptr, n.window, FrameEventCloseRequest, 0, 0);
        DeleteNode(n, only);
      }
    }
    FreeSet(selves);
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    NodeRecord* parent = parents[i];
    n.RefreshIfCurrent(parent);
    // A node without children shows no node of the path (a file's, mostly).
    if (!parent->firstChild) continue;
    ChildSearch search(n);
    NodeRecord* child = search.Find(n, parent, name, nameLength);
    if (!child) continue;
    HostFolderNodeData* d = DataOf(child);
    // The neighbour to select after the delete; it takes over a listing the child held.
    ControlAttribute next[] = {NodeArgument(child), NodeArgument(nullptr)};
    HandedOut nextAnswer(n.tree, next, 2);
    ControlMethods(n.tree, TreeNextSibling, next, 2);
    ControlAttribute prev[] = {NodeArgument(child), NodeArgument(nullptr)};
    HandedOut prevAnswer(n.tree, prev, 2);
    if (!AttrValuePointer(next[1])) ControlMethods(n.tree, TreePrevSibling, prev, 2);
    void* neighbour = AttrValuePointer(next[1]) ? AttrValuePointer(next[1]) : AttrValuePointer(prev[1]);
    if (d && d->entry) d->entry->item = neighbour;
    DeleteNode(n, child);
  }
  FreeSet(parents);
  return 0;
}

// ---- action 8: a path got a new name ----

// The node takes the new path: fileref, entry, name and its label in the tree.
Status FollowNewPath(Notice& n, const NodeRecord* target, const char* path, int32_t length, const char* name,
                     int32_t nameLength) {
  HostFolderNodeData* d = DataOf(target);
  if (!d) return 0;
  AssignedFileref fresh;
  if (Status s = fresh.Assign(kDiskEngine, path, length); s != 0) {
    n.failed = s;
    return 0;
  }
  NodeTakesFileref(d, fresh);
  if (HostFolderEntry* e = d->entry; e && e->path) {
    auto* copy = static_cast<char*>(AllocatorAlloc(d->pool, int64_t{length} + 1, PoolFlagZeroFill));
    if (!copy) return StatusFailed;
    std::memcpy(copy, path, static_cast<size_t>(length));
    if (d->pathCopy) PoolFree(d->pool, d->pathCopy);
    d->pathCopy = copy;
    e->path = copy;
    e->pathLength = length;
    std::memset(e->name, 0, sizeof e->name);
    std::memcpy(e->name, name, static_cast<size_t>(std::min(nameLength, FolderEntryNameLength)));
  }
  if (!SetNameCopy(d, name, nameLength)) return StatusFailed;
  NodeRecord change = *target;
  change.name = d->nameCopy;
  change.length = d->nameLength;
  change.openIcon = target->openIcon;
  change.closedIcon = target->closedIcon;
  change.flagA = change.state = change.overlayIcon = change.selectedIcon = NodeWordUnchanged;
  ControlAttribute a = NodeArgument(&change);
  ControlMethods(n.control, TreeRename, &a, 1);
  a = NodeArgument(&change);
  ControlMethods(n.control, TreeChange, &a, 1);
  RelistSubFolders(n.tree, d, target);
  return 0;
}

Status Renamed(Notice& n, const PathNoticeHead& head, const char* text) {
  const char* oldPath = text;
  const auto oldLength = static_cast<int32_t>(head.oldLength);
  const char* newPath = text + head.oldLength;
  const auto newLength = static_cast<int32_t>(head.length);
  char oldName[PathTextSize], oldFolder[PathTextSize];
  int32_t oldNameLength = 0, oldFolderLength = 0;
  Status s = 0;
  if (!Split(oldPath, oldLength, oldName, &oldNameLength, oldFolder, &oldFolderLength, &s)) return s;
  char newName[PathTextSize], newFolder[PathTextSize];
  int32_t newNameLength = 0, newFolderLength = 0;
  if (!Split(newPath, newLength, newName, &newNameLength, newFolder, &newFolderLength, &s)) return s;
  int32_t count = 0;
  NodeRecord** set = n.Nodes(oldFolder, oldFolderLength, &count);
  bool roots = false;
  if (count == 0) {
    FreeSet(set);
    set = n.Nodes(oldPath, oldLength, &count);
    roots = true;
  }
  // Whatever list is current may show the renamed path (also one whose node the tree has
  // renamed already): it is listed again.
  if (count > 0 && n.HasCurrent()) n.Refresh();
  Status answer = 0;
  for (int32_t i = 0; i < count && answer == 0; ++i) {
    NodeRecord* node = set[i];
    ChildSearch renamed(n), existing(n);
    NodeRecord* target = roots ? node : renamed.Find(n, node, oldName, oldNameLength);
    if (!target) continue;
    // A shown sibling of the new name gives way; in the root case nothing else is touched.
    if (!roots) {
      NodeRecord* other = existing.Find(n, node, newName, newNameLength);
      if (other && other->extension != target->extension) {
        if (Status d = DeleteNode(n, other); d != 0) MessageBoxStatus(n.window, d);
      }
    }
    answer = FollowNewPath(n, target, newPath, newLength, newName, newNameLength);
  }
  FreeSet(set);
  return answer;
}

}  // namespace

void FreeFolderNodes(NodeRecord** nodes) {
  if (!nodes) return;
  for (NodeRecord** p = nodes; *p; ++p) HostFree(*p);
  HostFree(nodes);
}

void FolderNodesByPathBelow(const NodeRecord* first, const char* path, int32_t length, NodeRecord*** nodes,
                            int32_t* count, int32_t* capacity) {
  NodeSet set{*nodes, *count, *capacity};
  WalkChain(first, path, length, set);
  *nodes = set.nodes;
  *count = set.count;
  *capacity = set.capacity;
}

NodeRecord** FolderNodesByPath(ControlHandle* tree, const char* path, int32_t length, int32_t* count) {
  if (count) *count = 0;
  if (!tree || !count) return nullptr;
  ControlAttribute top = AttrQuery(attr::TopNode, AttrNodeRecord);
  HandedOut topNode(tree, &top, 1);
  if (ControlGetAttributes(tree, &top, 1) != 0) return nullptr;
  const auto* root = static_cast<const NodeRecord*>(AttrValuePointer(top));
  if (!root) return nullptr;
  NodeSet set;
  const uint32_t kind = root->extension ? root->extension->nodeKind : 0;
  if (kind == NodeKindFavoriteItem || kind == NodeKindHostFolder || kind == NodeKindFavoriteFolder)
    WalkChain(root, path, length, set);
  topNode.GiveBack();
  *count = set.count;
  return set.nodes;
}

int32_t FolderItemMatchesSearchName(void* item, const char*, int32_t) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (!record || !record->searchName) return 0;
  char last[PathTextSize];
  int32_t length = 0;
  return FolderNameOf(DataOf(static_cast<const NodeRecord*>(item)), last, &length) &&
                 SameHostPath(record->searchName, record->searchNameLength, last, length)
             ? 1
             : 0;
}

int32_t FolderItemHasPath(void* item, const char* path, int32_t length) {
  const HostFolderNodeData* d = DataOf(static_cast<const NodeRecord*>(item));
  const char* shown = nullptr;
  int32_t shownLength = 0;
  return d && NodePath(d, &shown, &shownLength) && SameHostPath(shown, shownLength, path, length) ? 1 : 0;
}

int32_t FolderChildNamed(void* item, const char* text, int32_t length) {
  const HostFolderNodeData* d = DataOf(static_cast<const NodeRecord*>(item));
  // A node that shows a label of its own (a favourite, a window's top) goes by its label.
  if (!d || d->ownsRoot) return HostItemTextCompare(item, text, length);
  char last[PathTextSize];
  int32_t n = 0;
  return FolderNameOf(d, last, &n) && EqualIgnoreCase(last, n, text, length) ? 1 : 0;
}

// Subscribed at the node-list control as its event pump calls subscription functions.
static_assert(std::is_same_v<routine::DiskEntryHandler::Sig, SubscriptionFunction>);

Status DiskEntryHandler(ControlHandle* control, const BusEvent*, const InterestRecord* header, int64_t record,
                        int64_t length, uint64_t) {
  ExplorerRecord* explorer = ReachExplorerRecord();
  if (!explorer || !header || !control) return 0;
  const auto* data = reinterpret_cast<const char*>(static_cast<intptr_t>(record));
  if (header->word[0] == kFilerefKind && header->word[2] == kFilerefChanged) {
    if (data && length >= FilerefNameLength && std::memcmp(data, kListCreateName, FilerefNameLength) == 0)
      ControlMethods(control, TreeHost2025, nullptr, 0);
    return 0;
  }
  if (header->word[0] != PathNoticeKind || header->word[1] != PathNoticeSubkind) return 0;
  const uint32_t action = header->word[2];
  if (action != PathAdded && action != PathRemoved && action != PathRenamed) return 0;
  // The record's lengths are read only as far as the record goes.
  PathNoticeHead head{};
  if (!data || length < static_cast<int64_t>(sizeof head)) return 0;
  std::memcpy(&head, data, sizeof head);
  const uint64_t textLength = uint64_t{head.length} + (action == PathRenamed ? head.oldLength : 0);
  if (textLength > static_cast<uint64_t>(length) - sizeof head || head.length > HostPathMax ||
      head.oldLength > HostPathMax)
    return 0;
  Notice n{control, nullptr, nullptr, nullptr, explorer};
  ControlAttribute parts[] = {AttrQuery(attr::NodeListTree, AttrPointer), AttrQuery(attr::NodeListWindow, AttrPointer)};
  ControlGetAttributes(control, parts, 2);
  n.tree = static_cast<ControlHandle*>(AttrValuePointer(parts[0]));
  n.window = static_cast<HostFrame*>(AttrValuePointer(parts[1]));
  if (!n.tree || !n.window) return 0;
  const char* text = data + sizeof head;
  Status s = 0;
  switch (action) {
    case PathAdded: s = Added(n, head, text); break;
    case PathRemoved: s = Removed(n, head, text); break;
    default:
      s = head.oldLength > 0 && head.length > 0 ? Renamed(n, head, text) : 0;
      break;
  }
  ReleaseCallbacks({&n.compare});
  return s != 0 ? s : n.failed;
}

}  // namespace zolzu2
