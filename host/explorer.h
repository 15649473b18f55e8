// What the Explorer window and its command processor speak with the node-list control
// and the host's node classes: attribute codes, node and tree messages, the record of the
// current node (NodeData) and the menu items the window checks and greys.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/attributes.h"
#include "host/files.h"
#include "host/nodes.h"
#include "host/windows.h"

// The node and tree messages the Explorer sends are named in host/nodes.h (NodeMessage,
// TreeMessage), the view's in host/windows.h (ListMessage).

// Token kinds of the command processor that the Explorer reads (TokenKindEquals is in
// host/records.h).
inline constexpr uint32_t CommandTokenEnd = 1, CommandTokenName = 2, CommandTokenString = 3;
inline constexpr uint32_t CommandTokenEndOfInput = 30, CommandTokenPeriod = 0x150016;
// The command number of a help request from a menu.
inline constexpr int32_t CommandMenuHelp = 3004;
// HostOnOffValue's answers.
inline constexpr int32_t OnOffOff = 4, OnOffOn = 5;

// The Explorer window's frame kind, its main control's classes (STYLE=1 takes the
// second), the events its loop passes over, and the caller's event hook.
inline constexpr uint32_t FrameKindExplorer = 14;
inline constexpr int32_t ClassNodeListMain = 0x2005, ClassNodeListStyle1 = 0x200e;
inline constexpr int32_t FrameEventIgnored1 = 1026, FrameEventIgnored2 = 1018;
using ExplorerEventHook = int32_t (*)(HostFrame* frame, int32_t event);

// Kinds of Explorer nodes.
enum ExplorerNodeKind : uint32_t {
  NodeKindLibraries = 1,
  NodeKindLibrary = 2,
  NodeKindCatalog = 3,
  NodeKindFilerefs = 5,
  NodeKindRegistryKey = 6,  // every item of the registry editor's tree
  NodeKindFavoriteItem = 7,
  NodeKindHostFolder = 14,
  NodeKindFavoriteFolder = 15,
};

// What the Explorer's list shows, as its control tells (NodeListCurrentKind): the deletes
// and renames of the selection act by it.
inline constexpr int64_t ContentKindFilerefs = 8, ContentKindHostFiles = 14, ContentKindFavorites = 15,
                         ContentKindRefused = 17;

// What an Explorer window opens on, from its caller or its option words; a library's and
// a catalog's root node is handed the kind too.
enum ExplorerWindowKind : int32_t {
  WindowKindLibraries = 1,  // every library: no option
  WindowKindLibrary = 2,    // LIB=
  WindowKindCatalog = 3,    // CAT=
  WindowKindFilerefs = 4,   // REFS
  WindowKindFiles = 5,      // FILES
  WindowKindFolder = 6,     // DIR=
  WindowKindModule = 7,     // DLL=, or a module's own window
  WindowKindSolutions = 8,  // SOLUTIONS, or KEY=
  WindowKindTable = 9,      // DAT=
  WindowKindExplorer = 10,  // EXPLORER
};

// The Explorer window's own bits in its frame's state word.
inline constexpr uint32_t ExplorerFlagBeep = 1;  // the host signals that nothing was done
inline constexpr uint32_t ExplorerFlagStatus = 4;

// Menu items of the Explorer window.
enum ExplorerMenuItem : int32_t {
  MenuSmallIcons = 2583,
  MenuLargeIcons = 2582,
  MenuList = 2584,
  MenuDetails = 2585,
};

// The object a library or catalog node shows.
// The view of a member or entry list (ExplorerView): what a drag from its rows reads.
enum DragRepresentation : int32_t {
  RepresentationTable = 0,    // one TABLE row
  RepresentationCatalog = 1,  // one CATALOG row
  RepresentationEntries = 2,  // rows of a catalog's entries
  RepresentationOthers = 3,   // any other selection of members
  RepresentationCount = 4,
};
struct NodeObject {
  ControlHandle* explorer;  // the Explorer control, whose status text (0x200c) shows hints
  HostOwner* owner;         // its pool serves drag records
  const char* representations[RepresentationCount];  // NUL-terminated
  uint8_t reserved[16];
  char libref[LibrefLength];  // blank padded
  int16_t catalogLength;
  char catalog[NameLength];
  uint8_t flag;  // nonzero: the object has options of its own
  uint8_t reserved2[5];
};
static_assert(offsetof(NodeObject, owner) == 8 && offsetof(NodeObject, representations) == 16);
static_assert(offsetof(NodeObject, libref) == 64 && offsetof(NodeObject, catalogLength) == 72);
static_assert(offsetof(NodeObject, catalog) == 74 && offsetof(NodeObject, flag) == 106);
static_assert(sizeof(NodeObject) == 112);

// The tree entry of a library or catalog node.
inline constexpr uint32_t NodeInfoLibrary = 1, NodeInfoCatalog = 2;
struct NodeEntry {
  uint32_t nodeKind;    // NodeInfoLibrary or NodeInfoCatalog
  char name[236];       // NUL-terminated
  const char* libref;   // catalog nodes: the catalog's 8-byte libref
};
static_assert(offsetof(NodeEntry, name) == 4 && offsetof(NodeEntry, libref) == 240 && sizeof(NodeEntry) == 248);

// The current node's record as the node classes hand it to the Explorer.  A host-folder
// node's record (HostFolderNodeData) shares the prefix: the entry at 8 (there a
// HostFolderEntry) and the kind at 32.
inline constexpr int32_t NodeKeyTextSize = 256;
struct NodeData {
  NodeObject* object;
  NodeEntry* entry;
  void* reserved16;
  uint32_t folderFlag;  // favourite items: nonzero a folder item, zero a command item
  uint32_t reserved28;
  uint32_t kind;
  uint32_t loaded;      // cleared to have the node read again
  uint32_t protection;  // library and catalog nodes: nonzero when protected
  uint32_t reserved44;
  char keyText[NodeKeyTextSize];  // favourite items: their registry key, NUL-terminated
};
static_assert(offsetof(NodeData, object) == 0 && offsetof(NodeData, entry) == 8);
static_assert(offsetof(NodeData, folderFlag) == 24 && offsetof(NodeData, kind) == 32);
static_assert(offsetof(NodeData, loaded) == 36 && offsetof(NodeData, protection) == 40);
static_assert(offsetof(NodeData, keyText) == 48);
