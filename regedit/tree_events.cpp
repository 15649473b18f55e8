// What the node-list control tells the editor about its tree items: a selection, an
// expansion, a right click, a deleted item, an edited label, the item planted as the
// shown one, and a command of the window.  The window's menu items follow the selected
// key and whether its registry may be written.
#include <algorithm>
#include <cstring>
#include <span>

#include "host/messages.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

// Items that act on a key or on the registry: greyed for the top node, which stands for
// no key.
constexpr int32_t kTopNodeSet[] = {RegeditItem2709, RegeditItem2711, RegeditItem2712, RegeditItem2715,
                                   RegeditItem2716, RegeditItem2717, RegeditItem2718, RegeditItem2719,
                                   RegeditItem2720, RegeditItem2721, RegeditItem2723, RegeditItem2724};
// Greyed with the top-node set while the key's registry is read-only.
constexpr int32_t kReadOnlyExtra[] = {RegeditItem2704, RegeditItem2756};
// What MenuState turns on for a writable key. It covers both greying lists except 2709, which
// stays as it was, and turns on 1928, 1932 and 1934 although neither list greys them. An item
// added to a greying list needs an entry here too, or MenuState does not bring it back after a
// read-only key.
constexpr int32_t kWritableSet[] = {RegeditItem1928, RegeditItem1932, RegeditItem1934, RegeditItem2704,
                                    RegeditItem2711, RegeditItem2712, RegeditItem2715, RegeditItem2716,
                                    RegeditItem2717, RegeditItem2718, RegeditItem2719, RegeditItem2720,
                                    RegeditItem2721, RegeditItem2723, RegeditItem2724, RegeditItem2756};

// Shared by SetListTitle and ListShows, so that both sides of the title comparison are built in
// the same room.
constexpr int32_t kTitleCapacity = 60;
constexpr int32_t kStatusCapacity = 254;
// Counts of leading entries in the popup's state array, where 0 greys and 1 offers, the reverse of
// the state given to SetItems.
constexpr int32_t kTopGreyedStates = 11;       // the top node: entries 0 to 10
constexpr int32_t kReadOnlyGreyedStates = 12;  // a read-only registry: entries 0 to 11 ...
constexpr int32_t kCopyKeyState = 8;           // ... but copy key
constexpr char kDataFallback[] = "Data";

// State 1 greys the items and 0 makes them available.
void SetItems(HostFrame* window, std::span<const int32_t> items, int32_t state) {
  for (int32_t item : items) YUGRITM(window, item, state);
}

void GreyReadOnlySet(HostFrame* window) {
  SetItems(window, kTopNodeSet, 1);
  SetItems(window, kReadOnlyExtra, 1);
}

// The list's title for the item: 614/573 with the item's label.
int32_t ListTitle(const NodeRecord* item, char* out) {
  const TextPiece label = RegeditItemLabel(item);
  return MessageText(out, kTitleCapacity, msg::RegistryKeyContents, ins::Text(label.text, label.length));
}

void SetListTitle(ControlHandle* list, const NodeRecord* item) {
  if (!list) return;
  char title[kTitleCapacity];
  // ListTitle fills the buffer while the arguments are worked out, so AttrStr gets the finished
  // length. The attribute points at the local buffer and has to be set within this function.
  ControlAttribute set = AttrStr(attr::TitleText, title, ListTitle(item, title));
  ControlSetAttributes(list, &set, 1);
}

// Whether the list shows the item's key: its title is the item's.
bool ListShows(ControlHandle* list, const NodeRecord* item) {
  if (!list) return false;
  char title[kTitleCapacity];
  const int32_t n = ListTitle(item, title);
  ControlAttribute read = AttrQuery(attr::TitleText, AttrText);
  ControlGetAttributes(list, &read, 1);
  // Lives until the result is worked out, so the comparison still finds the text the control
  // handed out.
  HandedOut given(list, &read, 1);
  // A failed read counts as not shown, and case makes no difference.
  return read.status == 0 && EqualIgnoreCase(static_cast<const char*>(read.pointer), static_cast<int32_t>(read.value),
                                             title, n);
}

// The key's full name on the control's status line: the registry's prefix, then the
// key's path as stored.
void ShowKeyName(ControlHandle* control, RegeditKeyNode& node) {
  RegeditNodeKey key(node);
  // Without an open key or a readable path the status line keeps its former text.
  if (key.status() != 0 || node.openKey == 0) return;
  char name[RegeditTextBuffer] = {};
  // Goes in as the room, one byte less than the zeroed buffer so that a terminator remains, and
  // comes back as the path's length.
  int32_t length = RegeditTextBuffer - 1;
  if (HostRegistryQueryAttribute(node.ownerView->registryHandle, node.openKey, nullptr, 0, RegistryAttributePath, name,
                                 &length) != 0)
    return;
  char prefix[kTitleCapacity];
  TextPiece first{prefix, 0};
  // The merged root's name is a catalog text and needs the buffer; the labels of the other roots
  // are constants and are pointed at directly.
  if (node.rootKey == RegistryRootMerged) {
    first.length = MessageText(prefix, kTitleCapacity, msg::RegistryTitle);
  } else {
    first.text = node.rootKey == RegistryRootSystem ? RegistrySystemLabel : RegistryUserLabel;
    first.length = static_cast<int32_t>(std::strlen(first.text));
  }
  char text[kStatusCapacity + 1];
  // A root key has an empty path: then the prefix stands alone, with no separator after it. A path
  // A\B under the user root shows as the user label, a backslash and A\B.
  const int32_t n = length > 0 ? JoinPieces(text, -(kStatusCapacity + 1), '\\', {first, TextPiece{name, length}})
                               : JoinPieces(text, -(kStatusCapacity + 1), -1, {first});
  ControlAttribute set = AttrStr(attr::NodeListText3, text, n);
  ControlSetAttributes(control, &set, 1);
}

// The order of the tests matters: a view without the two roots gets the whole writable set with no
// look at the key, the top node has no registry to ask about, and the flags are fetched for what
// remains.
void MenuState(HostFrame* window, RegeditKeyNode& node) {
  const RegeditView& view = *node.ownerView;
  if (view.viewType != RegeditTwoRoots) {
    SetItems(window, kWritableSet, 0);
    return;
  }
  if (RegeditRoleOf(node) == RegeditRole::Top) {
    SetItems(window, kTopNodeSet, 1);
    return;
  }
  // Fetched anew at each selection and kept in the node, before RegeditReadOnly judges that node.
  HostRegistryKeyFlags(view.registryHandle, node.rootKey, &node.rootFlags);
  if (RegeditReadOnly(node)) GreyReadOnlySet(window);
  else SetItems(window, kWritableSet, 0);
}

// Brings the window in line with the selected item. The list is filled before the menus are set,
// and RegeditRowMenuState runs last so that its states for the list's row stand over those
// MenuState has just given.
Status Selected(ControlHandle* control, RegeditKeyNode& node, const NodeRecord* item) {
  BusyWhile busy(BusyRegistryEditor);
  RegeditScene scene(control);
  HostFrame* window = scene.window();
  ControlHandle* list = scene.list();
  const bool top = RegeditRoleOf(node) == RegeditRole::Top;
  // Greyed for the top node when the list's selected row has number 0, and turned on in all other
  // cases. The row is read before the refill, so it is a row of the former contents.
  YUGRITM(window, RegeditItem2710, top && list && RegeditSelectedRow(list).number == 0 ? 1 : 0);
  RegeditFillValueList(control, &node);
  SetListTitle(list, item);
  MenuState(window, node);
  ShowKeyName(control, node);
  RegeditRowMenuState(window, list);
  return 0;
}

// Shows the popup for the scene's current item, or for the event's node when that item has none,
// and acts on the answer. The callee table does the work; what is decided here is the greying and
// whether the value list has to be refilled.
Status TreeMenu(ControlHandle* control, RegeditKeyNode& eventNode) {
  RegeditScene scene(control);
  NodeRecord* item = scene.current();
  RegeditKeyNode* found = RegeditNodeOfItem(item);
  RegeditKeyNode& node = found ? *found : eventNode;
  int32_t states[RegeditTreeMenuStates];
  std::fill(std::begin(states), std::end(states), 1);
  if (RegeditRoleOf(node) == RegeditRole::Top) {
    std::fill(states, states + kTopGreyedStates, 0);
  } else if (node.ownerView->viewType == RegeditTwoRoots && RegeditReadOnly(node)) {
    // Entries 0 to 11 go grey and entry 8 is put back afterwards, so a key of a read-only registry
    // can still be copied.
    std::fill(states, states + kReadOnlyGreyedStates, 0);
    states[kCopyKeyState] = 1;
  }
  RegeditCallees& callees = RegeditCalleeTable();
  const int32_t answer = callees.popupMenu(control, &node, RegeditTreeMenuKey, scene.tree(), states, RegeditTreeMenuStates);
  switch (callees.treeMenuAction(control, &node, answer)) {
    case RegeditChange::NewValue:
      // The menu's item need not be the key the list shows, and a refill would then replace
      // another key's values. A new key refills the list without this test.
      if (ListShows(scene.list(), item)) RegeditRefillValueList(control, &node);
      break;
    case RegeditChange::NewKey: RegeditRefillValueList(control, &node); break;
    default: break;
  }
  return 0;
}

// The item's node goes; the callback pair goes with the view's last node.
Status Removed(RegeditKeyNode& node) {
  // Read first, because the node is not to be used once it is dropped.
  RegeditView* view = node.ownerView;
  RegeditDropNode(&node);
  // With two nodes left this returns 0 and leaves one; the next removal reaches 0, clears both
  // callbacks and answers NodeReleaseHandles.
  if (--view->liveNodes > 0) return 0;
  view->treeEvents = view->listEvents = nullptr;
  return NodeReleaseHandles;
}

// An edited label renames the key in place, below the same parent: a label that holds
// the separator would move it under another key, and a path that does not fit is not
// cut into another key's name.
Status LabelEdited(ControlHandle* control, RegeditKeyNode& node, ControlAttribute* list, int32_t count) {
  auto* item = count > 0 ? static_cast<NodeRecord*>(AttrValuePointer(list[0])) : nullptr;
  if (!item) return StatusFailed;
  // Starts as the label the item has now, which RegeditEditedText may replace with the edited one
  // from the list.
  TextPiece label = RegeditItemLabel(item);
  RegeditEditedText(list, count, &label);
  if (label.length > 0 && !label.text) return StatusFailed;
  HostFrame* window = RegeditScene(control).window();
  if (!RegeditNameAllowed(window, label)) return 0;
  // The part of the path that is kept belongs to the parent: A\B with the label C becomes A\C.
  const int32_t tail = RegeditKeyPathTail(node.keyPath, static_cast<int32_t>(node.keyPathLength));
  char path[RegeditTextBuffer];
  int32_t length = 0;
  if (RegeditJoinKeyPath(TextPiece{node.keyPath, tail}, label, path, &length) != 0) {
    // The user has been told, so the event counts as handled and the key keeps its name.
    MessageBoxStatus(window, StatusPathTooLong);
    return 0;
  }
  RegeditCalleeTable().renameKeyInPlace(control, item, node.keyPath, static_cast<int32_t>(node.keyPathLength), path,
                                        length);
  return 0;
}

// The item became the shown one: the value list is made and laid out for it.
Status Planted(ControlHandle* control, RegeditKeyNode& node) {
  BusyWhile busy(BusyRegistryEditor);
  RegeditScene scene(control);
  HostFrame* window = scene.window();
  YUGRITM(window, RegeditItem2706, 1);
  const RegeditRole role = RegeditRoleOf(node);
  // Items are greyed without asking for the registry's flags; MenuState turns them on at a later
  // selection where the registry may be written.
  if (role == RegeditRole::Top) {
    SetItems(window, kTopNodeSet, 1);
    YUGRITM(window, RegeditItem2710, 1);
  } else if (node.ownerView->viewType == RegeditTwoRoots) {
    GreyReadOnlySet(window);
    YUGRITM(window, RegeditItem2710, 1);
  }
  // The second entry comes back with the handle of the list; if it is null there is nothing to lay
  // out.
  ControlAttribute view[] = {AttrInt(0, ClassList), AttrQuery(0, AttrPointer)};
  ControlMethods(control, NodeReplaceView, view, static_cast<int32_t>(std::size(view)));
  auto* list = static_cast<ControlHandle*>(AttrValuePointer(view[1]));
  if (!list) return 0;
  ControlAttribute mode = AttrInt(attr::ViewMode, 2);
  ControlSetAttributes(control, &mode, 1);
  SetListTitle(list, scene.current());
  int32_t width = 0;
  ControlGetSize(list, nullptr, nullptr, &width, nullptr);
  // Half each unless a stored width is found. In a list 600 wide a colwidth of 250 gives columns
  // of 250 and 350.
  int32_t first = width / 2, second = width / 2;
  SessionHandle caller = node.ownerView->registryHandle;
  OpenKey init(caller);
  int32_t colwidth = 0, length = sizeof colwidth, type = 0;
  // The halves stay unless the key opens, the value can be read and it has exactly the size of an
  // integer, so that data of another size is not taken for a width.
  if (HostRegistryOpenKey(caller, RegistryRootMerged, RegeditInitKey, sizeof RegeditInitKey - 1, init.out()) == 0 &&
      HostRegistryQueryValue(caller, init.get(), "colwidth", 8, &type, &colwidth, &length, RegistryReadFlags, 0) == 0 &&
      length == sizeof colwidth) {
    first = colwidth;
    second = width - colwidth;
  }
  init.Close();
  char title[kTitleCapacity];
  auto column = [&](int32_t columnWidth, const char* text, int32_t n) {
    ControlAttribute add[] = {AttrInt(0, -1), AttrInt(0, columnWidth), AttrStr(0, text, n), AttrInt(0, 0),
                              AttrI16(0, 1), ControlAttribute{0, 0, AttrCallback, 0, 0, 0, nullptr}};
    ControlMethods(list, ListAddColumn, add, static_cast<int32_t>(std::size(add)));
  };
  // One buffer serves both headings, so the first column is added before the second text is
  // fetched.
  column(first, title, MessageText(title, kTitleCapacity, msg::RegistryValueName));
  const int32_t n = MessageText(title, kTitleCapacity, msg::RegistryValueData);
  // An empty catalog text gives way to the literal; sizeof counts its terminator, hence the 1
  // taken off.
  if (n > 0) column(second, title, n);
  else column(second, kDataFallback, sizeof kDataFallback - 1);
  return 0;
}

// A change made by the command refills the list, and the refill's status replaces the command's.
// The scene is looked up afterwards, so the row's menu states are set for the window and list as
// the command left them.
Status Command(ControlHandle* control, RegeditKeyNode& node) {
  int32_t changed = 0;
  Status status = RegeditCalleeTable().dispatchCommand(control, &node, &changed);
  if (changed) status = RegeditRefillValueList(control, &node);
  RegeditScene scene(control);
  if (!scene.list()) return status;
  RegeditRowMenuState(scene.window(), scene.list());
  return 0;
}

}  // namespace

// The node's pointer travels in the event's nodeData, so an event without one fails here and the
// handlers can take the node by reference.
Status RegeditTreeEvent(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  auto* node = event ? reinterpret_cast<RegeditKeyNode*>(static_cast<uintptr_t>(event->nodeData)) : nullptr;
  if (!node) return StatusFailed;
  // A negative count or a missing list is treated as an empty list, so that list[0] is read only
  // when it exists.
  if (count < 0 || (count > 0 && !list)) count = 0;
  const NodeRecord* item = count > 0 ? static_cast<const NodeRecord*>(AttrValuePointer(list[0])) : nullptr;
  switch (event->kind) {
    case TreeEventSelected: return Selected(control, *node, item);
    case TreeEventExpanded: {
      BusyWhile busy(BusyRegistryEditor);
      RegeditExpandKey(control, node, const_cast<NodeRecord*>(item));
      return 0;
    }
    case TreeEventMenu: return TreeMenu(control, *node);
    case TreeEventRemoved: return Removed(*node);
    case TreeEventRenamed: return LabelEdited(control, *node, list, count);
    case NodeBecameCurrent: return Planted(control, *node);
    case NodeLeftCurrent: {
      BusyWhile busy(BusyRegistryEditor);
      return 0;
    }
    case NodeNotified: return Command(control, *node);
    // Kinds with no handler here are accepted, not failed.
    default: return 0;
  }
}

}  // namespace zolzu2
