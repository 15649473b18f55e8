// The property pages and the host's property-tree control (class 8206) that each page
// fills: attribute codes, messages, the records exchanged and the node callbacks' shape.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/records.h"
#include "host/windows.h"

namespace zolzu2::prop {

// ---- the pages (classes 8200 to 8203) ----
inline constexpr int16_t Libref = 8241;  // also the file reference's name, at creation
inline constexpr int16_t MemberName = 8242;
inline constexpr int16_t EntryName = 8243;
inline constexpr int16_t Type = 8244;
inline constexpr int16_t InnerControl = 8249;  // the page's property tree
inline constexpr int16_t BrowseOnly = 8251;

// ---- the property tree ----
inline constexpr int16_t Window = 8193;       // the window that holds the control
inline constexpr int16_t ListPane = 8199;     // the current node's list pane
inline constexpr int16_t Tree = 8200;         // the tree of nodes
inline constexpr int16_t PaneTitle = 8203;    // the list pane's title, set in both
inline constexpr int16_t PaneTitleAlt = 8204;
inline constexpr int16_t NotifyObject = 8245;
inline constexpr int16_t FirstControl = 8252;  // the control a dialog's focus starts on
inline constexpr int16_t CurrentNode = 88;     // the current node's descriptor (type 26)
inline constexpr int16_t PaneKey = 103;        // a key the list pane passes on (type 20)
inline constexpr int16_t PaneOption = 127;

// Methods messages of the property tree.
inline constexpr int32_t AddNodes = 8192;
inline constexpr int32_t SelectNode = 46;
inline constexpr int32_t ShowNode = 24;
inline constexpr int32_t Header = 8211;
inline constexpr int32_t ListPaneOf = 8193;  // (9: 4) (15: out) [(103, 20: keys)] (127, 18: 0)
inline constexpr int32_t Refill = 9;         // the current node fills again
inline constexpr int32_t Command = 8194;     // a command the dialog passes on
inline constexpr int32_t FileChange = 8204;
// Messages of the tree of nodes (attribute Tree).
inline constexpr int32_t DropChildren = 21;
inline constexpr int32_t ChildByText = 38;  // (26 parent) (24 text) (9: 2) (8: 0) (26 out: the node)

// Messages of a list pane beyond the host lists' own.
inline constexpr int32_t PaneFind = 11;         // (9 out: the row found) (9: 1) (24: the text)
inline constexpr int32_t PaneReadColumn = 39;   // (9: column, from 1) (9 out: width) (24 out: heading) ...
inline constexpr int32_t PaneSetColumn = 40;    // (9: column) (9: width, -1 unchanged) (24: heading, none unchanged) ...
inline constexpr int16_t PaneTopRow = 80;

// Node events (the page callback) and row events (the second callback).
enum NodeEventCode : uint32_t {
  NodeFill = 1,
  NodeExpand = 4,
  NodeGone = 8,
  NodeSetUp = 8192,
  NodeReset = 8193,
  RowPopup = 5,
  RowAct = 9,
  RowKey = 15,
};

}  // namespace zolzu2::prop

// The tabbed property sheets: objects of other host modules made by module name, the
// attributes they take and the messages they answer.
namespace zolzu2::sheet {

inline constexpr char ButtonModule[] = "ZOLZCOPB";
inline constexpr char TabsModule[] = "ZOLZTABR";
inline constexpr char ContainerModule[] = "ZOLZCSIZ";

inline constexpr int16_t PageModule = 43;     // the page a container holds (24)
inline constexpr int16_t Wide = 118;          // a button sizes itself to its label (18)
inline constexpr int16_t Default = 119;       // the default button (9)
inline constexpr int16_t DataSetTabs = 60;    // the tab control of a data set (9): 3
inline constexpr int16_t FocusNext = 8266;    // the next object of the focus ring (15)
inline constexpr int16_t FocusPrevious = 8267;
inline constexpr int16_t TableHandle = 8242;  // an open table's handle (15), in and out
inline constexpr int16_t MemberText = 8243;   // "libref.name.type" (24)
inline constexpr int16_t FilerefName = 8247;  // 8 characters (24)
inline constexpr int16_t ModeText = 8251;     // 'E' update, 'B' browse (25)
inline constexpr int16_t OkButton = 8276;     // (15)
inline constexpr int16_t HostPath = 8283;     // (24), length 0 for none
inline constexpr int16_t FullHeight = 8320;   // (18): 1

// Messages of the tab control; 8225 and 8230 go on to the pages in tab order.
inline constexpr int32_t AddTab = 8224;  // six entries of code 0, then the page's coded ones
inline constexpr int32_t Apply = 8225;
inline constexpr int32_t CanApply = 8230;  // nonzero: a page refuses, the window stays

inline constexpr uint32_t AttrObjectOut = 31;  // the new tab's object goes here

}  // namespace zolzu2::sheet

// A node to add: the host copies the text.  The host writes the node's reference into
// `node` when it adds it; the rest of the record is the caller's, zero where unused.
struct PropertyNodeDescriptor {
  void* node;
  uint8_t reserved0[24];
  const char* text;
  uint32_t textLength;
  uint32_t icon;
  uint8_t reserved1[8];
  uint32_t icon2;
  uint8_t reserved2[52];
  uint32_t flag;
  uint8_t reserved3[12];
};
static_assert(sizeof(PropertyNodeDescriptor) == 128);
static_assert(offsetof(PropertyNodeDescriptor, text) == 0x20 && offsetof(PropertyNodeDescriptor, textLength) == 0x28);
static_assert(offsetof(PropertyNodeDescriptor, icon) == 0x2c && offsetof(PropertyNodeDescriptor, icon2) == 0x38);
static_assert(offsetof(PropertyNodeDescriptor, flag) == 0x70);

// One row of a list pane: the label cell, then the value cell.  The host copies the texts.
struct PropertyRow {
  TextItem label;
  TextItem value;
};
static_assert(sizeof(PropertyRow) == 32 && offsetof(PropertyRow, value) == 16);

// What a node callback receives.
struct PageEvent {
  uint32_t code;  // prop::NodeEventCode
  uint32_t reserved0;
  void* record;  // RowAct: the host's record of the act, whose word at RowActMarkOffset a page marks
  uint32_t key;  // RowKey: the key pressed
  uint32_t reserved2;
  uint64_t reserved3;
  void* userData;  // what the page gave with the node
};
// A page that takes no action on a row marks the act in bit 0 of this word of `record`.
inline constexpr size_t RowActMarkOffset = 64;
static_assert(sizeof(PageEvent) == 40 && offsetof(PageEvent, key) == 16 && offsetof(PageEvent, userData) == 0x20);

// The event's data record: for NodeExpand, the host's reference of the node expanded.
struct PageEventData {
  uint64_t reserved[2];
  void* node;
};
static_assert(offsetof(PageEventData, node) == 0x10);

// A node's page callback and second callback: (the property tree, the event, its data).
using PropertyNodeCallback = Status(ControlHandle* control, PageEvent* event, PageEventData* data);
