// The symbol table: every name of a pattern with the registers it holds per attempt.
// Names are found through a hash of their folded bytes, so that a pattern's thousands of
// names cost it time linear in their number, not quadratic.
#include <cstring>

#include "zrx/engine.h"
#include "module/text.h"

namespace zolzu2::zrx {

namespace {

// FNV-1a over the bytes as CompareIgnoreCase folds them; false in double-byte mode, where
// the host compares and no fold can be hashed.
bool NameHash(const char* name, int32_t length, uint32_t* hash) {
  uint32_t h = 2166136261u;
  char folded[64];
  for (int32_t at = 0; at < length; at += static_cast<int32_t>(sizeof folded)) {
    int32_t n = length - at < static_cast<int32_t>(sizeof folded) ? length - at : static_cast<int32_t>(sizeof folded);
    if (!FoldForCompare(name + at, n, folded)) return false;
    for (int32_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(folded[i])) * 16777619u;
  }
  *hash = h;
  return true;
}

bool SameName(const ZrxSymbol& s, const char* name, int32_t trimmed) {
  return s.nameLength == trimmed && CompareIgnoreCase(s.name, s.nameLength, name, trimmed) == 0;
}

// Puts symbol `index` in the slots (there is room: they are kept at most half full).
void Slot(ZrxPattern* h, int32_t index, uint32_t hash) {
  uint32_t mask = static_cast<uint32_t>(h->symbolSlotCount) - 1;
  uint32_t at = hash & mask;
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
    uint32_t hash = 0;
    if (s.nameLength <= 0) continue;  // never found
    if (!NameHash(s.name, s.nameLength, &hash)) {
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

const ZrxSymbol* FindSymbol(const ZrxPattern* h, const char* name, int32_t length) {
  int32_t trimmed = static_cast<int32_t>(TrimmedLength(name, length));
  // A name that is empty or starts with a blank is never found: each such capture is new.
  if (trimmed <= 0 || name[0] == ' ') return nullptr;
  uint32_t hash = 0;
  if (h->symbolSlotCount > 0 && NameHash(name, trimmed, &hash)) {
    uint32_t mask = static_cast<uint32_t>(h->symbolSlotCount) - 1;
    for (uint32_t at = hash & mask; h->symbolSlots[at] != 0; at = (at + 1) & mask) {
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
  if (h->symbolCount == h->symbolCapacity) {
    int32_t capacity = h->symbolCapacity == 0 ? 10 : h->symbolCapacity + h->symbolCapacity * 3 / 5;
    constexpr int64_t kBytes = sizeof(ZrxSymbol);
    auto* grown = static_cast<ZrxSymbol*>(Grow(h, h->symbols, h->symbolCapacity * kBytes, capacity * kBytes));
    if (!grown) return -2;
    h->symbols = grown;
    h->symbolCapacity = capacity;
  }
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
    uint32_t hash = 0;
    if (!NameHash(copy, trimmed, &hash)) {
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
