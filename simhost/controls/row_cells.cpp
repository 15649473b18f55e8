#include "simhost/controls/row_cells.h"

#include <new>

namespace sim {

RowCells::RowCells(const std::vector<std::string>& texts) {
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  Build(views);
}

RowCells& RowCells::operator=(const RowCells& other) {
  if (this == &other || head_ == other.head_) return *this;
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

uint32_t* RowCells::Allocate(size_t words) {
  auto* block = static_cast<uint32_t*>(::operator new(words * sizeof(uint32_t)));
  block[0] = 0;
  return block;
}

void RowCells::Hold(uint32_t* head) {
  head_ = head;
  ++Block()[0];
}

void RowCells::Share(const RowCells& other) {
  if (!other.head_) return;
  // A block held by as many rows as its count can tell is copied instead.
  if (other.Block()[0] == UINT32_MAX) {
    Build(other.Views());
    return;
  }
  Hold(other.head_);
}

void RowCells::Drop() {
  if (!head_) return;
  uint32_t* block = Block();
  head_ = nullptr;
  if (--block[0] == 0) ::operator delete(block);
}

std::string_view RowCells::View(size_t k) const {
  const uint32_t begin = k == 0 ? 0 : End(head_, k - 1), end = End(head_, k);
  return {Texts(head_) + begin, end - begin};
}

size_t RowCells::RowWordsAt(const uint32_t* head) {
  const size_t n = head[0] & ~kShort;
  return RowWords(n, n == 0 ? 0 : End(head, n - 1));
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
  RowCells made;
  Fill(1, texts.size(), [&](size_t, size_t k) { return texts[k]; }, [&](size_t) -> RowCells& { return made; });
  *this = std::move(made);
}

}  // namespace sim
