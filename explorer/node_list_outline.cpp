// The outline order as a tree of slots balanced by random priorities, keyed by rank only:
// a node's position is its rank, found by walking up; a chain goes in by one split and
// two joins.  Children by name are a multimap, whose equal names keep arrival order as the
// sorted insert of the control does.
#include "explorer/node_list_outline.h"

#include <map>

#include "module/text.h"

namespace zolzu2 {

namespace {

// The tree's own record of a node reached through links, or of the tree's copy of one.
NodeRecord* RealOf(NodeRecord* n) {
  // A neighbour's back link leads to the record the tree holds, even when n is only a copy. A node
  // without siblings has no such link, so its extension is asked, and n itself is the last resort.
  if (n->next && n->next->prev) return n->next->prev;
  if (n->prev && n->prev->next) return n->prev->next;
  return n->extension && n->extension->node ? n->extension->node : n;
}

std::string TrimmedName(const char* name, int32_t length) {
  if (!name || length <= 0) return {};
  return std::string(name, static_cast<size_t>(TrimmedLength(name, length)));
}

struct NameLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return CompareBlankPadded(a.data(), static_cast<int64_t>(a.size()), b.data(), static_cast<int64_t>(b.size())) < 0;
  }
};

}  // namespace

// Two trees share each slot: left, right and up form the balanced tree that gives the rank, while
// parent, depth and descendants describe the outline. The two must not be mixed: up is not the
// tree parent.
struct OutlineModel::Slot {
  Slot* left = nullptr;
  Slot* right = nullptr;
  Slot* up = nullptr;
  uint32_t priority = 0;
  uint32_t size = 1;
  NodeRecord* node = nullptr;     // the record the tree holds
  NodeExtension* ext = nullptr;
  Slot* parent = nullptr;         // the tree parent's slot; null at the top level
  // Counts the nodes at all levels below, not just the direct children.
  uint32_t descendants = 0;
  int32_t depth = 0;
};

// Once sorted turns false, byName is emptied and stays so until the next Rebuild.
struct OutlineModel::Children {
  bool sorted = true;
  std::multimap<std::string, NodeExtension*, NameLess> byName;
  std::string last;  // the name of the last child, while sorted
};

namespace {

// A template because Slot is a private type of OutlineModel, which a free function cannot name but
// can deduce.
template <class S>
uint32_t Size(const S* s) {
  return s ? s->size : 0;
}

template <class S>
void Pull(S* s) {
  s->size = 1 + Size(s->left) + Size(s->right);
}

// Splits off the first k slots of t into a, the rest into b.
template <class S>
void Split(S* t, uint32_t k, S*& a, S*& b) {
  if (!t) {
    a = b = nullptr;
    return;
  }
  // Each piece's root must have no up link, or Position would climb out of it; the caller sets the
  // link again where the piece is hung below another slot.
  t->up = nullptr;
  // With k = 3 and one slot on the left, t and its left side go to a, and 3 - 1 - 1 = 1 more slot
  // is split off the right side.
  if (Size(t->left) < k) {
    S* rest = nullptr;
    Split(t->right, k - Size(t->left) - 1, rest, b);
    t->right = rest;
    if (rest) rest->up = t;
    a = t;
  } else {
    S* head = nullptr;
    Split(t->left, k, a, head);
    t->left = head;
    if (head) head->up = t;
    b = t;
  }
  Pull(t);
}

// Everything in a ranks before everything in b. The higher priority becomes the root, and the up
// link of the returned root is left to the caller.
template <class S>
S* Join(S* a, S* b) {
  if (!a) return b;
  if (!b) return a;
  if (a->priority > b->priority) {
    a->right = Join(a->right, b);
    a->right->up = a;
    Pull(a);
    return a;
  }
  b->left = Join(a, b->left);
  b->left->up = b;
  Pull(b);
  return b;
}

template <class S>
void InOrder(S* s, uint32_t& next) {
  while (s) {
    InOrder(s->left, next);
    s->ext->outlinePosition = next++;
    s = s->right;
  }
}

}  // namespace

OutlineModel::OutlineModel() = default;
OutlineModel::~OutlineModel() = default;

void OutlineModel::Invalidate() {
  valid_ = false;
  root_ = nullptr;
  slots_.clear();
  children_.clear();
}

OutlineModel::Slot* OutlineModel::SlotOf(const NodeExtension* node) const {
  auto it = slots_.find(node);
  return it == slots_.end() ? nullptr : it->second.get();
}

OutlineModel::Children& OutlineModel::ChildrenOf(const NodeExtension* parent) {
  auto& c = children_[parent];
  if (!c) c = std::make_unique<Children>();
  return *c;
}

void OutlineModel::Rebuild(NodeRecord* top) {
  Invalidate();
  // The order of the outline fill: a node, its children, then its next siblings.
  struct Walk {
    OutlineModel& m;
    bool ok = true;
    uint32_t Chain(NodeRecord* first, Slot* parent, int32_t depth) {
      uint32_t count = 0;
      // The reference survives the recursion below although that adds entries to the map, since
      // each Children is a separate allocation.
      Children& kids = m.ChildrenOf(parent ? parent->ext : nullptr);
      for (NodeRecord* n = first; n && ok; n = n->next) {
        // An extension met twice would give one node two ranks; stopping here also ends a walk
        // over links that run in a circle.
        if (!n->extension || m.slots_.count(n->extension)) {
          ok = false;
          break;
        }
        auto slot = std::make_unique<Slot>();
        Slot* s = slot.get();
        s->node = RealOf(n);
        s->ext = n->extension;
        s->parent = parent;
        s->depth = depth;
        s->priority = m.seed_ = m.seed_ * 1664525u + 1013904223u;
        m.slots_.emplace(n->extension, std::move(slot));
        // The slot is appended before its children are walked, which puts a parent ahead of its
        // whole subtree.
        m.root_ = Join(m.root_, s);
        std::string name = TrimmedName(n->name, n->length);
        // Comparing with the previous sibling alone is enough, as all earlier ones are already in
        // order. One name out of order gives up the index for this parent.
        if (kids.sorted && !kids.byName.empty() && NameLess{}(name, kids.last)) {
          kids.sorted = false;
          kids.byName.clear();
        }
        if (kids.sorted) kids.byName.emplace_hint(kids.byName.end(), name, n->extension);
        kids.last = std::move(name);
        // Recursion goes one level per outline depth; siblings are handled by the loop.
        s->descendants = n->firstChild ? Chain(n->firstChild, s, depth + 1) : 0;
        count += 1 + s->descendants;
      }
      return count;
    }
  } walk{*this};
  NodeRecord* first = top;
  while (first && first->prev) first = first->prev;
  if (first) walk.Chain(first, nullptr, 0);
  if (!walk.ok) {
    Invalidate();
    return;
  }
  if (root_) root_->up = nullptr;
  valid_ = true;
}

void OutlineModel::WritePositions() {
  if (!valid_) return;
  uint32_t next = 1;
  InOrder(root_, next);
}

uint32_t OutlineModel::Count() const { return Size(root_); }

bool OutlineModel::Holds(const NodeExtension* node) const { return valid_ && (!node || SlotOf(node)); }

// Returns 0 for an unknown node. Otherwise, each step up from a right child adds the parent and
// its left side: a slot with 2 on its left starts at 3, and a parent with 4 on its left makes that
// 8.
uint32_t OutlineModel::Position(const NodeExtension* node) const {
  const Slot* s = SlotOf(node);
  if (!s) return 0;
  uint32_t rank = Size(s->left) + 1;
  for (; s->up; s = s->up)
    if (s == s->up->right) rank += Size(s->up->left) + 1;
  return rank;
}

NodeRecord* OutlineModel::At(uint32_t position) const {
  const Slot* s = root_;
  if (position == 0 || position > Count()) return nullptr;
  while (s) {
    const uint32_t here = Size(s->left) + 1;
    if (position == here) return s->node;
    if (position < here) {
      s = s->left;
    } else {
      // Going right skips this slot and its left side: position 6 where here is 4 becomes position
      // 2 of the right subtree.
      position -= here;
      s = s->right;
    }
  }
  return nullptr;
}

// A parent at position 5 with 3 descendants gives 9, the place just past its subtree. An unknown
// parent is treated as the top level.
uint32_t OutlineModel::EndOf(const NodeExtension* parent) const {
  if (!parent) return Count() + 1;
  const Slot* p = SlotOf(parent);
  return p ? Position(parent) + p->descendants + 1 : Count() + 1;
}

int32_t OutlineModel::ChildDepth(const NodeExtension* parent) const {
  const Slot* p = parent ? SlotOf(parent) : nullptr;
  return p ? p->depth + 1 : 0;
}

// A parent with no entry has no recorded children, which counts as sorted.
bool OutlineModel::Sorted(const NodeExtension* parent) const {
  auto it = children_.find(parent);
  return it == children_.end() || it->second->sorted;
}

// Equal names are skipped, so a new "B" among "A", "B", "B", "C" is placed before "C". An unsorted
// parent also gives null, its index being empty.
NodeRecord* OutlineModel::FirstAfter(const NodeExtension* parent, const char* name, int32_t length) const {
  auto it = children_.find(parent);
  if (it == children_.end()) return nullptr;
  auto& byName = it->second->byName;
  auto after = byName.upper_bound(TrimmedName(name, length));
  const Slot* s = after == byName.end() ? nullptr : SlotOf(after->second);
  return s ? s->node : nullptr;
}

// Expects nodes with extensions the model does not hold yet, and a position from 1 to Count() + 1.
// Only the chain's own nodes are recorded; their children are not visited.
void OutlineModel::Insert(NodeExtension* parent, NodeRecord* const* chain, size_t count, uint32_t position,
                          bool inNameOrder) {
  if (!valid_ || count == 0) return;
  Slot* up = parent ? SlotOf(parent) : nullptr;
  Children& kids = ChildrenOf(parent);
  Slot* run = nullptr;
  for (size_t i = 0; i < count; ++i) {
    NodeRecord* n = chain[i];
    auto slot = std::make_unique<Slot>();
    Slot* s = slot.get();
    s->node = n;
    s->ext = n->extension;
    s->parent = up;
    s->depth = up ? up->depth + 1 : 0;
    s->priority = seed_ = seed_ * 1664525u + 1013904223u;
    slots_.emplace(n->extension, std::move(slot));
    run = Join(run, s);
    if (!kids.sorted) continue;
    std::string name = TrimmedName(n->name, n->length);
    // An append keeps the order only when nothing before it sorts after it.
    if (!inNameOrder && !kids.byName.empty() && NameLess{}(name, kids.last)) {
      kids.sorted = false;
      kids.byName.clear();
      continue;
    }
    auto at = kids.byName.emplace(name, n->extension);
    // A sorted insert may land in the middle, and then the last child's name stays as it was.
    if (std::next(at) == kids.byName.end()) kids.last = std::move(name);
  }
  // Every outline ancestor gains the whole chain; otherwise EndOf would point inside its subtree.
  for (Slot* p = up; p; p = p->parent) p->descendants += static_cast<uint32_t>(count);
  Slot* head = nullptr;
  Slot* tail = nullptr;
  // The position - 1 slots ahead of the chain go to head; position 1 leaves head empty, and
  // Count() + 1 leaves tail empty.
  Split(root_, position - 1, head, tail);
  root_ = Join(Join(head, run), tail);
  root_->up = nullptr;
}

}  // namespace zolzu2
