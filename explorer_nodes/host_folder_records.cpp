// The records of host-folder nodes: how they are made, handed to the tree and given back.
#include <cstring>

#include "explorer_nodes/host_folder_internal.h"
#include "host/host_folders.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Counts users so that nodes can go in any order: a batch, a shared listing and a root each carry
// a count that ReleaseNode lowers, and the root is freed with its last node. Whoever makes a node
// raises root->users and sets batch->users first, since NewBatch leaves its count at zero. SendAdd
// then hands the batch to the tree, and SetNodeItemAttributes ties the resulting item to its
// entry. The remaining functions look after state kept on the root or node, such as the detail
// listing, drag paths, column widths and fileref.
const TextItem kDragFormat{sizeof DragFormatFile - 1, 0, DragFormatFile};
constexpr char kFolderType[] = "FOLDER";
constexpr int32_t kTypeCompare = 6;
constexpr char kAnyType[] = "*";

ControlAttribute Mask(int16_t code, int64_t v) { return ControlAttribute{code, 0, AttrMask, 0, 0, v, nullptr}; }
ControlAttribute Handle(int16_t code, CallbackHandle h) {
  return ControlAttribute{code, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(h)), nullptr};
}
ControlAttribute Formats(int16_t code) { return AttrArray(code, AttrTextList, 1, &kDragFormat); }

// Runs once the last node is gone. It passes no view to EmptyListView, so the listing and handles
// are given back without touching items in a control.
void FreeRoot(HostFolderRoot* root) {
  // Read first, because the pool is reached through the root that the last line frees.
  MemoryPool* pool = root->owner->pool;
  FreeDragPaths(root);
  EmptyListView(root, nullptr, true);
  ReleaseHandles(&root->handles);
  HostReleaseFolderRoot(root);
  PoolFree(pool, root);
}

}  // namespace

// Leaves a null array and a zero count, so a second call does nothing.
void FreeDragPaths(HostFolderRoot* root) {
  for (int32_t i = 0; root->dragPaths != nullptr && i < root->dragPathCount; ++i) HostFree(root->dragPaths[i].data);
  if (root->dragPaths != nullptr) HostFree(root->dragPaths);
  root->dragPaths = nullptr;
  root->dragPathCount = 0;
}

bool PathIsFolder(const char* path, int32_t length) {
  PathRecord r{};
  r.firstLength = r.length = static_cast<uint64_t>(length);
  r.text = path;
  return HostPathIsFolder(r, FolderReadFilterFolders) == 0;
}

// Expects NUL-terminated text. "." and ".." are never shown, while other dot names such as
// ".profile" or "..a" follow dotIcon.
bool NameShown(const char* name, bool dotIcon) {
  if (name[0] != '.') return true;
  if (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')) return false;
  return dotIcon;
}

// Copes with a partly made set, as when MakeHandles fails midway. The nulls also let InitNode see
// that the handles must be made again.
void ReleaseHandles(HostFolderHandles* h) {
  for (CallbackHandle* p : {&h->nodeHandler, &h->viewHandler, &h->itemCallback}) {
    if (*p) HostFreeCallbackHandle(*p);
    *p = nullptr;
  }
}

// The records follow the header in one block, so a single PoolFree returns them all. Zero filling
// matters: InitNode takes a record whose item is still null after the add as not in the tree.
HostFolderBatch* NewBatch(MemoryPool* pool, int32_t n) {
  const int64_t size = static_cast<int64_t>(offsetof(HostFolderBatch, records)) + int64_t{n} * sizeof(NodeRecord);
  auto* b = static_cast<HostFolderBatch*>(AllocatorAlloc(pool, size, PoolFlagsRecord));
  if (b) std::memset(b, 0, static_cast<size_t>(size));
  return b;
}

// The old copy goes only after the new one is filled, so a failure leaves the node's name intact.
// A NodeRecord whose name points at the old copy must be pointed at the new one afterwards.
bool SetNameCopy(HostFolderNodeData* node, const char* text, int32_t length) {
  auto* copy = static_cast<char*>(HostAllocate(int64_t{length} + 1));
  if (!copy) return false;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  if (node->nameCopy) HostFree(node->nameCopy);
  node->nameCopy = copy;
  node->nameLength = length;
  return true;
}

// Also takes half-built nodes, since each part is tested before it is given back. The node must
// already be counted in root->users.
void ReleaseNode(HostFolderNodeData* node) {
  MemoryPool* pool = node->pool;
  HostFolderEntry* head = node->entryList;
  // An entry made for this node alone is a single pool block, not a host listing, and its path is
  // freed below as pathCopy.
  if (head && node->ownEntry) {
    PoolFree(pool, head);
  } else if (head) {
    // The children of one expansion share its listing; the last of them gives it back.
    if (--head->useCount <= 0) {
      HostListFree(Session()->directory, head);
    } else if (node->ownsEntryList && node->entry && node->entry->item) {
      // The neighbour noted before a single node is deleted takes the list over.
      auto* next = static_cast<NodeRecord*>(node->entry->item);
      if (next->extension) {
        // Ownership passes only to a neighbour using the same listing; a node from another
        // expansion keeps its own flag.
        auto* other = reinterpret_cast<HostFolderNodeData*>(static_cast<uintptr_t>(next->extension->nodeData));
        if (other && other->entryList == head) other->ownsEntryList = 1;
      }
    }
  }
  node->entry = node->entryList = nullptr;
  if (node->pathCopy) PoolFree(pool, node->pathCopy);
  node->pathCopy = nullptr;
  if (node->fileref[0] != ' ') HostDeassignFileref(node->fileref, Session());
  if (node->nameCopy) HostFree(node->nameCopy);
  node->nameCopy = nullptr;
  // With three nodes in a batch the count goes 2, 1, 0, and only the third release frees the
  // records.
  if (HostFolderBatch* b = node->batch; b && --b->users <= 0) PoolFree(pool, b);
  // Taken before the node is freed, because the root is released last and is reached through the
  // node.
  HostFolderRoot* root = node->root;
  PoolFree(pool, node);
  if (root && --root->users <= 0) FreeRoot(root);
}

// Clears the expanded mark even when there are no children to remove. Children are listed again
// only if the node was expanded on entry.
void RelistSubFolders(ControlHandle* tree, HostFolderNodeData* node, const NodeRecord* self) {
  const bool listed = node->expanded != 0;
  node->expanded = 0;
  if (!tree || !self || !self->firstChild) return;
  ControlAttribute a{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(self)), nullptr};
  ControlMethods(tree, TreeRemoveChildren, &a, 1);
  if (listed) ControlMethods(tree, TreeExpand, &a, 1);
}

Status SendAdd(ControlHandle* control, NodeRecord* parent, const HostFolderHandles& handles, NodeRecord* records,
               HostFolderNodeData** data, int32_t n) {
  // Without memory nothing is sent, so the records keep their null items.
  auto* kinds = static_cast<uint32_t*>(HostAllocate(int64_t{n} * sizeof(uint32_t)));
  if (!kinds) return StatusFailed;
  for (int32_t i = 0; i < n; ++i) kinds[i] = NodeKindHostFolder;
  ControlAttribute add[] = {
      ControlAttribute{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(parent)), nullptr},
      AttrArray(0, AttrIntArray, n, kinds),
      AttrArray(0, AttrNodeRecords, n, records),
      AttrArray(0, AttrNodeData, n, data),
      Handle(0, handles.nodeHandler),
      Handle(0, handles.viewHandler),
      AttrI16(0, 0),
  };
  const Status s = ControlMethods(control, NodeAdd, add, 7);
  HostFree(kinds);
  return s;
}

Status SetNodeItemAttributes(ControlHandle* tree, void* item, CallbackHandle callback, HostFolderEntry* entry,
                             bool isFolder, bool dropEntries, bool child, HostFrame* window) {
  // The longest list, for a child that is a folder, fills all 13 places: 1 drop effect, 3 folder
  // attributes, 1 state, 5 callbacks, 1 drop format, 1 entry and 1 window. Another attribute on
  // that path needs a larger array.
  ControlAttribute list[13];
  int32_t n = 0;
  const ControlAttribute entryAttr = AttrPtr(item::Record, entry);
  auto callbacks = [&] {
    for (int16_t code : {item::CallbackData, item::CallbackDrag, item::CallbackDrop, item::CallbackCopy,
                         item::CallbackProperties})
      list[n++] = Handle(code, callback);
  };
  if (child) {
    // The order a node made by expansion gets its attributes in.
    list[n++] = Mask(item::DropEffect, item::DropEffectFolder);
    if (isFolder) {
      list[n++] = Mask(item::FolderLook, item::FolderLookMask);
      list[n++] = Mask(item::OpenLook, item::OpenLookMask);
      list[n++] = Formats(item::DragFormats);
    }
    list[n++] = AttrI16(item::State, 1);
    callbacks();
    list[n++] = Formats(item::DropFormats);
    list[n++] = entryAttr;
  } else {
    if (isFolder) {
      list[n++] = Mask(item::FolderLook, item::FolderLookMask);
      list[n++] = Mask(item::OpenLook, item::OpenLookMask);
    }
    if (dropEntries) {
      list[n++] = Mask(item::DropEffect, isFolder ? item::DropEffectFolder : item::DropEffectFile);
      list[n++] = Formats(item::DropFormats);
    }
    list[n++] = Formats(item::DragFormats);
    callbacks();
    list[n++] = entryAttr;
  }
  list[n++] = AttrPtr(ItemHintWindow, window);
  return ControlSetItemAttributes(tree, item, list, n);
}

// With ownItem false, the view's own item and its handle stay and only the listed entries go.
// Every pointer freed is nulled, so repeated calls are harmless.
void EmptyListView(HostFolderRoot* root, ControlHandle* view, bool ownItem) {
  if (ownItem) {
    if (view && root->listItem) ControlDeleteItem(view, root->listItem);
    root->listItem = nullptr;
    if (root->listItemHandle) HostFreeCallbackHandle(root->listItemHandle);
    root->listItemHandle = nullptr;
  }
  // One walk of what may be a large folder's entries.
  for (HostFolderEntry* e = root->listing; e; e = e->next) {
    if (view && e->item) ControlDeleteItem(view, e->item);
    e->item = nullptr;
  }
  // Must follow the walk, which reads the entries this call frees.
  if (root->listing) HostListFree(Session()->directory, root->listing);
  root->listing = nullptr;
  if (root->dndHandle) HostFreeCallbackHandle(root->dndHandle);
  root->dndHandle = nullptr;
}

// Gives up the fileref the node held, if any, then takes over the new one. Release ends fresh's
// hold on it, because ReleaseNode deassigns it later.
void NodeTakesFileref(HostFolderNodeData* node, AssignedFileref& fresh) {
  if (node->fileref[0] != ' ' && node->fileref[0] != '\0') HostDeassignFileref(node->fileref, Session());
  std::memcpy(node->fileref, fresh.name(), sizeof node->fileref);
  fresh.Release();
}

// Compares only the first 6 characters, so a blank-padded "FOLDER  " matches; null or shorter text
// does not.
bool IsFolderType(const char* text, int64_t length) {
  return text && length >= kTypeCompare && HostCompareText(text, kFolderType, kTypeCompare) == 0;
}

// Tries the padded type, then the type without trailing blanks, then "*". For example, a padded
// "TXT" is tried as it stands, then as "TXT", then as "*". A folder type never falls back to "*".
// On true the open key stays with the caller.
bool OpenTypeKey(SessionHandle caller, uint32_t parent, const char* type8, OpenKey& key) {
  const auto open = [&](const char* name, int32_t length) {
    return HostRegistryOpenKey(caller, parent, name, length, key.out()) == 0 && key;
  };
  // A type holding the key separator would name a key below another one.
  const bool nameable = RegistryKeyNameAllowed(type8, TypeLength);
  const auto trimmed = static_cast<int32_t>(TrimmedLength(type8, TypeLength));
  // The trimmed try is skipped for an all-blank type, which has no name left, and for a full-width
  // one, which would repeat the first try.
  if ((nameable && open(type8, TypeLength)) ||
      (nameable && trimmed > 0 && trimmed < TypeLength && open(type8, trimmed)) ||
      (!IsFolderType(type8, TypeLength) && open(kAnyType, sizeof kAnyType - 1)))
    return true;
  key.Close();
  return false;
}

// Keeps the stored widths when there is no view, the query fails or the view has too few columns.
void SaveWidths(HostFolderRoot* root, ControlHandle* view) {
  ControlAttribute columns = AttrQuery(attr::ColumnCount);
  if (!view || ControlGetAttributes(view, &columns, 1) != 0 || columns.value < HostFolderColumnCount) return;
  for (int32_t i = 1; i <= HostFolderColumnCount; ++i) {
    ControlAttribute ask[] = {AttrInt(0, i),
                              AttrInt(0, 0),
                              ControlAttribute{0, 0, AttrTextAlt, 0, 0, 0, nullptr},
                              AttrInt(0, 0),
                              AttrI16(0, 1),
                              ControlAttribute{0, 0, AttrCallback, 0, 0, 0, nullptr}};
    HandedOut column(view, ask, 6);
    // Columns are numbered from 1 but widths from 0, so column 1 goes to widths[0]. A column whose
    // query fails keeps its earlier width.
    if (ControlMethods(view, ListColumnWidth, ask, 6) == 0) root->widths[i - 1] = static_cast<int32_t>(ask[1].value);
  }
}

}  // namespace zolzu2
