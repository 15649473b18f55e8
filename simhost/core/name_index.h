#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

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
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  int shift_ = 64;
};


}  // namespace sim
