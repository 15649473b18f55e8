// The favourites node: its init (routine 103), its node handler, and the list of the
// favourites below it that the content view shows while it is current.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "explorer_nodes/favorites.h"
#include "explorer_nodes/host_folder_internal.h"
#include "explorer_nodes/host_folders.h"
#include "host/explorer_menu.h"
#include "host/attributes.h"
#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/item_state.h"
#include "module/routine_vector.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kGenericName[] = "Generic";
constexpr int32_t kDefaultIcon = 1009;
// The longest name a node keeps. The block's name array has one byte more, so a full 255-character
// name still ends in a NUL.
constexpr int32_t kNameMax = 255;
constexpr int32_t kTitleCapacity = 512;
constexpr int32_t kColumnCapacity = 256;
constexpr int32_t kViewClass = 4;
constexpr int32_t kListLook = 2;
constexpr int16_t kDragCharacter = '*';
constexpr char kViewTitle[] = "     ";
constexpr char kRenameWord[] = "RENAME";
// Also the number of characters compared, so a shorter token is never compared with the word.
constexpr int32_t kRenameMinimum = 6;
constexpr int32_t kBusyKind = 8;

// Window menu items the favourites node turns on and off.
enum : int32_t {
  kItemUndo = 8,
  kItemCut = MenuItem2573,
  kItemCopy = MenuItem2574,
  kItemDelete = MenuItem2575,
  kItemPaste = MenuItem2578,
  kItemPasteSpecial = MenuItem2579,
  kItemSelectAll = MenuItem2580,
  kItemInvert = MenuItem2581,
};

// The favourites node's own block: its data (the host-folder layout), its tree record and
// its name, freed together when the node leaves the tree.
struct FavoritesNodeBlock {
  // Stays first, so that the block's address is also the address of its HostFolderNodeData. The
  // tree carries that one address as the node data, and it is cast to either type.
  HostFolderNodeData data;
  // Handed to NodeAdd by address, then given to the change listener through FavoritesNodeRecord.
  // Its name points into this same block, so the two must live and die together.
  NodeRecord record;
  char name[kNameMax + 1];
  // Null until the first listing that has children, then reused by later ones. It is freed just
  // before the block when the tree reports the node removed.
  CallbackHandle dnd;  // the transfer callback of the favourites' rows
};

// Packs a pointer into the value member and leaves the pointer member null, so it is read back
// with AttrValuePointer.
ControlAttribute Entry(uint32_t type, const void* p) {
  return ControlAttribute{0, 0, type, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}
ControlAttribute Callback(CallbackHandle h) { return Entry(AttrCallback, h); }
ControlAttribute NodeEntry(const NodeRecord* node) { return Entry(AttrNodeRecord, node); }

// Reads one pointer attribute. Nothing checks that T fits the attribute's code, so the caller must
// name the right type and test the result for null where the attribute may be unset.
template <class T>
T* Attribute(ControlHandle* control, int16_t code) {
  ControlAttribute a = AttrQuery(code, AttrPointer);
  ControlGetAttributes(control, &a, 1);
  return static_cast<T*>(AttrValuePointer(a));
}

// Who owns the handles the node makes: its window, or the session without one.
void* HandleOwner(ControlHandle* control) {
  auto* window = Attribute<HostFrame>(control, attr::NodeListWindow);
  return window ? static_cast<void*>(window->owner) : static_cast<void*>(HostOwnerOf());
}

// Drags of a favourite's row go to the favourites' transfer callback.
Status FavoriteDnd(int32_t message, void* item, ControlHandle* control) {
  // The routine entry is looked up at the time of the call, and message, item and control pass
  // through unchanged.
  return RoutineEntryOf<routine::FavoriteDndCallback>()(message, item, control);
}

// Gives a favourite's row its drag-and-drop attributes; the row's item is kept in the
// child's folder entry.
void AddDndItem(ControlHandle* view, NodeExtension* extension, HostFolderEntry* e, CallbackHandle dnd,
                HostFrame* window) {
  // The length leaves out the closing NUL that sizeof counts.
  static const TextItem kDragFormat{sizeof DragFormatFile - 1, 0, DragFormatFile};
  const bool folder = PathIsFolder(e->path, e->pathLength);
  const auto cb = static_cast<int64_t>(reinterpret_cast<intptr_t>(dnd));
  // The list is built in steps because its length depends on the path: 13 attributes in all, or 14
  // for a folder, which also gets the FolderLook mask. A path that is no folder still gets
  // OpenLook, with a mask of 0.
  std::vector<ControlAttribute> attrs = {
      AttrArray(item::DragFormats, AttrTextList, 1, &kDragFormat),
      ControlAttribute{item::OpenLook, 0, AttrMask, 0, 0, folder ? item::OpenLookMask : 0, nullptr}};
  if (folder) attrs.push_back(ControlAttribute{item::FolderLook, 0, AttrMask, 0, 0, item::FolderLookMask, nullptr});
  for (ControlAttribute a : {AttrArray(item::DropFormats, AttrTextList, 1, &kDragFormat),
                             ControlAttribute{item::DropEffect, 0, AttrMask, 0, 0, item::DropEffectNone, nullptr},
                             AttrI16(item::State, 1)})
    attrs.push_back(a);
  // All five codes share one callback, which receives a message and the item with the call.
  for (int16_t code : {item::CallbackData, item::CallbackDrag, item::CallbackDrop, item::CallbackCopy,
                       item::CallbackProperties})
    attrs.push_back(ControlAttribute{code, 0, AttrCallback, 0, 0, cb, nullptr});
  attrs.push_back(AttrPtr(item::Record, e));
  attrs.push_back(AttrPtr(item::Entry, extension));
  attrs.push_back(AttrPtr(ItemHintWindow, window));
  ControlAddItem(view, &e->item, attrs.data(), static_cast<int32_t>(attrs.size()));
}

// Null without an extension, and also when the extension carries no node data, so callers test the
// result before using it.
const HostFolderNodeData* DataOf(const NodeRecord& child) {
  // The extension is the control's; its node data is the host-folder record.
  return child.extension ? reinterpret_cast<const HostFolderNodeData*>(child.extension->nodeData) : nullptr;
}

// Replaces the content view with the two-column list of favourites.
Status SetUpView(ControlHandle* control) {
  auto* window = Attribute<HostFrame>(control, attr::NodeListWindow);
  // These three items get 0 here and 1 again when FavoriteNodeHandler sees NodeLeftCurrent. Undo
  // goes the other way, 1 below and 0 on leaving, so a change to one list needs the same change in
  // the other place.
  for (int32_t item : {kItemCut, kItemSelectAll, kItemInvert}) YUGRITM(window, item, 0);
  for (int32_t item : {kItemPaste, kItemPasteSpecial}) YUGRITM(window, item, 1);
  // The second entry goes in as null and comes back holding the new view. It is read only after
  // the call has succeeded.
  ControlAttribute replace[] = {AttrInt(0, kViewClass), AttrPtr(0, nullptr), AttrInt(attr::ListLook, kListLook)};
  if (ControlMethods(control, NodeReplaceView, replace, 3) != 0) return StatusFailed;
  auto* view = static_cast<ControlHandle*>(AttrValuePointer(replace[1]));
  for (int32_t item : {kItemCopy, kItemDelete, kItemUndo}) YUGRITM(window, item, 1);
  ControlAttribute title = AttrStr(attr::NodeListText2, kViewTitle);
  ControlSetAttributes(control, &title, 1);
  static const int16_t kDrag[] = {kDragCharacter};
  ControlAttribute look[] = {AttrInt(attr::ListLook, kListLook), AttrArray(attr::DragText, AttrFlags16, 1, kDrag)};
  ControlSetAttributes(view, look, 2);
  int32_t width = 0;
  ControlGetSize(view, nullptr, nullptr, &width, nullptr);
  // The widths come from the view's current size: a view 600 wide gives 311 for the name and 600
  // for the path, together more than the view itself.
  const struct {
    msg::MessageId id;
    const char* fallback;
    int32_t width;
  } columns[] = {{msg::NameColumn, "Name", width / 2 + 11}, {msg::PathColumn, "Path", width}};
  for (const auto& c : columns) {
    char text[kColumnCapacity];
    int32_t n = MessageText(text, sizeof text, c.id);
    // A text missing from the catalog must not leave a column without a heading, so an empty
    // answer is replaced by the English word. The text need not end in a NUL, since n travels with
    // it.
    if (n == 0) n = static_cast<int32_t>(std::strlen(c.fallback)), std::memcpy(text, c.fallback, static_cast<size_t>(n));
    ControlAttribute column[] = {AttrInt(0, -1),      AttrInt(0, c.width), AttrStr(0, text, n),
                                 AttrInt(0, 0),       AttrI16(0, 1),       Callback(nullptr)};
    ControlMethods(view, ListAddColumn, column, 6);
  }
  return 0;
}

}  // namespace

// Takes up to four optional entries in fixed order: parent record, name, open icon, closed icon.
// An entry is read only if count reaches it, and a missing one gets its default. Success means
// that the tree holds the node and its handler now owns the block.
Status FavoriteNodeInit(ControlHandle* control, ControlAttribute* list, int32_t count) {
  HostDisplayContext();
  void* owner = HandleOwner(control);
  // With a null list the count must be 0, because the tests below look at count alone before they
  // index the list.
  if (!list) count = 0;
  // Only a node record names a parent.
  NodeRecord* parent =
      count >= 1 && list[0].valueType == AttrNodeRecord ? static_cast<NodeRecord*>(AttrValuePointer(list[0])) : nullptr;
  const char* name = kGenericName;
  int32_t length = static_cast<int32_t>(std::strlen(kGenericName));
  // An empty name keeps the generic one. A longer name is cut to fit the block: 300 characters
  // become 255.
  if (count >= 2 && list[1].pointer && list[1].value > 0) {
    name = static_cast<const char*>(list[1].pointer);
    length = static_cast<int32_t>(std::min<int64_t>(list[1].value, kNameMax));
  }
  const int32_t openIcon = count >= 3 ? static_cast<int32_t>(list[2].value) : kDefaultIcon;
  const int32_t closedIcon = count >= 4 ? static_cast<int32_t>(list[3].value) : kDefaultIcon;

  // Until the tree holds the node, nothing else would free its block.
  HostBlock<FavoritesNodeBlock> made(sizeof(FavoritesNodeBlock));
  FavoritesNodeBlock* block = made.get();
  if (!block) return StatusFailed;
  // The zeroes do real work: they end the copied name with a NUL, mark dnd as not yet made, and
  // leave record.extension null so that the test after NodeAdd can tell whether it was filled in.
  std::memset(block, 0, sizeof *block);
  block->data.ownsRoot = 1;
  block->data.kind = NodeKindFavoriteFolder;
  std::memcpy(block->name, name, static_cast<size_t>(length));
  NodeRecord& record = block->record;
  record.name = block->name;
  record.length = length;
  record.openIcon = openIcon;
  record.closedIcon = closedIcon;
  record.flagA = 1;

  CallbackHandle nodeHandler = nullptr, viewHandler = nullptr, listener = nullptr;
  MakeCallback(&FavoriteNodeHandler, &nodeHandler, owner);
  MakeCallback(&FavoriteViewHandler, &viewHandler, owner);
  MakeCallback(&FavoriteChangeListener, &listener, owner);
  // The node cannot do without this handler, because it is what frees the block on removal. The
  // other two handles are given back, and the block goes with made.
  if (!nodeHandler) {
    ReleaseCallbacks({&viewHandler, &listener});
    return StatusFailed;
  }
  // NodeAdd takes parallel arrays of kinds, records and node data. One node is added, so each
  // array has a single element.
  static const uint32_t kKinds[] = {NodeKindFavoriteFolder};
  uint64_t data[] = {reinterpret_cast<uintptr_t>(block)};
  ControlAttribute add[] = {NodeEntry(parent),
                            AttrArray(0, AttrIntArray, 1, kKinds),
                            AttrArray(0, AttrNodeRecords, 1, &record),
                            AttrArray(0, AttrNodeData, 1, data),
                            Callback(nodeHandler),
                            Callback(viewHandler),
                            AttrI16(0, 0)};
  // A zero status is not enough: without an extension the node counts as not added. The three
  // handles are released here, while made still owns the block and frees it on return.
  if (ControlMethods(control, NodeAdd, add, 7) != 0 || !record.extension) {
    ReleaseCallbacks({&nodeHandler, &viewHandler, &listener});
    return StatusFailed;
  }
  // The node handler frees it when the tree lets the node go.
  made.Release();
  // The block's address goes along as the listener's user data. From it the listener finds this
  // node's record, and compares it with the current node data to decide whether to refresh.
  ControlAttribute subscribe[] = {NodeEntry(&record), ControlAttribute{0, 0, AttrMask, 0, 0, FavoriteEventMask, nullptr}, Callback(listener),
                                  Entry(AttrPointer, block)};
  // A failed subscription does not undo the node. It stays in the tree and init still answers 0,
  // but it will not follow later changes to the favourites.
  if (ControlMethods(control, NodeSubscribe, subscribe, 4) != 0) ReleaseCallbacks({&listener});
  if (record.item) {
    auto* tree = Attribute<ControlHandle>(control, attr::NodeListTree);
    ControlAttribute shown = AttrI16(attr::Enabled, 1);
    ControlSetItemAttributes(tree, record.item, &shown, 1);
  }
  return 0;
}

// The tree and the content view both report here. The first list entry, where there is one, is
// taken as the node concerned, so first may be null and is tested before the listing.
Status FavoriteNodeHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  if (!event) return 0;
  NodeRecord* first = list && count > 0 ? static_cast<NodeRecord*>(AttrValuePointer(list[0])) : nullptr;
  switch (event->kind) {
    case TreeEventSelected:
      if (first) FavoriteListContents(control, first);
      return 0;
    case TreeEventMenu:
      FavoritePopupMenu(control, first);
      return 0;
    case TreeEventRemoved:
      // The callback handle is stored inside the block, so it must be freed before the block is.
      // After this, pointers from FavoritesNodeRecord are dead.
      if (auto* block = reinterpret_cast<FavoritesNodeBlock*>(event->nodeData)) {
        if (block->dnd) HostFreeCallbackHandle(block->dnd);
        HostFree(block);
      }
      return NodeReleaseHandles;
    case TreeEventKey:
      if (auto* parent = static_cast<HostWindow*>(event->parent); parent && parent->frame)
        parent->frame->state |= FrameStateEvent;
      return 0;
    // The braces give busy a scope of its own: it lasts until SetUpView has returned, and later
    // case labels do not jump past its initialisation.
    case NodeBecameCurrent: {
      const BusyWhile busy(kBusyKind);
      return SetUpView(control);
    }
    case NodeLeftCurrent: {
      const BusyWhile busy(kBusyKind);
      auto* window = Attribute<HostFrame>(control, attr::NodeListWindow);
      YUGRITM(window, kItemUndo, 0);
      for (int32_t item : {kItemCut, kItemSelectAll, kItemInvert}) YUGRITM(window, item, 1);
      return 0;
    }
    case NodeNotified: {
      CommandRecord* token = HostCurrentCommandToken();
      // Only the first six characters are compared, so a longer token that begins with the word is
      // handled here as well. It never reaches ExplorerCommand, even when the view or window is
      // missing and nothing is renamed.
      if (token && token->text && token->length >= kRenameMinimum &&
          HostCompareText(token->text, kRenameWord, kRenameMinimum) == 0) {
        auto* view = Attribute<ControlHandle>(control, attr::NodeListView);
        auto* window = Attribute<HostFrame>(control, attr::NodeListWindow);
        if (view && window) FavoriteRenameSelections(window, view);
        return 0;
      }
      return ExplorerCommand(control, reinterpret_cast<NodeData*>(event->nodeData));
    }
    default:
      return 0;
  }
}

// Rebuilds the list from the tree's present children. The old rows are cleared and the title set
// before the children are read, so a node without favourites shows an empty list under its own
// title, and the answer is StatusFailed.
Status FavoriteListContents(ControlHandle* control, NodeRecord* node) {
  auto* view = Attribute<ControlHandle>(control, attr::NodeListView);
  auto* tree = Attribute<ControlHandle>(control, attr::NodeListTree);
  if (!view || !tree || !node) return StatusFailed;
  ControlMethods(view, ListClearRows, nullptr, 0);
  char title[kTitleCapacity];
  const int32_t titleLength = MessageText(title, sizeof title, msg::FavoritesViewTitle,
                                          ins::Text(node->name, std::clamp(node->length, 0, kNameMax)));
  ControlAttribute t = AttrStr(attr::NodeListText2, title, titleLength);
  ControlSetAttributes(control, &t, 1);

  const std::vector<FavoriteChild> children = FavoriteChildren(tree, node);
  if (children.empty()) return StatusFailed;
  const size_t n = children.size();
  // These arrays run in step: index i is the same child in names, paths, icons and nodes.
  std::vector<std::string> names(n), paths(n);
  std::vector<int32_t> icons(n);
  std::vector<void*> nodes(n);
  for (size_t i = 0; i < n; ++i) {
    const NodeRecord& child = children[i].record;
    names[i] = children[i].name;
    icons[i] = child.closedIcon;
    nodes[i] = child.extension;
    // The path is asked from the host through the child's fileref. If that fails the path stays
    // empty, and the row is still added with its name.
    FileInfoRecord info{};
    if (const HostFolderNodeData* data = DataOf(child);
        data && HostFileInfo(0, data->fileref, Session(), FileInfoPath, 0, &info) == 0 && info.path &&
        info.pathLength > 0)
      paths[i].assign(info.path, static_cast<size_t>(info.pathLength));
  }
  // Two cells a row, name then path. With three children there are six cells, and rows[1] points
  // at cells[2], the name, followed by cells[3], the path. The cells point into names and paths,
  // so those strings must not change before the rows are added.
  std::vector<TextItem> cells(2 * n);
  std::vector<TextItem*> rows(n);
  for (size_t i = 0; i < n; ++i) {
    cells[2 * i] = TextItem{static_cast<uint32_t>(names[i].size()), 0, names[i].c_str()};
    cells[2 * i + 1] = TextItem{static_cast<uint32_t>(paths[i].size()), 0, paths[i].c_str()};
    rows[i] = &cells[2 * i];
  }
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, static_cast<int64_t>(n), icons.data()),
                            AttrRowList(0, static_cast<int64_t>(n), 2, rows.data()),
                            AttrArray(0, AttrNodeData, static_cast<int64_t>(n), nodes.data()),
                            AttrArray(0, AttrFlags16, 0, nullptr)};
  ControlMethods(view, ListAddRows, add, 5);
  // One transfer callback serves every row; the node gives it back when it leaves the tree.
  auto* window = Attribute<HostFrame>(control, attr::NodeListWindow);
  auto* block = node->extension ? reinterpret_cast<FavoritesNodeBlock*>(node->extension->nodeData) : nullptr;
  // If the callback cannot be made, dnd is set back to null: the rows stay without drag and drop,
  // the listing still succeeds, and the next listing tries again.
  if (block && !block->dnd && MakeCallback(&FavoriteDnd, &block->dnd, HandleOwner(control)) != 0) block->dnd = nullptr;
  for (const FavoriteChild& child : children) {
    const HostFolderNodeData* data = DataOf(child.record);
    // A child without a folder entry has nowhere to keep its row's item, so it is left out here
    // though its row is shown.
    if (block && block->dnd && data && data->entry)
      AddDndItem(view, child.record.extension, data->entry, block->dnd, window);
  }
  return 0;
}

// Returns copies of the direct children in sibling order, or an empty vector when there are none.
// Since these are copies, FavoriteNodeRemove can collect its matches first and delete them
// afterwards, without walking a tree that is changing.
std::vector<FavoriteChild> FavoriteChildren(ControlHandle* tree, NodeRecord* node) {
  std::vector<FavoriteChild> out;
  // Asks the tree for one neighbour of from. Into is written only on success, so a failed step
  // leaves the caller's last good child untouched.
  auto take = [&](int32_t message, const NodeRecord* from, FavoriteChild* into) {
    ControlAttribute ask[] = {NodeEntry(from), NodeEntry(nullptr)};
    HandedOut answered(tree, ask, 2);
    if (ControlMethods(tree, message, ask, 2) != 0) return false;
    const auto* answer = static_cast<const NodeRecord*>(AttrValuePointer(ask[1]));
    if (!answer) return false;
    into->record = *answer;
    into->name.assign(answer->name && answer->length > 0 ? answer->name : "",
                      answer->name ? static_cast<size_t>(std::max(answer->length, 0)) : 0);
    // The copy must not keep a pointer to the tree's own text. Callers read the name from the
    // string beside the record.
    into->record.name = nullptr;
    return true;
  };
  FavoriteChild at{};
  if (!take(TreeFirstChild, node, &at)) return out;
  // Whichever child the tree names first, this steps back until there is none before it. If it
  // named B of A, B and C, the walk goes back to A, and the loop below then gathers A, B, C.
  for (FavoriteChild before{}; take(TreePrevSibling, &at.record, &before);) at = before;
  out.push_back(at);
  // The reference to the last record is used only during the call. The push_back that may move the
  // vector's storage comes after it, and the next round takes a new reference.
  for (FavoriteChild after{}; take(TreeNextSibling, &out.back().record, &after);) out.push_back(after);
  return out;
}

// Turns the subscription's user data back into the node's record, with null for 0, which
// FavoriteNodesAdd and FavoriteNodeRemove answer with StatusFailed. The pointer leads into the
// block and is good only while the node is in the tree.
NodeRecord* FavoritesNodeRecord(uint64_t nodeData) {
  auto* block = reinterpret_cast<FavoritesNodeBlock*>(static_cast<uintptr_t>(nodeData));
  return block ? &block->record : nullptr;
}

}  // namespace zolzu2
