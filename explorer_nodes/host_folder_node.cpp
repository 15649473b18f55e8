// The host-folder node class: routines 19 and 102 make a node for a folder of the host and
// register it with the node-list control; the node handler lists the folder, adds its
// sub-folders, renames it in place, asks for its properties and gives its records back.
//
// Records of one tree live in the window owner's pool.  The root counts the nodes that use
// it, a host listing shared by the children of one expansion counts its nodes (its head's
// use count), and a batch of tree records counts the nodes it holds; each goes with its
// last user, so the tree may destroy its nodes in any order.
#include <algorithm>
#include <cstring>

#include "explorer_nodes/host_folder_internal.h"
#include "host/host_folders.h"
#include "host/messages.h"
#include "module/host_calls.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kScratch = 1024;  // a name or path given to an init, with its NUL
constexpr int32_t kDefaultNameSize = 100;
constexpr char kDefaultName[] = "Dir";
constexpr char kBlankName[] = "        ";

bool IsText(uint32_t type) { return type == AttrText || type == AttrTextAlt; }

// A text argument of an init: its bytes and length, or none.
struct TextArg {
  const char* text = nullptr;
  int64_t length = 0;
};
TextArg TextOf(const ControlAttribute& a) {
  if (!IsText(a.valueType) || a.value <= 0 || !a.pointer) return {};
  return {static_cast<const char*>(a.pointer), a.value};
}

// The trampolines that callback handles wrap: the callees they reach are not built yet.
Status ViewHandlerEntry(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  return HostFolderCalleeTable().viewHandler(control, event, list, count);
}
Status ItemCallbackEntry(int32_t message, void* item, ControlHandle* control) {
  return HostFolderCalleeTable().itemCallback(message, item, control);
}

Status MakeHandles(HostFolderHandles* h, HostOwner* owner) {
  if (MakeCallback(&HostFolderNodeHandler, &h->nodeHandler, owner) != 0 ||
      MakeCallback(&ViewHandlerEntry, &h->viewHandler, owner) != 0 ||
      MakeCallback(&ItemCallbackEntry, &h->itemCallback, owner) != 0) {
    ReleaseHandles(h);
    return StatusFailed;
  }
  return 0;
}

// The name a node shows when it has none.
int32_t DefaultName(char* buffer) {
  const int32_t n = MessageText(buffer, kDefaultNameSize - 1, msg::FolderNodeName);
  buffer[n] = '\0';
  return n;
}

// A fresh root for the tree of the control; null without memory.
HostFolderRoot* NewRoot(MemoryPool* pool, ControlHandle* control, HostOwner* owner) {
  auto* root = static_cast<HostFolderRoot*>(AllocatorAlloc(pool, sizeof(HostFolderRoot), PoolFlagsRecord));
  if (!root) return nullptr;
  std::memset(root, 0, sizeof *root);
  std::fill(std::begin(root->widths), std::end(root->widths), HostFolderWidthUnset);
  root->control = control;
  root->owner = owner;
  return root;
}

struct InitArgs {
  bool keepCase = false;
  ControlAttribute* list = nullptr;
  int32_t count = 0;
};

// Both inits: the checks first, so that a refused request makes nothing.
Status InitNode(ControlHandle* control, const InitArgs& in) {
  const bool given = in.list != nullptr && in.count > 0;
  auto arg = [&](int32_t k) -> const ControlAttribute* { return given && in.count > k ? &in.list[k] : nullptr; };
  const TextArg name = arg(1) ? TextOf(*arg(1)) : TextArg{};
  TextArg path = arg(2) ? TextOf(*arg(2)) : TextArg{};
  const TextArg key = !in.keepCase && arg(3) ? TextOf(*arg(3)) : TextArg{};
  // A path is acted on and a key name becomes a registry key: neither is ever cut.
  if (path.length >= kScratch || key.length >= HostFolderKeyNameSize) return StatusFailed;
  if (path.length > 0 && std::memchr(path.text, '\0', static_cast<size_t>(path.length))) return StatusFailed;
  HostFolderRoot* sharedRoot = nullptr;
  if (in.keepCase) {
    sharedRoot = arg(3) ? static_cast<HostFolderRoot*>(AttrValuePointer(*arg(3))) : nullptr;
    if (!sharedRoot) return StatusFailed;
  }

  double msgcase = 0.0;
  if (!in.keepCase) HostGetOptionValue("MSGCASE", 7, 0, 0, OptionValueNumber, &msgcase, 0, Session());
  char defaultName[kDefaultNameSize];
  const int32_t defaultLength = DefaultName(defaultName);

  ControlAttribute win = AttrQuery(attr::NodeListWindow, AttrPointer);
  ControlGetAttributes(control, &win, 1);
  auto* window = static_cast<HostFrame*>(AttrValuePointer(win));
  HostOwner* owner = window ? window->owner : nullptr;
  if (!owner || !owner->pool) return StatusFailed;
  MemoryPool* pool = owner->pool;

  // A root made here goes back, with its handles, until its first node holds it.
  PoolBlock<HostFolderRoot> ownRoot(pool, sharedRoot ? nullptr : NewRoot(pool, control, owner));
  HostFolderRoot* root = sharedRoot ? sharedRoot : ownRoot.get();
  if (!root) return StatusFailed;
  if (!root->handles.nodeHandler && MakeHandles(&root->handles, root->owner) != 0) return StatusFailed;
  auto* node = static_cast<HostFolderNodeData*>(AllocatorAlloc(pool, sizeof(HostFolderNodeData), PoolFlagsRecord));
  if (!node) {
    if (ownRoot) ReleaseHandles(&root->handles);
    return StatusFailed;
  }
  ownRoot.Release();
  std::memset(node, 0, sizeof *node);
  node->root = root;
  node->ownsRoot = sharedRoot ? 0 : 1;
  node->kind = NodeKindHostFolder;
  node->pool = pool;
  SetBlankPadded(node->fileref, "");
  ++root->users;

  if (given) {
    const auto* parent = arg(0) ? static_cast<const NodeRecord*>(AttrValuePointer(*arg(0))) : nullptr;
    root->underDefaultRoot =
        parent && parent->name && EqualIgnoreCase(parent->name, parent->length, defaultName, defaultLength) ? 0 : 1;
    if (key.length > 0) std::memcpy(node->keyName, key.text, static_cast<size_t>(key.length));
  }

  // The path the node uses: the empty path is the host's current folder.
  char pathText[kScratch];
  int32_t pathLength = static_cast<int32_t>(path.length);
  if (pathLength > 0) std::memcpy(pathText, path.text, static_cast<size_t>(pathLength));
  else pathText[0] = '.', pathLength = 1;
  pathText[pathLength] = '\0';
  const bool isFolder = PathIsFolder(pathText, pathLength);

  // A positive status is a warning: the fileref is assigned all the same.
  if (Status s = HostAssignFileref(node->fileref, Session(), kBlankName, pathText, pathLength, 0); s < 0) {
    SetBlankPadded(node->fileref, "");
    ReleaseNode(node);
    MessageBoxStatus(window, s);
    return StatusFailed;
  }

  // The shown name: the caller's (a shown text, cut to the buffer), else the default one.
  char nameText[kScratch];
  int32_t nameLength = static_cast<int32_t>(std::min<int64_t>(name.length, kScratch - 1));
  if (nameLength > 0) std::memcpy(nameText, name.text, static_cast<size_t>(nameLength));
  else if (defaultLength > 0) std::memcpy(nameText, defaultName, static_cast<size_t>(nameLength = defaultLength));
  else std::memcpy(nameText, kDefaultName, static_cast<size_t>(nameLength = sizeof kDefaultName - 1));
  if (msgcase != 0.0) HostUpperCase(nameText, nameLength);

  int32_t closedIcon = 0, openIcon = 0;
  if (!in.keepCase && in.count > 4 && arg(4)) closedIcon = static_cast<int32_t>(arg(4)->value);
  if (!in.keepCase && in.count > 5 && arg(5)) openIcon = static_cast<int32_t>(arg(5)->value);
  if (closedIcon == 0) closedIcon = FolderIconClosed;
  if (openIcon == 0) openIcon = FolderIconOpen;

  HostFolderBatch* batch = NewBatch(pool, 1);
  if (!batch || !SetNameCopy(node, nameText, nameLength)) {
    if (batch) PoolFree(pool, batch);
    ReleaseNode(node);
    return StatusFailed;
  }
  node->batch = batch;
  node->nameUpperCased = msgcase != 0.0 ? 1 : 0;
  batch->users = 1;
  NodeRecord* record = &batch->records[0];
  record->name = node->nameCopy;
  record->length = node->nameLength;
  record->openIcon = openIcon;
  record->closedIcon = closedIcon;
  record->nodeData = node;
  record->flagA = 1;
  const auto* parent = arg(0) ? static_cast<NodeRecord*>(AttrValuePointer(*arg(0))) : nullptr;
  SendAdd(control, const_cast<NodeRecord*>(parent), root->handles, record, &node, 1);

  ControlAttribute treeQuery = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(control, &treeQuery, 1);
  auto* tree = static_cast<ControlHandle*>(AttrValuePointer(treeQuery));
  if (!record->item) {
    // Not in the tree: no destroy event will ever give its records back.
    ReleaseNode(node);
    return 0;
  }
  PoolBlock<HostFolderEntry> ownEntry(pool, sizeof(HostFolderEntry), PoolFlagZeroFill);
  PoolBlock<char> ownPath(pool, pathLength + 1, PoolFlagZeroFill);
  // Without them the node stays in the tree without an entry; its destroy gives the rest back.
  if (!ownEntry || !ownPath) return StatusFailed;
  HostFolderEntry* entry = ownEntry.Release();
  char* pathCopy = ownPath.Release();
  std::memset(entry, 0, sizeof *entry);
  std::memcpy(pathCopy, pathText, static_cast<size_t>(pathLength) + 1);
  const int32_t entryNameLength = std::min(nameLength, FolderEntryNameLength);
  std::memcpy(entry->name, nameText, static_cast<size_t>(entryNameLength));
  std::memcpy(entry->type, isFolder ? FolderEntryTypeFolder : FileTypeBlank, sizeof entry->type);
  entry->path = pathCopy;
  entry->pathLength = pathLength;
  entry->isFolder = isFolder ? 1 : 0;
  entry->kindKnown = 1;
  node->entry = node->entryList = entry;
  node->ownsEntryList = 1;
  node->ownEntry = 1;
  node->pathCopy = pathCopy;
  if (tree) {
    ControlAttribute state = AttrI16(item::State, 1);
    ControlSetItemAttributes(tree, record->item, &state, 1);
    const bool dropEntries = in.keepCase || !given || in.count < 4;
    SetNodeItemAttributes(tree, record->item, root->handles.itemCallback, entry, isFolder, dropEntries, false, window);
  }
  return 0;
}

}  // namespace

Status HostFolderNodeInit(ControlHandle* control, ControlAttribute* list, int32_t count) {
  if (!control) return StatusFailed;
  return InitNode(control, InitArgs{false, list, count});
}

Status HostFolderNodeInitKeepCase(ControlHandle* control, ControlAttribute* list, int32_t) {
  if (!control) return StatusFailed;
  // The caller gives no count.
  return InitNode(control, InitArgs{true, list, list ? KeepCaseFolderInitEntries : 0});
}

}  // namespace zolzu2
