// A drag from one item onto another as the host runs it.  The source item's callback
// hears that a drag starts (6) and that its data is wanted (1); the target's hears the
// pointer over it (2), then that the hint ends: with the drop (4), without it when it
// accepts none of the representations the source offers (3), or when the user gives the
// drag up there (7).  A drop moves the source's data (24) to the target item with the
// chosen operation (22) and representation (21) and raises the drop event (10) of its
// control, which names the item (and, in a list, tells the row); last the source hears that
// the drag is over (5).
#include <string>

#include "host/nodes.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"

namespace sim {

namespace {

// The codes under which an item keeps its callback; the host calls the first it finds.
constexpr int16_t kItemCallbackCodes[] = {16, 7, 8, 31, 32};

}  // namespace

Controls::KeptItem Controls::ItemOf(SimControl& c, void* item) {
  if (c.tree) {
    NodeRecord* r = c.tree->Resolve(item);
    if (!r) return {};
    return {&c.tree->items.at(r)->attrs, 0};
  }
  const ListRow* row = c.rows.WithItem(reinterpret_cast<uintptr_t>(item));
  const int32_t number = row ? static_cast<int32_t>(c.rows.Position(*row) + 1) : 0;
  return {OwnAttributes(c, item), number};
}

Status Controls::TellItem(SimControl& c, void* item, int32_t message) {
  KeptItem kept = ItemOf(c, item);
  if (!kept.attrs) return 0;
  for (int16_t code : kItemCallbackCodes) {
    auto* callback = static_cast<CallbackHandle>(kept.attrs->Pointer(code));
    if (!callback) continue;
    sim_.Record("drag", Describe(c) + " item callback: message " + std::to_string(message));
    return InvokeCallback<ItemCallback>(callback, message, item, c.Handle());
  }
  return 0;
}

namespace {

// The first representation the source offers that the target accepts; false for none.
bool Match(const ItemAttributes& source, const ItemAttributes& target, std::string* representation) {
  const std::vector<std::string>* offered = source.Texts(ItemOffers);
  const std::vector<std::string>* accepted = target.Texts(ItemAccepts);
  if (!offered || !accepted) return false;
  for (const std::string& o : *offered)
    for (const std::string& a : *accepted)
      if (SameIgnoringCase(a, o)) {
        *representation = o;
        return true;
      }
  return false;
}

}  // namespace

bool Controls::Drag(SimControl& from, void* source, SimControl& to, void* target, int64_t operation) {
  if (!ItemOf(from, source).attrs || !ItemOf(to, target).attrs) {
    sim_.Fault("a drag between items the controls do not hold");
    return false;
  }
  if (TellItem(from, source, DragStarts) != 0) {
    sim_.Record("drag", Describe(from) + " refused the drag");
    return false;
  }
  TellItem(from, source, DragDataWanted);
  TellItem(to, target, DragOver);
  // Callbacks may have changed the rows: look the items up again.
  KeptItem src = ItemOf(from, source);
  KeptItem dst = ItemOf(to, target);
  if (!src.attrs || !dst.attrs) {
    sim_.Fault("a drag whose items went away");
    return false;
  }
  // The source's data is the host's until the drop hands it to the target.
  ItemAttributes::Kept data;
  const bool haveData = src.attrs->Find(ItemDragData) != nullptr;
  if (haveData) data = *src.attrs->Find(ItemDragData);
  src.attrs->Erase(ItemDragData);
  std::string representation;
  const bool accepted = Match(*src.attrs, *dst.attrs, &representation);
  if (!accepted || operation == DragWithoutDrop) {
    if (!accepted) sim_.Record("drag", Describe(to) + " accepts nothing the source offers");
    TellItem(to, target, accepted ? DragCancelled : DragLeft);
    TellItem(from, source, DragEnded);
    return false;
  }
  TellItem(to, target, DragDropped);
  dst = ItemOf(to, target);
  if (!dst.attrs) {
    sim_.Fault("a drag whose target went away");
    return false;
  }
  if (haveData) dst.attrs->Put(data);
  else dst.attrs->Erase(ItemDragData);
  dst.attrs->Put({ItemDropOperation, AttrMask, operation, {}});
  dst.attrs->Put({ItemDropRepresentation, AttrText, 0, {representation}});
  // The event names the item that took the drop; a list's also tells its row.
  FireNode(to, TreeEventDrop, to.tree ? 0 : dst.row, {AttrPtr(0, target)});
  TellItem(from, source, DragEnded);
  return true;
}

}  // namespace sim
