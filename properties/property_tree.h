// The protocol of the host's property tree as every page speaks it: nodes added with
// their callbacks, a node's list pane set up with two columns, and rows filled in one call.
#pragma once
#include <cstdint>
#include <span>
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
// `select`, the first node becomes the current one, told to `selectIn` when given (the
// control's tree of nodes) and else to the control; with `show`, the control shows it too.
// No nodes at all is an add of none.  Answers StatusFailed when a text, a callback or the
// host's answer fails.
Status AddPropertyNodes(ControlHandle* tree, void* parent, const PropertyNodeSpec* nodes, int32_t count,
                        PropertyNodeCallback* page, PropertyNodeCallback* second, void* owner, bool select,
                        bool show = false, ControlHandle* selectIn = nullptr);

// A column of a tab's list pane.
struct PaneColumn {
  msg::MessageId heading;
  int32_t width;
  int32_t style;
  int16_t flag;
};
// The node's list pane of the control that raised the event (with `key` passed on when it
// is not 0); null when the tree has none.  Its width in the host's unit.
ControlHandle* NodeListPane(ControlHandle* control, uint16_t key = 0);
int32_t PaneWidth(ControlHandle* pane);
// Adds the columns at the pane's end, a negative width as 0.
void AddPaneColumns(ControlHandle* pane, std::span<const PaneColumn> columns, int32_t headingCapacity);

// Event NodeSetUp: the node's list pane gets its two columns, label and value, the first
// half the pane's width.  Answers 0.
Status SetUpListPane(ControlHandle* control, int32_t headingCapacity);
// The same, with the property tree's list option (attribute 105) set to 2 first.
Status SetUpLabelValuePane(ControlHandle* control, int32_t headingCapacity);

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
// Replaces the pane's rows with these (Methods 3, then one Methods 1); with `clear` false
// adds them to a pane its fill already cleared.
Status ShowRows(ControlHandle* pane, const std::vector<PaneRow>& rows, bool clear = true);

// Event NodeSetUp for a pane of these columns: the list option (attribute 105) set to 2,
// the columns added at the end.  The pane; null when the tree has none.
ControlHandle* SetUpPaneColumns(ControlHandle* control, std::span<const PaneColumn> columns,
                                int32_t headingCapacity);

// Replaces the pane's rows with rows of `cellsPerRow` cells each (Methods 3, then one
// Methods 1 unless there are none), with their images (missing ones 0); the host copies
// the texts.  With `clear` false the rows are only added.
Status ShowCellRows(ControlHandle* pane, std::span<TextItem* const> rows, uint32_t cellsPerRow,
                    std::span<const int32_t> images = {}, bool clear = true);

// Column widths in the display's terms: with a measured font the width of `letters`
// letters M, else `cells` character cells.
class TextWidths {
 public:
  TextWidths();
  int32_t Of(int32_t letters, int32_t cells) const;
  // A text's width: measured, else its length in cells.
  int32_t OfText(const char* text, int32_t length) const;
  bool measured() const { return measured_; }

 private:
  bool measured_ = false;
  int32_t cell_ = 0;
};

}  // namespace zolzu2
