// Host files and folders dropped on a folder: on a folder node of the tree
// (HostFileCopyMove), on a folder row of a folder's list (routine 106) or on a favourite
// folder (FavoriteFileCopyMove).  One loop serves the three: each dropped path is copied
// into the target folder, a file by routine 40's copy and a folder by routine 41's, and a
// move then removes the source, only when its copy answered 0 (a complete copy).  The
// run state carries the user's answers from one folder to the next; once the user
// cancelled, no further path is touched.
#include <cstring>
#include <string>

#include "explorer_nodes/host_folders.h"
#include "explorer_ops/drag_items.h"
#include "explorer_ops/host_file_paths.h"
#include "explorer_ops/object_ops.h"
#include "host/explorer.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kBlankLine[] = " ";
constexpr int32_t kBusyKind = 8;
constexpr int32_t kMessageCapacity = PathTextSize;
// The buffers a dropped path is read into: a longer path is refused, never cut.
constexpr int32_t kSourceCapacity = 1024;
constexpr int32_t kFavoriteSourceCapacity = PathTextSize;

enum class Worker { Node, Row, Favorite };

bool AnyOperation(int64_t operation) { return (operation & (DropMove | DropCopy)) != 0; }

void ClearLine(HostFrame* window) { ShowHint(window, kBlankLine, sizeof kBlankLine - 1); }

// The target folder of a drop on a folder node: the folder its fileref names, as the host
// resolves it.
bool NodeFolder(const NodeEvent* event, char (&out)[PathTextSize], int32_t* length) {
  const auto* node = reinterpret_cast<const HostFolderNodeData*>(static_cast<uintptr_t>(event->nodeData));
  if (node == nullptr || node->fileref[0] == '\0') return false;
  FileInfoRecord info{};
  if (HostFileInfo(0, node->fileref, Session(), FileInfoPath, 0, &info) != 0 || info.path == nullptr ||
      info.pathLength <= 0 || info.pathLength > kHostPathMax)
    return false;
  std::memcpy(out, info.path, static_cast<size_t>(info.pathLength));
  out[info.pathLength] = '\0';
  *length = info.pathLength;
  return true;
}

bool EntryFolder(const HostFolderEntry* entry, char (&out)[PathTextSize], int32_t* length) {
  if (entry == nullptr || entry->path == nullptr || entry->pathLength <= 0 || entry->pathLength > kHostPathMax)
    return false;
  std::memcpy(out, entry->path, static_cast<size_t>(entry->pathLength));
  out[entry->pathLength] = '\0';
  *length = entry->pathLength;
  return true;
}

// The target folder of a drop on a row of a folder's list: the sub-folder the row stands
// for, else the folder the list shows.
bool RowFolder(ControlHandle* list, void* item, const void* record, char (&out)[PathTextSize], int32_t* length) {
  const auto* node = static_cast<const HostFolderNodeData*>(record);
  ControlAttribute entry = AttrQuery(item::Entry, AttrPointer);
  ControlGetItemAttributes(list, item, &entry, 1);
  const auto* own = entry.status == 0 ? static_cast<const HostFolderEntry*>(AttrValuePointer(entry)) : nullptr;
  const bool found = EntryFolder(own != nullptr ? own : node->entry, out, length);
  ControlReleaseItemAttributes(list, item, &entry, 1);
  return found;
}

// The favourites' rule refuses what the others do (a target inside the source) and lets
// a folder onto itself go on to the copy, which tells the user.
bool FavoriteRefuses(PathText source, PathText target) {
  if (SameHostPath(source.text, source.length, target.text, target.length)) return false;
  return TargetInsideSourceCheck(RecordOf(source), RecordOf(target)) != 0;
}

// A moved source removed: a file at once, a folder with its tree, and of either only what
// the copy read, unchanged since; what was saved or made there meanwhile stays, and the
// user is told.  Each removed path is announced once, here for a path removed whole, by
// the tree's delete for a tree.
void RemoveSource(PathText source, HostFrame* window) {
  AssignedFileref fileref(kZeroFileref);
  if (fileref.Assign(FilerefEngineDisk, source.text, source.length) != 0) return;
  Status s = HostRemoveCopiedPath(source.text, source.length, Session());
  if (StatusIs(s, StatusFolderNotEmpty)) {
    s = DeleteCopiedTree(source, window);
    if (s != 0) MessageBoxStatus(window, s);
    return;
  }
  if (s != 0) {
    MessageBoxStatus(window, s);
    return;
  }
  // Named by its path, as every other removed notice is: the fileref names nothing once
  // it is cleared, so a listener could not tell which path went.
  PostPathNotice(PathRemoved, source.text, source.length);
}

// One dropped path: 0 to go on with the next, StatusFailed when the drop must end.
Status TransferPath(Worker worker, HostFrame* window, PathText source, PathText target, int64_t operation,
                    int32_t* state) {
  const bool refused = worker == Worker::Favorite ? FavoriteRefuses(source, target)
                                                  : TargetInsideSourceCheck(RecordOf(source), RecordOf(target)) != 0;
  if (refused) {
    PathBox(window, msg::TargetInsideSource, worker == Worker::Favorite ? target : source, msg::ExplorerBoxTitle,
            kStopStyle);
    return StatusFailed;
  }
  if (!AnyOperation(operation)) return 0;
  // A folder replaced by a link since it was shown (a favourite's, a node's) is no folder
  // to copy into: the link is never written through, as a paste refuses it too.
  if (!IsHostFolder(target)) {
    const bool same = SamePath(source, target);
    PathBox(window, same ? msg::CopyOntoItself : msg::PasteTargetNotFolder, same ? source : target,
            msg::ExplorerBoxTitle, kStopStyle);
    return StatusFailed;
  }
  const bool move = (operation & DropMove) != 0;
  char text[kMessageCapacity];
  const int32_t n = MessageText(text, sizeof text, move ? msg::MovingFile : msg::CopyingFile,
                                ins::Text(source.text, source.length), ins::Text(target.text, target.length));
  ShowHint(window, text, n);
  const Status copied = IsHostFolder(source)
                            ? HostFolderTransfer(RecordOf(source), RecordOf(target), window, state)
                            : HostFileCopyToFolder(RecordOf(source), RecordOf(target), 1, window, ReplaceAsk);
  if (copied != 0) {
    if (copied != StatusCancelled) MessageBoxStatus(window, copied);
    if (StopsTheRun(copied)) *state = TransferCancelled;
    ClearLine(window);
    return 0;
  }
  if (move) RemoveSource(source, window);
  return 0;
}

struct Scene {
  ControlHandle* through = nullptr;  // the control the item's attributes are read through
  HostFrame* window = nullptr;
};

Scene ReadScene(ControlHandle* control, Worker worker) {
  Scene s;
  s.window = static_cast<HostFrame*>(ExplorerPart(control, attr::NodeListWindow));
  s.through =
      static_cast<ControlHandle*>(ExplorerPart(control, worker == Worker::Node ? attr::NodeListTree : attr::NodeListView));
  return s;
}

Status CopyMove(Worker worker, ControlHandle* control, const NodeEvent* event, ControlAttribute* list,
                int32_t count) {
  const Scene scene = ReadScene(control, worker);
  if (scene.through == nullptr || scene.window == nullptr || event == nullptr) return StatusFailed;
  if (event->kind != TreeEventDrop) {
    ClearLine(scene.window);
    return 0;
  }
  if (list == nullptr || count < 1) return StatusFailed;
  if (worker == Worker::Node && (count < 2 || list[1].value == 0)) return StatusFailed;
  void* item = DropTarget(list);
  DroppedItem dropped(scene.through, item, worker != Worker::Node);
  if (dropped.buffers() == nullptr || (worker != Worker::Node && dropped.record() == nullptr)) return StatusFailed;

  char target[PathTextSize];
  int32_t targetLength = 0;
  const bool found = worker == Worker::Node  ? NodeFolder(event, target, &targetLength)
                     : worker == Worker::Row ? RowFolder(scene.through, item, dropped.record(), target, &targetLength)
                                             : EntryFolder(static_cast<const HostFolderEntry*>(dropped.record()),
                                                           target, &targetLength);
  if (!found) return StatusFailed;
  const PathText to{target, targetLength};

  const int32_t capacity = worker == Worker::Favorite ? kFavoriteSourceCapacity : kSourceCapacity;
  std::string source;
  int32_t state = TransferAsk;
  Status answer = 0;
  {
    BusyWhile busy(kBusyKind);
    for (int64_t i = 0; i < dropped.count() && state != TransferCancelled; ++i) {
      const DndBuffer& b = dropped.buffers()[i];
      // A cut path would name another file, which a move would then remove.
      if (b.data == nullptr || b.byteCount == 0 || b.byteCount >= static_cast<uint64_t>(capacity) ||
          b.byteCount > static_cast<uint64_t>(kHostPathMax)) {
        MessageBoxStatus(scene.window, StatusPathTooLong);
        continue;
      }
      source.assign(static_cast<const char*>(b.data), b.byteCount);
      const PathText from{source.c_str(), static_cast<int32_t>(source.size())};
      if (TransferPath(worker, scene.window, from, to, dropped.operation(), &state) != 0) {
        answer = StatusFailed;
        break;
      }
    }
  }
  ClearLine(scene.window);
  return answer;
}

}  // namespace

Status HostFileCopyMove(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  return CopyMove(Worker::Node, control, event, list, count);
}

Status HostFileCopyMoveFromMenu(ControlHandle* control, void* event, void* items) {
  auto* list = static_cast<ControlAttribute*>(items);
  return CopyMove(Worker::Row, control, static_cast<const NodeEvent*>(event), list, list != nullptr ? 1 : 0);
}

Status FavoriteFileCopyMove(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  return CopyMove(Worker::Favorite, control, event, list, count);
}

}  // namespace zolzu2
