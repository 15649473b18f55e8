// Key nodes: what each stands for, its key for one piece of work, its tree item, and what
// the editor reads of the node-list control around it.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/explorer.h"
#include "module/composite_control.h"
#include "module/message_boxes.h"
#include "module/safe_names.h"
#include "module/item_state.h"
#include "regedit/regedit.h"

// The tree items of nodes handed over together, with their labels behind them.  The tree
// links the items themselves, so the block lives until the last of its nodes is deleted.
struct RegeditItemBatch {
  // Set to the number of nodes once the tree has taken the items; RegeditDropNode counts it down
  // and frees the block at zero.
  int64_t users;
  // Kept in the block so that it goes back to the pool it came from.
  MemoryPool* pool;
  NodeRecord items[1];  // as many as were handed over, then the labels' bytes
};

namespace zolzu2 {

namespace {

// Compares the whole path, so a deeper key that merely ends in the label does not match.
bool WholeLabel(const RegeditKeyNode& node, const char* label) {
  return EqualIgnoreCase(node.keyPath, static_cast<int32_t>(node.keyPathLength), label,
                         static_cast<int32_t>(std::strlen(label)));
}

// A handle the view already has is used again. When the second cannot be made the first stays set,
// which is why RegeditAddItems calls ReleaseUnusedCallbacks after a failure.
bool MakeCallbacks(RegeditView* view) {
  if (!view->treeEvents && MakeCallback(&RegeditTreeEvent, &view->treeEvents, view->registryHandle) != 0)
    return false;
  if (!view->listEvents && MakeCallback(RegeditCalleeTable().listEvent, &view->listEvents, view->registryHandle) != 0)
    return false;
  return true;
}

// The pair goes with the last node; made for nodes the tree then refused, it goes at once.
void ReleaseUnusedCallbacks(RegeditView* view) {
  // While the view has live nodes, their items were added with these same handles, so a later
  // batch that fails must leave them alone.
  if (view->liveNodes == 0) ReleaseCallbacks({&view->treeEvents, &view->listEvents});
}

ControlAttribute CallbackArg(CallbackHandle h) {
  return ControlAttribute{0, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(h)), nullptr};
}

}  // namespace

RegeditRole RegeditRoleOf(const RegeditKeyNode& node) {
  // The flags decide before the path is looked at; only an unflagged node is told apart by its
  // label.
  if (node.nodeFlags & RegeditNodeTop) return RegeditRole::Top;
  if (node.nodeFlags & RegeditNodeMerged) return RegeditRole::MergedRoot;
  if (WholeLabel(node, RegistrySystemLabel) || WholeLabel(node, RegistryUserLabel)) return RegeditRole::Root;
  return RegeditRole::Key;
}

// The opened key is stored in the node itself. A second RegeditNodeKey on the same node, made
// while the first lives, finds it there, opens nothing and closes nothing; the one that opened it
// closes it.
RegeditNodeKey::RegeditNodeKey(RegeditKeyNode& node) : node_(node) {
  if (node.openKey != 0) return;
  switch (RegeditRoleOf(node)) {
    // The top node has no key to open, so callers that may meet it must check the role or the
    // status; Expansion::Run skips the status for it.
    case RegeditRole::Top: status_ = StatusKeyNotFound; return;
    case RegeditRole::MergedRoot: return;
    default: break;
  }
  status_ = HostRegistryOpenKey(node.ownerView->registryHandle, node.rootKey, node.keyPath,
                                static_cast<int32_t>(node.keyPathLength), &node.openKey);
  // Zero is the mark for "no key open", tested by this constructor and by RegeditDropNode, so a
  // failed open must not leave anything else there.
  if (status_ != 0) node.openKey = 0;
  opened_ = status_ == 0;
}

Status RegeditNodeKey::Close() {
  if (!opened_) return 0;
  // Cleared before the call, so that the destructor after an explicit Close does not close the key
  // twice. The node's handle is zeroed even when the host reports a failure.
  opened_ = false;
  const Status s = HostRegistryCloseKey(node_.ownerView->registryHandle, node_.openKey);
  node_.openKey = 0;
  return s == 0 ? 0 : StatusFailed;
}

RegeditNodeKey::~RegeditNodeKey() { Close(); }

RegeditKeyNode* RegeditNodeOfItem(const NodeRecord* item) {
  // The kind is checked before the data is taken for a pointer: an item of another kind carries
  // something else there.
  if (!item || !item->extension || item->extension->nodeKind != NodeKindRegistryKey) return nullptr;
  return reinterpret_cast<RegeditKeyNode*>(static_cast<uintptr_t>(item->extension->nodeData));
}

// The text is lent by the item and has no terminator when it comes from a batch, so use it only
// with its length.
TextPiece RegeditItemLabel(const NodeRecord* item) {
  if (!item || !item->name || item->length <= 0) return TextPiece{"", 0};
  return TextPiece{item->name, item->length};
}

TextPiece RegeditKeyName(const RegeditKeyNode& node) {
  const auto length = static_cast<int32_t>(node.keyPathLength);
  // The tail is the position of the last separator, or 0 for none. For "A\BC" (length 4) it is 1,
  // so the name starts at 2 and is "BC"; for "ABC" it is 0 and the whole path is the name.
  const int32_t tail = RegeditKeyPathTail(node.keyPath, length);
  const int32_t from = tail > 0 ? tail + 1 : 0;
  return TextPiece{node.keyPath + from, length - from};
}

RegeditKeyNode* RegeditNewNode(RegeditView* view) {
  auto* node = static_cast<RegeditKeyNode*>(AllocatorAlloc(RegeditPoolOf(*view), sizeof(RegeditKeyNode), PoolFlagsRecord));
  if (!node) return nullptr;
  // RegeditDropNode relies on the zeros: a node dropped before it got a key or a batch has neither
  // to give back.
  std::memset(node, 0, sizeof *node);
  node->ownerView = view;
  return node;
}

void RegeditDropNode(RegeditKeyNode* node) {
  if (!node) return;
  RegeditView* view = node->ownerView;
  // Only a node made from a path keeps its key open.
  if (node->openKey != 0) HostRegistryCloseKey(view->registryHandle, node->openKey);
  // The batch goes with its last node: of three nodes, the first two drops leave users at 2 and 1,
  // the third frees the block. This comes before the node is freed, since the batch is found
  // through it.
  if (RegeditItemBatch* batch = node->batch; batch && --batch->users <= 0) PoolFree(batch->pool, batch);
  PoolFree(RegeditPoolOf(*view), node);
}

// On success the items belong to the tree and each node points to the batch. On failure the nodes
// remain the caller's to drop, with no batch set. The records given back through items lie in the
// batch and live no longer than it does.
Status RegeditAddItems(ControlHandle* control, RegeditView* view, NodeRecord* parent, const RegeditNewItem* made,
                       int32_t count, int32_t closedIcon, int32_t openIcon, NodeRecord** items) {
  // The control takes no empty batch: nothing to add is no failure.
  if (count <= 0) return 0;
  if (!MakeCallbacks(view)) {
    ReleaseUnusedCallbacks(view);
    // The report's context is a number the registry handle is not: 0 names none.
    HostReportReturnCode(0, StatusFailed);
    return StatusFailed;
  }
  int64_t textBytes = 0;
  for (int32_t i = 0; i < count; ++i) textBytes += made[i].label.length;
  // One block holds the head, the records and the label bytes. Three labels of 4, 2 and 5 bytes
  // need head + 3 records + 11 bytes, and start at 0, 4 and 6 within the text. The head is
  // measured to items because the struct's own size already includes one record.
  const int64_t head = static_cast<int64_t>(offsetof(RegeditItemBatch, items));
  const int64_t itemBytes = int64_t{count} * static_cast<int64_t>(sizeof(NodeRecord));
  PoolBlock<RegeditItemBatch> batch(RegeditPoolOf(*view), head + itemBytes + textBytes, PoolFlagsRecord);
  HostBlock<uint32_t> kinds(int64_t{count} * static_cast<int64_t>(sizeof(uint32_t)));
  HostBlock<uint64_t> data(int64_t{count} * static_cast<int64_t>(sizeof(uint64_t)));
  if (!batch || !kinds || !data) {
    ReleaseUnusedCallbacks(view);
    return StatusOutOfMemory;
  }
  // Only the head and the records are cleared; the label bytes are all written by the loop below.
  std::memset(batch.get(), 0, static_cast<size_t>(head + itemBytes));
  batch.get()->pool = RegeditPoolOf(*view);
  char* text = reinterpret_cast<char*>(batch.get()) + head + itemBytes;
  for (int32_t i = 0; i < count; ++i) {
    NodeRecord& item = batch.get()->items[i];
    const TextPiece& label = made[i].label;
    if (label.length > 0) std::memcpy(text, label.text, static_cast<size_t>(label.length));
    item.name = text;
    item.length = label.length;
    text += label.length;
    item.closedIcon = closedIcon;
    item.openIcon = openIcon;
    item.flagA = static_cast<int32_t>(made[i].node->hasSubkeys);
    kinds.get()[i] = NodeKindRegistryKey;
    // The node's address travels as the item's data; RegeditNodeOfItem turns it back into a
    // pointer.
    data.get()[i] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(made[i].node));
  }
  // The three arrays run in parallel: entry i of each describes the same child.
  ControlAttribute add[] = {
      ItemArg(parent),
      AttrArray(0, AttrIntArray, count, kinds.get()),
      AttrArray(0, AttrNodeRecords, count, batch.get()->items),
      AttrArray(0, AttrNodeData, count, data.get()),
      CallbackArg(view->treeEvents),
      CallbackArg(view->listEvents),
      AttrI16(0, 0),  // in the order given: the editor sorted them
  };
  // Until this succeeds no node knows the batch, so a refusal can free it without leaving a
  // dangling pointer in a node.
  if (Status s = ControlMethods(control, NodeAdd, add, static_cast<int32_t>(std::size(add))); s != 0) {
    ReleaseUnusedCallbacks(view);
    return s;
  }
  // From here the nodes own the block through this count, and Release keeps the local holder from
  // freeing it on return.
  batch.get()->users = count;
  for (int32_t i = 0; i < count; ++i) made[i].node->batch = batch.get();
  if (items) *items = batch.get()->items;
  batch.Release();
  view->liveNodes += count;
  return 0;
}

NodeRecord* RegeditParentItem(ControlHandle* tree, NodeRecord* item) {
  ControlAttribute up[] = {ItemArg(item), ItemArg(nullptr)};
  // The answer is only lent: the item is the tree's own record.
  HandedOut answer(tree, up, static_cast<int32_t>(std::size(up)));
  if (ControlMethods(tree, TreeParentOrTop, up, static_cast<int32_t>(std::size(up))) != 0) return nullptr;
  const auto* parent = static_cast<const NodeRecord*>(AttrValuePointer(up[1]));
  // The answer is a record that goes when this function returns; its item field names the tree's
  // own record, which stays valid.
  return parent ? static_cast<NodeRecord*>(parent->item) : nullptr;
}

void RegeditSelectAndExpand(ControlHandle* tree, NodeRecord* item) {
  ControlAttribute select = ItemArg(item, attr::CurrentNode);
  ControlMethods(tree, TreeSelect, &select, 1);
  ControlAttribute expand = ItemArg(item, attr::CurrentNode);
  ControlMethods(tree, TreeExpand, &expand, 1);
}

RegeditScene::RegeditScene(ControlHandle* control)
    : read_{AttrQuery(attr::NodeListWindow, AttrPointer), AttrQuery(attr::CallbackData, AttrPointer),
            AttrQuery(attr::NodeListTree, AttrPointer), AttrQuery(attr::NodeListView, AttrPointer),
            AttrQuery(attr::CurrentNode, AttrNodeRecord)},
      answers_(control, read_, static_cast<int32_t>(std::size(read_))) {
  // Value 0 means "not there". A failed call clears all five, and the loop after it clears each
  // attribute that failed alone, so callers need only test for null.
  if (ControlGetAttributes(control, read_, static_cast<int32_t>(std::size(read_))) != 0)
    for (ControlAttribute& a : read_) a.value = 0;
  for (ControlAttribute& a : read_)
    if (a.status != 0) a.value = 0;
}

RegeditRow RegeditRowAt(ControlHandle* list, int32_t number) {
  RegeditRow row;
  // Rows count from 1. Without a list, with a smaller number or after a failed read the row comes
  // back as constructed, its number not set.
  if (!list || number < 1) return row;
  ControlAttribute read[] = {AttrInt(0, number), AttrInt(0, 0), AttrQuery(0, AttrTextList),
                             AttrQuery(0, AttrPointer), AttrQuery(0, AttrShort)};
  HandedOut given(list, read, static_cast<int32_t>(std::size(read)));
  if (ControlMethods(list, ListReadRow, read, static_cast<int32_t>(std::size(read))) != 0) return row;
  row.number = number;
  // The row's datum: its icon, and the mark of the unnamed value's row.
  const auto datum = static_cast<uint64_t>(read[3].value);
  // The icon is the low 32 bits alone: a datum of 0x100000005 gives icon 5. The mark is tested on
  // the full 64 bits.
  row.icon = static_cast<int32_t>(static_cast<uint32_t>(datum));
  row.unnamed = (datum & RegeditUnnamedRowMark) != 0;
  const auto* cells = static_cast<const TextItem*>(read[2].pointer);
  if (read[2].value > 0 && cells && cells[0].text) {
    // The label is copied because the cells are only lent. A longer one is cut to one byte less
    // than the buffer.
    row.labelLength = static_cast<int32_t>(std::min<uint32_t>(cells[0].length, RegeditTextBuffer - 1));
    std::memcpy(row.label, cells[0].text, static_cast<size_t>(row.labelLength));
  }
  return row;
}

RegeditRow RegeditSelectedRow(ControlHandle* list) {
  if (!list) return RegeditRow{};
  ControlAttribute selection = AttrQuery(attr::Selection, AttrIntArray);
  ControlGetAttributes(list, &selection, 1);
  HandedOut given(list, &selection, 1);
  if (selection.status != 0 || selection.value < 1 || !selection.pointer) return RegeditRow{};
  // With several rows selected, the first one reported counts.
  return RegeditRowAt(list, static_cast<const int32_t*>(selection.pointer)[0]);
}

void RegeditRowMenuState(HostFrame* window, const RegeditRow& row) {
  // 1 when no row was read or the row is a subkey's; the second group of items gets 0 whatever the
  // row is.
  const int32_t valueItems = row.number == 0 || row.subkey() ? 1 : 0;
  for (int32_t item : {RegeditItem1929, RegeditItem1933, RegeditItem1935}) YUGRITM(window, item, valueItems);
  for (int32_t item : {RegeditItem1928, RegeditItem1932, RegeditItem1934}) YUGRITM(window, item, 0);
}

void RegeditTell(HostFrame* window, msg::MessageId id, int32_t lines) {
  MessageBoxCatalog(window, id.set, id.number, lines, msg::KeyMessageTitle.number, BoxIconStop);
}

// Any answer other than Yes counts as no, a box that could not be shown included.
bool RegeditAnsweredYes(HostFrame* window, msg::MessageId question) {
  return MessageBoxCatalog(window, question.set, question.number, 1, msg::RegistryTitle.number,
                           BoxIconExclamation | BoxYesNo) == AnswerYes;
}

Status RegeditReadHolders(SessionHandle caller, uint32_t key, TextPiece name, RegeditHolders* out) {
  // The size goes in as the room in bytes, and what comes back in it is dropped. The words mean
  // something only when the status is 0, so check it before asking Has.
  int32_t size = static_cast<int32_t>(sizeof out->words);
  return HostRegistryQueryAttribute(caller, key, name.text, name.length, RegistryAttributeLayers, out->words, &size);
}

// The user has been told when this returns false; callers just stop or ask again.
bool RegeditNameAllowed(HostFrame* window, TextPiece name) {
  if (RegistryKeyNameAllowed(name.text, name.length)) return true;
  if (name.length > 0 && FindByte(name.text, name.length, '\\') >= 0) RegeditTell(window, msg::RegistryNameHasSeparator, 2);
  else MessageBoxStatus(window, StatusRegistryInvalid);
  return false;
}

Status RegeditJoinKeyPath(TextPiece parent, TextPiece name, char (&out)[RegeditTextBuffer], int32_t* length) {
  // Counted in 64 bits so that the sum cannot overflow. "A\B" and "C" give 3 + 1 + 1 = 5; with an
  // empty parent there is no separator and the name alone counts.
  const int64_t joined = parent.length > 0 ? int64_t{parent.length} + 1 + name.length : name.length;
  if (parent.length < 0 || name.length < 0 || joined > RegistryPathMax) return StatusPathTooLong;
  char* at = out;
  if (parent.length > 0) {
    std::memcpy(at, parent.text, static_cast<size_t>(parent.length));
    at += parent.length;
    *at++ = '\\';
  }
  if (name.length > 0) std::memcpy(at, name.text, static_cast<size_t>(name.length));
  // The terminator is not part of the length, so the buffer must hold at least one byte more than
  // RegistryPathMax.
  out[joined] = '\0';
  *length = static_cast<int32_t>(joined);
  return 0;
}

Status RegeditSubkeyPath(const RegeditKeyNode& node, TextPiece name, char (&out)[RegeditTextBuffer],
                         int32_t* length) {
  // A root's keyPath is its label, not a part of any key's path, so a name below it stands alone:
  // "B" below a root stays "B", below the key "A" it becomes "A\B".
  const bool belowRoot = RegeditRoleOf(node) != RegeditRole::Key;
  const TextPiece parent{node.keyPath, belowRoot ? 0 : static_cast<int32_t>(node.keyPathLength)};
  return RegeditJoinKeyPath(parent, name, out, length);
}

bool RegeditEditedText(const ControlAttribute* list, int32_t count, TextPiece* text) {
  if (!list || count < 2) return false;
  const ControlAttribute& a = list[1];
  // The value is the text's length and must fit 32 bits before it is narrowed. The text itself is
  // lent, not copied, and on false the caller's piece is left as it was.
  if ((a.valueType != AttrText && a.valueType != AttrTextAlt) || a.value < 0 || a.value > INT32_MAX) return false;
  *text = TextPiece{static_cast<const char*>(a.pointer), static_cast<int32_t>(a.value)};
  return true;
}

}  // namespace zolzu2
