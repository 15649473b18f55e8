// Drags of host files and folders under the representation "_DND_FILE", one path per
// buffer: the rows and sub-folder items of a folder's list (routine 105), a folder node of
// the tree, and the favourite folders (routine 104).  Only the list keeps anything between
// messages: the paths of the selection, collected in the list's root when a drag starts
// and given away when the data is handed over or the drag ends.
#include <algorithm>
#include <cstring>

#include "explorer_nodes/host_folders.h"
#include "explorer_ops/drag_items.h"
#include "explorer_ops/object_ops.h"
#include "host/favorites.h"
#include "host/registry.h"
#include "module/explorer_record.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/safe_names.h"
#include "module/selected_rows.h"

namespace zolzu2 {

namespace {

constexpr int32_t kPathCell = 3;
constexpr int32_t kColumnsWithPath = kPathCell + 1;
constexpr int32_t kHintCapacity = 260;
constexpr int32_t kFavoriteHintCapacity = 300;
constexpr int32_t kRegistryNameCapacity = 512;
constexpr char kHintEnded[] = " ";

bool InProtocol(int32_t message) { return message >= DragDataWanted && message <= DragCancelled; }

// The last component of a path, into the buffer; empty when it has none.
std::string_view LastComponent(const char* path, int32_t length, char (&buffer)[PathTextSize]) {
  int32_t n = PathTextSize;
  if (path == nullptr || length <= 0 || HostSplitPath(buffer, &n, path, length, nullptr, nullptr) != 0 || n <= 0 ||
      n > PathTextSize)
    return {};
  return {buffer, static_cast<size_t>(n)};
}

void FileHint(HostFrame* window, const char* path, int32_t length) {
  char last[PathTextSize];
  const std::string_view name = LastComponent(path, length, last);
  if (name.empty()) {
    ShowHint(window, "", 0);
    return;
  }
  ShowHint(window, msg::FileDragHint, name, kHintCapacity);
}

// Message 6 of the list: the selected rows' paths, in selection order.  Whatever a drag
// left before is given back first.
Status CollectPaths(ControlHandle* list, HostFolderRoot* root) {
  FreeDragPaths(root);
  SelectedRows rows(list);
  const int64_t n = rows.count();
  if (n == 0 || rows.Row(0) == nullptr) return StatusFailed;
  root->dragPaths = static_cast<DndBuffer*>(HostAllocate(n * static_cast<int64_t>(sizeof(DndBuffer))));
  if (root->dragPaths == nullptr) return StatusFailed;
  for (int64_t r = 0; r < n; ++r) {
    const std::string_view path = CellText(rows.Cell(r, kPathCell));
    auto* block = static_cast<char*>(HostAllocate(static_cast<int64_t>(path.size()) + 1));
    if (block == nullptr) {
      FreeDragPaths(root);
      return StatusFailed;
    }
    std::memcpy(block, path.data(), path.size());
    block[path.size()] = '\0';
    root->dragPaths[r] = DndBuffer{0, path.size(), block};
    root->dragPathCount = static_cast<int32_t>(r + 1);
  }
  return 0;
}

// The path an item of the list stands for: its own entry (a sub-folder item), else the
// folder the list shows.
void ListItemHint(ControlHandle* list, void* item, HostFrame* window, const HostFolderNodeData* node) {
  ControlAttribute entry = AttrQuery(item::Entry, AttrPointer);
  const HostFolderEntry* e = node->entry;
  if (ControlGetItemAttributes(list, item, &entry, 1) == 0 && entry.status == 0 && AttrValuePointer(entry) != nullptr)
    e = static_cast<const HostFolderEntry*>(AttrValuePointer(entry));
  if (e != nullptr)
    FileHint(window, e->path, e->pathLength);
  else
    ShowHint(window, "", 0);
  ControlReleaseItemAttributes(list, item, &entry, 1);
}

// The tree's node of an item: a copy the tree hands out, given back when this goes.
class TreeNodeOf {
 public:
  TreeNodeOf(ControlHandle* tree, void* item)
      : ask_{ControlAttribute{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(item)),
                              nullptr},
             AttrQuery(0, AttrNodeRecord)},
        answered_(tree, ask_, 2) {
    if (ControlMethods(tree, TreeItemNode, ask_, 2) != 0) ask_[1] = AttrQuery(0, AttrNodeRecord);
  }
  // The host-folder record of the node; null when there is none.
  const HostFolderNodeData* data() const {
    const auto* node = static_cast<const NodeRecord*>(AttrValuePointer(ask_[1]));
    if (node == nullptr || node->extension == nullptr) return nullptr;
    return reinterpret_cast<const HostFolderNodeData*>(static_cast<uintptr_t>(node->extension->nodeData));
  }

 private:
  ControlAttribute ask_[2];
  HandedOut answered_;
};

// A favourite's shown name from the registry: 0 with the name, 0 with none when its key
// is gone, or the registry's status.
Status FavoriteName(const char* keyName, char (&name)[kRegistryNameCapacity], int32_t* length) {
  *length = 0;
  const auto keyLength = static_cast<int32_t>(strnlen(keyName, HostFolderKeyNameSize));
  // A name holding the key separator would reach another key: no such favourite.
  if (!RegistryKeyNameAllowed(keyName, keyLength)) return 0;
  SessionHandle session = Session();
  OpenKey folders(session);
  const Status opened =
      HostRegistryOpenKey(session, RegistryRootMerged, FavoriteFoldersKey, FavoriteFoldersKeyLength, folders.out());
  if (opened != 0 || !folders) return opened != 0 ? opened : StatusFailed;
  OpenKey favorite(session);
  const Status found = HostRegistryOpenKey(session, folders.get(), keyName, keyLength, favorite.out());
  if (StatusCode(found) == StatusCode(StatusKeyNotFound) || (found == 0 && !favorite)) return 0;
  if (found != 0) return found;
  int32_t type = 0, n = kRegistryNameCapacity;
  const Status read = HostRegistryQueryValue(session, favorite.get(), FavoriteValueName, 4, &type, name, &n,
                                             RegistryReadFlags, 0);
  if (read != 0) return read;
  *length = std::clamp(n, 0, kRegistryNameCapacity);
  return 0;
}

}  // namespace

Status HostFileDndCallback(int32_t message, void* item, ControlHandle* control) {
  if (!InProtocol(message)) return 0;
  DragItem it(control, item);
  auto* node = static_cast<HostFolderNodeData*>(it.record());
  if (node == nullptr || node->root == nullptr || it.window() == nullptr) return StatusFailed;
  ControlAttribute columns = AttrQuery(attr::ColumnCount);
  if (ControlGetAttributes(control, &columns, 1) != 0 || columns.value < kColumnsWithPath) return StatusFailed;
  HostFolderRoot* root = node->root;
  switch (message) {
    case DragStarts: return CollectPaths(control, root);
    case DragDataWanted:
      SetDragData(control, item, root->dragPaths, root->dragPathCount);
      FreeDragPaths(root);
      return 0;
    case DragEnded:
      FreeDragPaths(root);
      ShowHint(it.window(), kHintEnded, sizeof kHintEnded - 1);
      return 0;
    case DragOver: ListItemHint(control, item, it.window(), node); return 0;
    default: ShowHint(it.window(), kHintEnded, sizeof kHintEnded - 1); return 0;
  }
}

Status HostFolderDndCallback(int32_t message, void* item, ControlHandle* control) {
  if (!InProtocol(message)) return 0;
  if (ReachExplorerRecord() == nullptr) return StatusFailed;
  DragItem it(control, item);
  switch (message) {
    case DragDataWanted: {
      TreeNodeOf node(control, item);
      if (node.data() == nullptr) return StatusFailed;
      FileInfoRecord info{};
      const Status s = HostFileInfo(0, node.data()->fileref, Session(), FileInfoPath, 0, &info);
      if (s != 0 || info.path == nullptr || info.pathLength < 0) return s != 0 ? s : StatusFailed;
      const DndBuffer path{0, static_cast<uint64_t>(info.pathLength), const_cast<char*>(info.path)};
      SetDragData(control, item, &path, 1);
      return 0;
    }
    case DragOver: {
      const auto* entry = static_cast<const HostFolderEntry*>(it.record());
      if (entry == nullptr) return StatusFailed;
      if (entry->path != nullptr && entry->pathLength > 0) {
        FileHint(it.window(), entry->path, entry->pathLength);
        return 0;
      }
      TreeNodeOf node(control, item);
      const HostFolderNodeData* data = node.data();
      if (data != nullptr && data->keyName[0] != '\0') {
        char name[kRegistryNameCapacity];
        int32_t n = 0;
        const Status s = FavoriteName(data->keyName, name, &n);
        if (s != 0 || n == 0) return s;
        ShowHint(it.window(), msg::FileDragHint, {name, static_cast<size_t>(n)}, kHintCapacity);
        return 0;
      }
      const char* shown = data != nullptr && data->nameCopy != nullptr ? data->nameCopy : entry->name;
      const auto length = data != nullptr && data->nameCopy != nullptr ? std::clamp(data->nameLength, 0, kHintCapacity)
                                                                      : static_cast<int32_t>(std::strlen(entry->name));
      ShowHint(it.window(), msg::FileDragHint, {shown, static_cast<size_t>(length)}, kHintCapacity);
      return 0;
    }
    case DragStarts: return 0;
    default: ShowHint(it.window(), kHintEnded, sizeof kHintEnded - 1); return 0;
  }
}

Status FavoriteDndCallback(int32_t message, void* item, ControlHandle* control) {
  if (!InProtocol(message)) return 0;
  DragItem it(control, item);
  const auto* favorite = static_cast<const HostFolderEntry*>(it.record());
  if (favorite == nullptr || it.window() == nullptr) return StatusFailed;
  switch (message) {
    case DragOver: {
      const std::string_view name(favorite->name, strnlen(favorite->name, sizeof favorite->name));
      if (name.empty())
        ShowHint(it.window(), "", 0);
      else
        ShowHint(it.window(), msg::FileDragHint, name, kFavoriteHintCapacity);
      return 0;
    }
    case DragLeft:
    case DragDropped:
    case DragCancelled: ShowHint(it.window(), kHintEnded, sizeof kHintEnded - 1); return 0;
    default: return 0;
  }
}

}  // namespace zolzu2
