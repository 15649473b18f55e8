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
//
// A view that is left deletes its items one by one: a row removed by its item is only
// marked, and the marked rows go in one pass at the next look at the rows, so that k
// deletions cost k lookups and one pass, not k passes.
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
  ListRows(const ListRows& other) : rows_((other.Settle(), other.rows_)), attributes_(other.attributes_) {}
  ListRows& operator=(const ListRows& other) {
    other.Settle();
    rows_ = other.rows_;
    attributes_ = other.attributes_;
    erased_ = 0;
    Stale();
    return *this;
  }
  // The rows in another order, or new rows: the items they hold keep their attributes.
  ListRows& operator=(Rows&& rows) {
    rows_ = std::move(rows);
    erased_ = 0;
    Stale();
    return *this;
  }

  size_t size() const { return Settled().size(); }
  bool empty() const { return Settled().empty(); }
  const ListRow& operator[](size_t i) const { return Settled()[i]; }
  const ListRow& at(size_t i) const { return Settled().at(i); }
  const ListRow& front() const { return Settled().front(); }
  const ListRow& back() const { return Settled().back(); }
  const_iterator begin() const { return Settled().begin(); }
  const_iterator end() const { return Settled().end(); }
  // Access that may change a row: the lookups are made again when next asked.
  ListRow& operator[](size_t i) {
    Stale();
    return Settled()[i];
  }
  iterator begin() {
    Stale();
    return Settled().begin();
  }
  iterator end() {
    Stale();
    return Settled().end();
  }

  // Row i, for a change of anything but its item and its user data: the lookups stay.
  ListRow& Unindexed(size_t i) { return Settled()[i]; }

  void clear() {
    rows_.clear();
    erased_ = 0;
    attributes_.clear();
    Stale();
  }
  // Gives back the rows and the lookups' storage, not only their contents.
  void Release() {
    Rows().swap(rows_);
    erased_ = 0;
    attributes_.clear();
    decltype(byItem_)().swap(byItem_);
    DropWaiting();
    Stale();
  }
  void reserve(size_t n) { Settled().reserve(n); }
  ListRow& emplace_back() {
    Stale();
    return Settled().emplace_back();
  }
  iterator erase(const_iterator first, const_iterator last) {
    Stale();
    for (auto it = first; it != last; ++it)
      if (it->item) attributes_.Erase(it->item);
    return Settled().erase(first, last);
  }
  template <class It>
  iterator insert(const_iterator where, It first, It last) {
    Stale();
    return Settled().insert(where, first, last);
  }

  size_t Position(const ListRow& row) const { return static_cast<size_t>(&row - Settled().data()); }
  // The row holding the item; null when none does.
  ListRow* WithItem(uint64_t item);
  // The first row of that user data without an item; null when none.
  ListRow* FirstWithoutItem(const void* userData);
  // Gives the row its item.
  void Claim(ListRow& row, uint64_t item);
  // Appends a row that holds an item already.
  void AppendWithItem(ListRow&& row);
  // Removes the row holding the item (marked, gone at the next look at the rows); false
  // when none does.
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
  // The row holding the item, among rows marked removed too.
  ListRow* Find(uint64_t item);
  // The marked rows removed: the lookups, made of the rows before, are made again.
  void Settle() const;
  Rows& Settled() {
    Settle();
    return rows_;
  }
  const Rows& Settled() const {
    Settle();
    return rows_;
  }

  // A removed row's user data until it goes.
  static inline const char erasedMark_ = 0;
  mutable Rows rows_;
  mutable size_t erased_ = 0;  // rows marked removed
  ItemAttributeTable attributes_;
  mutable bool fresh_ = false;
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
