// The key tree, filled as it is expanded: the subkeys of one key become its items, read
// once (the merged root again on every expansion), sorted by label.
//
// Cost: an expansion of a key of n subkeys reads the n names by index, opens and measures
// each subkey once (four registry calls), and sorts the labels with one stable sort:
// O(n log n) comparisons, each as long as the shorter label.  Nothing is read twice and no
// pass over the items is repeated until it changes nothing.
#include <algorithm>
#include <cstring>

#include "host/explorer.h"
#include "module/host_service_address.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

// A read of hide_this_key takes one byte: anything longer is no mark.
bool Hidden(SessionHandle caller, uint32_t key) {
  char mark = 0;
  int32_t length = 1;
  int32_t type = 0;
  const Status s = HostRegistryQueryValue(caller, key, RegeditHideValue, sizeof RegeditHideValue - 1, &type, &mark,
                                          &length, 0, 0);
  return s == 0 && length == 1 && (mark == 'Y' || mark == 'y');
}

bool IsRootWord(uint32_t key) {
  return key == RegistryRootMerged || key == RegistryRootSystem || key == RegistryRootUser;
}

// One expansion.  Until the items are the tree's, every node made here is given back
// when it ends, and so is every key it opened.
class Expansion {
 public:
  Expansion(ControlHandle* control, RegeditKeyNode& node, NodeRecord* item)
      : control_(control), node_(node), item_(item), view_(*node.ownerView), caller_(view_.registryHandle) {}
  ~Expansion() {
    for (int32_t i = 0; i < kept_; ++i) RegeditDropNode(made_.get()[i].node);
  }
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;

  Status Run(HostFrame* window);
  // Whether the tree took the items (a failure after that leaves them there).
  bool HandedOver() const { return handedOver_; }

 private:
  Status Fail(HostFrame* window, Status status) {
    MessageBoxStatus(window, status);
    return status == StatusOutOfMemory ? status : StatusFailed;
  }
  // The child's name, path, root and access; StatusPathTooLong when its path would not
  // fit the node's field.
  Status Describe(RegeditKeyNode& child, int32_t index, uint32_t parentKey, uint32_t childFlags);

  ControlHandle* control_;
  RegeditKeyNode& node_;
  NodeRecord* item_;
  RegeditView& view_;
  SessionHandle caller_;
  HostBlock<RegeditNewItem> made_;
  int32_t kept_ = 0;
  int32_t labelLength_ = 0;
  bool handedOver_ = false;
};

Status Expansion::Describe(RegeditKeyNode& child, int32_t index, uint32_t parentKey, uint32_t childFlags) {
  char name[RegeditTextBuffer];
  int32_t length = RegeditTextBuffer;
  const bool top = RegeditRoleOf(node_) == RegeditRole::Top;
  if (top) {
    const char* label = index == 0 ? RegistrySystemLabel : RegistryUserLabel;
    length = static_cast<int32_t>(std::strlen(label));
    std::memcpy(name, label, static_cast<size_t>(length));
    child.rootKey = index == 0 ? RegistryRootSystem : RegistryRootUser;
    HostRegistryKeyFlags(caller_, child.rootKey, &child.rootFlags);
  } else {
    if (Status s = HostRegistryEnumKey(caller_, parentKey, index, name, &length, RegistryReadFlags); s < 0) return s;
    if (length < 0 || length > RegistryNameMax) return StatusRegistryInvalid;
    child.rootKey = node_.rootKey;
    child.rootFlags = childFlags;
  }
  // Below a root the label is the whole path; deeper it follows the parent's path.
  const bool below = !top && !IsRootWord(parentKey);
  const int64_t pathLength = below ? int64_t{node_.keyPathLength} + 1 + length : length;
  if (pathLength > RegistryPathMax) return StatusPathTooLong;
  char* at = child.keyPath;
  if (below) {
    std::memcpy(at, node_.keyPath, node_.keyPathLength);
    at += node_.keyPathLength;
    *at++ = '\\';
  }
  std::memcpy(at, name, static_cast<size_t>(length));
  child.keyPathLength = static_cast<uint32_t>(pathLength);
  labelLength_ = length;
  return 0;
}

Status Expansion::Run(HostFrame* window) {
  const bool top = RegeditRoleOf(node_) == RegeditRole::Top;
  RegeditNodeKey key(node_);
  int32_t count = 2;
  if (!top) {
    if (key.status() != 0) return Fail(window, key.status());
    if (Status s = HostRegistryQueryKeyInfo(caller_, key.key(), &count, nullptr, nullptr, nullptr, nullptr,
                                            RegistryReadFlags);
        s < 0)
      return Fail(window, s);
  }
  made_ = HostBlock<RegeditNewItem>(int64_t{std::max(count, 1)} * static_cast<int64_t>(sizeof(RegeditNewItem)));
  if (!made_) return Fail(window, StatusOutOfMemory);
  // The children's access is their registry's, read once for them all.
  uint32_t childFlags = RegistryWritable;
  if (view_.viewType == RegeditTwoRoots && !top) {
    childFlags = node_.rootFlags;
    HostRegistryKeyFlags(caller_, node_.rootKey, &childFlags);
  }
  const uint32_t parentKey = top ? RegistryRootMerged : key.key();
  for (int32_t i = 0; i < count; ++i) {
    RegeditKeyNode* child = RegeditNewNode(&view_);
    if (!child) return Fail(window, StatusOutOfMemory);
    made_.get()[kept_++] = RegeditNewItem{child, TextPiece{}};
    if (Status s = Describe(*child, i, parentKey, childFlags); s != 0) return Fail(window, s);
    const TextPiece label{child->keyPath + child->keyPathLength - labelLength_, labelLength_};
    OpenKey sub(caller_);
    if (Status s = HostRegistryOpenKey(caller_, parentKey, label.text, label.length, sub.out()); s != 0)
      return Fail(window, s);
    if (Hidden(caller_, sub.get())) {
      RegeditDropNode(child);
      --kept_;
      continue;
    }
    int32_t subkeys = 0;
    if (Status s = HostRegistryQueryKeyInfo(caller_, sub.get(), &subkeys, nullptr, nullptr, nullptr, nullptr,
                                            RegistryReadFlags);
        s < 0)
      return Fail(window, s);
    child->hasSubkeys = subkeys > 0 ? 1 : 0;
    if (Status s = sub.Close(); s != 0) return Fail(window, s);
    made_.get()[kept_ - 1].label = label;
  }
  std::stable_sort(made_.get(), made_.get() + kept_, [](const RegeditNewItem& a, const RegeditNewItem& b) {
    return CompareIgnoreCase(a.label.text, a.label.length, b.label.text, b.label.length) < 0;
  });
  if (Status s = RegeditAddItems(control_, &view_, item_, made_.get(), kept_, RegeditClosedIcon, RegeditOpenIcon);
      s != 0)
    return Fail(window, s);
  kept_ = 0;  // the tree's now
  handedOver_ = true;
  if (Status s = key.Close(); s != 0) {
    MessageBoxStatus(window, s);
    return StatusFailed;
  }
  return 0;
}

}  // namespace

Status RegeditExpandKey(ControlHandle* control, RegeditKeyNode* node, NodeRecord* item) {
  if (!node) return StatusFailed;
  if (node->nodeFlags & RegeditNodeLoaded) {
    if (RegeditRoleOf(*node) != RegeditRole::MergedRoot) return 0;
    // The merged root shows both registries as they are now: its children are read anew.
    ControlAttribute children = ItemArg(item);
    ControlMethods(control, TreeRemoveChildren, &children, 1);
  }
  HostFrame* window = RegeditScene(control).window();
  node->nodeFlags |= RegeditNodeLoaded;
  Expansion expansion(control, *node, item);
  const Status s = expansion.Run(window);
  // A failed expansion leaves nothing behind, so that the next one tries again.
  if (s != 0 && !expansion.HandedOver()) node->nodeFlags &= ~RegeditNodeLoaded;
  return s;
}

void RegeditRefreshItem(ControlHandle* tree, NodeRecord* item) {
  ControlAttribute select = ItemArg(item, attr::CurrentNode);
  ControlMethods(tree, TreeSelect, &select, 1);
  ControlAttribute children = ItemArg(item);
  ControlMethods(tree, TreeRemoveChildren, &children, 1);
  if (RegeditKeyNode* node = RegeditNodeOfItem(item)) node->nodeFlags &= ~RegeditNodeLoaded;
  ControlAttribute change = ItemArg(item);
  ControlMethods(tree, TreeChange, &change, 1);
  ControlAttribute expand = ItemArg(item);
  ControlMethods(tree, TreeExpand, &expand, 1);
}

NodeRecord* RegeditFindItem(ControlHandle* tree, NodeRecord* parent, const char* label, int32_t length,
                            void* compare) {
  ControlAttribute entries[] = {
      ItemArg(parent), AttrStr(0, label, length), AttrInt(0, parent ? TreeFindChildren : TreeFindTop),
      ControlAttribute{0, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(compare)), nullptr},
      ItemArg(nullptr)};
  // The tree's answer is only lent: the item is its own record.
  HandedOut answer(tree, entries, static_cast<int32_t>(std::size(entries)));
  ControlMethods(tree, TreeFind, entries, static_cast<int32_t>(std::size(entries)));
  const auto* found = static_cast<const NodeRecord*>(AttrValuePointer(entries[4]));
  return found ? static_cast<NodeRecord*>(found->item) : nullptr;
}

NodeRecord* RegeditChildItem(ControlHandle* tree, NodeRecord* parent, TextPiece path) {
  // One sibling's answer, kept as a record that names its item to the tree.
  auto take = [&](int32_t message, const NodeRecord* from, NodeRecord* into) {
    ControlAttribute ask[] = {ItemArg(from), ItemArg(nullptr)};
    HandedOut answered(tree, ask, static_cast<int32_t>(std::size(ask)));
    if (ControlMethods(tree, message, ask, static_cast<int32_t>(std::size(ask))) != 0) return false;
    const auto* answer = static_cast<const NodeRecord*>(AttrValuePointer(ask[1]));
    if (!answer) return false;
    *into = *answer;
    into->name = nullptr;  // the answer's, gone with it
    return true;
  };
  auto stands = [&](const NodeRecord& r) {
    const RegeditKeyNode* node = RegeditNodeOfItem(&r);
    return node && EqualIgnoreCase(node->keyPath, static_cast<int32_t>(node->keyPathLength), path.text, path.length);
  };
  NodeRecord first{};
  if (!parent || !take(TreeFirstChild, parent, &first)) return nullptr;
  if (stands(first)) return static_cast<NodeRecord*>(first.item);
  for (int32_t message : {TreePrevSibling, TreeNextSibling})
    for (NodeRecord at = first, next{}; take(message, &at, &next); at = next)
      if (stands(next)) return static_cast<NodeRecord*>(next.item);
  return nullptr;
}

void RegeditAddRootNodes(HostFrame*, ControlHandle* tree, uint32_t viewType) {
  auto* compare = reinterpret_cast<void*>(HostServiceAddress<host::svc::HostItemTextCompare>());
  auto find = [&](NodeRecord* parent, const char* label) {
    return RegeditFindItem(tree, parent, label, static_cast<int32_t>(std::strlen(label)), compare);
  };
  NodeRecord* top = find(nullptr, RegeditTopLabel);
  if (viewType != RegeditTwoRoots) {
    if (top) RegeditRefreshItem(tree, top);
    return;
  }
  // The two roots are the children of the top item, not items of the top level.
  if (!top) return;
  for (const char* label : {RegistrySystemLabel, RegistryUserLabel})
    if (NodeRecord* root = find(top, label)) RegeditRefreshItem(tree, root);
}

int32_t RegeditKeyPathTail(const char* text, int32_t length) {
  if (!text || length <= 0) return 0;
  DbcsScan scan{};
  HostDbcsScanInit(&scan, text, length);
  for (int32_t i = length - 1; i > 0; --i) {
    if (text[i] == '\0') return i;
    // The second byte of a double-byte character may look like a backslash.
    if (text[i] == '\\' && HostDbcsCharAt(&scan, i) == 1) return i;
  }
  return 0;
}

}  // namespace zolzu2
