// The rows selected in a list control, as the list hands them out: each row an array of
// its cells in column order, and, when asked for, the rows' numbers.  Given back to the
// list when this goes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "host/attributes.h"
#include "module/host_resources.h"

namespace zolzu2 {

class SelectedRows {
 public:
  explicit SelectedRows(ControlHandle* list, bool withNumbers = false);
  SelectedRows(const SelectedRows&) = delete;
  SelectedRows& operator=(const SelectedRows&) = delete;

  // Whether the list answered with its rows; a list with none selected answers none.
  bool answered() const { return answer_[0].pointer != nullptr && answer_[0].status == 0; }
  int64_t count() const { return answered() ? std::max<int64_t>(answer_[0].value, 0) : 0; }
  int64_t cells() const { return answered() ? answer_[0].reserved1 : 0; }
  const TextItem* Row(int64_t row) const;
  // Cell k (from 0) of a row; null past the row's cells.
  const TextItem* Cell(int64_t row, int k) const;
  // The cell's text; empty for a missing cell.
  std::string Text(int64_t row, int k) const;
  // The rows' numbers (from 1), when asked for.
  int64_t numberCount() const { return answer_[1].pointer != nullptr ? std::max<int64_t>(answer_[1].value, 0) : 0; }
  const int32_t* Numbers() const { return static_cast<const int32_t*>(answer_[1].pointer); }
  // Gives the rows back now; there are none after.
  void GiveBack();

 private:
  ControlAttribute answer_[2];
  HandedOut handedOut_;
};

}  // namespace zolzu2
