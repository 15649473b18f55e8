// What the host-folder files share among themselves.
#pragma once
#include <cstdint>

#include "explorer_nodes/host_folders.h"
#include "module/host_calls.h"
#include "module/host_resources.h"

namespace zolzu2 {

inline constexpr int32_t FolderIconClosed = 19, FolderIconOpen = 331;

// Whether a type (as a row or a listing entry gives it) is the folder type.
bool IsFolderType(const char* text, int64_t length);
// Opens the subkey of an 8-byte type under the parent key, for the caller: the type over
// its 8 bytes, then without trailing blanks, then (never for the folder type) "*".  False
// when there is none.
bool OpenTypeKey(SessionHandle caller, uint32_t parent, const char* type8, OpenKey& key);

// Whether the path names a folder (routine 43; a link is not one).
bool PathIsFolder(const char* path, int32_t length);
// Whether a listed name is shown: never "." and "..", other dot names only when the
// folder type "." has an icon.
bool NameShown(const char* name, bool dotIcon);
inline bool IsDotName(const char* name) { return name[0] == '.'; }

void ReleaseHandles(HostFolderHandles* h);
HostFolderBatch* NewBatch(MemoryPool* pool, int32_t n);
bool SetNameCopy(HostFolderNodeData* node, const char* text, int32_t length);
// Gives back what one node holds (fileref, name copy, entry list, batch, node data) and
// its share of the root; the root goes with its last user.
void ReleaseNode(HostFolderNodeData* node);
// The node's record takes over a fileref assigned to its new path; the one it held before
// is given back.
void NodeTakesFileref(HostFolderNodeData* node, AssignedFileref& fresh);
// Message 0x2000 for n records with their node data.
Status SendAdd(ControlHandle* control, NodeRecord* parent, const HostFolderHandles& handles, NodeRecord* records,
               HostFolderNodeData** data, int32_t n);
// The item attributes of a tree node: the folder look for folders, the drop entries when
// asked, the drag entry, the item callback under its five codes, the node's entry and the
// window that shows the drag hints.
Status SetNodeItemAttributes(ControlHandle* tree, void* item, CallbackHandle callback, HostFolderEntry* entry,
                             bool isFolder, bool dropEntries, bool child, HostFrame* window);
// Empties the list view of the listing's items and gives the listing and its
// drag-and-drop handle back; with ownItem also of the folder's own item and its handle.
void EmptyListView(HostFolderRoot* root, ControlHandle* view, bool ownItem);
// Renames the path to the label inside the same folder, as a rename in place does: the
// existing-folder question, the host's rename (which announces it) and the favourite
// folders following.  0 when renamed, the new path in target (capacity in, length out);
// every refusal is shown on the window; StatusCancelled, saying nothing, for the name the
// path has.
Status RenameHostPath(HostFrame* window, const char* path, int32_t pathLength, const char* label, int32_t labelLength,
                      char* target, int32_t* targetLength);
// A renamed node's sub-folders were listed under its old path: their nodes go, and the
// node lists them anew, at once when it had listed them, else at its next expansion.
void RelistSubFolders(ControlHandle* tree, HostFolderNodeData* node, const NodeRecord* self);
// Expands the node and selects its child that stands for the path; false when it has none.
// The child is found by its path, never by its label: the tree's labels drop outer blanks.
bool OpenChildOfPath(ControlHandle* tree, NodeRecord* current, const char* path, int32_t length);
// Keeps the five column widths of the list view in the root.
void SaveWidths(HostFolderRoot* root, ControlHandle* view);

}  // namespace zolzu2
