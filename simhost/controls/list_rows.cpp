/*
 * Finds list rows by item, or by user data while they have no item yet, without scanning the rows
 * each time. The lookups hold row indexes and are rebuilt on demand: a change they cannot follow
 * cheaply makes them stale, and the next search builds them. Erased rows are only marked, so the
 * indexes stay good until Settle removes them in one pass. Pointers handed out lead into the row
 * vector and last only until rows are added or removed.
 */
#include "simhost/controls/list_rows.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace sim {

void ListRows::Build() {
  if (rows_.size() >= kNone) throw std::length_error("too many rows to look up");
  byItem_.clear();
  DropWaiting();
  size_t held = 0;
  bool ascending = true;
  uint64_t last = 0;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (const uint64_t item = rows_[i].item) {
      ascending = ascending && item > last;
      last = item;
      ++held;
    }
  if (ascending) {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].item) Extend(rows_[i].item, i);
  } else {
    std::vector<std::pair<uint64_t, size_t>> pairs;
    pairs.reserve(held);
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].item) pairs.emplace_back(uint64_t{rows_[i].item}, i);
    std::sort(pairs.begin(), pairs.end());
    // A list holds an item once; two rows that came to hold the same one answer the first.
    for (size_t k = 0; k < pairs.size(); ++k)
      if (k == 0 || pairs[k].first != pairs[k - 1].first) Extend(pairs[k].first, pairs[k].second);
  }
  waitingRows_ = rows_.size() - held;
  if (waitingRows_) {
    nextWaiting_.assign(rows_.size(), kNone);
    // Walking backwards leaves the lowest row at the head of each chain: with rows 2 and 5 waiting
    // under the same user data, 5 is entered first, then 2 takes its place and links to 5.
    for (size_t i = rows_.size(); i-- > 0;)
      if (!rows_[i].item) {
        auto [first, made] = waiting_.try_emplace(rows_[i].userData, static_cast<uint32_t>(i));
        if (!made) nextWaiting_[i] = std::exchange(first->second, static_cast<uint32_t>(i));
      }
  }
  fresh_ = true;
}

// Items must arrive ascending. A run covers items and rows that rise together: after item 10 at
// row 0 with length 3, item 13 at row 3 makes the length 4, while item 13 at row 4 starts a new
// run.
void ListRows::Extend(uint64_t item, size_t row) {
  if (!byItem_.empty()) {
    Run& last = byItem_.back();
    if (item - last.item == last.length && row - last.row == last.length && last.length < UINT32_MAX) {
      ++last.length;
      return;
    }
  }
  byItem_.push_back({item, static_cast<uint32_t>(row), 1});
}

void ListRows::Index(uint64_t item, size_t row) {
  if (!fresh_) return;
  if (byItem_.empty() || byItem_.back().item + byItem_.back().length - 1 < item)
    Extend(item, row);
  else
    Stale();
}

void ListRows::Settle() const {
  if (erased_ == 0) return;
  std::erase_if(rows_, [](const ListRow& r) { return r.userData == &erasedMark_; });
  erased_ = 0;
  fresh_ = false;
}

ListRow* ListRows::Find(uint64_t item) {
  if (!item) return nullptr;
  if (!fresh_) {
    Settle();
    Build();
  }
  // The last run that starts at or before the item.
  auto it = std::upper_bound(byItem_.begin(), byItem_.end(), item, [](uint64_t i, const Run& r) { return i < r.item; });
  if (it == byItem_.begin()) return nullptr;
  --it;
  if (item - it->item >= it->length) return nullptr;
  // A row removed since the lookups were made holds no item.
  ListRow& row = rows_[it->row + (item - it->item)];
  return row.item == item ? &row : nullptr;
}

ListRow* ListRows::WithItem(uint64_t item) {
  Settle();
  return Find(item);
}

// Moves the chain's stored head past rows claimed since, so later calls do not walk them again.
ListRow* ListRows::FirstWithoutItem(const void* userData) {
  Settle();
  if (!fresh_) Build();
  auto it = waiting_.find(userData);
  if (it == waiting_.end()) return nullptr;
  // The rows passed hold an item since.
  uint32_t& first = it->second;
  while (first != kNone && rows_[first].item) first = nextWaiting_[first];
  return first != kNone ? &rows_[first] : nullptr;
}

// The row must be an element of rows_, as its index is worked out from its address.
void ListRows::Claim(ListRow& row, uint64_t item) {
  const bool waited = !row.item;
  row.item = item;
  if (!fresh_) return;
  Index(item, static_cast<size_t>(&row - rows_.data()));
  if (fresh_ && waited && waitingRows_ && --waitingRows_ == 0) DropWaiting();
}

void ListRows::AppendWithItem(ListRow&& row) {
  // Read before the row is moved from. A row without an item makes the lookups stale, as the
  // waiting chains are not extended here.
  const uint64_t item = row.item;
  Settled().push_back(std::move(row));
  if (item)
    Index(item, rows_.size() - 1);
  else
    Stale();
}

bool ListRows::EraseItem(uint64_t item) {
  ListRow* row = Find(item);
  if (!row) return false;
  attributes_.Erase(item);
  // The lookups stay: they find the marked row, which holds no item now, and no other.
  *row = ListRow{};
  row->userData = const_cast<char*>(&erasedMark_);
  ++erased_;
  return true;
}

}  // namespace sim
