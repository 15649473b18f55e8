// What the node-list control tells the editor about the value list's rows: a row was
// selected, double-clicked or right-clicked, or a value's label was edited.  A subkey row
// opens its key in the tree; a value row opens the value's editor.
#include <algorithm>
#include <span>

#include "host/messages.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

// Greyed when the row selected is none or a subkey, or the key's registry is read-only.
constexpr int32_t kReadOnlyRowItems[] = {RegeditItem2709, RegeditItem2723, RegeditItem1928, RegeditItem1929,
                                         RegeditItem2712, RegeditItem1934, RegeditItem1935};
// The top node's rows are the roots: these follow whether one is selected.
constexpr int32_t kTopRowItems[] = {RegeditItem2710, RegeditItem1932, RegeditItem1933};
// The new-value items of the list's menus: positions 0 to 6.
constexpr int32_t kNewValueStates = 7;
constexpr int32_t kCopyState = 3;

void SetItems(HostFrame* window, std::span<const int32_t> items, int32_t state) {
  for (int32_t item : items) YUGRITM(window, item, state);
}

bool TopOfTwoRoots(const RegeditKeyNode& node) {
  return node.ownerView->viewType == RegeditTwoRoots && RegeditRoleOf(node) == RegeditRole::Top;
}

// Reads whether the node's registry may be written now (the two-root view keeps it per
// node); answers whether it is read-only.
bool ReadOnlyNow(RegeditKeyNode& node) {
  if (node.ownerView->viewType != RegeditTwoRoots) return false;
  HostRegistryKeyFlags(node.ownerView->registryHandle, node.rootKey, &node.rootFlags);
  return RegeditReadOnly(node);
}

void RowSelected(const RegeditScene& scene, RegeditKeyNode& node) {
  HostFrame* window = scene.window();
  const RegeditRow row = RegeditSelectedRow(scene.list());
  const bool top = TopOfTwoRoots(node);
  if (row.number == 0) {
    YUGRITM(window, RegeditItem2709, 1);
    RegeditRowMenuState(window, row);
    if (top) SetItems(window, kTopRowItems, 1);
    return;
  }
  if (top) {
    SetItems(window, kTopRowItems, 0);
    return;
  }
  if (ReadOnlyNow(node)) {
    SetItems(window, kReadOnlyRowItems, 1);
    return;
  }
  YUGRITM(window, RegeditItem2709, row.subkey() ? 1 : 0);
  RegeditRowMenuState(window, row);
}

// A subkey row opens its key: the current item is expanded and the subkey's item
// selected, which shows its values.  A value row opens the value's editor.
Status Opened(ControlHandle* control, const RegeditScene& scene, RegeditKeyNode& node) {
  const RegeditRow row = RegeditSelectedRow(scene.list());
  if (row.number == 0) return 0;
  if (row.subkey()) {
    ControlHandle* tree = scene.tree();
    NodeRecord* current = scene.current();
    ControlAttribute expand = ItemArg(current, attr::CurrentNode);
    ControlMethods(tree, TreeExpand, &expand, 1);
    // The subkey's item by its key's path: a label that differs only in trailing blanks
    // names another key.
    char path[RegeditTextBuffer];
    int32_t length = 0;
    if (RegeditSubkeyPath(node, TextPiece{row.label, row.labelLength}, path, &length) != 0) return 0;
    if (NodeRecord* found = RegeditChildItem(tree, current, TextPiece{path, length})) {
      ControlAttribute select = ItemArg(found, attr::CurrentNode);
      ControlMethods(tree, TreeSelect, &select, 1);
    }
    return 0;
  }
  if (ReadOnlyNow(node)) {
    MessageBoxCatalog(scene.window(), msg::RegistryValuesReadOnly.set, msg::RegistryValuesReadOnly.number, 2,
                      msg::KeyMessageTitle.number, BoxIconStop);
    return 0;
  }
  int32_t changed = 0;
  RegeditCalleeTable().modifyValue(control, &node, &changed);
  if (changed) RegeditRefillValueList(control, &node);
  return 0;
}

// The menu of the selected row, or of new values when none is: nothing that writes
// on the top node, which stands for no key, or while the registry is read-only.
Status ListMenu(ControlHandle* control, const RegeditScene& scene, RegeditKeyNode& node) {
  int32_t states[RegeditListMenuStates];
  std::fill(std::begin(states), std::end(states), 1);
  if (RegeditRoleOf(node) == RegeditRole::Top || (node.ownerView->viewType == RegeditTwoRoots && RegeditReadOnly(node)))
    std::fill(states, states + kNewValueStates, 0);
  RegeditCallees& callees = RegeditCalleeTable();
  const RegeditRow row = RegeditSelectedRow(scene.list());
  RegeditChange change = RegeditChange::None;
  if (row.number == 0) {
    const int32_t answer =
        callees.popupMenu(control, &node, RegeditNewValueMenuKey, scene.list(), states, RegeditListMenuStates);
    change = RegeditNewValueMenuAction(control, &node, answer);
  } else {
    states[kCopyState] = 1;
    const int32_t answer =
        callees.popupMenu(control, &node, RegeditRowMenuKey, scene.list(), states, RegeditListMenuStates);
    change = RegeditRowMenuAction(control, &node, answer, row);
  }
  if (change != RegeditChange::None) RegeditRefillValueList(control, &node);
  return 0;
}

}  // namespace

Status RegeditListEvent(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  auto* node = event ? reinterpret_cast<RegeditKeyNode*>(static_cast<uintptr_t>(event->nodeData)) : nullptr;
  if (!node || !node->ownerView) return StatusFailed;
  const RegeditScene scene(control);
  if (!scene.list() || !scene.current() || !scene.tree()) return StatusFailed;
  if (count < 0 || (count > 0 && !list)) count = 0;
  switch (event->kind) {
    case EventPressed: RowSelected(scene, *node); return 0;
    case EventPopupRequest: return ListMenu(control, scene, *node);
    case EventActivated: return Opened(control, scene, *node);
    case TreeEventRenamed: {
      TextPiece name;
      // The row edited is the event's, whichever row is selected.
      if (RegeditEditedText(list, count, &name) && (name.length == 0 || name.text))
        RegeditCalleeTable().renameValueInPlace(control, static_cast<int32_t>(event->value), name.text, name.length);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace zolzu2
