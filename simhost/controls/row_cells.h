// The texts of one list row's cells, kept in one block: a large folder's list holds many
// rows, and a string per cell would cost each row five allocations and their headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class RowCells {
 public:
  RowCells() = default;
  RowCells(std::initializer_list<std::string_view> texts) { Build(std::span(texts.begin(), texts.size())); }
  explicit RowCells(std::span<const std::string_view> texts) { Build(texts); }
  explicit RowCells(const std::vector<std::string>& texts);
  RowCells(const RowCells& other) { *this = other; }
  RowCells& operator=(const RowCells& other);
  RowCells(RowCells&&) noexcept = default;
  RowCells& operator=(RowCells&&) noexcept = default;

  size_t size() const { return block_ ? Head()[0] : 0; }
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

 private:
  // The block: the count, the end offset of each cell's text, then the texts.
  const uint32_t* Head() const { return reinterpret_cast<const uint32_t*>(block_.get()); }
  size_t Bytes() const;
  void Build(std::span<const std::string_view> texts);

  std::unique_ptr<uint32_t[]> block_;
};

}  // namespace sim
