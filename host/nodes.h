// Nodes of the host's tree control as node classes hand them over, the node-list control's
// records of them, the events node handlers receive, the host's event bus, and the
// callback shapes that are not control events.  Offsets are pinned: node classes, the
// tree and the sorts read the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/callbacks.h"
#include "host/records.h"
#include "host/status.h"

struct NodeExtension;
struct NodeSubscription;

// ---- the tree's node ---------------------------------------------------------------------

// One node as the tree keeps it.  Name and length sit where NamedRecord has them, so the
// name sorts order node records too.
struct NodeRecord {
  NodeRecord* prev;        // sibling chain, doubly linked
  NodeRecord* next;
  NodeRecord* firstChild;
  NodeRecord* parent;      // the tree's word
  char* name;              // not terminated
  int32_t length;
  int32_t openIcon;
  int32_t closedIcon;
  uint32_t reserved0;
  void* nodeData;          // the node class's word, moved into the extension on insert
  void* item;              // the tree's item handle, written while it inserts the node
  int32_t flagA;
  int32_t flagB;
  NodeExtension* extension;  // the node-list control's record of the node
  uint64_t expanded;  // the tree's word: nonzero once the node was expanded
  uint64_t treeWords[2];
  int32_t state;        // words the tree reads on a change; -1 there means unchanged
  int32_t overlayIcon;
  int32_t selectedIcon;
  uint32_t reserved1;
};
static_assert(sizeof(NodeRecord) == 128);
static_assert(offsetof(NodeRecord, next) == 8 && offsetof(NodeRecord, firstChild) == 16);
static_assert(offsetof(NodeRecord, parent) == 24);
static_assert(offsetof(NodeRecord, name) == 32 && offsetof(NodeRecord, length) == 40);
static_assert(offsetof(NodeRecord, openIcon) == 44 && offsetof(NodeRecord, closedIcon) == 48);
static_assert(offsetof(NodeRecord, nodeData) == 56 && offsetof(NodeRecord, item) == 64);
static_assert(offsetof(NodeRecord, flagA) == 72 && offsetof(NodeRecord, flagB) == 76);
static_assert(offsetof(NodeRecord, extension) == 80 && offsetof(NodeRecord, expanded) == 88);
static_assert(offsetof(NodeRecord, state) == 112 && offsetof(NodeRecord, overlayIcon) == 116);
static_assert(offsetof(NodeRecord, selectedIcon) == 120);
static_assert(offsetof(NodeRecord, name) == offsetof(NamedRecord, text));
static_assert(offsetof(NodeRecord, length) == offsetof(NamedRecord, length));

inline constexpr int32_t NodeWordUnchanged = -1;

// ---- the node-list control's records ------------------------------------------------------

// The control's record of one node.
struct NodeExtension {
  uint64_t nodeData;
  CallbackHandle nodeHandler;
  CallbackHandle viewHandler;
  uint32_t nodeKind;  // moving between nodes of one kind does not tell the handlers
  uint32_t reserved0;
  NodeRecord* node;
  MemoryPool* ownerPool;
  NodeSubscription* subscription;  // the latest made for the node
  uint32_t outlinePosition;        // 1-based entry of the outline list
  uint32_t reserved1;
};
static_assert(sizeof(NodeExtension) == 64);
static_assert(offsetof(NodeExtension, nodeHandler) == 8 && offsetof(NodeExtension, viewHandler) == 16);
static_assert(offsetof(NodeExtension, nodeKind) == 24 && offsetof(NodeExtension, node) == 32);
static_assert(offsetof(NodeExtension, ownerPool) == 40 && offsetof(NodeExtension, subscription) == 48);
static_assert(offsetof(NodeExtension, outlinePosition) == 56);

// What node handlers and view handlers receive.  It begins with a ControlEvent, so a
// control event callback reads kind and attribute 26 from it as from any control event.
struct NodeEvent {
  uint32_t kind;
  uint32_t reserved0;
  void* parent;    // the control's parent; the host's children put their attribute 26 here
  int64_t value;   // the child's event value
  int64_t word;
  uint64_t nodeData;
  int64_t word2;
  ControlHandle* control;
};
static_assert(sizeof(NodeEvent) == 56);
static_assert(offsetof(NodeEvent, parent) == offsetof(ControlEvent, data));
static_assert(offsetof(NodeEvent, value) == offsetof(ControlEvent, value));
static_assert(offsetof(NodeEvent, nodeData) == 32 && offsetof(NodeEvent, control) == 48);

// ---- the host's event bus ------------------------------------------------------------------

// What a post says it is about: three words that subscriptions mask.
struct InterestRecord {
  uint32_t word[3];
};
static_assert(sizeof(InterestRecord) == 12);

// One delivered event; its data and header stay the host's until the next HostEventNext.
struct BusEvent {
  uint32_t serial;  // counts posts of the session
  uint32_t length;  // of the data
  const void* data;
};
static_assert(sizeof(BusEvent) == 16 && offsetof(BusEvent, data) == 8);

// A listener of the event bus; only the host reads it.
struct HostListener;

// A subscription function: (control, event, the post's header, data, data length, user
// data).  The DISK entry handler has this shape too.
using SubscriptionFunction = Status(ControlHandle* control, const BusEvent* event, const InterestRecord* header,
                                    int64_t a, int64_t b, uint64_t userData);

// One entry of the node-list control's subscription list.
struct NodeSubscription {
  CallbackHandle function;  // a SubscriptionFunction
  uint64_t userData;
  uint32_t mask[3];
  uint32_t reserved0;
  NodeSubscription* next;
  NodeSubscription* prev;
  uint32_t deleted;  // marked while the pump runs; freed after it
  uint32_t reserved1;
  NodeExtension* owner;
};
static_assert(sizeof(NodeSubscription) == 64);
static_assert(offsetof(NodeSubscription, userData) == 8 && offsetof(NodeSubscription, mask) == 16);
static_assert(offsetof(NodeSubscription, next) == 32 && offsetof(NodeSubscription, prev) == 40);
static_assert(offsetof(NodeSubscription, deleted) == 48 && offsetof(NodeSubscription, owner) == 56);

// Whether a post's header passes one set of masks: word 0 must share a bit with mask 0;
// masks 1 and 2 count only when set.
constexpr bool InterestPasses(const InterestRecord& header, const uint32_t (&mask)[3]) {
  return (header.word[0] & mask[0]) != 0 && (mask[1] == 0 || (header.word[1] & mask[1]) != 0) &&
         (mask[2] == 0 || (header.word[2] & mask[2]) != 0);
}

// ---- callbacks of the tree and lists -------------------------------------------------------

// The tree's find-compare routine (message 38, type 8): 1 when the item's text matches.
using TreeFindCompare = int32_t(void* item, const char* text, int32_t length);
// An item callback of a tree or list item: (message, item, control).
using ItemCallback = Status(int32_t message, void* item, ControlHandle* control);
// What an item callback hears while a drag is under way (message, item, control).
enum ItemDragMessage : int32_t {
  DragDataWanted = 1,  // the source sets its data as item attribute 24
  DragOver = 2,        // the pointer is over the item
  DragLeft = 3,        // the hint ends: the pointer left
  DragDropped = 4,     // the hint ends: the data was dropped on the item
  DragEnded = 5,       // the drag is over (at the source)
  DragStarts = 6,      // a drag starts from the item
  DragCancelled = 7,   // the hint ends: the user gave the drag up
};
// Item attributes of a drag: what a source offers (13, texts), what a target accepts (4,
// texts), the source's allowed operations (14), its data (24), and at the target the
// operation chosen (22: 1 move, 2 copy) and the representation the drop uses (21).
inline constexpr int16_t ItemAccepts = 4, ItemOffers = 13, ItemOperations = 14, ItemDropRepresentation = 21,
                         ItemDropOperation = 22, ItemDragData = 24;
inline constexpr int64_t DropMove = 1, DropCopy = 2;
// The window whose message line shows a drag's hints (item attribute 6, a pointer).
inline constexpr int16_t ItemHintWindow = 6;
// What a source lets the drop do with its data (item attribute 14).
inline constexpr int64_t DragAllowsNothing = 0, DragAllowsCopy = 2, DragAllowsCopyOrMove = 3;
// One buffer of a drag's data (item attribute 24, value type 16: a count and an array of
// these).  A member or entry drag hands over one buffer of LibraryItemRefs; a file drag one
// buffer per path, its bytes without a terminator.
struct DndBuffer {
  uint64_t reserved;
  uint64_t byteCount;  // a 32-bit count in an 8-byte word
  void* data;
};
static_assert(sizeof(DndBuffer) == 24 && offsetof(DndBuffer, byteCount) == 8 && offsetof(DndBuffer, data) == 16);
inline constexpr uint32_t AttrBufferList = 16;  // item attribute 24's value type
// The representation of host paths.
inline constexpr char DragRepresentationFile[] = "_DND_FILE";
// A drag-and-drop transfer callback: (control, item, attributes of the transfer, count).
using TransferCallback = Status(ControlHandle* control, void* item, ControlAttribute* list, int32_t count);
// The window manager's check of an executive window number (the command's argument is
// current): 0 with *out a u32 of the session pool holding the number, 1 when handled, 2
// to open a new executive window.
using ExecutiveCheck = int32_t(uint32_t** out);
inline constexpr int32_t ExecutiveCheckNumber = 0, ExecutiveCheckHandled = 1, ExecutiveCheckOpen = 2;
// A sibling routine reached by name (node message 0x2014): (control, object, list, count).
using SiblingRoutine = Status(ControlHandle* control, int64_t object, ControlAttribute* list, int32_t count);
// A node handler or view handler: (the node-list control, the event, its list, count).
using NodeHandler = Status(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
// A node-class routine and the host's node services: (control, list, count).
using NodeClassRoutine = Status(ControlHandle* control, ControlAttribute* list, int32_t count);

// ---- numbers -------------------------------------------------------------------------------

// The node-list control's class numbers: 0x200e is treated through the same protocol.
inline constexpr int32_t ClassNodeListAlt = 0x200e;

// Node messages of the node-list control (its Methods).
enum NodeMessage : int32_t {
  NodeAdd = 0x2000,
  NodeReplaceView = 0x2001,
  NodeNotifyCurrent = 0x2002,  // hand the current command to the current node
  NodeDataOf = 0x2003,
  NodeRootLibraries = 0x2004,  // the host's roots of the session: libraries and more
  NodeSiblingOfControl = 0x2005,  // the sibling's list routine builds the node (Solutions root)
  NodeCurrentData = 0x2007,
  NodeRegistryOpen = 0x2008,
  NodeHost2009 = 0x2009,
  NodeSubscribe = 0x200b,
  NodePumpEvents = 0x200c,
  NodeRootFilerefs = 0x200d,  // file references
  NodeHost200E = 0x200e,
  NodeHostFolderInit = 0x2010,
  NodeFavoriteInit = 0x2011,
  NodeRegistryKey = 0x2012,
  NodeRootLibrary = 0x2013,  // the root of LIB= or CAT=
  NodeRoutineByName = 0x2014,  // also the root of a module's routine (MOD=)
  NodeRootExplorer = 0x2015,  // the Explorer's own roots
  NodeRootDataSet = 0x2016,  // one data set; the tree builds it
  NodeRootFiles = 0x2017,  // the host's files (FILES)
  NodeHostFolderInitKeepCase = 0x201c,
  NodeMessageFirst = 0x2000,
  NodeMessageLast = 0x201c,
};

// The init of a host-folder node that keeps the case of names is handed no count: it reads
// exactly these attribute entries (parent, name, path, shared root).
inline constexpr int32_t KeepCaseFolderInitEntries = 4;

// Events the node-list control makes itself.
enum NodeEventKind : uint32_t {
  NodeBecameCurrent = 0x2000,
  NodeLeftCurrent = 0x2001,
  NodeNotified = 0x2002,
};

// An answer entry whose status says it must be given back (CleanupResources); also a node
// handler's answer to kind 8 that lets the control release the node's handles.
inline constexpr Status AnswerToRelease = StatusListReturned;
inline constexpr Status NodeReleaseHandles = AnswerToRelease;
// The tree's answer to a find that handed out a node to give back (method 10).
inline constexpr Status TreeFoundNode = StatusAttributesIgnored;

// Messages of the host's tree control (class 6).
enum TreeMessage : int32_t {
  TreeClear = 3,
  TreeInsert = 6,  // {26 parent or before}, {26 first of a chain}, {9 where}
  TreeDelete = 7,
  TreePopupMenu = 8,  // as a list's: the six entries of ListPopupMenu
  TreeRefresh = 9,  // the node-list control redisplays its view
  TreePrepare = 21,
  TreeRemoveChildren = 21,  // what 21 does: the node's children go, and it is collapsed
  TreeChildByName = 22,
  TreeParentOrTop = 23,
  TreeExpand = 24,
  TreeItemNode = 26,
  TreeChange = 27,
  TreeFirstChild = 28,
  TreeNextSibling = 29,
  TreePrevSibling = 30,
  TreeFind = 38,
  TreeRename = 41,
  TreeMayEditItem = 43,    // {26 item}: answers 1 when the item's label may be changed, else 0
  TreeMayEditLabels = 45,  // {integer 0}: answers 1 while the tree's labels may be changed
  TreeSelect = 46,
  TreeRootDataSet = NodeRootDataSet,
  TreeHost2025 = 0x2025,
};
// Where message 6 inserts.
inline constexpr int64_t TreeInsertBefore = 0, TreeInsertLast = 3;
// Scopes of message 38.
inline constexpr int64_t TreeFindTop = 0, TreeFindChildren = 2;

// Kinds of tree and list events as the node-list control passes them on.
enum TreeEventKind : uint32_t {
  TreeEventSelected = 1,
  TreeEventExpanded = 4,
  TreeEventMenu = 5,
  TreeEventResized = 6,
  TreeEventNode7 = 7,  // passed to the node's handler as it comes; no handler acts on it
  TreeEventRemoved = 8,
  TreeEventDrop = 10,
  TreeEventKey = 15,  // the character first, the node (tree) or row (view) second
  TreeEventLabelEdit = 20,
  TreeEventRenamed = 21,
  TreeEventProperties = 32,
  ListEventDeleteKey = 19,
  ListEventUp = 28,
};

// Attribute codes of the tree, the lists and the node-list control.
namespace zolzu2::attr {
inline constexpr int16_t TitleText = 44;
inline constexpr int16_t TreeLines = 81;
inline constexpr int16_t TopNode = 86;      // the tree's first top-level node
inline constexpr int16_t CurrentNode = 88;  // the tree's current node (give the answer back)
inline constexpr int16_t ListLook = 82;
inline constexpr int16_t DragText = 103;
inline constexpr int16_t TreeButtons = 116;
inline constexpr int16_t NodeListParent = 8192;
inline constexpr int16_t NodeListWindow = 8193;
inline constexpr int16_t NodeListViewClass = 8198;
inline constexpr int16_t NodeListView = 8199;
inline constexpr int16_t NodeListTree = 8200;
inline constexpr int16_t NodeListTitleFlag = 8201;
inline constexpr int16_t NodeListText1 = 8202;
inline constexpr int16_t NodeListText2 = 8203;
inline constexpr int16_t NodeListText3 = 8204;
inline constexpr int16_t NodeListNames8215 = 8215;
inline constexpr int16_t NodeListNames8216 = 8216;
inline constexpr int16_t NodeListNames8218 = 8218;
inline constexpr int16_t NodeListNames8219 = 8219;
inline constexpr int16_t NodeListSplit = 8226;
inline constexpr int16_t NodeListMessageLine = 8233;
inline constexpr int16_t NodeListNames8234 = 8234;
inline constexpr int16_t NodeListRecords = 8235;
inline constexpr int16_t NodeListNames8236 = 8236;
inline constexpr int16_t NodeListKept8237 = 8237;
inline constexpr int16_t NodeListListener = 8245;  // 0x2035
inline constexpr int16_t NodeListRefresh = 8246;   // 0x2036
inline constexpr int16_t NodeListTreeShown = 8250;   // 0x203a
inline constexpr int16_t NodeListOutline = 8252;
inline constexpr int16_t NodeListCurrentKind = 8253;  // 0x203d
inline constexpr int16_t NodeListChildShown = 8256;  // 0x2040
inline constexpr int16_t NodeListQuiet = 8259;        // 0x2043: unknown words fail without a message
inline constexpr int16_t NodeListFocusTarget = 8260;  // 0x2044
inline constexpr int16_t NodeListFlag2068 = 8296;     // 0x2068
inline constexpr int16_t NodeListFlag206a = 8298;     // 0x206a
inline constexpr int16_t NodeListDestroying = 8312;   // 0x2078: set before the host destroys the control
}  // namespace zolzu2::attr
