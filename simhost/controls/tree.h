// The host's tree control: it links the callers' NodeRecords into chains (siblings through
// their first two words, children through the third, the parent in the tree's word) and
// keeps, per node, its label, whether it was expanded and the item attributes set on it.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "host/nodes.h"
#include "simhost/controls/item_attributes.h"

namespace sim {

struct TreeItem {
  std::string text;  // the label; a rename points the record's name here
  bool expanded = false;
  ItemAttributes attrs;  // item attributes, by code
  std::unique_ptr<NodeRecord> own;            // an item the host made (AddItem)
};

struct TreeState {
  NodeRecord* top = nullptr;  // first top-level node
  NodeRecord* current = nullptr;
  std::string title;
  std::unordered_map<NodeRecord*, std::unique_ptr<TreeItem>> items;

  // A node of the tree: the record itself, or a copy of one (its item word names it).
  NodeRecord* Resolve(const void* p) const {
    auto* r = static_cast<NodeRecord*>(const_cast<void*>(p));
    if (!r) return nullptr;
    if (items.count(r)) return r;
    auto* viaItem = static_cast<NodeRecord*>(r->item);
    return viaItem && items.count(viaItem) ? viaItem : nullptr;
  }
  NodeRecord*& FirstOf(NodeRecord* parent) { return parent ? parent->firstChild : top; }
  // The last child of a parent (null: the top level); remembered, so appending to a long
  // chain does not walk it.
  NodeRecord* LastOf(NodeRecord* parent) {
    auto it = lastChild.find(parent);
    if (it != lastChild.end()) {
      NodeRecord* last = it->second;
      if (items.count(last) && last->parent == parent && !last->next) return last;
    }
    NodeRecord* last = nullptr;
    for (NodeRecord* r = FirstOf(parent); r; r = r->next) last = r;
    return last;
  }
  std::unordered_map<NodeRecord*, NodeRecord*> lastChild;  // a hint, checked before use
};

}  // namespace sim
