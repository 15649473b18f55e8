/*
 * Packs calls on the host's property tree and its list panes into attribute arrays in which
 * position carries much of the meaning, as many entries go with code 0. AddPropertyNodes puts
 * nodes and their callbacks into a tree; for a node's events, NodeListPane or PaneOf finds the
 * pane, AddPaneColumns gives it headings, and ShowRows turns label and value pairs into cells for
 * ShowCellRows. TextWidths stands apart and turns letter or cell counts into widths. The functions
 * keep no state between calls: their arrays are locals that live for one call.
 */
#include "properties/property_tree.h"

#include <algorithm>
#include <memory>

#include "module/composite_control.h"
#include "module/host_calls.h"
#include "host/sheet_messages.h"

namespace zolzu2 {

namespace {

// Refers to a node by address: the pointer travels in the integer value field, and the pointer
// field stays null.
ControlAttribute NodeRef(int16_t code, void* p) {
  return ControlAttribute{code, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

constexpr int32_t kNodeTextCapacity = 64;
constexpr int32_t kListPaneKind = 4;

}  // namespace

Status AddPropertyNodes(ControlHandle* tree, void* parent, const PropertyNodeSpec* nodes, int32_t count,
                        PropertyNodeCallback* page, PropertyNodeCallback* second, void* owner, bool select,
                        bool show, ControlHandle* selectIn) {
  if (!tree || count < 0 || (count > 0 && !nodes)) return StatusFailed;
  // Parallel arrays, entry i of each for node i. They get their full size here and do not grow, so
  // the addresses given to the host hold until this returns.
  std::vector<uint32_t> ids(static_cast<size_t>(count));
  std::vector<PropertyNodeDescriptor> descriptors(static_cast<size_t>(count));
  std::vector<void*> data(static_cast<size_t>(count));
  // Each message text has a heap buffer of its own, so a descriptor's pointer stays good when this
  // vector grows.
  std::vector<std::unique_ptr<char[]>> texts;
  for (int32_t i = 0; i < count; ++i) {
    const PropertyNodeSpec& n = nodes[i];
    int32_t length = static_cast<int32_t>(n.literal.size());
    const char* text = n.literal.data();
    if (n.literal.empty()) {
      texts.push_back(std::make_unique<char[]>(kNodeTextCapacity));
      length = MessageText(texts.back().get(), kNodeTextCapacity, n.text);
      text = texts.back().get();
    }
    // A node without text ends the add before a callback is made or the tree is touched, so there
    // is nothing to undo.
    if (length <= 0) return StatusFailed;
    ids[i] = n.id;
    descriptors[i] = PropertyNodeDescriptor{};
    descriptors[i].text = text;
    descriptors[i].textLength = static_cast<uint32_t>(length);
    descriptors[i].icon = n.icon;
    descriptors[i].icon2 = n.icon2;
    descriptors[i].flag = n.flag;
    data[i] = n.userData;
  }
  CallbackHandle pageCallback = nullptr, secondCallback = nullptr;
  // No nodes, no callbacks: nothing would ever give them back.
  const Status made = count == 0 ? 0 : second ? MakeCallback(second, &secondCallback, owner)
                              : MakeAnyArgumentsCallback(&DefaultMethodFail, &secondCallback, owner);
  // The second callback is made by now; the page's is made inside this test, and only if the
  // second one stands. On failure both go back together, as no node has taken them.
  if (count > 0 && (made != 0 || !secondCallback || MakeCallback(page, &pageCallback, owner) != 0 || !pageCallback)) {
    ReleaseCallbacks({&pageCallback, &secondCallback});
    return StatusFailed;
  }
  // Read by position: parent, ids, descriptors, user data, the page's callback, the second
  // callback, a 16-bit 0. The three arrays carry the same count.
  ControlAttribute add[] = {NodeRef(0, parent),
                            AttrArray(0, AttrIntArray, count, ids.data()),
                            AttrArray(0, AttrNodeRecords, count, descriptors.data()),
                            AttrArray(0, AttrNodeData, count, data.data()),
                            AttrPtr(0, pageCallback),
                            AttrPtr(0, secondCallback),
                            AttrI16(0, 0)};
  add[4].valueType = add[5].valueType = AttrCallback;
  // The handles go with the nodes from here on, and with their owner at the latest.
  if (ControlMethods(tree, prop::AddNodes, add, 7) != 0) return StatusFailed;
  // The first node is named by the address of its local descriptor, so this comes while the array
  // is alive. The answers are dropped: nodes once added count as success even if selecting fails.
  if (select && count > 0) {
    ControlAttribute current[] = {NodeRef(prop::CurrentNode, &descriptors[0])};
    ControlMethods(selectIn != nullptr ? selectIn : tree, prop::SelectNode, current, 1);
  }
  if (show && count > 0) {
    ControlAttribute shown[] = {NodeRef(prop::CurrentNode, &descriptors[0])};
    ControlMethods(tree, prop::ShowNode, shown, 1);
  }
  return 0;
}

ControlHandle* NodeListPane(ControlHandle* control, uint16_t key) {
  uint16_t keys[] = {key};
  // Entry 1 is the query that brings the pane back. Without a key three entries go; with one,
  // entry 2 becomes the key array, the option moves on to entry 3, and four go.
  ControlAttribute ask[] = {AttrInt(0, kListPaneKind), AttrQuery(0, AttrPointer), AttrI16(prop::PaneOption, 0),
                            AttrI16(prop::PaneOption, 0)};
  if (key != 0) ask[2] = AttrArray(prop::PaneKey, AttrFlags16, 1, keys);
  ControlMethods(control, prop::ListPaneOf, ask, key == 0 ? 3 : 4);
  return static_cast<ControlHandle*>(AttrValuePointer(ask[1]));
}

int32_t PaneWidth(ControlHandle* pane) {
  int32_t width = 0;
  ControlGetSize(pane, nullptr, nullptr, &width, nullptr);
  return width;
}

void AddPaneColumns(ControlHandle* pane, std::span<const PaneColumn> columns, int32_t headingCapacity) {
  // One buffer serves the headings in turn, so each add must be done with its text before the next
  // message overwrites it.
  auto heading = std::make_unique<char[]>(static_cast<size_t>(headingCapacity));
  for (const PaneColumn& c : columns) {
    const int32_t n = MessageText(heading.get(), headingCapacity, c.heading);
    ControlAttribute column[] = {AttrInt(0, -1),      AttrInt(0, std::max(c.width, 0)), AttrStr(0, heading.get(), n),
                                 AttrInt(0, c.style), AttrI16(0, c.flag),               AttrPtr(0, nullptr)};
    column[5].valueType = AttrCallback;
    ControlMethods(pane, ListAddColumn, column, 6);
  }
}

Status SetUpListPane(ControlHandle* control, int32_t headingCapacity) {
  ControlHandle* pane = NodeListPane(control);
  if (!pane) return 0;
  const int32_t width = PaneWidth(pane);
  // The value column takes the whole pane width beside the label's half: a pane of 300 gets
  // columns of 150 and 300.
  const PaneColumn columns[] = {{msg::PropertyColumn, width / 2, 0, 1}, {msg::ValueColumn, width, 0, 0}};
  AddPaneColumns(pane, columns, headingCapacity);
  return 0;
}

Status SetUpLabelValuePane(ControlHandle* control, int32_t headingCapacity) {
  // Set before the pane is looked up, so it holds even without a pane; SetUpPaneColumns looks
  // first and then leaves the option alone.
  ControlAttribute view = AttrInt(attr::ViewMode, 2);
  ControlSetAttributes(control, &view, 1);
  return SetUpListPane(control, headingCapacity);
}

ControlHandle* SetUpPaneColumns(ControlHandle* control, std::span<const PaneColumn> columns,
                                int32_t headingCapacity) {
  ControlHandle* pane = NodeListPane(control);
  if (!pane) return nullptr;
  ControlAttribute view = AttrInt(attr::ViewMode, 2);
  ControlSetAttributes(control, &view, 1);
  AddPaneColumns(pane, columns, headingCapacity);
  return pane;
}

Status ShowCellRows(ControlHandle* pane, std::span<TextItem* const> rows, uint32_t cellsPerRow,
                    std::span<const int32_t> images, bool clear) {
  if (!pane) return StatusFailed;
  // Clearing comes before the test for rows, so an empty list still empties the pane and answers
  // 0.
  if (clear) ControlMethods(pane, ListClearRows, nullptr, 0);
  if (rows.empty()) return 0;
  const auto n = static_cast<int64_t>(rows.size());
  // Images go to rows by index: three rows with the one image 7 show 7, 0, 0, and surplus images
  // are dropped.
  std::vector<int32_t> shown(rows.size(), 0);
  std::copy_n(images.begin(), std::min(images.size(), rows.size()), shown.begin());
  std::vector<void*> data(rows.size(), nullptr);
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, n, shown.data()),
                            AttrRowList(0, n, cellsPerRow, rows.data()),
                            AttrArray(0, AttrNodeData, n, data.data()), AttrArray(0, AttrFlags16, 0, nullptr)};
  return ControlMethods(pane, ListAddRows, add, 5);
}

TextWidths::TextWidths() {
  const DisplayRecord* display = HostDisplayContext();
  FontRecord font{};
  // Measuring needs a display with its font flag set and a font of nonzero width; otherwise cells
  // are counted, at width 0 when there is no display.
  measured_ = display && display->fontFlag != 0 && HostGetFont(-1, &font) == 0 && font.charWidth != 0;
  cell_ = display ? display->cellWidth : 0;
}

int32_t TextWidths::Of(int32_t letters, int32_t cells) const {
  if (measured_) {
    // A run of letters M as long as asked, measured in pieces the size of a line.
    static constexpr char kMs[] = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";
    constexpr int32_t kRun = sizeof kMs - 1;
    int64_t width = 0;
    // For kRun + 10 letters this measures kRun, then 10. The sum is kept in 64 bits and capped
    // below.
    for (int32_t left = std::max(letters, 0); left > 0; left -= kRun) width += std::max(HostTextWidth(kMs, std::min(left, kRun)), 0);
    return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
  }
  return static_cast<int32_t>(std::min<int64_t>(int64_t{std::max(cells, 0)} * cell_, INT32_MAX));
}

int32_t TextWidths::OfText(const char* text, int32_t length) const {
  if (measured_) return std::max(0, HostTextWidth(text, length));
  return static_cast<int32_t>(std::min<int64_t>(int64_t{std::max(length, 0)} * cell_, INT32_MAX));
}

PaneOfEvent PaneOf(ControlHandle* control) {
  // Each entry is judged by its own status, so a control that answers just one of the two still
  // yields that one.
  ControlAttribute ask[] = {AttrQuery(prop::ListPane, AttrPointer), AttrQuery(prop::Window, AttrPointer)};
  ControlGetAttributes(control, ask, 2);
  return PaneOfEvent{ask[0].status == 0 ? static_cast<ControlHandle*>(AttrValuePointer(ask[0])) : nullptr,
                     ask[1].status == 0 ? static_cast<HostFrame*>(AttrValuePointer(ask[1])) : nullptr};
}

Status ShowRows(ControlHandle* pane, const std::vector<PaneRow>& rows, bool clear) {
  std::vector<PropertyRow> cells(rows.size());
  std::vector<TextItem*> pointers(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    cells[i].label = TextItem{static_cast<uint32_t>(rows[i].label.size()), 0, rows[i].label.data()};
    cells[i].value = TextItem{static_cast<uint32_t>(rows[i].value.size()), 0, rows[i].value.data()};
    // A row is the address of its first cell; with two cells per row, the value must directly
    // follow the label in PropertyRow.
    pointers[i] = &cells[i].label;
  }
  return ShowCellRows(pane, pointers, 2, {}, clear);
}

}  // namespace zolzu2
