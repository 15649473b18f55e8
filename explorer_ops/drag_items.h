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

// Puts the text on the window's message line and redraws the window.
void ShowHint(HostFrame* window, const char* text, int32_t length);
// The hint of a message with one text insert (at most `capacity` bytes).
void ShowHint(HostFrame* window, msg::MessageId id, std::string_view insert, int32_t capacity);

// Sets item attribute 24: the drag's data, which the control copies.
Status SetDragData(ControlHandle* control, void* item, const DndBuffer* buffers, int64_t count);

// A cell's text; a length of -1 means the text runs to its NUL.  Empty for no cell.
std::string_view CellText(const TextItem* cell);

}  // namespace zolzu2
