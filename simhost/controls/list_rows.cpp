#include "simhost/controls/list_rows.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace sim {

void ListRows::Build() {
  if (rows_.size() >= kNone) throw std::length_error("too many rows to look up");
  byItem_.clear();
  DropWaiting();
  // Lookups are asked for as items are given to rows: most rows will hold one.
  byItem_.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].item) byItem_.emplace_back(rows_[i].item, i);
  waitingRows_ = rows_.size() - byItem_.size();
  if (waitingRows_) {
    nextWaiting_.assign(rows_.size(), kNone);
    for (size_t i = rows_.size(); i-- > 0;)
      if (!rows_[i].item) {
        auto [first, made] = waiting_.try_emplace(rows_[i].userData, static_cast<uint32_t>(i));
        if (!made) nextWaiting_[i] = std::exchange(first->second, static_cast<uint32_t>(i));
      }
  }
  if (!std::is_sorted(byItem_.begin(), byItem_.end())) std::sort(byItem_.begin(), byItem_.end());
  fresh_ = true;
}

void ListRows::Index(uint64_t item, size_t row) {
  if (!fresh_) return;
  if (byItem_.empty() || byItem_.back().first < item)
    byItem_.emplace_back(item, row);
  else
    Stale();
}

ListRow* ListRows::WithItem(uint64_t item) {
  if (!item) return nullptr;
  if (!fresh_) Build();
  auto it = std::lower_bound(byItem_.begin(), byItem_.end(), std::pair<uint64_t, size_t>(item, 0));
  // A list holds an item once; two rows that came to hold the same one answer the first.
  return it == byItem_.end() || it->first != item ? nullptr : &rows_[it->second];
}

ListRow* ListRows::FirstWithoutItem(const void* userData) {
  if (!fresh_) Build();
  auto it = waiting_.find(userData);
  if (it == waiting_.end()) return nullptr;
  // The rows passed hold an item since.
  uint32_t& first = it->second;
  while (first != kNone && rows_[first].item) first = nextWaiting_[first];
  return first != kNone ? &rows_[first] : nullptr;
}

void ListRows::Claim(ListRow& row, uint64_t item) {
  const bool waited = !row.item;
  row.item = item;
  if (!fresh_) return;
  Index(item, static_cast<size_t>(&row - rows_.data()));
  if (fresh_ && waited && waitingRows_ && --waitingRows_ == 0) DropWaiting();
}

void ListRows::AppendWithItem(ListRow&& row) {
  const uint64_t item = row.item;
  rows_.push_back(std::move(row));
  if (item)
    Index(item, rows_.size() - 1);
  else
    Stale();
}

bool ListRows::EraseItem(uint64_t item) {
  ListRow* row = WithItem(item);
  if (!row) return false;
  rows_.erase(rows_.begin() + (row - rows_.data()));
  Stale();
  return true;
}

}  // namespace sim
