// The symbol table: every name of a pattern with the registers it holds per attempt.
#include <cstring>

#include "zrx/engine.h"
#include "module/text.h"

namespace zolzu2::zrx {

const ZrxSymbol* FindSymbol(const ZrxPattern* h, const char* name, int32_t length) {
  int32_t trimmed = static_cast<int32_t>(TrimmedLength(name, length));
  // A name that is empty or starts with a blank is never found: each such capture is new.
  if (trimmed <= 0 || name[0] == ' ') return nullptr;
  for (int32_t i = 0; i < h->symbolCount; ++i) {
    const ZrxSymbol& s = h->symbols[i];
    if (s.nameLength == trimmed && CompareIgnoreCase(s.name, s.nameLength, name, trimmed) == 0) return &s;
  }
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
  ZrxSymbol& s = h->symbols[h->symbolCount++];
  s = ZrxSymbol{nullptr, copy, trimmed, h->registerCount, static_cast<uint8_t>(kind)};
  h->registerCount += kind;
  *reg = s.firstRegister;
  return kind;
}

}  // namespace zolzu2::zrx
