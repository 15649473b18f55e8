#include "simhost/controls/list_rows.h"

#include <algorithm>

namespace sim {

void ListRows::Build() {
  byItem_.clear();
  waiting_.clear();
  // Lookups are asked for as items are given to rows: most rows will hold one.
  byItem_.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].item)
      byItem_.emplace_back(rows_[i].item, i);
    else
      waiting_[rows_[i].userData].rows.push_back(i);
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
  Waiting& w = it->second;
  while (w.next < w.rows.size() && rows_[w.rows[w.next]].item) ++w.next;
  return w.next < w.rows.size() ? &rows_[w.rows[w.next]] : nullptr;
}

void ListRows::Claim(ListRow& row, uint64_t item) {
  row.item = item;
  Index(item, static_cast<size_t>(&row - rows_.data()));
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
