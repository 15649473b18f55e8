// zrxcomp: runs the layers over a pattern and leaves a handle that can be matched.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "module/host_calls.h"
#include "zrx/engine.h"
#include "module/text.h"

namespace zolzu2 {

namespace zrx {

namespace {

// One 256-bit membership map per built-in class, with a bit for each byte value.
struct ClassTable {
  uint8_t sets[kBuiltinClassCount][32];
};

// Runs at compile time. The letter loops rely on ASCII, where a lower-case letter is its capital
// plus 32.
constexpr ClassTable MakeClasses() {
  ClassTable t{};
  // Bits count from the high end of each byte: 'A' is 65, so it sets mask 0x40 in byte 8. Code
  // that tests a set must use the same order.
  auto add = [&t](int k, int c) { t.sets[k][c >> 3] |= static_cast<uint8_t>(0x80u >> (c & 7)); };
  for (int c = 'A'; c <= 'Z'; ++c) {
    for (int k : {ClassAlpha, ClassNameStart, ClassWord, ClassUpper}) add(k, c);
    for (int k : {ClassAlpha, ClassNameStart, ClassWord, ClassLower}) add(k, c + 32);
  }
  for (int c = '0'; c <= '9'; ++c) {
    add(ClassDigit, c);
    add(ClassWord, c);
  }
  add(ClassNameStart, '_');
  add(ClassWord, '_');
  // The range takes in backspace (8) as well as tab through carriage return (9 to 13).
  for (int c = 8; c <= 13; ++c) add(ClassSpace, c);
  add(ClassSpace, ' ');
  for (auto [k, a, b] : {std::array<int, 3>{ClassParens, '(', ')'}, {ClassBrackets, '[', ']'},
                         {ClassBraces, '{', '}'}, {ClassAngles, '<', '>'}}) {
    add(k, a);
    add(k, b);
  }
  add(ClassApostrophe, '\'');
  add(ClassQuote, '"');
  return t;
}

constexpr ClassTable kClasses = MakeClasses();

// Patterns longer than this are refused: token and state numbers stay far from overflow.
constexpr size_t kMaxPatternLength = size_t{1} << 24;

constexpr int64_t kPieceAlignment = 16;
constexpr int64_t kHandleBytes = (sizeof(ZrxPattern) + kPieceAlignment - 1) & ~(kPieceAlignment - 1);
// What a pattern of that length usually takes beside the handle, from its tokens to
// its automaton.
constexpr int64_t PiecesBytes(size_t patternLength) {
  // A 10-byte pattern gets 3840 bytes. The 16384 cap is reached at 108 bytes, so even a pattern
  // that will be refused for its length asks for no more.
  return std::min<int64_t>(2560 + 128 * static_cast<int64_t>(patternLength), 16 << 10);
}

}  // namespace

const uint8_t (&kBuiltinClasses)[kBuiltinClassCount][32] = kClasses.sets;

// The handle's block has room for the pieces of a small pattern: a pool block costs a
// host far more than a piece of one does.  What does not fit there has a block of its own.
void* Allocate(ZrxPattern* h, int64_t bytes, uint32_t flags) {
  if (bytes < 0) return nullptr;
  // Rounding keeps the next piece aligned: 20 bytes take 32 from the arena.
  const int64_t size = (bytes + kPieceAlignment - 1) & ~int64_t{kPieceAlignment - 1};
  // The arena is left as it was, so a smaller piece can still fit there later.
  if (size > h->arenaEnd - h->arenaNext) return h->allocator->allocate(h->allocator, bytes, flags);
  void* piece = h->arenaNext;
  h->arenaNext += size;
  if (flags & PoolFlagZeroFill) std::memset(piece, 0, static_cast<size_t>(bytes));
  return piece;
}

// Always moves to a new piece and leaves the old one in place, so pointers into the old block no
// longer see updates. Bytes past the copied part are zero; a null block gives an all-zero piece.
void* Grow(ZrxPattern* h, void* block, int64_t oldBytes, int64_t bytes) {
  auto* grown = static_cast<char*>(Allocate(h, bytes));
  if (!grown) return nullptr;
  int64_t kept = block ? std::clamp<int64_t>(oldBytes, 0, bytes) : 0;
  if (kept > 0) std::memcpy(grown, block, static_cast<size_t>(kept));
  std::memset(grown + kept, 0, static_cast<size_t>(bytes - kept));
  return grown;
}

// Grows by half: with first = 8, capacity goes 0, 8, 12, 18. On failure the table and its capacity
// are unchanged, so the old entries stay usable.
bool GrowTable(ZrxPattern* h, void** table, int32_t* capacity, int64_t elementBytes, int32_t first) {
  const int64_t before = *capacity;
  const int64_t after = std::min<int64_t>(before < first ? first : before + before / 2, INT32_MAX);
  if (after <= before) return false;
  void* grown = Grow(h, *table, before * elementBytes, after * elementBytes);
  if (!grown) return false;
  *table = grown;
  *capacity = static_cast<int32_t>(after);
  return true;
}

// Only the first error is kept, since later ones may merely follow from it. The stored position
// counts from 1, and the constant false lets a caller fail and return in one statement.
bool Fail(ZrxPattern* h, int32_t error, int32_t position0) {
  if (h->errorNumber == 0) {
    h->errorNumber = error;
    h->errorPosition = position0 + 1;
  }
  return false;
}

bool GeneratedName(ZrxPattern* h, int32_t n, char (&name)[8]) {
  const char* prefix = "_";
  int32_t prefixLength = 1;
  if (const CountedName* source = h->namePrefixSource) {
    prefix = source->text;
    // Clamps the counted length to 0 through 32 before the host reads the prefix.
    prefixLength = source->length < 0 ? 0 : source->length > 32 ? 32 : source->length;
  }
  return HostMakeNumberedName(2, prefix, prefixLength, n, 0, name, 8) == 0;
}

// Positions count from 1 and end is exclusive: start 3, end 5 gives two bytes from offset 2. A
// negative start selects the literal buffer, where -4 and 7 give three bytes from offset 4. Bounds
// that don't fit give an empty text, not a null pointer.
CapturedText Captured(const ZrxPattern* h, const char* subject, int32_t subjectLength, int32_t start, int32_t end) {
  int64_t s = start, e = end;
  if (s < 0) {
    if (-s >= 1 && e >= -s && e <= h->literalFill && h->literalBuffer)
      return {h->literalBuffer - s, static_cast<int32_t>(e + s)};
  } else if (s >= 1 && e >= s && e - 1 <= subjectLength && subject) {
    return {subject + s - 1, static_cast<int32_t>(e - s)};
  }
  return {"", 0};
}

}  // namespace zrx

using namespace zrx;

// Returns -1 with a null handle when there is no allocator or block. A pattern that fails to
// compile returns 1 but still hands back the handle, which carries the error number and position.
int32_t zrxcomp(const char* pattern, const Name8* names, const char* options, MemoryPool* allocator,
                ZrxPattern** handle) {
  if (handle == nullptr) return -1;
  *handle = nullptr;
  if (allocator == nullptr) return -1;
  size_t length = pattern ? std::strlen(pattern) : 0;
  const int64_t first = kHandleBytes + PiecesBytes(length);
  auto* block = static_cast<char*>(allocator->allocate(allocator, first, kPoolFlags));
  if (block == nullptr) return -1;
  auto* h = new (block) ZrxPattern{};
  // The arena bounds and the allocator must be set before the first Allocate on this handle, which
  // reads both.
  h->arenaNext = block + kHandleBytes;
  h->arenaEnd = block + first;
  std::memcpy(h->tag, "ZRX ", 4);
  h->allocator = allocator;
  KeyNames(h);
  // Stores the caller's pointer, not a copy of the text.
  h->pattern = pattern;
  h->patternLength = static_cast<int32_t>(length < kMaxPatternLength ? length : kMaxPatternLength);

  size_t optionBytes = options ? std::strlen(options) : 0;
  int32_t optionLength = static_cast<int32_t>(optionBytes < INT32_MAX ? optionBytes : INT32_MAX);
  auto has = [&](char letter) { return FindByte(options, optionLength, letter) >= 0; };
  h->backward = has('b');
  h->optionP = has('p');
  h->optionS = has('s');
  h->anchored = has('a');
  h->exact = has('e');

  // Here -1 means no failure has been noted yet; it turns into 0 at the end only if no host error
  // is pending.
  int32_t result = -1;
  bool built = false;
  // Each stage needs the one before it. Their success values differ: zrxlex must return more than
  // zero, zrxpar exactly zero.
  if (length >= kMaxPatternLength) {
    Fail(h, ErrBadCharacter, h->patternLength);
    result = 1;
  } else if (zrxlex(h, names, has('v')) <= 0) {
    result = 1;
  } else if (zrxpar(h) != 0) {
    result = 1;
  } else {
    built = true;
    if (has('o')) {
      h->optimiserLiteral = static_cast<char*>(Allocate(h, h->patternLength + 1));
      // Without memory for the literal the optimiser is skipped and compilation goes on.
      if (h->optimiserLiteral) zrxopt(h);
    }
  }
  // Work areas only serve a handle that may be matched.
  if (built) {
    int32_t work = zrxwork(h);
    if (work > 0) result = 1;
    h->compiled = work == 0;
  }
  // A pending host error overrides a good build: the handle is returned but not marked compiled.
  if (HostErrorPending() == 0) {
    if (result == -1) result = 0;
  } else {
    h->compiled = 0;
  }
  *handle = h;
  return result;
}

// The tag test turns away a block that is not a pattern handle; it does not tell whether
// compilation succeeded.
const int32_t* zrxregisters(const ZrxPattern* h) {
  if (h == nullptr || std::memcmp(h->tag, "ZRX ", 4) != 0) return nullptr;
  return h->registerSets;
}

const ZrxSymbol* zrxsymbol(const ZrxPattern* h, const char* name) {
  if (h == nullptr || name == nullptr || std::memcmp(h->tag, "ZRX ", 4) != 0) return nullptr;
  // The mask keeps the length non-negative as a 32-bit integer.
  return FindSymbol(h, name, static_cast<int32_t>(std::strlen(name) & 0x7fffffff));
}

}  // namespace zolzu2
