// Keys on host folders: in the folder's list view (MemberListKeys) and on a folder node of
// the tree (FolderKeyEvent).  D, R and P are built in; any other key runs the user's action
// for the file's type, and a key that does nothing makes the window signal it.
#include <algorithm>
#include <cstring>

#include "explorer/key_events.h"
#include "explorer_nodes/host_folders.h"
#include "module/command_text.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Types are fields of exactly TypeLength bytes, padded with blanks and not ended by a zero, so
// both constants have to keep all eight characters.
constexpr char kFolderType[] = "FOLDER  ";
constexpr char kNoType[] = "*       ";
constexpr char kDeleteCommand[] = "DELETESELS;";
constexpr char kRenameCommand[] = "RENAMESELS;";

// Null when there is no control or it does not give the attribute; both handlers below turn that
// into StatusFailed before they touch anything else.
HostFrame* WindowOf(ControlHandle* control) {
  ControlAttribute a = AttrQuery(attr::NodeListWindow, AttrPointer);
  if (!control || ControlGetAttributes(control, &a, 1) != 0) return nullptr;
  return static_cast<HostFrame*>(AttrValuePointer(a));
}

// Only sets the bit in the window's state; nothing is signalled at this point.
void NothingDone(HostFrame* window) { window->state |= ExplorerFlagBeep; }

// The user's action for the type, with the path as its one value.
bool RunFileAction(const char* type8, int32_t key, const char* path, int32_t length) {
  const KeyActionInsert value{0, path, length};
  return RunKeyAction(KeyActionKind::Files, type8, key, &value, 1);
}

// The key sits in the low 16 bits of the first entry's value, so anything above them is cut off:
// 0x10064 gives 0x64, 'd'. The case labels below are capitals, hence the folding.
int32_t KeyOf(const ControlAttribute* event) { return UpperKey(static_cast<int32_t>(event[0].value & 0xffff)); }

}  // namespace

Status MemberListKeys(ControlHandle* control, void* nodeData, ControlAttribute* event, int32_t count) {
  HostFrame* window = WindowOf(control);
  ControlAttribute v = AttrQuery(attr::NodeListView, AttrPointer);
  auto* view = control && ControlGetAttributes(control, &v, 1) == 0 ? static_cast<ControlHandle*>(AttrValuePointer(v))
                                                                   : nullptr;
  // event[1] is read below, so a single entry is not enough here, unlike in FolderKeyEvent.
  if (!window || !view || !event || count < KeyEventEntries) return StatusFailed;
  auto* node = static_cast<HostFolderNodeData*>(nodeData);
  ControlAttribute read[] = {AttrInt(0, event[1].value), AttrInt(0, 0), AttrQuery(0, AttrTextList), AttrInt(0, 0)};
  HandedOut row(view, read, 4);
  // A failed or short read leaves item null. D, R and P still work then, since none of them looks
  // at the row.
  const bool haveItem = ControlMethods(view, ListReadRow, read, 4) == 0 && read[2].pointer &&
                        read[2].value >= ContentViewItemCells;
  const auto* item = haveItem ? static_cast<const ContentViewItem*>(read[2].pointer) : nullptr;
  switch (const int32_t key = KeyOf(event)) {
    case 'D': SubmitAndRun(kDeleteCommand, static_cast<int32_t>(std::strlen(kDeleteCommand))); break;
    case 'R': SubmitAndRun(kRenameCommand, static_cast<int32_t>(std::strlen(kRenameCommand))); break;
    case 'P':
      // P is about the folder whose files are listed, not about the row the key was pressed on.
      if (node) KeyEventCalleeTable().propSheetFileref(window, node->fileref);
      break;
    default: {
      bool done = false;
      if (item) {
        char type[TypeLength];
        // Trailing blanks do not count. "TXT" gives n = 3 and is padded to eight characters; a
        // blank type gives n = 0 and runs the action kept for "*". With nine characters or more
        // the field holds a cut type, which is why done tests n before the action may run.
        const auto n = static_cast<int32_t>(TrimmedLength(item->type.text, item->type.length));
        if (n == 0) std::memcpy(type, kNoType, TypeLength);
        else CopyBlankPadded(item->type.text, std::min(n, TypeLength), type, TypeLength);
        // A type longer than a type field names none the registry could hold.
        done = n <= TypeLength &&
               RunFileAction(type, key, item->path.text, static_cast<int32_t>(item->path.length));
      }
      if (!done) NothingDone(window);
    }
  }
  return 0;
}

Status FolderKeyEvent(ControlHandle* control, void* nodeData, ControlAttribute* event, int32_t count) {
  HostFrame* window = WindowOf(control);
  if (!window || !event || count < 1 || !nodeData) return StatusFailed;
  auto* node = static_cast<HostFolderNodeData*>(nodeData);
  FileInfoRecord info{};
  // Every key below except P needs the path, so it is read once up front. Without it the key
  // counts as handled: the window signals it and the status is still 0.
  if (HostFileInfo(0, node->fileref, Session(), FileInfoPath, 0, &info) != 0 || !info.path) {
    NothingDone(window);
    return 0;
  }
  // The record's lengths are unsigned; a negative length would turn into a huge one, so it becomes
  // 0.
  const uint64_t nameLength = node->nameLength > 0 ? static_cast<uint64_t>(node->nameLength) : 0;
  PathRecord name{nameLength, nameLength, node->nameCopy, {}};
  KeyEventCallees& callees = KeyEventCalleeTable();
  switch (const int32_t key = KeyOf(event)) {
    case 'D':
      // A node that owns its root goes to the callee that takes its name; any other node is
      // treated as a folder on the host and goes along with its file information.
      if (node->ownsRoot) {
        callees.folderRegistryMarkDeleted(node, &name, window);
      } else {
        int32_t state = 1;
        callees.hostFileDelete(control, node, &info, &state);
      }
      break;
    case 'R':
      if (node->ownsRoot) callees.favoriteFolderRename(node, &name, window);
      else callees.hostFileRename(control, node, &info);
      break;
    case 'P': callees.propSheetFileref(window, node->fileref); break;
    default:
      // The kind is tested first, so a node of another kind never runs the action and only
      // signals. A folder node has no type of its own to look at, so the folder type is used.
      if (node->kind != NodeKindHostFolder || !RunFileAction(kFolderType, key, info.path, info.pathLength))
        NothingDone(window);
  }
  return 0;
}

}  // namespace zolzu2
