/*
 * Fetches, checks and sets the control attributes a drag or drop works with, and shows hints on
 * the message line. Each guard class fetches its attributes in the constructor and releases the
 * same array in the destructor, so what its accessors return must not be used after the guard is
 * gone. When a fetch fails, the accessors answer null, zero or empty.
 */
#include "explorer_ops/drag_items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host_folders.h"

namespace zolzu2 {

namespace {

constexpr uint32_t kTerminated = 0xFFFFFFFFu;

}  // namespace

DragItem::DragItem(ControlHandle* control, void* item)
    : control_(control),
      item_(item),
      fetched_{AttrQuery(item::Record, AttrPointer), AttrQuery(ItemHintWindow, AttrPointer)} {
  // A failed call marks every status, so the accessors need to test only that and never take an
  // unfilled value for a result.
  if (ControlGetItemAttributes(control_, item_, fetched_, 2) != 0)
    for (ControlAttribute& a : fetched_) a.status = static_cast<uint32_t>(StatusFailed);
}

DragItem::~DragItem() { ControlReleaseItemAttributes(control_, item_, fetched_, 2); }

// Accessors find attributes by position, so this order must stay; the record comes last so that a
// count of 3 leaves it out.
DroppedItem::DroppedItem(ControlHandle* control, void* item, bool withRecord)
    : control_(control),
      item_(item),
      fetched_{AttrQuery(ItemDragData, AttrBufferList), AttrQuery(ItemDropOperation, AttrMask),
               AttrQuery(ItemDropRepresentation, AttrText), AttrQuery(item::Record, AttrPointer)},
      count_(withRecord ? 4 : 3) {
  if (ControlGetItemAttributes(control_, item_, fetched_, count_) != 0)
    for (ControlAttribute& a : fetched_) a.status = static_cast<uint32_t>(StatusFailed);
}

DroppedItem::~DroppedItem() { ControlReleaseItemAttributes(control_, item_, fetched_, count_); }

// Here the attribute's value is the number of buffers and its pointer their array.
const DndBuffer* DroppedItem::buffers() const {
  return fetched_[0].status == 0 && fetched_[0].value > 0 ? static_cast<const DndBuffer*>(fetched_[0].pointer)
                                                          : nullptr;
}

int64_t DroppedItem::count() const { return buffers() != nullptr ? fetched_[0].value : 0; }

std::string_view DroppedItem::representation() const {
  const ControlAttribute& a = fetched_[2];
  if (a.status != 0 || a.pointer == nullptr || a.value <= 0) return {};
  return {static_cast<const char*>(a.pointer), static_cast<size_t>(a.value)};
}

// Without withRecord the fourth attribute is never requested, so its status alone proves nothing.
void* DroppedItem::record() const {
  return count_ > 3 && fetched_[3].status == 0 ? AttrValuePointer(fetched_[3]) : nullptr;
}

void* ExplorerPart(ControlHandle* control, int16_t code) {
  ControlAttribute a = AttrQuery(code, AttrPointer);
  if (control == nullptr || ControlGetAttributes(control, &a, 1) != 0 || a.status != 0) return nullptr;
  return AttrValuePointer(a);
}

void ShowHint(HostFrame* window, const char* text, int32_t length) {
  if (window == nullptr) return;
  HostSetMessageLine(window, text, length, 0);
  HostWindowUpdate(window);
}

void ShowHint(HostFrame* window, msg::MessageId id, std::string_view insert, int32_t capacity) {
  std::vector<char> text(static_cast<size_t>(capacity));
  const int32_t n = MessageText(text.data(), capacity, id, ins::Text(insert.data(), static_cast<int64_t>(insert.size())));
  ShowHint(window, text.data(), n);
}

Status SetDragData(ControlHandle* control, void* item, const DndBuffer* buffers, int64_t count) {
  // The count goes into the value field, where DroppedItem reads it back.
  ControlAttribute data{ItemDragData, 0, AttrBufferList, 0, 0, count, const_cast<DndBuffer*>(buffers)};
  return ControlSetItemAttributes(control, item, &data, 1);
}

std::string_view CellText(const TextItem* cell) {
  if (cell == nullptr || cell->text == nullptr) return {};
  // Must precede the counted view, which would otherwise span 4294967295 bytes.
  if (cell->length == kTerminated) return std::string_view(cell->text);
  return std::string_view(cell->text, cell->length);
}

}  // namespace zolzu2
