// The texts of one list row's cells, kept in the very form the host hands a row out: a
// TextItem per cell, then the texts, each NUL-terminated, so that the rows a list hands out
// can point into it.  The rows a list is filled with at once share one block, which the
// rows holding a part of it count, so that a large folder's list costs neither a block per
// row nor their headers; in it a cell whose text equals the same cell of the row before (a
// type, a date, an empty text) points at that text, so a long list holds little more than
// its names.  A row changed later (Set) gets a block of its own.  A copy shares its row's
// block: rows never change in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/windows.h"

namespace sim {

class RowCells {
 public:
  RowCells() = default;
  RowCells(std::initializer_list<std::string_view> texts) { Build(std::span(texts.begin(), texts.size())); }
  explicit RowCells(std::span<const std::string_view> texts) { Build(texts); }
  explicit RowCells(const std::vector<std::string>& texts);
  RowCells(const RowCells& other) { Share(other); }
  RowCells& operator=(const RowCells& other);
  RowCells(RowCells&& other) noexcept : head_(std::exchange(other.head_, nullptr)) {}
  RowCells& operator=(RowCells&& other) noexcept;
  ~RowCells() { Drop(); }

  size_t size() const { return head_ ? head_->count : 0; }
  bool empty() const { return size() == 0; }
  // The cell's text; k below size().
  std::string_view View(size_t k) const { return {Items()[k].text, Items()[k].length}; }
  std::string operator[](size_t k) const { return std::string(View(k)); }
  // As [], but a cell past the last throws std::out_of_range.
  std::string at(size_t k) const;
  // Sets cell k, adding empty cells up to it.
  void Set(size_t k, std::string_view text);
  void push_back(std::string_view text) { Set(size(), text); }
  std::vector<std::string_view> Views() const;
  std::vector<std::string> Texts() const;

  // The cells as the host hands them out, each text NUL-terminated; null for no cells.
  // They stay as they are while a copy of this row (or of any row of its block) lives.
  const TextItem* Items() const { return head_ ? reinterpret_cast<const TextItem*>(head_ + 1) : nullptr; }
  // The block the cells lie in: rows of one block are kept by a copy of any of them.
  const void* Block() const { return head_ ? BlockOf(head_) : nullptr; }

  // Gives each of `rows` rows its cells, text(r, 0) to text(r, perRow - 1), all in one
  // block: out(r) is row r's RowCells.  The texts are read before any row changes.
  template <class Text, class Out>
  static void Fill(size_t rows, size_t perRow, Text text, Out out);

 private:
  // A block: its header (the number of rows holding a part of it, and the NUL every empty
  // text points at), then per row its header, its items and its own texts, padded to 8
  // bytes so that the next row's items are aligned.
  struct BlockHead {
    uint32_t holders;
    char empty[4];
  };
  struct Head {
    uint32_t back;  // the row's distance from the block's start, in 8-byte units
    uint32_t count;
  };
  static_assert(sizeof(BlockHead) == 8 && sizeof(Head) == 8 && alignof(TextItem) <= 8);
  static constexpr size_t kUnit = 8;
  static size_t Padded(size_t bytes) { return (bytes + kUnit - 1) / kUnit * kUnit; }
  static BlockHead* BlockOf(const Head* head) {
    return reinterpret_cast<BlockHead*>(const_cast<char*>(reinterpret_cast<const char*>(head)) - head->back * kUnit);
  }
  // The block's bytes, or throws std::length_error when a row or the block is beyond what
  // its header can count.
  template <class Text>
  static size_t Measure(size_t rows, size_t perRow, Text text);
  // Writes the rows into the block; each row's head is found again by the end of the one
  // before (RowEnd).
  template <class Text>
  static void Write(BlockHead* block, size_t rows, size_t perRow, Text text);
  // Where the row's own texts end, padded: the next row's head.
  static Head* RowEnd(Head* head);
  static BlockHead* Allocate(size_t bytes);
  void Hold(Head* head);
  void Share(const RowCells& other);
  void Drop();
  void Build(std::span<const std::string_view> texts);

  Head* head_ = nullptr;  // null: no cells
};

template <class Text>
size_t RowCells::Measure(size_t rows, size_t perRow, Text text) {
  if (perRow > UINT32_MAX / sizeof(TextItem)) throw std::length_error("row cells too long");
  size_t bytes = sizeof(BlockHead);
  // The row before's texts: a row alone (a Set) compares with none.
  std::vector<std::string_view> before(rows > 1 ? perRow : 0);
  for (size_t r = 0; r < rows; ++r) {
    size_t row = sizeof(Head) + perRow * sizeof(TextItem);
    for (size_t k = 0; k < perRow; ++k) {
      const std::string_view t = text(r, k);
      if (t.size() >= UINT32_MAX) throw std::length_error("row cell too long");
      if (!t.empty() && (r == 0 || t != before[k])) row += t.size() + 1;
      if (rows > 1) before[k] = t;
    }
    bytes += Padded(row);
  }
  if (bytes / kUnit >= UINT32_MAX) throw std::length_error("row cells too long");
  return bytes;
}

template <class Text>
void RowCells::Write(BlockHead* block, size_t rows, size_t perRow, Text text) {
  std::vector<std::string_view> before(rows > 1 ? perRow : 0);
  const TextItem* above = nullptr;
  char* at = reinterpret_cast<char*>(block + 1);
  for (size_t r = 0; r < rows; ++r) {
    auto* head = reinterpret_cast<Head*>(at);
    head->back = static_cast<uint32_t>((at - reinterpret_cast<char*>(block)) / kUnit);
    head->count = static_cast<uint32_t>(perRow);
    auto* items = reinterpret_cast<TextItem*>(head + 1);
    char* out = reinterpret_cast<char*>(items + perRow);
    for (size_t k = 0; k < perRow; ++k) {
      const std::string_view t = text(r, k);
      if (t.empty()) {
        items[k] = TextItem{0, 0, block->empty};
      } else if (above && t == before[k]) {
        items[k] = above[k];
      } else {
        std::memcpy(out, t.data(), t.size());
        out[t.size()] = '\0';
        items[k] = TextItem{static_cast<uint32_t>(t.size()), 0, out};
        out += t.size() + 1;
      }
      if (rows > 1) before[k] = t;
    }
    above = items;
    at = reinterpret_cast<char*>(block) + Padded(static_cast<size_t>(out - reinterpret_cast<char*>(block)));
  }
}

template <class Text, class Out>
void RowCells::Fill(size_t rows, size_t perRow, Text text, Out out) {
  if (rows == 0) return;
  if (perRow == 0) {
    for (size_t r = 0; r < rows; ++r) out(r) = RowCells();
    return;
  }
  BlockHead* block = Allocate(Measure(rows, perRow, text));
  Write(block, rows, perRow, text);
  auto* head = reinterpret_cast<Head*>(block + 1);
  for (size_t r = 0; r < rows; ++r) {
    RowCells& cells = out(r);
    cells.Drop();
    cells.Hold(head);
    head = RowEnd(head);
  }
}

}  // namespace sim
