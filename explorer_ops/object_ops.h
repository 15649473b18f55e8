// What the object operations offer the rest of the module besides their routines: the
// state a run over several selected items carries from one copy or delete to the next,
// and the checks and notices the host-file workers share.
#pragma once
#include <cstdint>

#include "host/explorer.h"
#include "host/files.h"
#include "host/library.h"
#include "host/nodes.h"
#include "host/records.h"
#include "host/status.h"
#include "host/windows.h"

namespace zolzu2 {

// TransferConfirmState: one word a caller keeps over a run of selected items and hands,
// by address, to each copy, folder transfer and delete of the run.
inline constexpr int32_t TransferAsk = 1;        // ask before replacing or merging
inline constexpr int32_t TransferYesToAll = 0;   // the user said Yes to all: ask no more
inline constexpr int32_t TransferCancelled = -1;  // the user cancelled: the run stops

// The host refused to act in a folder (or a library's folder) because it is no longer the
// one that was listed; its text names it.  A run over the selection stops there: every
// item of it would meet the same folder, and the user lists it again first.
inline bool ListedFolderChanged(Status s) {
  return StatusIs(s, StatusFolderChanged) || StatusIs(s, StatusLibraryChanged);
}

// A copy failed for a cause that every later item of the run would meet: its folder
// changed since it was listed (or one it made was replaced: something else is at work
// there), the disk is full, or the library takes no writes.  The run stops there, told
// once.
inline bool StopsTheRun(Status s) {
  return ListedFolderChanged(s) || StatusIs(s, StatusMadeFolderReplaced) || StatusIs(s, StatusDiskFull) ||
         StatusIs(s, StatusLibraryNotWritable);
}

// ReplaceMode of a file copy: how an existing target is treated.
inline constexpr int32_t ReplaceAsk = 0;       // refused, or replaced after the user's OK
inline constexpr int32_t ReplaceAfterYes = 6;  // as ReplaceAsk, within a folder the user let merge
inline constexpr int32_t ReplaceAll = 8;       // with no notice asked for, replaced without a question

// StatusFailed when the target folder is the source folder or lies inside it, by their
// texts or by the paths the host resolves them to (links, "." and ".."); 0 otherwise.
// Shows nothing.
Status TargetInsideSourceCheck(PathRecord source, PathRecord target);

// A host file copied into the library's folder as a DATA or CATALOG member, by its
// extension and the type table of the library's engine: 0 copied; 1 refused with a
// message shown; StatusCancelled declined or refused as the user was told; a host status
// otherwise.  `libref8` is 8 bytes; the window is needed.
Status DropHostFileIntoLibrary(PathRecord source, const char* libref8, int32_t notify, HostFrame* window,
                               int32_t replaceMode);

// Tells the open views on the event bus that a host path was added or removed.
void PostPathNotice(uint32_t action, const char* path, int32_t length);

// The drag-and-drop callback of a host-folder node of the tree (message, item, tree):
// hands over the folder's own path under "_DND_FILE" and shows the hints.
Status HostFolderDndCallback(int32_t message, void* item, ControlHandle* control);

// Host files and folders dropped on a folder node of the tree, or on a favourite folder:
// copied, or moved, into the folder.  (control, drop event, arguments, count.)
Status HostFileCopyMove(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
Status FavoriteFileCopyMove(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);

// The text on the Explorer's status line (an empty one clears it), and the window redrawn.
void ShowStatusLine(ControlHandle* control, HostFrame* window, const char* text, int32_t length);

// PASTESELS and DUPSELS of the Explorer's command processor (window, main control, tree,
// list, node): what COPYSELS kept pasted into the node, DEST= or DIRDEST=, and the
// selected rows copied within their own library or catalog.  Answer 0 whatever the user
// was told.
Status ExplorerPasteSelections(HostFrame* window, ControlHandle* control, ControlHandle* tree, ControlHandle* list,
                               NodeData* node);
Status ExplorerDuplicateSelections(HostFrame* window, ControlHandle* control, ControlHandle* tree,
                                   ControlHandle* list, NodeData* node);

// The favourite folders kept in step with host paths and with what the user does to
// them.  The node is a favourite's HostFolderNodeData; the name, the Name it shows.
Status FolderRegistryPurge(const char* path, int32_t length);
Status FolderRegistryRenamePath(const char* oldPath, int32_t oldLength, const char* newPath, int32_t newLength);
Status FolderRegistryMarkDeleted(void* node, PathRecord* name, HostFrame* window);
Status FavoriteFolderRename(void* node, PathRecord* name, HostFrame* window);

}  // namespace zolzu2
