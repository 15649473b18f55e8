// What the host-folder nodes speak with the host's tree and list controls: item attribute
// codes, the tree's events as the node handler receives them, list messages and the
// Explorer window's menu items that they set.
#pragma once
#include <cstddef>
#include <cstdint>
#include "host/nodes.h"

namespace zolzu2::item {
// Item attributes of tree nodes and list items (AddItem, SetItemAttributes).
inline constexpr int16_t State = 0;          // 16-bit 1: the item is in use
inline constexpr int16_t DragFormats = 4;    // name list of what a drag carries
inline constexpr int16_t OpenLook = 5;       // mask 3 on folders
inline constexpr int16_t CallbackDrag = 7;   // item callbacks, one handle for all five
inline constexpr int16_t CallbackDrop = 8;
inline constexpr int16_t DropFormats = 13;   // name list of what a drop takes
inline constexpr int16_t DropEffect = 14;    // mask: 3 a folder, 2 a file, 0 none
inline constexpr int16_t FolderLook = 15;    // mask 2 on folders
inline constexpr int16_t CallbackData = 16;
inline constexpr int16_t Record = 26;        // the item's own record
inline constexpr int16_t CallbackCopy = 31;
inline constexpr int16_t CallbackProperties = 32;
inline constexpr int16_t Entry = 106;        // a list item's folder entry
inline constexpr int64_t DropEffectFolder = 3, DropEffectFile = 2, DropEffectNone = 0;
inline constexpr int64_t FolderLookMask = 2, OpenLookMask = 3;
}  // namespace zolzu2::item

// The tree's events as node handlers of host folders read them.
enum HostFolderEvent : uint32_t {
  FolderEventSelected = TreeEventSelected,
  FolderEventExpanded = TreeEventExpanded,
  FolderEventMenu = TreeEventMenu,
  FolderEventRemoved = TreeEventRemoved,
  FolderEventDrop = TreeEventDrop,
  FolderEventKey = TreeEventKey,
  FolderEventRenamed = TreeEventRenamed,
  FolderEventProperties = TreeEventProperties,
};

// Messages of the tree and the detail list that host-folder nodes send.
inline constexpr int32_t TreePrepareChildren = 21;
inline constexpr int32_t ListColumnWidth = 0x27;  // six entries; the width comes back in the second
inline constexpr int64_t ListAppend = -1;
// Class and names of the detail list a host folder shows.
inline constexpr int32_t ClassFolderList = 8;
inline constexpr char FolderListClassName[] = "ZOLZCULV";
inline constexpr int16_t FolderListCreateCode = 0x2065;
inline constexpr char FolderListCreateName[] = "XEXPDIN";
inline constexpr char DragFormatFile[] = "_DND_FILE";
// Attributes of the detail list: its look (82) and its drag text (103).
inline constexpr int64_t FolderListLook = 2;
inline constexpr int16_t FolderListDragChar = 42;
// The column alignment value of numbers.
inline constexpr int64_t ColumnAlignLeft = 0, ColumnAlignNumber = 2;

// Where the host writes the menu-key word in a host-folder root (HostObjectMenuKey).
inline constexpr size_t HostFolderRootMenuKeyAt = 24;
// Where a host-folder root keeps its five column widths, which the host reads when the
// root is released.
inline constexpr size_t HostFolderRootWidthsAt = 28;
inline constexpr int32_t HostFolderRootWidthCount = 5;

// Busy kind of the Explorer's folder work.
inline constexpr int32_t BusyFolders = 8;

// Menu items of the Explorer window that the host-folder nodes set.
enum HostFolderMenuItem : int32_t {
  MenuFolderView = 8,
  MenuFolder2573 = 2573,
  MenuFolderCut = 2574,
  MenuFolderCopy = 2575,
  MenuFolderDelete = 2578,
  MenuFolderRename = 2579,
  MenuFolder2580 = 2580,
  MenuFolder2581 = 2581,
  MenuFolder2901 = 2901,
};

// The longest command the properties request makes.
inline constexpr int32_t FolderPropertiesCommandMax = 292;
inline constexpr int32_t QuotedPathCapacity = 520;
