// A list control's rows, with the two lookups its item methods make: the row that holds an
// item, and the first row of some user data that has no item yet.  A node's view adds one
// item per row, each taking the first row of the node without one, so a scan per add
// would cost the list's length each time (quadratic over a large library).
//
// The lookups are built from the rows on first use, O(n), and kept while nothing but a
// claim changes the rows: every other change (a row added, moved or removed, and any
// access that could change a row in place) makes the next lookup build them again.  A
// claim (an item given to a row) only narrows what the lookups answer, so they follow it
// in O(1).
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "simhost/controls/item_attributes.h"
#include "simhost/controls/row_cells.h"

namespace sim {

// A large list holds one per row: its item's attributes are kept beside the rows, by item.
struct ListRow {
  RowCells cells;
  void* userData = nullptr;
  uint32_t item : 31 = 0;  // the row's item handle, once asked for; handles stay below kMaxListItem
  bool selected : 1 = false;
  int32_t icon = 0;
};
// A row a byte less would do little; one word less is a tenth of a large list's memory.
static_assert(sizeof(ListRow) == 24);
inline constexpr uint64_t kMaxListItem = (uint64_t{1} << 31) - 1;

class ListRows {
 public:
  using Rows = std::vector<ListRow>;
  using iterator = Rows::iterator;
  using const_iterator = Rows::const_iterator;

  ListRows() = default;
  ListRows(const ListRows& other) : rows_(other.rows_), attributes_(other.attributes_) {}
  ListRows& operator=(const ListRows& other) {
    rows_ = other.rows_;
    attributes_ = other.attributes_;
    Stale();
    return *this;
  }
  // The rows in another order, or new rows: the items they hold keep their attributes.
  ListRows& operator=(Rows&& rows) {
    rows_ = std::move(rows);
    Stale();
    return *this;
  }

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const ListRow& operator[](size_t i) const { return rows_[i]; }
  const ListRow& at(size_t i) const { return rows_.at(i); }
  const ListRow& front() const { return rows_.front(); }
  const ListRow& back() const { return rows_.back(); }
  const_iterator begin() const { return rows_.begin(); }
  const_iterator end() const { return rows_.end(); }
  // Access that may change a row: the lookups are made again when next asked.
  ListRow& operator[](size_t i) {
    Stale();
    return rows_[i];
  }
  iterator begin() {
    Stale();
    return rows_.begin();
  }
  iterator end() {
    Stale();
    return rows_.end();
  }

  // Row i, for a change of anything but its item and its user data: the lookups stay.
  ListRow& Unindexed(size_t i) { return rows_[i]; }

  void clear() {
    rows_.clear();
    attributes_.clear();
    Stale();
  }
  // Gives back the rows and the lookups' storage, not only their contents.
  void Release() {
    Rows().swap(rows_);
    attributes_.clear();
    decltype(byItem_)().swap(byItem_);
    DropWaiting();
    Stale();
  }
  void reserve(size_t n) { rows_.reserve(n); }
  ListRow& emplace_back() {
    Stale();
    return rows_.emplace_back();
  }
  iterator erase(const_iterator first, const_iterator last) {
    Stale();
    for (auto it = first; it != last; ++it)
      if (it->item) attributes_.Erase(it->item);
    return rows_.erase(first, last);
  }
  template <class It>
  iterator insert(const_iterator where, It first, It last) {
    Stale();
    return rows_.insert(where, first, last);
  }

  size_t Position(const ListRow& row) const { return static_cast<size_t>(&row - rows_.data()); }
  // The row holding the item; null when none does.
  ListRow* WithItem(uint64_t item);
  // The first row of that user data without an item; null when none.
  ListRow* FirstWithoutItem(const void* userData);
  // Gives the row its item.
  void Claim(ListRow& row, uint64_t item);
  // Appends a row that holds an item already.
  void AppendWithItem(ListRow&& row);
  // Removes the row holding the item; false when none does.
  bool EraseItem(uint64_t item);
  // The attributes of the rows' items.
  ItemAttributeTable& Attributes() { return attributes_; }
  const ItemAttributeTable& Attributes() const { return attributes_; }

 private:
  void Stale() { fresh_ = false; }
  void DropWaiting() {
    decltype(waiting_)().swap(waiting_);
    decltype(nextWaiting_)().swap(nextWaiting_);
    waitingRows_ = 0;
  }
  void Build();
  // Notes a row's new item while the lookups are fresh.
  void Index(uint64_t item, size_t row);

  Rows rows_;
  ItemAttributeTable attributes_;
  bool fresh_ = false;
  // The rows' items and their rows, by item, in runs: items are numbered as they are made,
  // so an item given to a row comes after every other and mostly next to the one before,
  // on the next row: a large list filled at once pays one run, not a pair per row.
  struct Run {
    uint64_t item;    // the run's first item, on
    uint32_t row;     // this row; the next items on the next rows
    uint32_t length;
  };
  std::vector<Run> byItem_;
  // Adds an item greater than any before it.
  void Extend(uint64_t item, size_t row);
  // Per user data, its first row without an item, and per row the next row of the same user
  // data without one (kNone: no more): row numbers, not a vector per user data, and nothing
  // once every row holds an item.
  static constexpr uint32_t kNone = UINT32_MAX;
  std::unordered_map<const void*, uint32_t> waiting_;
  std::vector<uint32_t> nextWaiting_;
  size_t waitingRows_ = 0;
};

}  // namespace sim
