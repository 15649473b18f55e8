// The node-list control: a composite of a label, an outline list, the host's node tree and
// an optional content view.  Node classes fill it and hear of selection, removal and view
// events through node messages and NodeEvents; its record lives in the window's pool.
#pragma once
#include <cstdint>

#include "host/nodes.h"
#include "explorer/node_list_outline.h"
#include "module/composite_control.h"

namespace zolzu2 {

struct PoolText {
  char* text;
  uint32_t length;
  uint32_t reserved;
};

// A name list of the control: 8-byte blank-padded names.
struct NameList {
  char (*names)[8];
  int32_t count;  // negative when the caller gave a negative count
  int32_t reserved;
};

// A 42-byte record of list 8235.
struct NodeListRecord42 {
  char first[8];
  char second[32];
  int16_t word;
};
static_assert(sizeof(NodeListRecord42) == 42);

inline constexpr int32_t kNodeNameBuffer = 256;
inline constexpr int32_t kOutlineTextBuffer = 1024;

enum NodeListNames { Names8218, Names8216, Names8234, Names8215, Names8219, Names8236, NameListCount };

struct NodeListControl {
  CompositeCore core;  // pool, own handle, creating flag, method table
  ControlGeometry at;
  int32_t attr0;
  int32_t attr61;
  uint32_t split;
  uint32_t titleFlag;
  ControlHandle* tree;
  ControlHandle* view;
  ControlHandle* label;
  ControlHandle* outline;
  PoolText texts[3];  // 8202, 8203, 8204
  uint32_t bandHeight;
  uint32_t geometryChanged;
  HostWindow* parent;  // handed to the create routine
  HostFrame* window;   // the parent's frame: message line, menu items, state word
  NodeExtension* current;
  CallbackHandle client;
  int32_t viewClass;  // -1: no view
  uint32_t messageLineFlag;
  void* attr26;
  uint32_t attr8237;
  uint32_t viewMode;
  NameList names[NameListCount];
  NodeListRecord42* records;
  int32_t recordCount;
  uint32_t treeShown;   // 8250: 0 leaves the tree out of the layout
  int64_t hostNodeResult;
  HostListener* listener;
  NodeSubscription* subscriptions;
  uint16_t refresh;
  uint16_t reserved0;
  uint32_t childShown;  // 8256
  uint32_t dispatching;
  uint32_t destroyPending;  // Destroy asked for while the pump dispatched
  TextItem* nameAnswer;     // the entries handed out for 8236
  OutlineModel* outlineModel;  // made with the first node; null: every add refills the outline
  bool outlineStale;           // nodes left the tree since the outline was filled
  bool waiting;                // the window waits for its next event (NodeListWaits)
  NodeRecord currentCopy;
  char currentName[kNodeNameBuffer];
  CallbackHandle treeEvents;
  CallbackHandle viewEvents;
  CallbackHandle outlineEvents;
};

// Messages of the control (its Methods slot).
Status NodeListControlMethods(ControlHandle* control, int32_t message, ControlAttribute* list, int32_t count);
// One outline entry: 4 blanks a level and the name, at most kOutlineTextBuffer bytes.
int64_t NodeListOutlineText(char* out, int32_t depth, const NodeRecord* node);
// Fills the outline list from a chain of nodes at a depth (0: the top level, no blanks).
Status NodeListFillOutline(NodeListControl* self, NodeRecord* chain, int32_t depth);
// A node's 1-based entry in the outline list (0: none), kept in its extension too.
uint32_t NodeListOutlinePosition(NodeListControl* self, NodeExtension* node);
// The node whose entry is at a position, searched from the first top-level node.
NodeRecord* NodeListNodeAt(NodeListControl* self, NodeRecord* first, uint32_t position);
// The tree changed in a way the outline model does not follow: every extension gets its
// position written and the next add refills the outline.
void NodeListForgetOutline(NodeListControl* self);
// Fills the outline anew when nodes left the tree since it was last filled, its selection
// on the current node; the window does this before it waits, so that a delete of many
// nodes refills it once.
void NodeListSettleOutline(ControlHandle* control);
// The window waits for its next event, or stops waiting.  While it waits, the host may
// take nodes out of the tree on its own (a library's catalogs that another window or
// session removed): the outline follows each at once, as no event of the window's will
// settle it before the user sees it.
void NodeListWaits(ControlHandle* control, bool waiting);
// Drops a subscription: only marked while the pump dispatches.
Status NodeListRemoveSubscription(NodeListControl* self, NodeSubscription* entry, bool releaseFunction);
// The event callbacks of the children.
Status NodeListTreeEvent(ControlHandle* child, ControlEvent* event, ControlAttribute* list, int32_t count);
Status NodeListViewEvent(ControlHandle* child, ControlEvent* event, ControlAttribute* list, int32_t count);
Status NodeListOutlineEvent(ControlHandle* child, ControlEvent* event, ControlAttribute* list, int32_t count);

inline NodeListControl* NodeListOf(ControlHandle* control) { return InstanceOf<NodeListControl>(control); }
inline NodeEvent* AsNodeEvent(ControlEvent* event) { return reinterpret_cast<NodeEvent*>(event); }
inline ControlAttribute NodeArg(uint32_t type, const void* p) {
  return ControlAttribute{0, 0, type, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}
inline NodeRecord* NodeValue(const ControlAttribute& a) { return static_cast<NodeRecord*>(AttrValuePointer(a)); }

}  // namespace zolzu2
