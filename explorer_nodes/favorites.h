// Favourite folders: the registry keys the user pinned under the Explorer's favourites
// node, the command that adds one, the node that shows them in every open window, its
// pop-up menu, and the Browse buttons of the new-item prompts.
#pragma once
#include <cstdint>

#include "host/explorer.h"
#include "host/favorites.h"
#include "host/services.h"

namespace zolzu2 {

// 0 when no live favourite (Deleted 0 or absent) has this Name, blank-padded and case
// counting; StatusFailed when one has; the registry's status when reading fails.
Status FavoriteFolderScan(const char* name, int32_t length);

// Writes a favourite under the lowest free EXPLORER<n> and names that key in keyName
// (FavoriteKeyNameCapacity bytes); StatusNoFavoriteNumber when all are taken, else the
// registry's status.  Nothing half-written is left.
inline constexpr int32_t FavoriteKeyNameCapacity = 40;
Status WriteNewFavorite(const char* name, int32_t nameLength, const char* folder, int32_t folderLength, char* keyName,
                        int32_t* keyLength);

// NEWFAVOR [EXPMSG]: asks for a name and a folder and writes a new favourite key.
Status ExplorerNewFavoriteFolder(ControlHandle* control, NodeData* node, int32_t expmsg);

// NEWFILEREF: a fileref assigned from a name and a path the user gives.
Status ExplorerNewFileref(ControlHandle* control, NodeData* node);
// NEWPOINTER TYPE=type: a pointer item under the open key (0 a file, 1 a member, 2 a
// catalog entry); the old item's name and target, when given, are re-edited.
Status ExplorerNewPointerItem(HostFrame* window, const char* leaf, int32_t leafLength, uint32_t parentKey,
                              int32_t type, const char* oldName, int32_t oldLength, const char* oldTarget,
                              int32_t oldTargetLength);

// The Browse buttons of the two-field prompts (their callback data: {path field, OK,
// name field}).
Status BrowseFolderButton(ControlHandle* button, ControlEvent* event, ControlAttribute* list, int32_t count);
Status BrowseFileButton(ControlHandle* button, ControlEvent* event, ControlAttribute* list, int32_t count);
Status BrowseMemberButton(ControlHandle* button, ControlEvent* event, ControlAttribute* list, int32_t count);
Status BrowseEntryButton(ControlHandle* button, ControlEvent* event, ControlAttribute* list, int32_t count);

// The favourites node (routine 103 is its init).
Status FavoriteNodeInit(ControlHandle* control, ControlAttribute* list, int32_t count);
Status FavoriteNodeHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
Status FavoriteListContents(ControlHandle* control, NodeRecord* node);
Status FavoriteViewHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
// node: the favourites node when asked on the node itself, null for the list.
Status FavoritePopupMenu(ControlHandle* control, NodeRecord* node);
Status FavoriteRenameSelections(HostFrame* window, ControlHandle* view);

// Keeps a favourites node's children in step with the change events.
Status FavoriteChangeListener(ControlHandle* control, const BusEvent* event, const InterestRecord* header, int64_t a,
                              int64_t b, uint64_t userData);
// key null: every favourite key.
Status FavoriteNodesAdd(ControlHandle* tree, ControlHandle* control, const char* key, int32_t length);
Status FavoriteNodeRemove(ControlHandle* tree, ControlHandle* control, const char* name, int32_t length);
int32_t FavoriteNameMatch(void* item, const char* text, int32_t length);

}  // namespace zolzu2
