// What the delete and rename of the Explorer's selection share: the Explorer control's
// parts, the rows to walk (the selection, or the one row under the cursor), their cells,
// and the busy state that a walk keeps.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "host/explorer.h"
#include "module/selected_rows.h"

namespace zolzu2 {

// What the Explorer control says of itself; a part it does not have is null.
struct ExplorerParts {
  ControlHandle* list = nullptr;
  HostFrame* window = nullptr;
  void* tree = nullptr;
  int64_t contentKind = -1;
};
ExplorerParts ReadExplorerParts(ControlHandle* control);

// A cell's text; a length of -1 stands for a NUL-terminated text.
struct CellText {
  const char* text = "";
  int64_t length = 0;
  std::string str() const { return std::string(text, static_cast<size_t>(length)); }
};
CellText CellOf(const TextItem* row, int64_t cells, int k);

// The rows a walk goes over: the focus row alone when one is given, else the selection.
class WalkRows {
 public:
  WalkRows(ControlHandle* list, const ControlAttribute* focus);
  bool focused() const { return focus_ != nullptr; }
  int64_t selected() const { return rows_.count(); }
  int64_t count() const { return focus_ ? 1 : rows_.count(); }
  CellText Cell(int64_t row, int k) const;
  void GiveBack() { rows_.GiveBack(); }

 private:
  SelectedRows rows_;
  const TextItem* focus_ = nullptr;
  int64_t focusCells_ = 0;
};

// The busy state of a walk: on before each row, off once when the walk ends.
class BusyWalk {
 public:
  BusyWalk() = default;
  ~BusyWalk() { HostSetBusy(BusyKind, 0); }
  BusyWalk(const BusyWalk&) = delete;
  BusyWalk& operator=(const BusyWalk&) = delete;
  void Row() { HostSetBusy(BusyKind, 1); }

 private:
  static constexpr int32_t BusyKind = 8;
};

// A cell copied into a NUL-terminated field of `capacity` bytes, the terminator included;
// nothing when it does not fit.
std::optional<std::string> FittingCell(const CellText& cell, int64_t capacity);

}  // namespace zolzu2
