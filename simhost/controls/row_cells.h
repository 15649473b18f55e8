// The texts of one list row's cells.  A row's cells lie in a run of words: the count, the
// end offset of each cell's text, then the texts; a row of less than 64 KB of text keeps
// its ends in two bytes each, packed with the texts.  The rows a list is filled with at once
// share one block, which the rows holding a part of it count, so that a large folder's
// list costs neither a block per row nor their headers; a row changed later (Set) gets a
// block of its own.  A copy shares its row's block: rows never change in place.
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

  size_t size() const { return head_ ? head_[0] & ~kShort : 0; }
  bool empty() const { return size() == 0; }
  // The cell's text; k below size().
  std::string_view View(size_t k) const;
  std::string operator[](size_t k) const { return std::string(View(k)); }
  // As [], but a cell past the last throws std::out_of_range.
  std::string at(size_t k) const;
  // Sets cell k, adding empty cells up to it.
  void Set(size_t k, std::string_view text);
  void push_back(std::string_view text) { Set(size(), text); }
  std::vector<std::string_view> Views() const;
  std::vector<std::string> Texts() const;

  // Gives each of `rows` rows its cells, text(r, 0) to text(r, perRow - 1), all in one
  // block: out(r) is row r's RowCells.  The texts are read before any row changes.
  template <class Text, class Out>
  static void Fill(size_t rows, size_t perRow, Text text, Out out);

 private:
  // A block: the number of rows holding a part of it, then per row the offset in words of
  // its count from the block's start, and its cells.  The count's high bit marks a short
  // row: its ends are two bytes each, and its texts follow them at once.
  static constexpr uint32_t kShort = 0x80000000u;
  static bool Short(size_t textBytes) { return textBytes <= UINT16_MAX; }
  static size_t Words(size_t bytes) { return (bytes + sizeof(uint32_t) - 1) / sizeof(uint32_t); }
  static size_t RowWords(size_t cells, size_t textBytes) {
    return Short(textBytes) ? 2 + Words(cells * sizeof(uint16_t) + textBytes) : 2 + cells + Words(textBytes);
  }
  // The words of the row whose count is at `head`.
  static size_t RowWordsAt(const uint32_t* head);
  // The end of cell k's text, from the row's texts' start.
  static uint32_t End(const uint32_t* head, size_t k) {
    if (!(head[0] & kShort)) return head[1 + k];
    uint16_t end = 0;
    std::memcpy(&end, reinterpret_cast<const char*>(head + 1) + k * sizeof end, sizeof end);
    return end;
  }
  static const char* Texts(const uint32_t* head) {
    const size_t n = head[0] & ~kShort;
    return head[0] & kShort ? reinterpret_cast<const char*>(head + 1) + n * sizeof(uint16_t)
                            : reinterpret_cast<const char*>(head + 1 + n);
  }
  static uint32_t* Allocate(size_t words);
  // Writes a row's cells at `at` (its offset word) in the block; the words it took.
  template <class Text>
  static size_t Write(uint32_t* block, size_t at, size_t cells, Text text);
  uint32_t* Block() const { return head_ - head_[-1]; }
  void Hold(uint32_t* head);
  void Share(const RowCells& other);
  void Drop();
  void Build(std::span<const std::string_view> texts);

  uint32_t* head_ = nullptr;  // the row's count; null: no cells
};

template <class Text>
size_t RowCells::Write(uint32_t* block, size_t at, size_t cells, Text text) {
  uint32_t* head = block + at + 1;
  head[-1] = static_cast<uint32_t>(at + 1);
  size_t bytes = 0;
  for (size_t k = 0; k < cells; ++k) bytes += text(k).size();
  const bool packed = Short(bytes);
  head[0] = static_cast<uint32_t>(cells) | (packed ? kShort : 0);
  char* out = const_cast<char*>(Texts(head));
  uint32_t end = 0;
  for (size_t k = 0; k < cells; ++k) {
    const std::string_view t = text(k);
    if (!t.empty()) std::memcpy(out + end, t.data(), t.size());
    end += static_cast<uint32_t>(t.size());
    if (packed) {
      const auto shortEnd = static_cast<uint16_t>(end);
      std::memcpy(reinterpret_cast<char*>(head + 1) + k * sizeof shortEnd, &shortEnd, sizeof shortEnd);
    } else {
      head[1 + k] = end;
    }
  }
  return RowWords(cells, end);
}

template <class Text, class Out>
void RowCells::Fill(size_t rows, size_t perRow, Text text, Out out) {
  if (rows == 0) return;
  if (perRow == 0) {
    for (size_t r = 0; r < rows; ++r) out(r) = RowCells();
    return;
  }
  size_t words = 1;
  for (size_t r = 0; r < rows; ++r) {
    size_t bytes = 0;
    for (size_t k = 0; k < perRow; ++k) bytes += text(r, k).size();
    if (perRow >= kShort || bytes >= UINT32_MAX) throw std::length_error("row cells too long");
    words += RowWords(perRow, bytes);
  }
  if (words >= UINT32_MAX) throw std::length_error("row cells too long");
  uint32_t* block = Allocate(words);
  size_t at = 1;
  for (size_t r = 0; r < rows; ++r) at += Write(block, at, perRow, [&](size_t k) { return text(r, k); });
  at = 1;
  for (size_t r = 0; r < rows; ++r) {
    RowCells& cells = out(r);
    cells.Drop();
    cells.Hold(block + at + 1);
    at += RowWordsAt(block + at + 1);
  }
}

}  // namespace sim
