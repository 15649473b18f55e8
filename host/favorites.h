// Favourite folders as every reader and writer of them sees them: their registry keys
// and values, the change events posted for them, and the Explorer's initial-root
// switches that NEWFAVOR EXPMSG turns on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/status.h"

// CORE\EXPLORER\FOLDERS\EXPLORER<n>, n from 0 below FavoriteKeyLimit, without leading zeros.
inline constexpr char FavoriteFoldersKey[] = "CORE\\EXPLORER\\FOLDERS";
inline constexpr int32_t FavoriteFoldersKeyLength = 21;
inline constexpr char FavoriteKeyFormat[] = "EXPLORER%d";
inline constexpr char FavoriteKeyPathFormat[] = "CORE\\EXPLORER\\FOLDERS\\EXPLORER%d";
inline constexpr int32_t FavoriteKeyLimit = 1024;

// The values of a favourite key (strings but Deleted, a signed 32-bit integer).
inline constexpr char FavoriteValuePath[] = "Path";
inline constexpr char FavoriteValueName[] = "Name";
inline constexpr char FavoriteValueIcon[] = "Icon";
inline constexpr char FavoriteValueOpen[] = "Open";
inline constexpr char FavoriteValueClosed[] = "Closed";
inline constexpr char FavoriteValueDeleted[] = "Deleted";
inline constexpr char FavoriteIconText[] = "656";
inline constexpr char FavoriteOpenIconText[] = "660";
// The longest favourite name that NEWFAVOR and the rename accept.
inline constexpr int32_t FavoriteNameMax = 32;
// A Path that begins with this (case counts) names a data set, not a folder.
inline constexpr char FavoriteDataSetPrefix[] = "MVS:";
inline constexpr int32_t FavoriteDataSetPrefixLength = 4;
// The sibling routine that makes a data-set favourite's node.
inline constexpr char FavoriteDataSetRoutine[] = "ZOLZMEML";

// CORE\EXPLORER\INIT\<i>: value 0 of each names a root kind, "On" or "Off".
inline constexpr char ExplorerInitKey[] = "CORE\\EXPLORER\\INIT";
inline constexpr char ExplorerInitFiles[] = "Files";
inline constexpr char ExplorerInitOff[] = "Off";
inline constexpr char ExplorerInitOn[] = "On";

// The change events: header {FavoriteEventMask, subkind, flag}.
inline constexpr uint32_t FavoriteEventMask = 32;
inline constexpr uint32_t FavoriteSubkindFolder = 1;  // a favourite folder
inline constexpr uint32_t FavoriteSubkindItem = 2;    // a user item under a shown key
inline constexpr uint32_t FavoriteSubkindRoots = 4;   // the initial-root switches
inline constexpr uint32_t FavoriteFlagAdded = 1;      // data: the key name EXPLORER<n> (none: all)
inline constexpr uint32_t FavoriteFlagRemoved = 2;    // data: the old shown name
inline constexpr uint32_t FavoriteFlagRenamed = 8;    // data: FavoriteRenameRecord
inline constexpr uint32_t FavoriteFlagRoots = 0x100000;

// The data of a FavoriteFlagRenamed event: then nameLength bytes of the old shown name,
// keyLength bytes of the key name and FavoriteRenameTail zero bytes, as a path notice
// ends; its size is 20 plus both lengths.
struct FavoriteRenameRecord {
  uint8_t reserved[8];
  uint32_t nameLength;
  uint32_t keyLength;
};
static_assert(sizeof(FavoriteRenameRecord) == 16 && offsetof(FavoriteRenameRecord, nameLength) == 8);
inline constexpr int32_t FavoriteRenameTail = 4;

// NEWFAVOR found every favourite number taken.
inline constexpr Status StatusNoFavoriteNumber = static_cast<Status>(0x8001d001u);
// A favourite's key no longer holds the favourite a node showed: removed, or given to
// another favourite since.
inline constexpr Status StatusFavoriteChanged = static_cast<Status>(0x8001d002u);

#include "host/messages.h"

// The texts of the favourite folders, their prompts, menus and Browse buttons.
namespace zolzu2::msg {
inline constexpr MessageId NameColumn{ExplorerSet, 3};
inline constexpr MessageId ExplorerRootName{ExplorerSet, 11};
inline constexpr MessageId MenuDelete{ExplorerSet, 33};
inline constexpr MessageId MenuRename{ExplorerSet, 34};
inline constexpr MessageId MenuProperties{ExplorerSet, 35};
inline constexpr MessageId FavoriteTitle{ExplorerSet, 94};
inline constexpr MessageId PathColumn{ExplorerSet, 103};
inline constexpr MessageId MenuOpen{ExplorerSet, 118};
inline constexpr MessageId FavoritesNodeName{ExplorerSet, 134};
inline constexpr MessageId MenuAssignLibrary{ExplorerSet, 196};
inline constexpr MessageId AssignLibraryTitle{ExplorerSet, 199};
inline constexpr MessageId AssignLibraryPrompt{ExplorerSet, 200};
inline constexpr MessageId LibrefAssigned{ExplorerSet, 204};     // %s: the libref
inline constexpr MessageId FavoritesViewTitle{ExplorerSet, 205};  // %*s: the node's name
inline constexpr MessageId MenuNewFavorite{ExplorerSet, 215};
inline constexpr MessageId RenameFavoriteTitle{ExplorerSet, 217};
inline constexpr MessageId NewFavoriteTitle{ExplorerSet, 218};
inline constexpr MessageId NewFavoriteNameLabel{ExplorerSet, 219};
inline constexpr MessageId NewFavoriteDefaultName{ExplorerSet, 220};
inline constexpr MessageId NewFilerefDefaultName{ExplorerSet, 232};
inline constexpr MessageId MenuExplore{ExplorerSet, 240};
inline constexpr MessageId ExploreFavoriteCommand{ExplorerSet, 253};  // path, icon, icon, path, name
inline constexpr MessageId ExploreFavoritesCommand{ExplorerSet, 254};
inline constexpr MessageId NewFavoriteFolderLabel{ExplorerSet, 256};
inline constexpr MessageId RenameFavoritePrompt{ExplorerSet, 575};  // %*s: the old name
inline constexpr MessageId NotAFolder{ExplorerSet, 654};            // %*s: the folder text
inline constexpr MessageId FavoriteExists{ExplorerSet, 658};
inline constexpr MessageId FolderNotUsable{ExplorerSet, 854};
inline constexpr MessageId FavoriteChanged{ExplorerSet, 4131};   // %*s %*s: the shown name, the key
inline constexpr MessageId FavoriteNameTooLong{ExplorerSet, 4132};  // %*s: the name
inline constexpr int32_t ExplorerRootsSet = 684;
inline constexpr MessageId FilesRootTitle{ExplorerRootsSet, 231};
inline constexpr MessageId FilesRootQuestion{ExplorerRootsSet, 232};
}  // namespace zolzu2::msg
