#include "simhost/controls/list_rows.h"

namespace sim {

void ListRows::Build() {
  byItem_.clear();
  waiting_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].item)
      byItem_.emplace(rows_[i].item, i);
    else
      waiting_[rows_[i].userData].rows.push_back(i);
  }
  fresh_ = true;
}

ListRow* ListRows::WithItem(uint64_t item) {
  if (!item) return nullptr;
  if (!fresh_) Build();
  auto it = byItem_.find(item);
  return it == byItem_.end() ? nullptr : &rows_[it->second];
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
  if (fresh_) byItem_.emplace(item, static_cast<size_t>(&row - rows_.data()));
}

void ListRows::AppendWithItem(ListRow&& row) {
  const bool keep = fresh_ && row.item;
  rows_.push_back(std::move(row));
  if (keep)
    byItem_.emplace(rows_.back().item, rows_.size() - 1);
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
