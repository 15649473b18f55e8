// The attributes a tree or list keeps for one item, by code, as copies: a set may free
// what it handed in at once.  Texts (types 1 and 24), lists of texts (23) and buffer
// lists (16, a drag's data) keep their bytes; every other type keeps its value word.  A
// get answers texts, lists and buffers in blocks it hands out (Controls::HandOut), which
// go back with the item's release method.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "host/nodes.h"

namespace sim {

class ItemAttributes {
 public:
  ItemAttributes() = default;
  ItemAttributes(const ItemAttributes& other) : kept_(other.kept_) {
    if (kept_) ++kept_->holders;
  }
  ItemAttributes& operator=(const ItemAttributes& other) {
    ItemAttributes copy(other);
    std::swap(kept_, copy.kept_);
    return *this;
  }
  ItemAttributes(ItemAttributes&& other) noexcept : kept_(std::exchange(other.kept_, nullptr)) {}
  ItemAttributes& operator=(ItemAttributes&& other) noexcept {
    if (this != &other) {
      Release();
      kept_ = std::exchange(other.kept_, nullptr);
    }
    return *this;
  }
  ~ItemAttributes() { Release(); }

  struct Kept {
    int16_t code = 0;
    uint32_t valueType = 0;
    int64_t value = 0;               // scalar types: the value word
    std::vector<std::string> texts;  // text: one; list of texts and buffer list: each
  };

  // False when the attribute's texts or buffers cannot be read; nothing is kept then.
  bool Store(const ControlAttribute& a);
  const Kept* Find(int16_t code) const;
  bool Has(int16_t code) const { return Find(code) != nullptr; }
  // The value word (a pointer, a callback, a number); null or 0 when not kept.
  void* Pointer(int16_t code) const;
  // The texts of a text or a list of texts; null when the code holds none.
  const std::vector<std::string>* Texts(int16_t code) const;
  void Put(Kept k);
  void Erase(int16_t code) {
    if (kept_) std::erase_if(Own(), [code](const Kept& k) { return k.code == code; });
  }
  // Holds `other`'s attributes in place of its own when they are the same: the rows of a
  // large list mostly carry one set.  True when it does.
  bool ShareIfSame(const ItemAttributes& other);

  // Whether a kept attribute is answered in a handed-out block.
  static bool HasBlock(const Kept& k);
  static size_t BlockBytes(const Kept& k);
  // Fills the answer (value and pointer) from the block of BlockBytes bytes, or from the
  // value word when it needs none (block null).
  static void Answer(const Kept& k, void* block, ControlAttribute& a);

 private:
  // The vector to change, copied first when other items share it.
  std::vector<Kept>& Own();

  // An item keeps a handful, and a large list many items: a vector, not a map, shared
  // among items that keep the same (copied on a change) and counted by them, so that an
  // item costs one word.  Null: none.
  struct Shared {
    size_t holders = 1;
    std::vector<Kept> kept;
  };
  void Release();
  Shared* kept_ = nullptr;
};

// The attributes of a list's items, by item.  Items are numbered as they are made, and a
// list mostly gets them in order, one per row, each with the attributes of the one before
// (a node's view of a large library): consecutive items that keep the same set are one
// run, so such a list pays for a run, not for a set or a word per row.
class ItemAttributeTable {
 public:
  // The item's attributes; null when it keeps none.  Valid until the table changes.
  const ItemAttributes* Find(uint64_t item) const;
  // The item's own attributes, to change: split from the items it shared a run with, made
  // empty when it kept none.  They stay where they are until the item is erased.
  ItemAttributes& Own(uint64_t item);
  // Gives the item these attributes; an item next after every other, keeping the set of
  // the one before, joins its run.
  void Put(uint64_t item, ItemAttributes attrs);
  void Erase(uint64_t item);
  void clear() { runs_.clear(); }
  size_t runs() const { return runs_.size(); }

 private:
  struct Run {
    uint64_t last;
    ItemAttributes attrs;
  };
  // By first item: a run stays where it is while others are added, split or erased.
  using Runs = std::map<uint64_t, Run>;
  Runs::const_iterator At(uint64_t item) const;
  Runs runs_;
};

}  // namespace sim
