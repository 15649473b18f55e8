/*
 * Asks a list control for its selection once, on construction, and serves bounds-checked reads
 * from that answer until it is given back.
 */
#include "module/selected_rows.h"

namespace zolzu2 {

SelectedRows::SelectedRows(ControlHandle* list, bool withNumbers)
    : answer_{AttrQuery(attr::SelectedRows, AttrList), AttrQuery(attr::Selection, AttrIntArray)},
      handedOut_(list, answer_, withNumbers ? 2 : 1) {
  if (list != nullptr) ControlGetAttributes(list, answer_, withNumbers ? 2 : 1);
}

const TextItem* SelectedRows::Row(int64_t row) const {
  if (row < 0 || row >= count()) return nullptr;
  // The answer's pointer leads to an array of row pointers, each to that row's first cell.
  return static_cast<const TextItem* const*>(answer_[0].pointer)[row];
}

const TextItem* SelectedRows::Cell(int64_t row, int k) const {
  const TextItem* cells = Row(row);
  return cells != nullptr && k >= 0 && k < this->cells() ? &cells[k] : nullptr;
}

std::string SelectedRows::Text(int64_t row, int k) const {
  const TextItem* cell = Cell(row, k);
  return cell != nullptr && cell->text != nullptr ? std::string(cell->text, cell->length) : std::string();
}

// The fresh queries clear the old pointers, so answered() turns false and Row, Cell and Text find
// nothing.
void SelectedRows::GiveBack() {
  handedOut_.GiveBack();
  answer_[0] = AttrQuery(attr::SelectedRows, AttrList);
  answer_[1] = AttrQuery(attr::Selection, AttrIntArray);
}

}  // namespace zolzu2
