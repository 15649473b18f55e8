// The view handler of host-folder nodes: what the rows of a folder's detail list do (menu
// item states, opening, renaming in place, delete, properties), and the lookup of the
// command configured for a file type (routine 20).
//
// Opening n rows costs n registry lookups and n commands; the menu states of a click
// look the first row up in the listing once (linear in the listing).
#include <algorithm>
#include <cstring>

#include "explorer_nodes/host_folder_internal.h"
#include "host/host_folders.h"
#include "host/registry.h"
#include "module/command_text.h"
#include "module/host_calls.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "module/selected_rows.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kFilesKey[] = "CORE\\EXPLORER\\MENUS\\FILES";
constexpr int32_t kValueBuffer = 1024;
constexpr int32_t kCommandMax = 512;
constexpr int32_t kBoxTextCapacity = 260;
constexpr char kDeleteCommand[] = ";DELETESELS;";
constexpr char kPropertiesCommand[] = ";SHOWPROPS;";

// Values of NodeEvent::kind that HostFolderViewHandler switches on; a kind without a case there is
// answered with 0 and changes nothing.
enum ViewEvent : uint32_t {
  ViewSelectionChanged = 1,
  ViewMenu = 5,
  ViewOpened = 9,
  ViewDrop = 10,
  ViewKey = TreeEventKey,
  ViewDelete = ListEventDeleteKey,
  ViewRenamed = TreeEventRenamed,
  ViewProperties = TreeEventProperties,
};

// Borrowed pointers read afresh for each event. After a successful ReadScene the first three are
// set, while window may still be null.
struct ViewScene {
  ControlHandle* view;
  NodeRecord* current;
  ControlHandle* tree;
  HostFrame* window;
};

bool ReadScene(ControlHandle* control, ViewScene* s) {
  // The queries stand in the field order of ViewScene, because the initialiser below takes the
  // answers by position.
  ControlAttribute a[] = {AttrQuery(attr::NodeListView, AttrPointer), AttrQuery(attr::CurrentNode, AttrNodeRecord),
                          AttrQuery(attr::NodeListTree, AttrPointer), AttrQuery(attr::NodeListWindow, AttrPointer)};
  if (ControlGetAttributes(control, a, 4) != 0) return false;
  *s = ViewScene{static_cast<ControlHandle*>(AttrValuePointer(a[0])), static_cast<NodeRecord*>(AttrValuePointer(a[1])),
                 static_cast<ControlHandle*>(AttrValuePointer(a[2])), static_cast<HostFrame*>(AttrValuePointer(a[3]))};
  return s->view && s->current && s->tree;
}

// Whether the list view answered with rows of a folder's five cells.
bool FolderRows(const SelectedRows& rows) {
  // Fewer than five cells would make a HostFolderRow read beyond the row, so the width is checked
  // before a row is cast.
  return rows.answered() && rows.cells() >= HostFolderColumnCount;
}
// A selected row of the list view as the detail list's row; null past the rows.
const HostFolderRow* FolderRow(const SelectedRows& rows, int64_t row) {
  // The cast works because HostFolderRow is laid out as five consecutive TextItem cells, which the
  // header asserts.
  return FolderRows(rows) ? reinterpret_cast<const HostFolderRow*>(rows.Row(row)) : nullptr;
}

// ---- event 1: the window's menu items follow the selection ----

void CommonItems(HostFrame* window) {
  YUGRITM(window, MenuFolderCopy, 1);
  YUGRITM(window, MenuFolderDelete, 0);
  YUGRITM(window, MenuFolderRename, 1);
}

// The states depend on the first selected row alone; further rows matter only through their count,
// which decides Rename.
Status SelectionChanged(const ViewScene& s, HostFolderNodeData* node) {
  ControlAttribute selected = AttrQuery(attr::SelectionCount);
  ControlGetAttributes(s.view, &selected, 1);
  if (selected.value <= 0) {
    YUGRITM(s.window, MenuFolderCut, 1);
    CommonItems(s.window);
    return 0;
  }
  SelectedRows rows(s.view);
  HostFolderEntry* listing = node->root ? node->root->listing : nullptr;
  // Without a listing there is nothing to look the row up in, so all four items get 0 and the row
  // is not read.
  if (!listing) {
    for (int32_t item : {MenuFolderCut, MenuFolderCopy, MenuFolderDelete, MenuFolderRename}) YUGRITM(s.window, item, 0);
    return 0;
  }
  const HostFolderRow* first = FolderRow(rows, 0);
  // Stays null when there is no usable first row or no entry has its path; the item states are
  // then those of a row that is not a folder.
  const HostFolderEntry* found = nullptr;
  if (first)
    for (const HostFolderEntry* e = listing; e && !found; e = e->next)
      if (SameHostPath(e->path, e->pathLength, first->path.text, first->path.length)) found = e;
  if (found && found->isFolder) {
    for (int32_t item : {MenuFolderCut, MenuFolderCopy, MenuFolderDelete}) YUGRITM(s.window, item, 0);
    // Rename gets 0 only if the type cell also says folder and no more than one row is selected.
    // Two selected folders give it 1, while Cut, Copy and Delete still get 0.
    const bool folderRow = IsFolderType(first->type.text, first->type.length);
    YUGRITM(s.window, MenuFolderRename, folderRow && rows.count() <= 1 ? 0 : 1);
    return 0;
  }
  YUGRITM(s.window, MenuFolderCut, 1);
  CommonItems(s.window);
  return 0;
}

// ---- event 9: opening the selected rows ----

bool OpenFilesKey(OpenKey& files) {
  return HostRegistryOpenKey(Session(), RegistryRootMerged, kFilesKey, sizeof kFilesKey - 1, files.out()) == 0 &&
         files;
}

void RefuseType(HostFrame* window, const char* upper8) {
  char text[kBoxTextCapacity + 1];
  // The type is a blank-padded field without a NUL, so its trimmed length is passed to keep the
  // padding out of the message.
  const int32_t n = MessageText(text, kBoxTextCapacity, msg::NoFileTypeCommand,
                                ins::Text(upper8, TrimmedLength(upper8, TypeLength)));
  // A negative result becomes an empty text instead of a write before the buffer; the extra byte
  // of the array takes the NUL when all 260 are used.
  text[std::max(n, 0)] = '\0';
  MessageBoxText(window, text, BoxIconStop, nullptr);
}

// Looks the type up under FILES, turns the command found there into one for this path, and runs
// it. The type is looked up as the row spells it; the upper-cased copy serves only the refusal
// message.
void OpenFileRow(HostFrame* window, const HostFolderRow& row) {
  char type[TypeLength], upper[TypeLength];
  CopyBlankPadded(row.type.text, static_cast<int32_t>(std::min<uint32_t>(row.type.length, TypeLength)), type,
                  TypeLength);
  std::memcpy(upper, type, sizeof upper);
  UpcaseInPlace(upper, TypeLength);
  char value[kValueBuffer];
  std::memset(value, 0, sizeof value);
  // When the type has no key the value stays empty and still goes to FormatPathCommand, whose
  // answer then decides what happens.
  int32_t valueLength = 0;
  if (OpenKey files, key; OpenFilesKey(files) && OpenTypeKey(Session(), files.get(), type, key)) {
    int32_t valueType = 0;
    valueLength = TextBufferSize;
    const Status s = HostRegistryQueryValue(Session(), key.get(), RegistryDefaultValue, 1, &valueType, value,
                                            &valueLength, RegistryReadFlagsWide, 0);
    // A "@" with no data hides the system's: the type has no default action.
    if (s != 0 || valueLength <= 0) {
      RefuseType(window, upper);
      return;
    }
  }
  // Only the path may go in, quoted as the format asks; anything else is not run.
  char command[kCommandMax];
  const int32_t n = FormatPathCommand(value, valueLength, row.path.text, static_cast<int32_t>(row.path.length),
                                      command, sizeof command);
  // A refused format is reported against the type, any other negative result as a path that is too
  // long. The refusal must be tested first, since it would otherwise fall under the general test.
  if (n == CommandFormatRefused) {
    RefuseType(window, upper);
    return;
  }
  if (n < 0) {
    MessageBoxStatus(window, StatusPathTooLong);
    return;
  }
  HostSubmitCommand(command, n, 0, 0);
  HostRunCommands();
}

// The first row decides the mode. A folder there moves the tree to its node and the other rows are
// ignored; otherwise each row goes through OpenFileRow, a folder further down included.
Status Opened(const ViewScene& s) {
  SelectedRows rows(s.view);
  if (!FolderRows(rows)) return StatusFailed;
  if (rows.count() <= 0) return 0;
  const HostFolderRow& first = *FolderRow(rows, 0);
  // StatusCancelled is returned when the tree has moved to the child, 0 when no child has that
  // path.
  if (IsFolderType(first.type.text, first.type.length))
    return OpenChildOfPath(s.tree, s.current, first.path.text, static_cast<int32_t>(first.path.length))
               ? StatusCancelled
               : 0;
  for (int64_t i = 0; i < rows.count(); ++i)
    if (const HostFolderRow* row = FolderRow(rows, i)) OpenFileRow(s.window, *row);
  return 0;
}

// ---- event 21: a row renamed in place ----

// The host announces the rename; the DISK entry handler refreshes the list from it.
Status RowRenamed(const ViewScene& s, ControlAttribute* list, int32_t count) {
  // Two arguments are needed: the first points to the renamed row's entry, the second carries the
  // new label with its length in value.
  if (count < 2) return 0;
  auto* e = static_cast<HostFolderEntry*>(AttrValuePointer(list[0]));
  if (!e || !e->path) return 0;
  const auto* label = static_cast<const char*>(list[1].pointer);
  // Clamped while still 64 bits wide, so that a huge length cannot wrap when narrowed. Any
  // negative length arrives as -1, and one above HostPathMax is cut to it.
  const auto labelLength = static_cast<int32_t>(std::clamp<int64_t>(list[1].value, -1, HostPathMax));
  char target[HostPathBufferSize];
  int32_t targetLength = sizeof target - 1;
  RenameHostPath(s.window, e->path, e->pathLength, label, labelLength, target, &targetLength);
  return 0;
}

}  // namespace

// Expands the current node, searches its children for the path and selects the match. Returns
// false, with the selection unchanged, when an argument is missing, the callback cannot be made or
// no child matches.
bool OpenChildOfPath(ControlHandle* tree, NodeRecord* current, const char* path, int32_t length) {
  if (!tree || !current || !path || length <= 0) return false;
  ControlAttribute expand{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(current)), nullptr};
  // Expansion comes first because the search below covers the node's children, which have to be in
  // the tree by then.
  ControlMethods(tree, TreeExpand, &expand, 1);
  // Owns the compare's handle until the function returns, so it stays valid during the TreeFind
  // call that uses it.
  OwnedCallback compare;
  if (MakeCallback(&FolderItemHasPath, compare.out(), Session()) != 0) return false;
  // In order: the node to start from, the path to look for, the scope, the compare, and an empty
  // slot in which the tree returns the node found. The slot is read back as find[4].
  ControlAttribute find[] = {
      ControlAttribute{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(current)), nullptr},
      AttrStr(0, path, length), AttrInt(0, TreeFindChildren),
      ControlAttribute{0, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(compare.get())),
                       nullptr},
      ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr}};
  HandedOut found(tree, find, 5);
  ControlMethods(tree, TreeFind, find, 5);
  auto* child = static_cast<NodeRecord*>(AttrValuePointer(find[4]));
  if (!child) return false;
  ControlAttribute select{attr::CurrentNode, 0, AttrNodeRecord, 0, 0,
                          static_cast<int64_t>(reinterpret_cast<intptr_t>(child)), nullptr};
  ControlMethods(tree, TreeSelect, &select, 1);
  return true;
}

Status HostFolderViewHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  if (!event || event->nodeData == 0) return StatusFailed;
  auto* node = reinterpret_cast<HostFolderNodeData*>(static_cast<uintptr_t>(event->nodeData));
  // A negative count, or a positive one without a list, becomes 0, so that code testing the count
  // does not read a missing list.
  if (count < 0 || (count > 0 && !list)) count = 0;
  ViewScene s{};
  if (!ReadScene(control, &s)) return StatusFailed;
  const HostFolderCallees& callees = HostFolderCalleeTable();
  switch (event->kind) {
    case ViewSelectionChanged: return SelectionChanged(s, node);
    case ViewMenu:
      // The menu is given the control kept in the tree's shared root; the event's own control
      // stands in when the node has no root.
      callees.folderCommand(node->root ? node->root->control : control, node);
      return 0;
    case ViewOpened: return Opened(s);
    case ViewDrop: return callees.copyMoveFromMenu(control, event, list);
    case ViewKey: return callees.listKeys(control, node, list, count);
    case ViewDelete:
      // The length leaves out the terminating NUL: the 12 characters of the command are passed,
      // not the 13 bytes of the array.
      HostSubmitCommand(kDeleteCommand, sizeof kDeleteCommand - 1, 0, 0);
      return 0;
    case ViewRenamed: return RowRenamed(s, list, count);
    case ViewProperties:
      HostSubmitCommand(kPropertiesCommand, sizeof kPropertiesCommand - 1, 0, 0);
      HostRunCommands();
      return 0;
    default: return 0;
  }
}

// On entry length is the capacity of command, on return the length of the text. A type without a
// key answers 0 with length 0, whereas a key whose default value is empty answers
// StatusValueNotFound. The caller's type is upper-cased in place.
Status FileMenuKeyLookup(char* type, char* command, int32_t* length) {
  if (!type || !command || !length || *length < 0) return StatusFailed;
  char kept[TypeLength];
  // Copied before the upper-casing below, because the key is looked up under the spelling the
  // caller gave.
  std::memcpy(kept, type, sizeof kept);
  UpcaseInPlace(type, TypeLength);
  OpenKey files, key;
  Status answer = 0;
  if (OpenFilesKey(files) && OpenTypeKey(Session(), files.get(), kept, key)) {
    std::memset(command, 0, static_cast<size_t>(*length));
    int32_t valueType = 0;
    // The query overwrites length with the size of the value, so the capacity is kept for clearing
    // the whole buffer later.
    const int32_t capacity = *length;
    answer =
        HostRegistryQueryValue(Session(), key.get(), RegistryDefaultValue, 1, &valueType, command, length, RegistryReadFlagsWide, 0);
    // A "@" with no data hides the system's: the type has no default action.
    if (answer == 0 && *length <= 0) answer = StatusValueNotFound;
    // A format with more than the path's one insert is not handed on.
    if (answer == 0 && !PathCommandFormatValid(command, *length)) {
      // Wipes the rejected format completely, so a caller that ignores the status finds an empty
      // command.
      std::memset(command, 0, static_cast<size_t>(capacity));
      *length = 0;
      answer = StatusFailed;
    }
  } else {
    *length = 0;
  }
  return answer;
}

}  // namespace zolzu2
