// Host folders in the Explorer: the node class of a host folder (routines 19 and 102), its
// node handler, the detail list of a folder's files, and the existing-folder question.
//
// Every node of one tree shares a HostFolderRoot; each node has its HostFolderNodeData.
// Both are counted by their users, so that a root and a shared entry list outlive every
// node that uses them, whatever the order in which the tree destroys its nodes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/explorer.h"
#include "host/files.h"
#include "host/host_folders.h"
#include "host/nodes.h"
#include "host/routines.h"

namespace zolzu2 {

inline constexpr int32_t HostFolderColumnCount = 5;  // Name, Size, Type, Path, Date
inline constexpr int32_t HostFolderWidthUnset = -1;
inline constexpr int32_t HostFolderKeyNameSize = 100;  // 99 bytes and a NUL

// The callback handles of one tree, made once by the init that makes the root.
struct HostFolderHandles {
  CallbackHandle nodeHandler;
  CallbackHandle viewHandler;
  CallbackHandle itemCallback;
};

struct HostFolderRoot {
  ControlHandle* control;  // the node-list control that holds the tree
  HostOwner* owner;        // its pool holds every record of the tree
  void* listItem;          // the folder's own item in the list view
  uint32_t menuKey;
  int32_t widths[HostFolderColumnCount];  // HostFolderWidthUnset: the default
  uint32_t busy;
  uint8_t underDefaultRoot;
  uint8_t reserved0[3];
  HostFolderEntry* listing;  // the listing shown in the list view, or null
  // Ours beyond the shared fields:
  int32_t users;             // nodes that use the root
  uint32_t reserved1;
  CallbackHandle dndHandle;  // the drag-and-drop handle of the listing shown
  CallbackHandle listItemHandle;  // that of the folder's own item
  HostFolderHandles handles;
  // The paths of the rows a drag from the list carries, from its start to the moment its
  // data is handed over or it ends: an array of buffers, each path in a block of its own.
  DndBuffer* dragPaths;
  int32_t dragPathCount;
  uint32_t reserved2;
};
static_assert(offsetof(HostFolderRoot, owner) == 8 && offsetof(HostFolderRoot, listItem) == 16);
static_assert(offsetof(HostFolderRoot, menuKey) == HostFolderRootMenuKeyAt && offsetof(HostFolderRoot, widths) == HostFolderRootWidthsAt);
static_assert(HostFolderColumnCount == HostFolderRootWidthCount);
static_assert(offsetof(HostFolderRoot, busy) == 48 && offsetof(HostFolderRoot, underDefaultRoot) == 52);
static_assert(offsetof(HostFolderRoot, listing) == 56);

// The records that the tree links for one batch of nodes (an init's one node, or the
// children of one expansion): they stay until the last of their nodes is destroyed.
struct HostFolderBatch {
  int32_t users;
  uint32_t reserved;
  NodeRecord records[1];  // as many as the batch has
};

struct HostFolderNodeData {
  HostFolderRoot* root;
  HostFolderEntry* entry;
  HostFolderEntry* entryList;  // head of the list the entry belongs to
  uint32_t ownsRoot;
  uint32_t ownsEntryList;
  uint32_t kind;               // NodeKindHostFolder
  uint32_t expanded;
  MemoryPool* pool;
  char fileref[FilerefNameLength];  // blank padded
  char keyName[HostFolderKeyNameSize];
  uint8_t reserved0[4];
  char* nameCopy;  // the node's name; the item callback reads it
  int32_t nameLength;
  // Ours beyond the shared fields:
  uint32_t ownEntry;        // the entry is this node's own record, not a host listing's
  HostFolderBatch* batch;   // where the tree's record of the node lives
  char* pathCopy;           // the entry's path when the node made it (init, rename)
  uint32_t nameUpperCased;  // the name given was shown upper-cased (MSGCASE was on)
  uint32_t reserved1;
};
// The Explorer reads a host-folder node's record as a NodeData.
static_assert(offsetof(HostFolderNodeData, entry) == offsetof(NodeData, entry));
static_assert(offsetof(HostFolderNodeData, kind) == offsetof(NodeData, kind));
static_assert(offsetof(HostFolderNodeData, pool) == 40 && offsetof(HostFolderNodeData, fileref) == 48);
static_assert(offsetof(HostFolderNodeData, keyName) == 56 && offsetof(HostFolderNodeData, nameCopy) == 160);
static_assert(offsetof(HostFolderNodeData, nameLength) == 168);

// One row of the detail list; the cells in column order, each as a TextItem.
struct HostFolderCell {
  uint32_t length;
  uint32_t reserved;
  const char* text;
};
struct HostFolderRow {
  HostFolderCell name, size, type, path, date;
};
static_assert(sizeof(HostFolderCell) == sizeof(TextItem) && sizeof(HostFolderRow) == 5 * sizeof(TextItem));
static_assert(offsetof(HostFolderCell, text) == offsetof(TextItem, text));
static_assert(offsetof(HostFolderRow, name) == 0 && offsetof(HostFolderCell, text) == offsetof(NameCell, text));

// Gives back a drag's path list and leaves it empty.
void FreeDragPaths(HostFolderRoot* root);

// The node handler of every host-folder node.
Status HostFolderNodeHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
// The view becomes the folder's detail list: columns, widths and the folder's own item.
Status HostFolderListColumns(ControlHandle* control, HostFolderNodeData* node);
// The rows of a listing's files (and of its folders when the folder type has an icon).
Status HostFolderListFill(ControlHandle* view, HostFolderEntry* list, HostFolderNodeData* node);
// The view handler of every host-folder node: the rows of the detail list.
Status HostFolderViewHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
// The host-folder nodes of the tree that show the path: an array of copies of their
// records (each a block of its own) closed by a null entry, with their number; null when
// no node shows it.  Any number of nodes is found.  FreeFolderNodes gives it back.
NodeRecord** FolderNodesByPath(ControlHandle* tree, const char* path, int32_t length, int32_t* count);
// The same walk over the chain that holds `first` and the descendants of each, appending
// to an array of `capacity` entries that grows as needed.
void FolderNodesByPathBelow(const NodeRecord* first, const char* path, int32_t length, NodeRecord*** nodes,
                            int32_t* count, int32_t* capacity);
void FreeFolderNodes(NodeRecord** nodes);
// The item search's compare (a TreeFindCompare): 1 when the item's folder has the name
// that the Explorer record's searchName holds, byte for byte; the text handed in is not
// read.
int32_t FolderItemMatchesSearchName(void* item, const char* text, int32_t length);
// A TreeFindCompare: 1 when the item is the node of the host path handed in, byte for
// byte.  A folder's row finds its node so: the tree's labels drop a name's outer blanks.
int32_t FolderItemHasPath(void* item, const char* path, int32_t length);
// FIND's TreeFindCompare among a node's children: a sub-folder's node by its folder's own
// name, every blank counting and case aside; any other node by its label, as the host's
// compare takes it.
int32_t FolderChildNamed(void* item, const char* text, int32_t length);
// The existing-folder question on the window: 0 to go on, StatusCancelled, or a failure.
Status AskExistingFolder(HostFrame* window, const char* path, int32_t length);

// Keys in a folder's list view and on a folder node (event 15 of the view and node
// handlers): (node-list control, the node's HostFolderNodeData, the key event, its count).
Status MemberListKeys(ControlHandle* control, void* node, ControlAttribute* event, int32_t count);
Status FolderKeyEvent(ControlHandle* control, void* node, ControlAttribute* event, int32_t count);

// What the host-folder handlers hand on: one table that wiring/ fills, a slot whose
// callee is a routine calling the routine vector; a callee not built yet answers
// StatusNotSupported.
struct HostFolderCallees {
  // The view handler while a host-folder node is current.
  Status (*viewHandler)(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
  // The tree nodes' item callback (message, item, control).
  Status (*itemCallback)(int32_t message, void* item, ControlHandle* control);
  // The list items' drag-and-drop callback (message, item, control).
  routine::HostFileDndCallback::Sig* dndCallback;
  // Pop-up menu of a node: (node-list control, node data, the node).
  Status (*nodeCommand)(ControlHandle* control, HostFolderNodeData* node, NodeRecord* record);
  // A key on a node: (control, node data, arguments, count).
  Status (*keyEvent)(ControlHandle* control, void* node, ControlAttribute* list, int32_t count);
  // A transfer onto a node: (control, event, arguments, count).
  Status (*copyMove)(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
  // Pop-up menu of the rows selected in the list view: (node-list control, node data).
  Status (*folderCommand)(ControlHandle* control, HostFolderNodeData* node);
  // A key on the list view: (control, node data, arguments, count).
  Status (*listKeys)(ControlHandle* control, void* node, ControlAttribute* list, int32_t count);
  // A transfer onto the list view: (control, event, arguments).
  routine::HostFileCopyMoveFromMenu::Sig* copyMoveFromMenu;
  // A transfer onto a favourite folder's row: (control, event, arguments, count).
  Status (*favoriteCopyMove)(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
  // Favourite-folder records follow a renamed path: (old path, length, new path, length).
  Status (*registryRenamePath)(const char* oldPath, int32_t oldLength, const char* newPath, int32_t newLength);
};
HostFolderCallees& HostFolderCalleeTable();

}  // namespace zolzu2
