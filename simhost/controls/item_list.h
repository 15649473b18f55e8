// A choice control's items: a sequence of texts that takes inserts anywhere.  The outline
// list of a node-list control gets one insert per node added, at the node's sorted place,
// so a flat vector would move half the list each time (quadratic over a folder).  Here the
// texts live in blocks of at most 2 * kBlock; an insert moves at most one block's texts
// and renumbers the blocks' starts, O(kBlock + n / kBlock), and reading item i finds its
// block by binary search.
#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace sim {

class ItemList {
 public:
  ItemList() = default;
  ItemList(std::vector<std::string> items) { *this = std::move(items); }  // NOLINT: a list of texts is one

  ItemList& operator=(std::vector<std::string> items) {
    clear();
    for (size_t i = 0; i < items.size(); i += kBlock) {
      auto end = std::min(items.size(), i + kBlock);
      blocks_.emplace_back(std::make_move_iterator(items.begin() + static_cast<ptrdiff_t>(i)),
                           std::make_move_iterator(items.begin() + static_cast<ptrdiff_t>(end)));
    }
    Renumber(0);
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    blocks_.clear();
    starts_.clear();
    size_ = 0;
  }

  const std::string& operator[](size_t i) const {
    size_t b = BlockOf(i);
    return blocks_[b][i - starts_[b]];
  }
  std::string& operator[](size_t i) {
    size_t b = BlockOf(i);
    return blocks_[b][i - starts_[b]];
  }

  // Inserts the texts before item `at` (at == size() appends).
  template <class It>
  void insert(size_t at, It first, It last) {
    for (; first != last; ++first, ++at) InsertOne(at, *first);
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;
    const_iterator(const ItemList* list, size_t block, size_t offset) : list_(list), block_(block), offset_(offset) {}
    reference operator*() const { return list_->blocks_[block_][offset_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++offset_ == list_->blocks_[block_].size()) ++block_, offset_ = 0;
      return *this;
    }
    const_iterator operator++(int) {
      auto before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& o) const { return block_ == o.block_ && offset_ == o.offset_; }

   private:
    const ItemList* list_;
    size_t block_, offset_;
  };
  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, blocks_.size(), 0}; }

  std::vector<std::string> ToVector() const { return {begin(), end()}; }
  friend bool operator==(const ItemList& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
  }

 private:
  static constexpr size_t kBlock = 256;

  size_t BlockOf(size_t i) const {
    return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
  }

  void InsertOne(size_t at, const std::string& text) {
    if (blocks_.empty()) {
      blocks_.emplace_back();
      starts_ = {0};
    }
    // The last block takes appends; any other place goes to the block holding item `at`.
    size_t b = at >= size_ ? blocks_.size() - 1 : BlockOf(at);
    auto& block = blocks_[b];
    block.insert(block.begin() + static_cast<ptrdiff_t>(std::min(at - starts_[b], block.size())), text);
    if (block.size() > 2 * kBlock) {
      std::vector<std::string> tail(std::make_move_iterator(block.begin() + kBlock), std::make_move_iterator(block.end()));
      block.resize(kBlock);
      blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(b) + 1, std::move(tail));
    }
    Renumber(b);
  }

  void Renumber(size_t from) {
    starts_.resize(blocks_.size());
    size_t at = from ? starts_[from - 1] + blocks_[from - 1].size() : 0;
    for (size_t b = from; b < blocks_.size(); ++b) {
      starts_[b] = at;
      at += blocks_[b].size();
    }
    size_ = at;
  }

  std::vector<std::vector<std::string>> blocks_;
  std::vector<size_t> starts_;  // the index of each block's first item
  size_t size_ = 0;
};

}  // namespace sim
