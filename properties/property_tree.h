// The protocol of the host's property tree as every page speaks it: nodes added with
// their callbacks, a node's list pane set up with two columns, and rows filled in one call.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/messages.h"
#include "host/properties.h"

namespace zolzu2 {

struct PropertyNodeSpec {
  uint32_t id;
  msg::MessageId text;
  uint32_t icon;
  uint32_t icon2;
  uint32_t flag;
  void* userData;
  std::string_view literal{};  // when not empty, the node's text in place of the message
};

// Adds the nodes under the parent (null: at the top) with the two callbacks, which are
// made for the owner; a null second callback answers StatusFailed to everything.  With
// `select`, the first node becomes the current one; with `show`, the tree shows it too.
// No nodes at all is an add of none.  Answers StatusFailed when a text, a callback or the
// host's answer fails.
Status AddPropertyNodes(ControlHandle* tree, void* parent, const PropertyNodeSpec* nodes, int32_t count,
                        PropertyNodeCallback* page, PropertyNodeCallback* second, void* owner, bool select,
                        bool show = false);

// Event NodeSetUp: the node's list pane gets its two columns, label and value, the first
// half the pane's width.  Answers 0; a heading that cannot be had ends it early.
Status SetUpListPane(ControlHandle* control, int32_t headingCapacity);

// What a fill needs of the control that raised the event; null where it answers none.
struct PaneOfEvent {
  ControlHandle* pane;
  HostFrame* window;
};
PaneOfEvent PaneOf(ControlHandle* control);

// One row: label and value as the page holds them; the host copies both.
struct PaneRow {
  std::string_view label;
  std::string_view value;
};
// Replaces the pane's rows with these (Methods 3, then one Methods 1).
Status ShowRows(ControlHandle* pane, const std::vector<PaneRow>& rows);

}  // namespace zolzu2
