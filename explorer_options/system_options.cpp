// The Options window's tree: the root, the option groups below it and their subgroups,
// each a node of the node-list control the caller handed over, and the list beside it of
// the shown node's children or of a subgroup's options.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include "explorer_options/system_options.h"
#include "host/messages.h"
#include "host/attributes.h"
#include "module/composite_control.h"
#include "module/host_resources.h"
#include "module/text.h"

// The tree's records of nodes added together: the tree links them, so the block lives
// until the last of its nodes is deleted.
struct zolzu2::OptionsNodeBatch {
  // How many nodes still point into items. AddNodes sets it to n once the tree has taken them,
  // DropNode takes one off per node, and the node that brings it to 0 frees the block.
  int64_t users;
  // Declared with one element but allocated for n: AddNodes asks for the offset of items plus n
  // records, so a batch of three nodes has items[0] to items[2].
  NodeRecord items[1];
};

namespace zolzu2 {

namespace {

constexpr int32_t kListIcon = 4;  // the list class of the right pane
constexpr int32_t kRootIcon = 2000, kSubgroupIcon = 3000;
constexpr int32_t kRootPicture = 648, kGroupPicture = 649;
constexpr int16_t kSubgroupListCode = 127;
constexpr int32_t kDetails = 2;
constexpr int32_t kExcludedCapacity = 100;
constexpr int32_t kTitleCapacity = 300;
constexpr char kFallbackTitle[] = "Options";

// Passes a node record to the control as an attribute. Code 0 serves for a method's plain
// parameters; selecting and expanding pass attr::CurrentNode instead.
ControlAttribute NodeArg(const NodeRecord* item, int16_t code = 0) {
  return ControlAttribute{code, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(item)),
                          nullptr};
}
ControlAttribute CallbackArg(CallbackHandle h) {
  return ControlAttribute{0, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(h)), nullptr};
}

// The label wins when it has a length, otherwise the name is used. The piece points into the
// node's text and copies nothing, so it is good only while that text lives.
TextPiece Shown(const OptionsNodeRecord& node) {
  return node.labelLength > 0 ? TextPiece{node.label, node.labelLength} : TextPiece{node.name, node.nameLength};
}
TextPiece Shown(const OptionChildEntry& child) {
  return child.labelLength > 0 ? TextPiece{child.label, static_cast<int32_t>(child.labelLength)}
                               : TextPiece{child.name, static_cast<int32_t>(child.nameLength)};
}

// The group the window never shows.
struct Excluded {
  // The text is read from the message catalog at construction, so build one object before a loop
  // over children and reuse it for each of them.
  Excluded() { length = MessageText(text, kExcludedCapacity, msg::HiddenOptionGroup); }
  bool Is(const OptionChildEntry& child) const {
    // With an empty catalog text the length is 0 and no group is excluded.
    return length > 0 && EqualIgnoreCase(child.name, static_cast<int32_t>(child.nameLength), text, length);
  }
  char text[kExcludedCapacity];
  int32_t length = 0;
};

// Whether the host lists at least one option of the group.
bool HasOptions(const OptionsWindowRecord& w, int64_t key) {
  // A fresh iterator is asked for just the first option, and the status alone decides. The flags
  // are not looked at, so a hidden option is enough to make the group count.
  OptionIterator it{};
  OptionFacts facts{};
  std::vector<char> value(OptionsValueBuffer);
  const Status s = HostOptionEnumNext(&it, &facts, value.data(), OptionsValueBuffer, key, w.owner);
  // The list of allowed values comes from the owner's pool and has to go back there. Because facts
  // starts zeroed, the pointer is null unless the call filled it.
  if (facts.allowed) HostPoolFree(facts.allowed, w.owner);
  return s == 0;
}

// The node's child groups, asked for once.
void FetchChildren(OptionsNodeRecord& node) {
  if (node.childrenFetched) return;
  // Set before the call, so a failure is remembered too: the node then stays without children
  // instead of asking the host again at each expansion or listing.
  node.childrenFetched = 1;
  if (HostOptionChildGroups(node.key, &node.childCount, &node.children, node.window->owner) != 0) {
    node.children = nullptr;
    node.childCount = 0;
  }
}

// Hands nodes to the container below `parent` (the caller's value for the root).  On
// success the tree holds them; on a failure they are still the caller's.
Status AddNodes(ControlHandle* container, const ControlAttribute& parent, OptionsNodeRecord* const* nodes, int32_t n,
                int32_t icon, int32_t picture) {
  // An empty batch must leave here, because the next line reads nodes[0]. OptionsExpandNode gets
  // here with n = 0 when every child was skipped.
  if (n <= 0) return 0;
  OptionsWindowRecord& w = *nodes[0]->window;
  const size_t bytes = offsetof(OptionsNodeBatch, items) + static_cast<size_t>(n) * sizeof(NodeRecord);
  HostBlock<OptionsNodeBatch> batch(static_cast<int64_t>(bytes));
  if (!batch) return StatusOutOfMemory;
  std::memset(batch.get(), 0, bytes);
  std::vector<int32_t> icons(static_cast<size_t>(n), icon);
  std::vector<uint64_t> data(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    NodeRecord& item = batch->items[i];
    const TextPiece label = Shown(*nodes[i]);
    // The record points at the node's own text. That text lies in the parent's child list, or for
    // the root in the window's title, and has to outlive the record.
    item.name = const_cast<char*>(label.text);
    item.length = label.length;
    item.closedIcon = item.openIcon = picture;
    // Subgroups are the lowest level of the tree and get 0; the root and the groups, which can
    // have nodes below them, get 1.
    item.flagA = nodes[i]->kind == OptionsSubgroup ? 0 : 1;
    // The node's address travels as an integer datum. OptionsNodeEvent turns event->nodeData back
    // into the same pointer, which is how an event finds its node.
    data[static_cast<size_t>(i)] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(nodes[i]));
  }
  ControlAttribute add[] = {parent,
                            AttrArray(0, AttrIntArray, n, icons.data()),
                            AttrArray(0, AttrNodeRecords, n, batch->items),
                            AttrArray(0, AttrNodeData, n, data.data()),
                            CallbackArg(w.nodeEvents),
                            CallbackArg(w.listEvents),
                            AttrI16(0, 0)};
  // On a failure the batch is freed on return and the nodes' batch and item are still null, so the
  // caller can free the nodes without touching the block.
  if (Status s = ControlMethods(container, NodeAdd, add, static_cast<int32_t>(std::size(add))); s != 0) return s;
  // From here on each node carries a share of the block, and users must equal the number of nodes
  // whose batch is set, or DropNode would free it too early or not at all.
  batch->users = n;
  for (int32_t i = 0; i < n; ++i) {
    nodes[i]->batch = batch.get();
    nodes[i]->item = &batch->items[i];
  }
  batch.Release();  // the nodes' now
  return 0;
}

// The zero fill matters beyond tidiness: DropNode reads children, batch and ownsWindow, and a node
// that never got any of them must show null or 0 there.
OptionsNodeRecord* NewNode(OptionsWindowRecord* w, uint32_t kind) {
  auto* node = static_cast<OptionsNodeRecord*>(HostAllocate(sizeof(OptionsNodeRecord)));
  if (!node) return nullptr;
  std::memset(node, 0, sizeof *node);
  node->window = w;
  node->kind = kind;
  return node;
}

// Gives back a node the tree let go of, with its child list, and the window with the root.
Status DropNode(OptionsNodeRecord* node) {
  // Read before the node is freed, since both the child list's pool and the last step below need
  // the window.
  OptionsWindowRecord* w = node->window;
  // The nodes below take their names, labels and descriptions from this list, so those texts are
  // gone with it.
  if (node->children) HostPoolFree(node->children, w->owner);
  if (OptionsNodeBatch* batch = node->batch; batch && --batch->users <= 0) HostFree(batch);
  // Copied out because the node is freed on the next line. Only the root has it set, in
  // OptionsWindowOpen.
  const bool last = node->ownsWindow != 0;
  HostFree(node);
  if (!last) return 0;
  HostFree(w);
  // The container releases the pair of handlers that every node shared.
  return NodeReleaseHandles;
}

// Falls back from the font's width to the display's cell width, and to 8 without a display. With
// 8, MakeList starts the name column at 80 and the description column at 200.
int32_t CharWidth(const OptionsWindowRecord& w) {
  if (w.font.charWidth != 0) return w.font.charWidth;
  return w.display ? w.display->cellWidth : 8;
}

// Each column is added at place -1, and OptionsColumnWidths later addresses columns by number, so
// the order of these calls in MakeList has to agree with the numbers used there.
void AddColumn(ControlHandle* list, msg::MessageId header, int32_t width) {
  char text[OptionsTextCapacity];
  const int32_t n = MessageText(text, OptionsTextCapacity, header);
  ControlAttribute add[] = {AttrInt(0, -1), AttrInt(0, width), AttrStr(0, text, n), AttrInt(0, 0), AttrI16(0, 1),
                            ControlAttribute{0, 0, AttrCallback, 0, 0, 0, nullptr}};
  ControlMethods(list, ListAddColumn, add, static_cast<int32_t>(std::size(add)));
}

// The node became the shown one: a list of its own, with its columns.
Status MakeList(ControlHandle* container, OptionsNodeRecord& node) {
  if (node.kind == 0) return StatusFailed;
  // The second attribute is a query: the call that replaces the view fills it with the new list's
  // handle. The third is passed only for a subgroup, which is why n is 3 or 2.
  ControlAttribute view[] = {AttrInt(0, kListIcon), AttrQuery(0, AttrPointer), AttrI16(kSubgroupListCode, 0)};
  const int32_t n = node.kind == OptionsSubgroup ? 3 : 2;
  if (ControlMethods(container, NodeReplaceView, view, n) != 0) return StatusFailed;
  auto* list = static_cast<ControlHandle*>(AttrValuePointer(view[1]));
  if (!list) return StatusFailed;
  // The mode is set on the new list before its columns are added.
  ControlAttribute mode = AttrInt(attr::ViewMode, kDetails);
  ControlSetAttributes(list, &mode, 1);
  const int32_t cw = CharWidth(*node.window);
  // Name is column 1. For a subgroup value is 2 and description 3; for the root and the groups
  // there is no value column and description is 2.
  AddColumn(list, msg::SysOptionsNameHeader, 10 * cw);
  if (node.kind == OptionsSubgroup) AddColumn(list, msg::SysOptionsValueHeader, 10 * cw);
  AddColumn(list, msg::SysOptionsDescriptionHeader, 25 * cw);
  return 0;
}

void SetText(ControlHandle* container, int16_t code, const char* text, int32_t length) {
  ControlAttribute set = AttrStr(code, text, length);
  ControlSetAttributes(container, &set, 1);
}

void ClearRows(ControlHandle* list) { ControlMethods(list, ListClearRows, nullptr, 0); }

// Rows of texts, added in one message.
struct RowTexts {
  // The cells of all rows lie one after another in texts, and perRow cuts them into rows, so each
  // Add must bring exactly perRow cells.
  explicit RowTexts(uint32_t cells) : perRow(cells) {}
  void Add(std::initializer_list<TextPiece> cells) {
    // A negative length becomes 0, as it would turn into a huge number in the unsigned field. Only
    // the pointer is kept, so the caller's texts must live until Send.
    for (const TextPiece& c : cells) texts.push_back(TextItem{static_cast<uint32_t>(std::max(c.length, 0)), 0, c.text});
  }
  Status Send(ControlHandle* list, int32_t icon) {
    // With perRow 3 and six texts there are two rows, and rows points at texts[0] and texts[3].
    const auto n = static_cast<int32_t>(texts.size() / perRow);
    if (n == 0) return 0;
    std::vector<TextItem*> rows(static_cast<size_t>(n));
    // The addresses are taken here and not in Add, because texts may move its items whenever it
    // grows.
    for (int32_t i = 0; i < n; ++i) rows[static_cast<size_t>(i)] = &texts[static_cast<size_t>(i) * perRow];
    std::vector<int32_t> icons(static_cast<size_t>(n), icon);
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, n, icons.data()),
                              AttrRowList(0, n, perRow, rows.data()), AttrArray(0, AttrNodeData, 0, nullptr)};
    return ControlMethods(list, ListAddRows, add, static_cast<int32_t>(std::size(add)));
  }
  uint32_t perRow;
  std::vector<TextItem> texts;
};

// The status line: the singular text for one row, else the counted one.
void SetCount(ControlHandle* container, int32_t rows, msg::MessageId one, msg::MessageId counted) {
  char text[kTitleCapacity];
  const int32_t n = rows == 1 ? MessageText(text, kTitleCapacity, one)
                              : MessageText(text, kTitleCapacity, counted, ins::Int(rows));
  SetText(container, attr::NodeListText3, text, n);
}

}  // namespace

int32_t OptionsCatalogText(char* out, int32_t capacity, msg::MessageId id, const char* fallback) {
  const char* text = nullptr;
  int32_t length = 0;
  if (HostMessageTextPointer(id.set, id.number, &text, &length) != 0 || !text) {
    text = fallback;
    length = static_cast<int32_t>(std::strlen(fallback));
  }
  // A text longer than the capacity is cut, and no terminator is written. OptionsWindowOpen passes
  // one less than its zeroed buffer holds, so a zero byte remains behind the title.
  length = std::clamp(length, 0, capacity);
  if (length > 0) std::memcpy(out, text, static_cast<size_t>(length));
  return length;
}

void OptionsTrack(OptionsTracker& tracker, const char* text, int32_t length) {
  // Cut first, so that an overlong text is compared by the part that can be stored.
  length = std::min(length, OptionsTextCapacity);
  // A text of equal length does not replace the held one, so the first of the longest stays. The
  // measure is bytes, not drawn width; OptionsColumnWidths measures the winner.
  if (length <= tracker.length || !text) return;
  std::memcpy(tracker.text, text, static_cast<size_t>(length));
  tracker.length = length;
}

OptionsScene::OptionsScene(ControlHandle* container) {
  ControlAttribute read[] = {AttrQuery(attr::NodeListWindow, AttrPointer), AttrQuery(attr::NodeListView, AttrPointer),
                             AttrQuery(attr::NodeListTree, AttrPointer), AttrQuery(attr::CurrentNode, AttrNodeRecord)};
  HandedOut given(container, read, static_cast<int32_t>(std::size(read)));
  // If the read as a whole fails, every member keeps its null default, which is why callers test
  // list or tree before using them.
  if (ControlGetAttributes(container, read, static_cast<int32_t>(std::size(read))) != 0) return;
  // Each attribute has a status of its own, so one that could not be read leaves just its member
  // null while the others are still taken.
  auto value = [&](int i) { return read[i].status == 0 ? AttrValuePointer(read[i]) : nullptr; };
  window = static_cast<HostFrame*>(value(0));
  list = static_cast<ControlHandle*>(value(1));
  tree = static_cast<ControlHandle*>(value(2));
  current = static_cast<NodeRecord*>(value(3));
}

void OptionsSelectNode(ControlHandle* tree, NodeRecord* node) {
  ControlAttribute select = NodeArg(node, attr::CurrentNode);
  ControlMethods(tree, TreeSelect, &select, 1);
}

void OptionsOpenNode(ControlHandle* tree, NodeRecord* node) {
  ControlAttribute open = NodeArg(node, attr::CurrentNode);
  ControlMethods(tree, TreeExpand, &open, 1);
}

// The first four attributes are the parent, the text, the search mode and the compare routine; the
// fifth goes in as null and comes back holding the match.
NodeRecord* OptionsFindNode(ControlHandle* tree, int32_t message, NodeRecord* parent, const char* text, int32_t length,
                            void* compare) {
  ControlAttribute find[] = {
      NodeArg(parent), AttrStr(0, text, length),
      AttrInt(0, TreeFindChildren),
      ControlAttribute{0, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(compare)), nullptr},
      NodeArg(nullptr)};
  HandedOut given(tree, find, static_cast<int32_t>(std::size(find)));
  // Only a negative status ends the search here, unlike the tests for nonzero elsewhere; with a
  // positive one the answer in the fifth attribute still decides.
  if (ControlMethods(tree, message, find, static_cast<int32_t>(std::size(find))) < 0) return nullptr;
  const auto* found = static_cast<const NodeRecord*>(AttrValuePointer(find[4]));
  // The answer is not the node itself: the node record is reached through its item field.
  return found ? static_cast<NodeRecord*>(found->item) : nullptr;
}

// Takes an optional pair: pair[0] is the node to hang the root below, pair[1] the title. Until
// AddNodes succeeds, the window and the root belong to the two blocks here and go with them on any
// early return; afterwards the root in the tree owns the window.
OptionsWindowRecord* OptionsWindowOpen(ControlHandle* container, ControlAttribute* pair) {
  if (!container) return nullptr;
  OptionsScene scene(container);
  HostBlock<OptionsWindowRecord> w(sizeof(OptionsWindowRecord));
  if (!w) return nullptr;
  std::memset(w.get(), 0, sizeof(OptionsWindowRecord));
  auto root = HostBlock<OptionsNodeRecord>::Adopt(NewNode(w.get(), OptionsRoot));
  if (!root) return nullptr;
  // The blocks free themselves on return, but the callbacks do not, so every failure after this
  // point has to leave through here.
  auto fail = [&]() -> OptionsWindowRecord* {
    ReleaseCallbacks({&w->nodeEvents, &w->listEvents});
    return nullptr;
  };
  if (MakeCallback(&OptionsNodeEvent, &w->nodeEvents, HostOwnerOf()) != 0 ||
      MakeCallback(&OptionsListEvent, &w->listEvents, HostOwnerOf()) != 0)
    return fail();
  w->container = container;
  // The pool that option data comes from and returns to: the container's window's owner, or the
  // session's when the window or its owner is missing. It must stay the same for the window's
  // life.
  w->owner = scene.window && scene.window->owner ? scene.window->owner : &Session()->owner;
  HostGetFont(CurrentFont, &w->font);
  w->display = HostDisplayContext();
  root->ownsWindow = 1;
  root->key = OptionTopKey;
  // The caller's title counts only when both pointers are set and its length is positive. It is
  // cut to one byte less than the buffer, and the catalog's title or the fallback steps in when
  // the length stays 0.
  if (pair && pair[0].pointer && pair[1].pointer && pair[1].value > 0)
    w->titleLength = static_cast<int32_t>(std::min<int64_t>(pair[1].value, OptionsTextCapacity - 1));
  if (w->titleLength > 0) std::memcpy(w->title, pair[1].pointer, static_cast<size_t>(w->titleLength));
  if (w->titleLength == 0)
    w->titleLength = OptionsCatalogText(w->title, OptionsTextCapacity - 1, msg::SysOptionsTitle, kFallbackTitle);
  // The root's texts are the window's own title buffer, so the window has to be freed after the
  // root, as DropNode does.
  root->name = root->label = w->title;
  root->nameLength = root->labelLength = w->titleLength;
  const ControlAttribute parent = pair ? ControlAttribute{0, 0, AttrNodeRecord, 0, 0, pair[0].value, nullptr}
                                       : NodeArg(nullptr);
  OptionsNodeRecord* const top = root.get();
  // On a failure the tree has not taken the root, so root still owns it and fail can simply
  // return.
  if (AddNodes(container, parent, &top, 1, kRootIcon, kRootPicture) != 0) return fail();
  // The tree holds the root now, and the root the window.
  root.Release();
  // Without a tree handle the window is still opened and returned; the root is just not selected
  // and expanded from here.
  if (scene.tree) {
    OptionsSelectNode(scene.tree, top->item);
    OptionsOpenNode(scene.tree, top->item);
  }
  return w.Release();
}

Status OptionsNodeEvent(ControlHandle* container, NodeEvent* event, ControlAttribute* data, int32_t flag) {
  auto* node = event ? reinterpret_cast<OptionsNodeRecord*>(static_cast<uintptr_t>(event->nodeData)) : nullptr;
  if (!node) return StatusFailed;
  // flag is used as the number of attributes in data. It becomes 0 when there is no array, so
  // data[0] is not read below.
  if (flag < 0 || (flag > 0 && !data)) flag = 0;
  auto* item = flag > 0 ? static_cast<NodeRecord*>(AttrValuePointer(data[0])) : nullptr;
  switch (event->kind) {
    case NodeBecameCurrent: {
      BusyWhile busy(OptionsBusy);
      // Builds an empty list with its columns; the rows come with the selected event, through
      // OptionsListOptions or OptionsListChildren.
      return MakeList(container, *node);
    }
    case NodeLeftCurrent: {
      BusyWhile busy(OptionsBusy);
      return 0;
    }
    case TreeEventSelected: {
      BusyWhile busy(OptionsBusy);
      // OptionsListOptions sizes its columns itself, whereas the listing of children leaves that
      // to the call below.
      if (node->kind == OptionsSubgroup) return OptionsListOptions(container, node);
      const Status s = OptionsListChildren(container, node);
      OptionsColumnWidths(node);
      return s;
    }
    case TreeEventExpanded: {
      if (node->kind == OptionsSubgroup) return 0;
      BusyWhile busy(OptionsBusy);
      // The event's own node record is preferred as the parent; the one noted by AddNodes stands
      // in when the event brings none.
      return OptionsExpandNode(container, node, item ? item : node->item);
    }
    case TreeEventMenu: {
      OptionsScene scene(container);
      switch (OptionsMenu(scene.tree, TreePopupMenu, msg::SysOptionsOpenItem, 'O', msg::SysOptionsFindItem, 'F', true)) {
        case 1:
          if (item && scene.tree) {
            OptionsOpenNode(scene.tree, item);
            OptionsSelectNode(scene.tree, item);
          }
          return 0;
        case 2: return OptionsFindOption(node->window, container);
        default: return 0;
      }
    }
    // The node is freed in this call and must not be used after it. The status has to be passed
    // on, since for the root it tells the container to release the handlers.
    case TreeEventRemoved: return DropNode(node);
    default: return 0;
  }
}

Status OptionsExpandNode(ControlHandle* container, OptionsNodeRecord* node, NodeRecord* parent) {
  // expanded is set only at the end, after the nodes were added, so an expansion that failed or
  // found no children is tried again next time.
  if (!node || node->expanded) return 0;
  const Excluded excluded;
  OptionsScene scene(container);
  if (!scene.tree) return StatusFailed;
  ControlAttribute clear = NodeArg(parent);
  // Clearing what stands below the parent first keeps a repeated expansion from showing the same
  // groups twice.
  ControlMethods(scene.tree, TreeRemoveChildren, &clear, 1);
  FetchChildren(*node);
  if (node->childCount <= 0) return 0;
  OptionsWindowRecord* w = node->window;
  std::vector<OptionsNodeRecord*> made;
  for (int32_t i = 0; i < node->childCount; ++i) {
    const OptionChildEntry& child = node->children[i];
    // The same two tests as in OptionsListChildren, so the tree and the list show the same groups.
    // Change them together.
    if (excluded.Is(child) || !HasOptions(*w, child.key)) continue;
    // The kinds are consecutive: below the root (100) come groups (101), below a group subgroups
    // (102). OptionsNodeEvent stops at subgroups, so no higher kind arises from it.
    OptionsNodeRecord* c = NewNode(w, node->kind + 1);
    // When memory runs out the nodes made so far are still added.
    if (!c) break;
    // Pointers into node->children, not copies: this node's list must stay until the nodes below
    // it are done with their texts.
    c->name = child.name;
    c->nameLength = static_cast<int32_t>(child.nameLength);
    c->description = child.description;
    c->descriptionLength = static_cast<int32_t>(child.descriptionLength);
    c->label = child.label;
    c->labelLength = static_cast<int32_t>(child.labelLength);
    c->key = child.key;
    made.push_back(c);
  }
  const auto n = static_cast<int32_t>(made.size());
  const int32_t icon = node->kind == OptionsRoot ? kRootIcon : kSubgroupIcon;
  if (Status s = AddNodes(container, NodeArg(parent), made.data(), n, icon, kGroupPicture); s != 0) {
    // Nothing but the node itself is to be freed: these have no child list yet, and AddNodes sets
    // batch only on success.
    for (OptionsNodeRecord* c : made) HostFree(c);
    return s;
  }
  node->shownCount = static_cast<uint32_t>(n);
  node->expanded = 1;
  return 0;
}

Status OptionsListChildren(ControlHandle* container, OptionsNodeRecord* node) {
  OptionsScene scene(container);
  if (!scene.list) return StatusFailed;
  ClearRows(scene.list);
  // The children are fetched here as well, so a node can be selected and listed before it was ever
  // expanded.
  FetchChildren(*node);
  const Excluded excluded;
  OptionsWindowRecord& w = *node->window;
  RowTexts rows(2);
  int32_t shown = 0;
  for (int32_t i = 0; i < node->childCount; ++i) {
    const OptionChildEntry& child = node->children[i];
    if (excluded.Is(child) || !HasOptions(w, child.key)) continue;
    const TextPiece label = Shown(child);
    const TextPiece description{child.description, static_cast<int32_t>(child.descriptionLength)};
    rows.Add({label, description});
    // The trackers only remember the longest texts; OptionsNodeEvent applies them to the columns
    // after this method returns.
    OptionsTrack(w.longestName, label.text, label.length);
    OptionsTrack(w.longestDescription, description.text, description.length);
    ++shown;
  }
  rows.Send(scene.list, kGroupPicture);
  node->shownCount = static_cast<uint32_t>(shown);
  char text[kTitleCapacity];
  const TextPiece label = Shown(*node);
  const int32_t n = node->kind == OptionsRoot
                        ? MessageText(text, kTitleCapacity, msg::SysOptionsRootListTitle)
                        : MessageText(text, kTitleCapacity, msg::SysOptionsGroupListTitle, ins::Text(label.text, label.length));
  SetText(container, attr::NodeListText2, text, n);
  if (node->kind == OptionsRoot) {
    char counted[kTitleCapacity];
    // The root's status line is built in two steps: this text is itself put into the next message,
    // followed by the number of groups shown.
    const int32_t c = MessageText(counted, kTitleCapacity, msg::SysOptionsRootCounted);
    const int32_t m = MessageText(text, kTitleCapacity, msg::SysOptionsRootStatus, ins::Text(counted, c), ins::Int(shown));
    SetText(container, attr::NodeListText3, text, m);
  } else {
    SetCount(container, shown, msg::SysOptionsOneSubgroup, msg::SysOptionsSubgroupsCounted);
  }
  return 0;
}

Status OptionsListOptions(ControlHandle* container, OptionsNodeRecord* node) {
  OptionsWindowRecord& w = *node->window;
  // OptionsColumnWidths clears the name and description trackers after use but keeps this one, so
  // it is emptied here or a long value of an earlier subgroup would still widen the column.
  w.longestValue.length = 0;
  OptionsScene scene(container);
  if (!scene.list) return StatusFailed;
  ClearRows(scene.list);
  // Every option of the subgroup is listed: the texts of all rows are kept until the
  // rows are handed over in one message.
  struct Row {
    char name[OptionsNameCapacity];
    int32_t nameLength;
    int32_t descriptionLength;
    char description[OptionsTextCapacity];
    std::vector<char> value;
  };
  // Row holds its name and description inside itself, so both move when the vector grows. Pointers
  // to them are taken only after the loop, and OptionsTrack copies what it keeps.
  std::vector<Row> made;
  std::vector<char> buffer(OptionsValueBuffer);
  OptionIterator it{};
  for (;;) {
    // Fresh for each option, so that an allowed list already released is not seen again in the
    // next round.
    OptionFacts facts{};
    const Status s = HostOptionEnumNext(&it, &facts, buffer.data(), OptionsValueBuffer, node->key, w.owner);
    // Released before the status and hidden tests, so that neither the break nor the continue
    // leaves it behind.
    if (facts.allowed) HostPoolFree(facts.allowed, w.owner);
    if (s != 0) break;
    if (facts.flags & OptionHidden) continue;
    Row& r = made.emplace_back();
    r.nameLength = static_cast<int32_t>(std::min<uint32_t>(facts.nameLength, OptionsNameCapacity));
    std::memcpy(r.name, facts.name, static_cast<size_t>(r.nameLength));
    HostLowerCase(r.name, r.nameLength);
    r.descriptionLength = facts.descriptionSet != 0 ? MessageText(r.description, OptionsTextCapacity, facts.descriptionSet,
                                                                  facts.descriptionNumber)
                                                    : 0;
    // A copy, because the next call writes its value into the same buffer.
    r.value.assign(buffer.data(), buffer.data() + facts.valueLength);
    OptionsTrack(w.longestName, r.name, r.nameLength);
    OptionsTrack(w.longestDescription, r.description, r.descriptionLength);
    OptionsTrack(w.longestValue, r.value.data(), static_cast<int32_t>(r.value.size()));
    ++node->optionCount;
  }
  const auto shown = static_cast<int32_t>(made.size());
  char text[kTitleCapacity];
  const TextPiece label = Shown(*node);
  SetText(container, attr::NodeListText2, text,
          MessageText(text, kTitleCapacity, msg::SysOptionsSubgroupListTitle, ins::Text(label.text, label.length)));
  SetCount(container, shown, msg::SysOptionsOneOption, msg::SysOptionsOptionsCounted);
  // The three cells follow the subgroup's columns: name, value, description.
  RowTexts rows(3);
  for (const Row& r : made)
    rows.Add({TextPiece{r.name, r.nameLength}, TextPiece{r.value.data(), static_cast<int32_t>(r.value.size())},
              TextPiece{r.description, r.descriptionLength}});
  rows.Send(scene.list, 0);
  node->optionCount = 0;
  node->expanded = 1;
  OptionsColumnWidths(node);
  return 0;
}

// Widens each column to the longer of its header and the longest text tracked for it. A column
// whose tracker is empty keeps its width, so an empty list changes nothing.
void OptionsColumnWidths(OptionsNodeRecord* node) {
  OptionsWindowRecord& w = *node->window;
  OptionsScene scene(w.container);
  if (!scene.list) return;
  const bool options = node->kind == OptionsSubgroup;
  // Padding is left out only for a display with the fixed-size flag; without a display record it
  // is added.
  const bool padded = !(w.display && (w.display->flags & DisplayFixedSize));
  auto size = [&](OptionsTracker& tracker, msg::MessageId header, int32_t column, int32_t pad, bool clear) {
    if (tracker.length <= 0) return;
    char text[OptionsTextCapacity];
    const int32_t n = MessageText(text, OptionsTextCapacity, header);
    // A measure the host cannot take counts as nothing.
    const int32_t measured = std::max({0, HostTextWidth(text, n), HostTextWidth(tracker.text, tracker.length)});
    // For example, a header of 40 and a longest text of 90 with a pad of 20 give 110, or 90 when
    // unpadded.
    const int32_t width = measured + (padded ? pad : 0);
    ControlAttribute set[] = {AttrInt(0, column), AttrInt(0, width), ControlAttribute{0, 0, AttrTextAlt, 0, 0, n, text},
                              AttrInt(0, -1), AttrI16(0, 1), ControlAttribute{0, 0, AttrCallback, 0, 0, 0, nullptr}};
    ControlMethods(scene.list, ListSetColumnWidth, set, static_cast<int32_t>(std::size(set)));
    // An emptied tracker lets the next list start from its own texts instead of the longest of an
    // earlier one.
    if (clear) tracker.length = 0;
  };
  size(w.longestName, msg::SysOptionsNameHeader, 1, options ? 20 : 40, true);
  // Description is column 3 behind a value column and 2 without one, matching the order in which
  // MakeList adds them.
  size(w.longestDescription, msg::SysOptionsDescriptionHeader, options ? 3 : 2, 40, true);
  if (options) size(w.longestValue, msg::SysOptionsValueHeader, 2, 20, false);
}

}  // namespace zolzu2
