// The outline list's order kept beside the tree, so that adding a node to a large tree
// costs a logarithm instead of a walk over its siblings and a refill of the whole list:
// every node in outline order with its rank, and per parent its children by name for as
// long as they stand in name order.  The control drops it (and falls back to the walk and
// the full refill) whenever the tree changes in a way it does not follow.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/nodes.h"

namespace zolzu2 {

class OutlineModel {
 public:
  OutlineModel();
  ~OutlineModel();
  OutlineModel(const OutlineModel&) = delete;
  OutlineModel& operator=(const OutlineModel&) = delete;

  bool Valid() const { return valid_; }
  // Forgets everything; Valid() is false until the next Rebuild.
  void Invalidate();
  // Takes the order of a whole tree from one of its top-level nodes, which may be the
  // tree's copy of it.  Stays invalid when a node has no extension (one the control did
  // not add).
  void Rebuild(NodeRecord* top);
  // Writes every node's outline position into its extension.
  void WritePositions();

  uint32_t Count() const;
  // Whether the model knows the node (null: the top level, always known while valid).
  bool Holds(const NodeExtension* node) const;
  uint32_t Position(const NodeExtension* node) const;
  // The node at a 1-based position, or null.
  NodeRecord* At(uint32_t position) const;
  // Where a chain appended as the last children of a parent begins.
  uint32_t EndOf(const NodeExtension* parent) const;
  // Outline depth of the parent's children.
  int32_t ChildDepth(const NodeExtension* parent) const;

  // Whether the parent's children stand in name order (trailing blanks ignored).
  bool Sorted(const NodeExtension* parent) const;
  // Of a parent whose children are sorted: the first child whose name sorts after the
  // given one, or null when none does.
  NodeRecord* FirstAfter(const NodeExtension* parent, const char* name, int32_t length) const;

  // Records a chain of new children of a parent put at an outline position.  inNameOrder
  // says the chain went where the name order puts it (a sorted insert).
  void Insert(NodeExtension* parent, NodeRecord* const* chain, size_t count, uint32_t position, bool inNameOrder);

 private:
  struct Slot;
  struct Children;
  Slot* SlotOf(const NodeExtension* node) const;
  Children& ChildrenOf(const NodeExtension* parent);

  bool valid_ = false;
  Slot* root_ = nullptr;
  uint32_t seed_ = 0x9e3779b9u;
  std::unordered_map<const NodeExtension*, std::unique_ptr<Slot>> slots_;
  std::unordered_map<const NodeExtension*, std::unique_ptr<Children>> children_;
};

}  // namespace zolzu2
