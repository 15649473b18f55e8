#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "simhost/core/large_pages.h"

namespace sim {

constexpr unsigned char FoldAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// Positions of names in a list, found without regard to case: an open table kept at
// most half full, the names themselves held by the list.  Each slot keeps its name's hash,
// so that a probe reads a name only when the hashes agree.  Case is ASCII's; the names of
// one owner are unique.
class NameIndex {
 public:
  NameIndex() = default;
  explicit NameIndex(size_t count) { Reset(count); }
  // Empty, for `count` names; keeps its capacity.  Adding more than `count` names
  // degrades it; past twice as many, a probe never ends.
  void Reset(size_t count) {
    int bits = 4;
    while ((size_t{1} << bits) < 2 * count) ++bits;
    slots_.assign(size_t{1} << bits, Slot{});
    mask_ = slots_.size() - 1;
    shift_ = 64 - bits;
  }
  // The table as bytes, to be kept in a file; and a table taken back from such bytes, for
  // positions below `positions`: false, leaving it empty, when they are no such table.
  std::string_view Bytes() const {
    return std::string_view(reinterpret_cast<const char*>(slots_.data()), slots_.size() * sizeof(Slot));
  }
  bool FromBytes(std::string_view bytes, uint32_t positions) {
    const size_t count = bytes.size() / sizeof(Slot);
    slots_.clear();
    mask_ = 0;
    shift_ = 64;
    if (count < 16 || (count & (count - 1)) || count * sizeof(Slot) != bytes.size()) return false;
    slots_.resize(count);
    std::memcpy(slots_.data(), bytes.data(), bytes.size());
    // A probe ends at an empty slot, and each position it may answer is one the list has.
    size_t empty = 0;
    bool known = true;
    for (const Slot& slot : slots_) {
      if (slot.position == kEmpty) ++empty;
      else if (slot.position >= positions) known = false;
    }
    if (!known || empty == 0) {
      slots_.clear();
      return false;
    }
    mask_ = count - 1;
    shift_ = 64 - std::countr_zero(count);
    return true;
  }
  // How many names it takes before it must be reset for more.
  size_t Capacity() const { return slots_.size() / 2; }
  // `owner`: names of different owners (a key's subkeys, its values) in one table.
  void Add(uint32_t position, std::string_view name, int64_t owner = 0) {
    const uint64_t hash = Hash(name, owner);
    size_t at = hash >> shift_;
    while (slots_[at].position != kEmpty) at = (at + 1) & mask_;
    slots_[at] = Slot{static_cast<uint32_t>(hash), position};
  }
  // The position whose name is `name` (`same` tells it by its position), or -1.
  template <class Same>
  int64_t Find(std::string_view name, int64_t owner, Same&& same) const {
    const uint64_t hash = Hash(name, owner);
    for (size_t at = hash >> shift_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.position == kEmpty) return -1;
      if (slot.hash == static_cast<uint32_t>(hash) && same(slot.position)) return slot.position;
    }
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t hash = 0;  // the low half of the name's hash; the high bits pick the slot
    uint32_t position = kEmpty;
  };
  // FNV-1a over the owner and the folded bytes, its bits spread by a multiply.
  static uint64_t Hash(std::string_view name, int64_t owner) {
    uint64_t h = 14695981039346656037ull ^ static_cast<uint64_t>(owner) * 0xff51afd7ed558ccdull;
    for (unsigned char c : name) h = (h ^ FoldAscii(c)) * 1099511628211ull;
    return h * 0x9e3779b97f4a7c15ull;
  }
  LargeVector<Slot> slots_;
  size_t mask_ = 0;
  int shift_ = 64;
};


}  // namespace sim
