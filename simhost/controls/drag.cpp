// A drag from one item onto another as the host runs it.  The source item's callback
// hears that a drag starts (6) and that its data is wanted (1); the target's hears the
// pointer over it (2), then that the hint ends, with the drop (4) or, when it accepts
// another representation than the source offers, without (3); a drop sets the chosen
// operation (22) and representation (21) on the target item and raises the drop event
// (10) of its control, which names the item (a tree) or the row (a list); last the source
// hears that the drag is over (5).
#include <string>

#include "host/nodes.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/controls/item_texts.h"

namespace sim {

namespace {

// The codes under which an item keeps its callback; the host calls the first it finds.
constexpr int16_t kItemCallbackCodes[] = {16, 7, 8, 31, 32};

}  // namespace

Controls::KeptItem Controls::ItemOf(SimControl& c, void* item) {
  if (c.tree) {
    NodeRecord* r = c.tree->Resolve(item);
    if (!r) return {};
    TreeItem& t = *c.tree->items.at(r);
    return {&t.attrs, &t.texts, 0};
  }
  int32_t n = 0;
  for (ListRow& row : c.rows) {
    ++n;
    if (row.item && row.item == reinterpret_cast<uintptr_t>(item)) return {&row.attrs, &row.texts, n};
  }
  return {};
}

Status Controls::TellItem(SimControl& c, void* item, int32_t message) {
  KeptItem kept = ItemOf(c, item);
  if (!kept.attrs) return 0;
  for (int16_t code : kItemCallbackCodes) {
    auto it = kept.attrs->find(code);
    if (it == kept.attrs->end() || !AttrValuePointer(it->second)) continue;
    sim_.Record("drag", Describe(c) + " item callback: message " + std::to_string(message));
    return InvokeCallback<ItemCallback>(reinterpret_cast<CallbackHandle>(AttrValuePointer(it->second)), message, item,
                                        c.Handle());
  }
  return 0;
}

bool Controls::Drag(SimControl& from, void* source, SimControl& to, void* target, int64_t operation) {
  KeptItem src = ItemOf(from, source);
  KeptItem dst = ItemOf(to, target);
  if (!src.attrs || !dst.attrs) {
    sim_.Fault("a drag between items the controls do not hold");
    return false;
  }
  if (TellItem(from, source, DragStarts) != 0) {
    sim_.Record("drag", Describe(from) + " refused the drag");
    return false;
  }
  TellItem(from, source, DragDataWanted);
  // Item slots may have changed the rows: look the items up again.
  src = ItemOf(from, source);
  dst = ItemOf(to, target);
  if (!src.attrs || !dst.attrs) {
    sim_.Fault("a drag whose items went away");
    return false;
  }
  auto offered = src.texts->find(ItemOffers);
  auto accepted = dst.texts->find(ItemAccepts);
  const std::string representation = offered == src.texts->end() ? std::string() : offered->second;
  TellItem(to, target, DragOver);
  if (accepted != dst.texts->end() && !SameIgnoringCase(accepted->second, representation)) {
    TellItem(to, target, DragLeft);
    TellItem(from, source, DragEnded);
    return false;
  }
  TellItem(to, target, DragDropped);
  // The host's own texts: they live as long as the item.
  std::string& kept = (*ItemOf(to, target).texts)[ItemDropRepresentation];
  kept = representation;
  KeptItem at = ItemOf(to, target);
  (*at.attrs)[ItemDropOperation] = AttrInt(ItemDropOperation, operation);
  (*at.attrs)[ItemDropRepresentation] = AttrStr(ItemDropRepresentation, kept.data(), static_cast<int64_t>(kept.size()));
  if (to.tree)
    FireNode(to, TreeEventDrop, 0, {AttrPtr(0, target)});
  else
    FireNode(to, TreeEventDrop, at.row, {AttrInt(0, at.row)});
  TellItem(from, source, DragEnded);
  return true;
}

}  // namespace sim
