/*
 * Manages the cell texts of one list row, held in blocks that several rows may share and that
 * count their holders. Copies go through Share and Hold, which raise the count; Drop lowers it and
 * frees the block at zero. A change never writes into a filled block: Set gathers views of the
 * present texts, and Build fills a new block and moves it in. The count is a plain integer, so
 * threads must not copy or drop rows of one block at once.
 */
#include "simhost/controls/row_cells.h"

#include <algorithm>
#include <new>

namespace sim {

RowCells::RowCells(const std::vector<std::string>& texts) {
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  Build(views);
}

RowCells& RowCells::operator=(const RowCells& other) {
  if (this == &other || head_ == other.head_) return *this;
  // Copied first, so that a failing allocation leaves this row unchanged.
  RowCells copy(other);
  return *this = std::move(copy);
}

RowCells& RowCells::operator=(RowCells&& other) noexcept {
  if (this != &other) {
    Drop();
    head_ = std::exchange(other.head_, nullptr);
  }
  return *this;
}

RowCells::BlockHead* RowCells::Allocate(size_t bytes) {
  auto* block = static_cast<BlockHead*>(::operator new(bytes));
  *block = BlockHead{0, {}};
  return block;
}

// Finds the next row's head from the furthest end of this row's own texts, plus its NUL: an end at
// byte 45 of the block gives a head at byte 48.
RowCells::Head* RowCells::RowEnd(Head* head) {
  const TextItem* items = reinterpret_cast<const TextItem*>(head + 1);
  // The row's own texts follow its items; a text it shares lies before its head.
  const char* own = reinterpret_cast<const char*>(items + head->count);
  const char* end = own;
  for (size_t k = 0; k < head->count; ++k)
    if (items[k].text >= own) end = std::max(end, items[k].text + items[k].length + 1);
  const char* block = reinterpret_cast<const char*>(BlockOf(head));
  return reinterpret_cast<Head*>(const_cast<char*>(block) + Padded(static_cast<size_t>(end - block)));
}

void RowCells::Hold(Head* head) {
  head_ = head;
  ++BlockOf(head)->holders;
}

void RowCells::Share(const RowCells& other) {
  if (!other.head_) return;
  // A block held by as many rows as its count can tell is copied instead.
  if (BlockOf(other.head_)->holders == UINT32_MAX) {
    Build(other.Views());
    return;
  }
  Hold(other.head_);
}

void RowCells::Drop() {
  if (!head_) return;
  BlockHead* block = BlockOf(head_);
  head_ = nullptr;
  if (--block->holders == 0) ::operator delete(block);
}

std::string RowCells::at(size_t k) const {
  if (k >= size()) throw std::out_of_range("row cell " + std::to_string(k));
  return (*this)[k];
}

std::vector<std::string_view> RowCells::Views() const {
  std::vector<std::string_view> out;
  out.reserve(size());
  for (size_t k = 0; k < size(); ++k) out.push_back(View(k));
  return out;
}

std::vector<std::string> RowCells::Texts() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (size_t k = 0; k < size(); ++k) out.emplace_back(View(k));
  return out;
}

void RowCells::Set(size_t k, std::string_view text) {
  std::vector<std::string_view> views = Views();
  // On a row of two cells, Set(4, text) makes five, with cells 2 and 3 empty.
  if (k >= views.size()) views.resize(k + 1);
  // Build reads every text before the old block goes, so TEXT may lie in it.
  views[k] = text;
  Build(views);
}

void RowCells::Build(std::span<const std::string_view> texts) {
  RowCells made;
  Fill(1, texts.size(), [&](size_t, size_t k) { return texts[k]; }, [&](size_t) -> RowCells& { return made; });
  *this = std::move(made);
}

}  // namespace sim
