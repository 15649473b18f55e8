// Favourite folders: the registry keys the user pinned under the Explorer's favourites
// node, the command that adds one, the node that shows them in every open window, its
// pop-up menu, and the Browse buttons of the new-item prompts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/explorer.h"
#include "host/favorites.h"
#include "host/nodes.h"
#include "host/registry.h"
#include "host/services.h"
#include "module/host_calls.h"

namespace zolzu2 {

struct HostFolderNodeData;

// A favourite's key, opened below CORE\EXPLORER\FOLDERS, with its Path and Name read.
struct FavoriteValues {
  std::string path, name;
  bool named = false;  // the key holds a Name
  bool dead = false;   // Deleted is not 0: the key stands for no favourite
};
// The values of the key `name` below `folders`; the key's status when it cannot be opened.
Status ReadFavorite(RegistryKey folders, const char* name, int32_t length, FavoriteValues* out);
// CORE\EXPLORER\FOLDERS of the merged registry; StatusKeyNotFound when there is none.
Status OpenFavoriteFolders(RegistryKey* folders);

// The favourite a node or a row stands for, as it was shown: its key, the name shown for
// it and its folder.  Taken before anything is asked, so that nothing a nested window does
// to the node meanwhile changes what is acted on.
struct FavoriteIdentity {
  std::string key, shown, path;
  bool upperCased = false;  // shown is the Name upper-cased (MSGCASE was on), whatever it is now
};
// The favourite of a favourite folder's node, shown under `shown`; false for a node that
// names no favourite key.
bool FavoriteOfNode(const HostFolderNodeData* node, const char* shown, int64_t length, FavoriteIdentity* out);
// 0 while the key still holds the favourite as it was shown (live, the same Name as its node
// showed it, the same Path); StatusFavoriteChanged when it does not; the registry's
// status when the key cannot be read.  `held` receives the key's values.
Status CheckFavorite(RegistryKey folders, const FavoriteIdentity& favorite, FavoriteValues* held = nullptr);
// The same, a refusal shown on the window, naming the favourite and its key.
Status CheckFavoriteShown(HostFrame* window, RegistryKey folders, const FavoriteIdentity& favorite,
                          FavoriteValues* held = nullptr);
// The check of a favourite on its own, before a question or a prompt about it: 0, or the
// status already shown.
Status FavoriteStillShown(HostFrame* window, const FavoriteIdentity& favorite);
// Writes a new Name into the favourite's key below `folders` once it is checked still to be
// that favourite; 0, or the status already shown.
Status WriteFavoriteName(HostFrame* window, RegistryKey folders, const FavoriteIdentity& favorite, const char* name,
                         int32_t length);
// The favourites the selected rows of the favourites list stand for, in row order, each
// read from its row's node; a row whose node names no favourite key is left out.
std::vector<FavoriteIdentity> SelectedFavorites(ControlHandle* view);
// Posts a favourite-folder notice to a window's owner, or the session when there is none.
void PostFavoriteNotice(void* target, uint32_t flag, const void* data, int64_t length);
inline void* WindowTarget(HostFrame* window) { return window ? static_cast<void*>(window->owner) : Session(); }
// The favourite given a new Name once checked, and the rename announced to the window's
// owner with the old shown name and the key: 0, or the status already shown (a favourites
// key that cannot be opened is not).
Status RenameFavorite(HostFrame* window, const FavoriteIdentity& favorite, const char* name, int32_t length);
// The label of a favourite's node edited in place: the favourite takes it as its Name.
Status RenameFavoriteFromLabel(HostFrame* window, const HostFolderNodeData* node, const char* label, int32_t length);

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
// Adds the nodes of favourite keys below the favourites node; key null: every key.
Status FavoriteNodesAdd(ControlHandle* tree, ControlHandle* control, NodeRecord* favorites, const char* key,
                        int32_t length);
// Removes favourite nodes: with a key, that key's, whatever they show; without one, those
// shown under `name` whose key no longer holds them.
Status FavoriteNodeRemove(ControlHandle* tree, NodeRecord* favorites, const char* name, int32_t length,
                          const char* key, int32_t keyLength);
// The favourites node whose node data this is.
NodeRecord* FavoritesNodeRecord(uint64_t nodeData);

// The children of a node in the tree's order: a copy of each answer (its item names the
// node to the tree) with its name, each answer given back at once.
struct FavoriteChild {
  NodeRecord record;  // its name is the answer's, gone with it
  std::string name;
};
std::vector<FavoriteChild> FavoriteChildren(ControlHandle* tree, NodeRecord* node);

}  // namespace zolzu2
