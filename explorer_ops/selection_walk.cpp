/*
 * Gives a walk over the Explorer's rows one way to read cells, whether they come from the list's
 * selection or from a single focus row. The WalkRows constructor settles which source applies, and
 * Cell then reads either through CellOf, which turns a missing row, column or text into an empty
 * cell. A CellText only points at the row's text, so it must not outlive it; FittingCell makes a
 * copy.
 */
#include "explorer_ops/selection_walk.h"

#include <cstring>

#include "explorer_ops/object_ops.h"
#include "host/key_events.h"
#include "host/nodes.h"

namespace zolzu2 {

ExplorerParts ReadExplorerParts(ControlHandle* control) {
  ExplorerParts p;
  if (!control) return p;
  ControlAttribute a[] = {AttrQuery(attr::NodeListView, AttrPointer), AttrQuery(attr::NodeListWindow, AttrPointer),
                          AttrQuery(attr::NodeListTree, AttrPointer), AttrQuery(attr::NodeListCurrentKind)};
  if (ControlGetAttributes(control, a, 4) != 0) return p;
  // Each attribute has its own status, so one that fails leaves only its own part null.
  auto pointer = [](const ControlAttribute& at) { return at.status == 0 ? AttrValuePointer(at) : nullptr; };
  p.list = static_cast<ControlHandle*>(pointer(a[0]));
  p.window = static_cast<HostFrame*>(pointer(a[1]));
  p.tree = pointer(a[2]);
  if (a[3].status == 0) p.contentKind = a[3].value;
  return p;
}

CellText CellOf(const TextItem* row, int64_t cells, int k) {
  if (!row || k < 0 || k >= cells || !row[k].text) return {};
  // The length is unsigned, so -1 must be caught here or it would widen to 4294967295 bytes.
  if (row[k].length == static_cast<uint32_t>(-1)) return {row[k].text, static_cast<int64_t>(std::strlen(row[k].text))};
  return {row[k].text, static_cast<int64_t>(row[k].length)};
}

WalkRows::WalkRows(ControlHandle* list, const ControlAttribute* focus)
    : rows_(list) {
  if (focus && focus->pointer) {
    focus_ = static_cast<const TextItem*>(focus->pointer);
    // A focus attribute without a positive cell count is taken to have ContentViewItemCells cells.
    focusCells_ = focus->value > 0 ? focus->value : ContentViewItemCells;
  }
}

CellText WalkRows::Cell(int64_t row, int k) const {
  if (focus_) return row == 0 ? CellOf(focus_, focusCells_, k) : CellText{};
  return CellOf(rows_.Row(row), rows_.cells(), k);
}

void ShowStatusLine(ControlHandle* control, HostFrame* window, const char* text, int32_t length) {
  ControlAttribute a = AttrStr(attr::NodeListText3, text, length);
  ControlSetAttributes(control, &a, 1);
  window->state |= ExplorerFlagStatus;
  HostWindowUpdate(window);
}

std::optional<std::string> FittingCell(const CellText& cell, int64_t capacity) {
  // The terminator needs a byte as well: a capacity of 9 takes 8 characters and refuses 9.
  if (cell.length < 0 || cell.length >= capacity) return std::nullopt;
  return cell.str();
}

}  // namespace zolzu2
