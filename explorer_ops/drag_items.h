// What the drag-and-drop callbacks share: the item attributes they fetch (given back on
// every path), the hint on a window's message line, handing a drag's data to the item,
// and the cells of the selected rows.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/nodes.h"
#include "module/host_calls.h"

namespace zolzu2 {

// Item attributes 26 (the item's record) and 6 (the hint window) of one item, fetched
// when made and given back when it goes.
class DragItem {
 public:
  DragItem(ControlHandle* control, void* item);
  ~DragItem();
  DragItem(const DragItem&) = delete;
  DragItem& operator=(const DragItem&) = delete;

  void* record() const { return Pointer(fetched_[0]); }
  HostFrame* window() const { return static_cast<HostFrame*>(Pointer(fetched_[1])); }

 private:
  static void* Pointer(const ControlAttribute& a) { return a.status == 0 ? AttrValuePointer(a) : nullptr; }
  ControlHandle* control_;
  void* item_;
  ControlAttribute fetched_[2];
};

// What a drop left on the item that took it: the data (24), the operation (22), the
// representation (21) and, for a row, its record (26); all given back when this goes.
class DroppedItem {
 public:
  DroppedItem(ControlHandle* control, void* item, bool withRecord);
  ~DroppedItem();
  DroppedItem(const DroppedItem&) = delete;
  DroppedItem& operator=(const DroppedItem&) = delete;

  // The buffers of the data; none when the drop left no data.
  const DndBuffer* buffers() const;
  int64_t count() const;
  int64_t operation() const { return fetched_[1].status == 0 ? fetched_[1].value : 0; }
  std::string_view representation() const;
  void* record() const;

 private:
  ControlHandle* control_;
  void* item_;
  ControlAttribute fetched_[4];
  int32_t count_;
};

// A part of the Explorer control (attr::NodeListWindow, NodeListView, NodeListTree); null
// when it has none.
void* ExplorerPart(ControlHandle* control, int16_t code);

// The identifier of the item a drop event names: the value of its first argument.
inline void* DropTarget(const ControlAttribute* list) { return list != nullptr ? AttrValuePointer(list[0]) : nullptr; }

// Puts the text on the window's message line and redraws the window.
void ShowHint(HostFrame* window, const char* text, int32_t length);
// The hint of a message with one text insert (at most `capacity` bytes).
void ShowHint(HostFrame* window, msg::MessageId id, std::string_view insert, int32_t capacity);

// Sets item attribute 24: the drag's data, which the control copies.
Status SetDragData(ControlHandle* control, void* item, const DndBuffer* buffers, int64_t count);

// A cell's text; a length of -1 means the text runs to its NUL.  Empty for no cell.
std::string_view CellText(const TextItem* cell);

}  // namespace zolzu2
