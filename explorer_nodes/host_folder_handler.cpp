// The node handler of host-folder nodes: listing (event 1), expansion (4), pop-up menu (5),
// destruction (8), drops (10), keys (15), renaming in place (21), properties (32), and
// the node becoming and ceasing to be current (0x2000, 0x2001), and the notify request.
//
// A listing of n files costs n kind tests and one sort; one drag-and-drop handle serves
// the whole listing and goes with it.
#include <algorithm>
#include <cstring>
#include <memory>

#include "explorer_nodes/favorites.h"
#include "explorer_nodes/host_folder_internal.h"
#include "host/host_folders.h"
#include "host/messages.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kBlankName[] = "        ";
constexpr int32_t kTitleCapacity = 260;
constexpr int32_t kStatusCapacity = 256;
constexpr char kPropertiesFormat[] = ";DMPROPSHEET %*s;";

struct NodeScene {
  ControlHandle* control;
  HostFrame* window;
  ControlHandle* tree;
  ControlHandle* view;
  int64_t currentKind;
};

NodeScene Read(ControlHandle* control) {
  ControlAttribute a[] = {AttrQuery(attr::NodeListWindow, AttrPointer), AttrQuery(attr::NodeListTree, AttrPointer),
                          AttrQuery(attr::NodeListView, AttrPointer), AttrQuery(attr::NodeListCurrentKind)};
  ControlGetAttributes(control, a, 4);
  return NodeScene{control, static_cast<HostFrame*>(AttrValuePointer(a[0])),
                 static_cast<ControlHandle*>(AttrValuePointer(a[1])),
                 static_cast<ControlHandle*>(AttrValuePointer(a[2])), a[3].value};
}

void SetText(ControlHandle* control, int16_t code, uint32_t type, const char* text, int32_t length) {
  ControlAttribute a{code, 0, type, 0, 0, length, const_cast<char*>(text)};
  ControlSetAttributes(control, &a, 1);
}

Status DndEntry(int32_t message, void* item, ControlHandle* control) {
  return HostFolderCalleeTable().dndCallback(message, item, control);
}

struct Busy : BusyWhile {
  Busy() : BusyWhile(BusyFolders) {}
};

const TextItem kDragFormat{sizeof DragFormatFile - 1, 0, DragFormatFile};

// ---- event 1: the folder in the list view ----

// Why a folder shows no rows when it could not be read: "0 files, 0 folders" would tell the
// user it is empty.
int32_t NotListed(char* text, int32_t capacity, Status read, const char* path, int32_t length) {
  const auto folder = ins::Text(path, length);
  if (StatusIs(read, StatusPathNotFound)) return MessageText(text, capacity, msg::FolderMissing, folder);
  if (StatusIs(read, StatusNotAFolder)) return MessageText(text, capacity, msg::FolderNotAFolder, folder);
  char why[kStatusCapacity] = {};
  const int32_t n = std::clamp(HostReturnCodeText(nullptr, why, read, kStatusCapacity - 1, 0, 0), 0, kStatusCapacity - 1);
  return MessageText(text, capacity, msg::FolderNotListed, folder, ins::Text(why, n));
}

Status List(const NodeScene& c, HostFolderNodeData* node) {
  Busy busy;
  HostFolderRoot* root = node->root;
  if (c.view) {
    FileInfoRecord info{};
    const char* full = "";
    int32_t fullLength = 0;
    if (HostFileInfo(0, node->fileref, Session(), FileInfoPath, 0, &info) >= 0 && info.path && info.pathLength >= 0)
      full = info.path, fullLength = std::min(info.pathLength, HostPathBufferSize - 1);
    char title[kTitleCapacity];
    const int32_t titleLength = MessageText(title, sizeof title, msg::FolderContents, ins::Text(full, fullLength));
    SetText(c.control, attr::NodeListText2, AttrTextAlt, title, titleLength);

    HostFolderEntry* list = nullptr;
    const Status read = HostFolderRead(Session()->directory, node->fileref, nullptr, 0, &list);
    if (read != 0) list = nullptr;
    EmptyListView(root, c.view, false);
    HostFolderListFill(c.view, list, node);
    for (HostFolderEntry* e = list; e; e = e->next) {
      if (e->kindKnown) continue;
      const bool folder = PathIsFolder(e->path, e->pathLength);
      e->isFolder = folder ? 1 : 0;
      e->kindKnown = 1;
    }
    const bool dotIcon = HostLookupFileTypeIcon(FileTypeDot, 0) != NoIcon;
    int32_t files = 0, folders = 0;
    if (list && MakeCallback(&DndEntry, &root->dndHandle, root->owner) != 0) root->dndHandle = nullptr;
    for (HostFolderEntry* e = list; e; e = e->next) {
      const bool folder = e->isFolder && std::memcmp(e->type, FolderEntryTypeFolder, FolderTypeCompareLength) == 0;
      if (folder) {
        if (!NameShown(e->name, dotIcon)) continue;
        const auto cb = static_cast<int64_t>(reinterpret_cast<intptr_t>(root->dndHandle));
        ControlAttribute attrs[] = {
            ControlAttribute{item::FolderLook, 0, AttrMask, 0, 0, item::FolderLookMask, nullptr},
            ControlAttribute{item::OpenLook, 0, AttrMask, 0, 0, item::OpenLookMask, nullptr},
            AttrArray(item::DragFormats, AttrTextList, 1, &kDragFormat),
            AttrI16(item::State, 1),
            ControlAttribute{item::CallbackData, 0, AttrCallback, 0, 0, cb, nullptr},
            ControlAttribute{item::CallbackDrag, 0, AttrCallback, 0, 0, cb, nullptr},
            ControlAttribute{item::CallbackDrop, 0, AttrCallback, 0, 0, cb, nullptr},
            ControlAttribute{item::CallbackCopy, 0, AttrCallback, 0, 0, cb, nullptr},
            ControlAttribute{item::CallbackProperties, 0, AttrCallback, 0, 0, cb, nullptr},
            // The listing's node: its root keeps what a drag from the list collects.
            AttrPtr(item::Record, node),
            ControlAttribute{item::DropEffect, 0, AttrMask, 0, 0, item::DropEffectNone, nullptr},
            AttrPtr(item::Entry, e),
            AttrPtr(ItemHintWindow, c.window)};
        ControlAddItem(c.view, &e->item, attrs, 13);
        ++folders;
      } else if (!IsDotName(e->name)) {
        ++files;
      }
    }
    root->listing = list;
    char counts[kStatusCapacity];
    const int32_t n = read != 0 ? NotListed(counts, sizeof counts, read, full, fullLength)
                                : MessageText(counts, sizeof counts, msg::FolderCounts, ins::Int(files), ins::Int(folders));
    SetText(c.control, attr::NodeListText3, AttrText, counts, n);
  }
  YUGRITM(c.window, MenuFolderDelete, node->ownsRoot ? 1 : 0);
  YUGRITM(c.window, MenuFolderRename, 0);
  YUGRITM(c.window, MenuFolderCut, 1);
  YUGRITM(c.window, MenuFolderCopy, 1);
  return 0;
}

// ---- event 4: the sub-folders as child nodes, once ----

Status Expand(const NodeScene& c, HostFolderNodeData* node, NodeRecord* self) {
  Busy busy;
  if (node->expanded || !c.tree || !self) return 0;
  HostFolderRoot* root = node->root;
  const bool dotIcon = HostLookupFileTypeIcon(FileTypeDot, 0) != NoIcon;
  ControlAttribute prepare{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(self)), nullptr};
  ControlMethods(c.tree, TreePrepareChildren, &prepare, 1);
  HostFolderEntry* list = nullptr;
  if (HostFolderRead(Session()->directory, node->fileref, FolderReadFilterFolders, FolderReadFilterOn, &list) != 0 ||
      !list)
    return 0;
  // The listing, the batch of records and the children made so far go back unless the
  // tree is handed at least one child.
  FolderListing listing(list);
  const int32_t n = HostListCount(list);
  MemoryPool* pool = root->owner->pool;
  PoolBlock<HostFolderBatch> batch(pool, n > 0 ? NewBatch(pool, n) : nullptr);
  HostBlock<HostFolderNodeData*> data(int64_t{std::max(n, 1)} * sizeof(void*));
  if (!batch || !data) return 0;
  int32_t made = 0;
  for (HostFolderEntry* e = list; e && made < n; e = e->next) {
    if (!NameShown(e->name, dotIcon)) continue;
    PoolBlock<HostFolderNodeData> block(pool, sizeof(HostFolderNodeData), PoolFlagsRecord);
    HostFolderNodeData* child = block.get();
    if (!child) break;
    std::memset(child, 0, sizeof *child);
    child->root = root;
    child->entry = e;
    child->entryList = list;
    child->kind = NodeKindHostFolder;
    child->pool = pool;
    child->batch = batch.get();
    const bool folder = PathIsFolder(e->path, e->pathLength);
    e->isFolder = folder ? 1 : 0;
    e->kindKnown = 1;
    char last[PathTextSize];
    int32_t lastLength = sizeof last;
    AssignedFileref fileref;
    if (fileref.Assign(kBlankName, e->path, e->pathLength) != 0) continue;
    if (HostSplitPath(last, &lastLength, e->path, e->pathLength, nullptr, nullptr) != 0 || lastLength <= 0 ||
        !SetNameCopy(child, last, lastLength))
      continue;
    // The child's record keeps what was made for it from here on.
    std::memcpy(child->fileref, fileref.name(), sizeof child->fileref);
    fileref.Release();
    block.Release();
    // Counted now, so that giving any of them back keeps the counts right.
    ++root->users;
    ++batch->users;
    ++list->useCount;
    if (made == 0) child->ownsEntryList = 1;
    NodeRecord& r = batch->records[made];
    r.name = child->nameCopy;
    r.length = child->nameLength;
    r.closedIcon = FolderIconClosed;
    r.openIcon = FolderIconOpen;
    r.flagA = r.flagB = 1;
    r.nodeData = child;
    data[made++] = child;
  }
  if (made == 0) return 0;
  // The children hold the listing and the batch, counted; the last to go gives them back.
  listing.Release();
  HostFolderBatch* shared = batch.Release();
  // Records and their node data move together; the data pointers are 64-bit words.
  SortRecordsByName(reinterpret_cast<NamedRecord*>(shared->records), reinterpret_cast<uint64_t*>(data.get()), nullptr,
                    made);
  SendAdd(c.control, self, root->handles, shared->records, data.get(), made);
  // Keep the batch alive while releases run: a child not taken by the tree goes now.
  ++shared->users;
  for (int32_t i = 0; i < made; ++i) {
    NodeRecord& r = shared->records[i];
    if (!r.item) {
      ReleaseNode(data[i]);
      continue;
    }
    HostFolderEntry* e = data[i]->entry;
    SetNodeItemAttributes(c.tree, r.item, root->handles.itemCallback, e, e->isFolder != 0, true, true, c.window);
  }
  if (--shared->users <= 0) PoolFree(pool, shared);
  node->expanded = 1;
  return 0;
}

// ---- events 0x2001 and 8: the list view given back ----

void LeaveList(const NodeScene& c, HostFolderRoot* root) {
  YUGRITM(c.window, MenuFolder2901, 1);
  EmptyListView(root, c.view, true);
  // The current node's kind, not a view mode: a host-folder node's columns are shown.
  if (c.view && c.currentKind == NodeKindHostFolder) SaveWidths(root, c.view);
}

Status Destroy(const NodeScene& c, HostFolderNodeData* node) {
  if (node->ownsRoot) LeaveList(c, node->root);
  ReleaseNode(node);
  return 0;
}

// ---- event 21: renaming in place ----

// The node takes its new path: fileref, entry, name, and the tree's label.  It follows at
// once, not only when the host's notice comes: a node of the old path would list and act
// on a folder that is no longer there.
void FollowRename(const NodeScene& c, HostFolderNodeData* node, NodeRecord* self, const char* path, int32_t pathLength,
                  const char* label, int32_t labelLength) {
  MemoryPool* pool = node->pool;
  PoolBlock<char> copy(pool, int64_t{pathLength} + 1, PoolFlagZeroFill);
  if (!copy) return;
  AssignedFileref fresh;
  if (fresh.Assign(kBlankName, path, pathLength) != 0) return;
  NodeTakesFileref(node, fresh);
  std::memcpy(copy.get(), path, static_cast<size_t>(pathLength));
  copy.get()[pathLength] = '\0';
  if (node->pathCopy) PoolFree(pool, node->pathCopy);
  node->pathCopy = copy.Release();
  HostFolderEntry* e = node->entry;
  e->path = node->pathCopy;
  e->pathLength = pathLength;
  std::memset(e->name, 0, sizeof e->name);
  std::memcpy(e->name, label, static_cast<size_t>(std::min(labelLength, FolderEntryNameLength)));
  if (!SetNameCopy(node, label, labelLength) || !self) return;
  // The tree reads the new name from a change record that names the node by its item.
  NodeRecord change{};
  change.item = self->item;
  change.extension = self->extension;
  change.name = node->nameCopy;
  change.length = node->nameLength;
  change.openIcon = change.closedIcon = change.flagA = NodeWordUnchanged;
  change.state = change.overlayIcon = change.selectedIcon = NodeWordUnchanged;
  ControlAttribute a{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&change)), nullptr};
  ControlMethods(c.control, TreeRename, &a, 1);
  RelistSubFolders(c.tree, node, self);
}

Status Rename(const NodeScene& c, HostFolderNodeData* node, ControlAttribute* list, int32_t count) {
  NodeRecord* self = count > 0 ? static_cast<NodeRecord*>(AttrValuePointer(list[0])) : nullptr;
  const char* label = nullptr;
  int32_t labelLength = 0;
  if (count > 1 && (list[1].valueType == AttrText || list[1].valueType == AttrTextAlt)) {
    label = static_cast<const char*>(list[1].pointer);
    labelLength = static_cast<int32_t>(std::clamp<int64_t>(list[1].value, -1, HostPathMax));
    // The label as the tree showed it, blanks at its ends dropped: an edit that changes
    // nothing renames nothing (" lead" would become "lead").
    if (self && self->name && SameHostPath(label, labelLength, self->name, self->length)) return 0;
  } else if (self) {
    label = self->name;
    labelLength = self->length;
  }
  HostFolderEntry* e = node->entry;
  if (!e || !e->path) return 0;
  // A window's top node shows a name of its own, not its folder's: a favourite's Name, or
  // the NODE= of a folder window.  Its label renames the favourite, and never the folder,
  // which may be one of the system's (the embedded favourites stand on / and /tmp).
  if (node->ownsRoot) {
    if (node->keyName[0] != '\0') {
      RenameFavoriteFromLabel(c.window, node, label, labelLength);
      return 0;
    }
    char text[HostPathBufferSize + TextBufferSize], title[TextBufferSize];
    text[MessageText(text, sizeof text - 1, msg::TopFolderNotRenamed, ins::Text(e->path, e->pathLength))] = '\0';
    title[MessageText(title, sizeof title - 1, msg::RenameTitle)] = '\0';
    MessageBoxText(c.window, text, BoxIconStop, title);
    return 0;
  }
  char target[HostPathBufferSize];
  int32_t targetLength = sizeof target - 1;
  if (RenameHostPath(c.window, e->path, e->pathLength, label, labelLength, target, &targetLength) != 0) return 0;
  FollowRename(c, node, self, target, targetLength, label, labelLength);
  return 0;
}

// ---- event 32: properties ----

Status Properties(HostFolderNodeData* node) {
  HostFolderEntry* e = node->entry;
  if (!e || !e->path) return 0;
  FormatDescriptor quote{};
  if (HostLookupFormat(Session(), "$QUOTE", 6, FormatKindFormat, 0, &quote) != 0) return 0;
  char quoted[QuotedPathCapacity];
  int32_t q = 0;
  // A path whose quoted form does not fit is refused: a cut one would name another path.
  if (HostApplyCharacterFormat(quote.formatId, e->path, e->pathLength, quoted, sizeof quoted, &q) != 0 || q <= 0)
    return 0;
  q = static_cast<int32_t>(TrimmedLength(quoted, q));
  char command[FolderPropertiesCommandMax + 1];
  const Insert insert = ins::Text(quoted, q);
  const int32_t n = HostFormatText(command, sizeof command, kPropertiesFormat, &insert, 1);
  if (n <= 0 || n > FolderPropertiesCommandMax) return 0;
  HostSubmitCommand(command, n, 0, 0);
  return 0;
}

}  // namespace

Status RenameHostPath(HostFrame* window, const char* path, int32_t pathLength, const char* label, int32_t labelLength,
                      char* target, int32_t* targetLength) {
  // The label becomes one name inside the same folder: a separator, "." or ".." would
  // rename the folder into another one, or onto its parent.
  if (!FileNameComponentAllowed(label, labelLength)) {
    MessageBoxStatus(window, StatusPathInvalid);
    return StatusPathInvalid;
  }
  char last[PathTextSize], folder[PathTextSize];
  int32_t lastLength = sizeof last, folderLength = sizeof folder;
  Status s = HostSplitPath(last, &lastLength, path, pathLength, folder, &folderLength);
  if (s == 0)
    s = HostJoinPath(target, targetLength, label, labelLength, kBlankName, folder, std::max(folderLength, 0));
  if (s != 0) {
    MessageBoxStatus(window, s);
    return s;
  }
  if (SameHostPath(last, lastLength, label, labelLength)) return StatusCancelled;
  // Nothing is renamed unless the question was asked and answered to go on.
  if (Status asked = AskExistingFolder(window, target, *targetLength); asked != 0) return asked;
  s = HostRenamePath(path, pathLength, target, *targetLength, Session());
  if (s != 0) {
    MessageBoxStatus(window, s);
    return s;
  }
  HostFolderCalleeTable().registryRenamePath(path, pathLength, target, *targetLength);
  return 0;
}

Status HostFolderNodeHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  if (!event || event->nodeData == 0) return StatusFailed;
  auto* node = reinterpret_cast<HostFolderNodeData*>(static_cast<uintptr_t>(event->nodeData));
  if (count < 0 || (count > 0 && !list)) count = 0;
  const NodeScene c = Read(control);
  NodeRecord* first = count > 0 ? static_cast<NodeRecord*>(AttrValuePointer(list[0])) : nullptr;
  const HostFolderCallees& callees = HostFolderCalleeTable();
  switch (event->kind) {
    case FolderEventSelected: return List(c, node);
    case FolderEventExpanded: return Expand(c, node, first);
    case FolderEventMenu:
      callees.nodeCommand(node->root->control, node, first);
      return 0;
    case FolderEventRemoved: return Destroy(c, node);
    case FolderEventDrop: return callees.copyMove(control, event, list, count);
    case FolderEventKey: return callees.keyEvent(control, node, list, count);
    case FolderEventRenamed: return Rename(c, node, list, count);
    case FolderEventProperties: return Properties(node);
    case NodeBecameCurrent: {
      Busy busy;
      return HostFolderListColumns(control, node);
    }
    case NodeLeftCurrent: {
      Busy busy;
      LeaveList(c, node->root);
      return 0;
    }
    case NodeNotified: return ExplorerCommand(control, reinterpret_cast<NodeData*>(node));
    default: return 0;
  }
}

}  // namespace zolzu2
