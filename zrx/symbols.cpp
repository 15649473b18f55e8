// The symbol table: every name of a pattern with the registers it holds per attempt.
// Names are found through a hash of their folded bytes, so that a pattern's thousands of
// names cost it time linear in their number, not quadratic.  The hash is keyed per handle
// (SipHash-1-3): names chosen so that their hashes meet would have to be chosen knowing
// the key, so no pattern can make its names one long run of the open-addressed slots.
#include <atomic>
#include <cstring>

#include "zrx/engine.h"
#include "module/text.h"

namespace zolzu2::zrx {

namespace {

constexpr uint64_t Rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// Spreads every bit of x over the whole result.
uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15u;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

// One round per 8 bytes, three to finish: a hash that cannot be steered without its key.
class SipHash {
 public:
  explicit SipHash(const uint64_t (&key)[2])
      : v0_(key[0] ^ 0x736f6d6570736575u), v1_(key[1] ^ 0x646f72616e646f6du),
        v2_(key[0] ^ 0x6c7967656e657261u), v3_(key[1] ^ 0x7465646279746573u) {}

  void Add(const char* bytes, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      tail_ |= uint64_t{static_cast<uint8_t>(bytes[i])} << (8 * (length_ & 7));
      if ((++length_ & 7) == 0) {
        Compress(tail_);
        tail_ = 0;
      }
    }
  }
  uint64_t Finish() {
    Compress(tail_ | (length_ << 56));
    v2_ ^= 0xff;
    for (int i = 0; i < 3; ++i) Round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void Round() {
    v0_ += v1_, v1_ = Rotate(v1_, 13), v1_ ^= v0_, v0_ = Rotate(v0_, 32);
    v2_ += v3_, v3_ = Rotate(v3_, 16), v3_ ^= v2_;
    v0_ += v3_, v3_ = Rotate(v3_, 21), v3_ ^= v0_;
    v2_ += v1_, v1_ = Rotate(v1_, 17), v1_ ^= v2_, v2_ = Rotate(v2_, 32);
  }
  void Compress(uint64_t word) {
    v3_ ^= word;
    Round();
    v0_ ^= word;
  }

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0, length_ = 0;
};

// Handles keyed so far.
constinit std::atomic<uint64_t> keyedHandles{0};

bool SameName(const ZrxSymbol& s, const char* name, int32_t trimmed) {
  return s.nameLength == trimmed && CompareIgnoreCase(s.name, s.nameLength, name, trimmed) == 0;
}

// Puts symbol `index` in the slots (there is room: they are kept at most half full).
void Slot(ZrxPattern* h, int32_t index, uint64_t hash) {
  uint64_t mask = static_cast<uint64_t>(h->symbolSlotCount) - 1;
  uint64_t at = hash & mask;
  while (h->symbolSlots[at] != 0) at = (at + 1) & mask;
  h->symbolSlots[at] = index + 1;
}

// Makes the slots anew for twice as many names as there are; false, leaving none (the
// names then looked up one by one), when a name cannot be hashed or there is no memory.
bool Rehash(ZrxPattern* h) {
  int64_t count = 16;
  while (count < int64_t{h->symbolCount} * 4) count *= 2;
  h->symbolSlots = nullptr;
  h->symbolSlotCount = 0;
  if (h->symbolsUnhashed || count > INT32_MAX) return false;
  auto* slots = static_cast<int32_t*>(Allocate(h, count * 4, kPoolFlagsZeroed));
  if (!slots) return false;
  h->symbolSlots = slots;
  h->symbolSlotCount = static_cast<int32_t>(count);
  for (int32_t i = 0; i < h->symbolCount; ++i) {
    const ZrxSymbol& s = h->symbols[i];
    uint64_t hash = 0;
    if (s.nameLength <= 0) continue;  // never found
    if (!NameHash(h, s.name, s.nameLength, &hash)) {
      h->symbolsUnhashed = 1;
      h->symbolSlots = nullptr;
      h->symbolSlotCount = 0;
      return false;
    }
    Slot(h, i, hash);
  }
  return true;
}

}  // namespace

void KeyNames(ZrxPattern* h) {
  // The handle's place, its pool's and a count of handles: no two handles alike, and
  // nothing a pattern's author can read.  Matches never depend on it.
  const uint64_t n = keyedHandles.fetch_add(1, std::memory_order_relaxed);
  const uint64_t a = Mix(reinterpret_cast<uintptr_t>(h) ^ Mix(n));
  h->symbolKey[0] = a;
  h->symbolKey[1] = Mix(a ^ reinterpret_cast<uintptr_t>(h->allocator) ^ reinterpret_cast<uintptr_t>(&keyedHandles));
}

bool NameHash(const ZrxPattern* h, const char* name, int32_t length, uint64_t* hash) {
  SipHash sip(h->symbolKey);
  char folded[64];
  for (int32_t at = 0; at < length; at += static_cast<int32_t>(sizeof folded)) {
    int32_t n = length - at < static_cast<int32_t>(sizeof folded) ? length - at : static_cast<int32_t>(sizeof folded);
    if (!FoldForCompare(name + at, n, folded)) return false;
    sip.Add(folded, n);
  }
  *hash = sip.Finish();
  return true;
}

const ZrxSymbol* FindSymbol(const ZrxPattern* h, const char* name, int32_t length) {
  int32_t trimmed = static_cast<int32_t>(TrimmedLength(name, length));
  // A name that is empty or starts with a blank is never found: each such capture is new.
  if (trimmed <= 0 || name[0] == ' ') return nullptr;
  uint64_t hash = 0;
  if (h->symbolSlotCount > 0 && NameHash(h, name, trimmed, &hash)) {
    uint64_t mask = static_cast<uint64_t>(h->symbolSlotCount) - 1;
    for (uint64_t at = hash & mask; h->symbolSlots[at] != 0; at = (at + 1) & mask) {
      const ZrxSymbol& s = h->symbols[h->symbolSlots[at] - 1];
      if (SameName(s, name, trimmed)) return &s;
    }
    return nullptr;
  }
  for (int32_t i = 0; i < h->symbolCount; ++i)
    if (SameName(h->symbols[i], name, trimmed)) return &h->symbols[i];
  return nullptr;
}

int32_t zrxsym(ZrxPattern* h, const char* name, int32_t length, int32_t kind, int32_t* reg) {
  if (const ZrxSymbol* s = FindSymbol(h, name, length)) {
    *reg = s->firstRegister;
    return kind != 0 && kind != s->kind ? -1 : s->kind;
  }
  int32_t trimmed = static_cast<int32_t>(TrimmedLength(name, length));
  if (kind == 0) {
    *reg = -1;
    return 0;
  }
  if (h->symbolCount == h->symbolCapacity && !GrowTable(h, &h->symbols, &h->symbolCapacity, 10)) return -2;
  auto* copy = static_cast<char*>(Allocate(h, trimmed + 1));
  if (!copy) return -2;
  if (trimmed > 0) std::memcpy(copy, name, static_cast<size_t>(trimmed));
  copy[trimmed] = '\0';
  int32_t index = h->symbolCount++;
  ZrxSymbol& s = h->symbols[index];
  s = ZrxSymbol{nullptr, copy, trimmed, h->registerCount, static_cast<uint8_t>(kind)};
  h->registerCount += kind;
  *reg = s.firstRegister;
  // Only a name that can be found needs a slot.
  if (trimmed > 0 && name[0] != ' ' && !h->symbolsUnhashed) {
    uint64_t hash = 0;
    if (!NameHash(h, copy, trimmed, &hash)) {
      h->symbolsUnhashed = 1;
      h->symbolSlots = nullptr;
      h->symbolSlotCount = 0;
    } else if (int64_t{h->symbolCount} * 2 > h->symbolSlotCount) {
      Rehash(h);
    } else {
      Slot(h, index, hash);
    }
  }
  return kind;
}

}  // namespace zolzu2::zrx
