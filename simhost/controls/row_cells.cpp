#include "simhost/controls/row_cells.h"

#include <cstring>
#include <stdexcept>

namespace sim {

RowCells::RowCells(const std::vector<std::string>& texts) {
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  Build(views);
}

RowCells& RowCells::operator=(const RowCells& other) {
  if (this == &other) return *this;
  if (!other.block_) {
    block_.reset();
    return *this;
  }
  const size_t bytes = other.Bytes();
  auto copy = std::make_unique_for_overwrite<uint32_t[]>((bytes + sizeof(uint32_t) - 1) / sizeof(uint32_t));
  std::memcpy(copy.get(), other.block_.get(), bytes);
  block_ = std::move(copy);
  return *this;
}

size_t RowCells::Bytes() const {
  const size_t n = size();
  return (1 + n) * sizeof(uint32_t) + (n ? Head()[n] : 0);
}

std::string_view RowCells::View(size_t k) const {
  const uint32_t* head = Head();
  const size_t n = head[0];
  const char* texts = reinterpret_cast<const char*>(head + 1 + n);
  const uint32_t begin = k == 0 ? 0 : head[k], end = head[k + 1];
  return {texts + begin, end - begin};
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
  if (k >= views.size()) views.resize(k + 1);
  // Build reads every text before the old block goes, so TEXT may lie in it.
  views[k] = text;
  Build(views);
}

void RowCells::Build(std::span<const std::string_view> texts) {
  if (texts.empty()) {
    block_.reset();
    return;
  }
  size_t total = 0;
  for (std::string_view t : texts) total += t.size();
  if (texts.size() >= UINT32_MAX || total >= UINT32_MAX) throw std::length_error("row cells too long");
  const size_t bytes = (1 + texts.size()) * sizeof(uint32_t) + total;
  auto block = std::make_unique_for_overwrite<uint32_t[]>((bytes + sizeof(uint32_t) - 1) / sizeof(uint32_t));
  block[0] = static_cast<uint32_t>(texts.size());
  char* out = reinterpret_cast<char*>(block.get() + 1 + texts.size());
  uint32_t end = 0;
  for (size_t k = 0; k < texts.size(); ++k) {
    if (!texts[k].empty()) std::memcpy(out + end, texts[k].data(), texts[k].size());
    end += static_cast<uint32_t>(texts[k].size());
    block[1 + k] = end;
  }
  block_ = std::move(block);
}

}  // namespace sim
