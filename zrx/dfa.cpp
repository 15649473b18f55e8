// A yes-or-no automaton for exact matches that need no registers beyond the match's own
// (the Explorer's "oe" patterns without names or counters): where the match must cover
// the whole range, its start and end are known and only whether it matches is asked.
// Its states are the sets of consuming states the machine can be in, made the first time
// a text leads to them and kept in a cache of fixed size, allocated at compile time.
// When the cache is full it starts again empty, so that a text costs at most what the
// machine itself would.
#include <cstring>
#include <map>
#include <vector>

#include "module/host_calls.h"
#include "zrx/machine.h"

namespace zolzu2 {

struct ZrxDfa {
  int32_t capacity;   // automaton states the cache holds
  int32_t count;
  int32_t classes;    // bytes that every consuming state treats alike form one class
  int32_t words;      // 64-bit words of a set of machine states
  int32_t start;      // -1 until made
  int32_t tableSize;  // power of two
  uint8_t classOf[256];
  uint8_t representative[256];
  uint64_t* sets;     // capacity × words
  uint8_t* flags;     // capacity: kAccepting, kDead
  int32_t* next;      // capacity × classes; -1 not made yet
  int32_t* table;     // open addressing over sets, -1 empty
  uint64_t* scratch;  // words: the set being made
  uint64_t* seen;     // words
  int32_t* stack;     // machine states
};

namespace zrx {

namespace {

constexpr uint8_t kAccepting = 1;  // the set's passing states complete the match
constexpr uint8_t kDead = 2;       // no consuming state is left
constexpr int64_t kCacheBytes = 256 << 10;
constexpr int32_t kMaxStates = 1024;
constexpr int32_t kMinStates = 16;

class Dfa {
 public:
  Dfa(const ZrxPattern* h, const ZrxMachine& m, ZrxDfa& d) : h_(h), m_(m), d_(d) {}

  // The state of the seed's closure.
  int32_t Start() {
    if (d_.start < 0) {
      Clear();
      Enter(m_.seed);
      d_.start = Close();
    }
    return d_.start;
  }

  // The state after state s reads a byte of class k.
  int32_t Step(int32_t s, int32_t k) {
    const uint8_t* upcase = Context()->upcaseTable;
    uint8_t c = d_.representative[k];
    Clear();
    const uint64_t* set = d_.sets + int64_t{s} * d_.words;
    for (int32_t w = 0; w < d_.words; ++w) {
      for (uint64_t word = set[w]; word; word &= word - 1) {
        int32_t t = w * 64 + __builtin_ctzll(word);
        if (!Accepts(h_, m_, t, c, upcase)) continue;
        Enter(m_.next1[t]);
        Enter(m_.next2[t]);
      }
    }
    int32_t before = d_.count;
    int32_t n = Close();
    // A full cache started again: s is gone, and so is the way to n.
    if (d_.count >= before) d_.next[int64_t{s} * d_.classes + k] = n;
    return n;
  }

 private:
  void Clear() {
    std::memset(d_.scratch, 0, static_cast<size_t>(d_.words) * 8);
    std::memset(d_.seen, 0, static_cast<size_t>(d_.words) * 8);
    depth_ = 0;
    accepting_ = false;
  }

  void Enter(int32_t t) {
    if (t == kComplete) {
      accepting_ = true;
    } else if (t >= 0 && !(d_.seen[t >> 6] & (uint64_t{1} << (t & 63)))) {
      d_.seen[t >> 6] |= uint64_t{1} << (t & 63);
      d_.stack[depth_++] = t;
    }
  }

  // Follows the passing states from what was entered; answers the automaton state of the
  // consuming states reached.
  int32_t Close() {
    while (depth_ > 0) {
      int32_t t = d_.stack[--depth_];
      if (IsConsuming(m_.op[t])) {
        d_.scratch[t >> 6] |= uint64_t{1} << (t & 63);
      } else {
        Enter(m_.next1[t]);
        Enter(m_.next2[t]);
      }
    }
    return Find();
  }

  int32_t Find() {
    uint64_t hash = accepting_ ? 0x9e3779b97f4a7c15ull : 0;
    for (int32_t w = 0; w < d_.words; ++w) hash = (hash ^ d_.scratch[w]) * 0x100000001b3ull + (hash >> 29);
    size_t bytes = static_cast<size_t>(d_.words) * 8;
    int32_t mask = d_.tableSize - 1;
    int32_t slot = static_cast<int32_t>(hash & static_cast<uint64_t>(mask));
    for (;; slot = (slot + 1) & mask) {
      int32_t s = d_.table[slot];
      if (s < 0) break;
      if ((d_.flags[s] & kAccepting) == accepting_ && std::memcmp(d_.sets + int64_t{s} * d_.words, d_.scratch, bytes) == 0)
        return s;
    }
    if (d_.count == d_.capacity) {
      d_.count = 0;
      d_.start = -1;
      std::memset(d_.table, 0xff, static_cast<size_t>(d_.tableSize) * 4);
      slot = static_cast<int32_t>(hash & static_cast<uint64_t>(mask));
    }
    int32_t s = d_.count++;
    std::memcpy(d_.sets + int64_t{s} * d_.words, d_.scratch, bytes);
    bool dead = true;
    for (int32_t w = 0; w < d_.words && dead; ++w) dead = d_.scratch[w] == 0;
    d_.flags[s] = static_cast<uint8_t>((accepting_ ? kAccepting : 0) | (dead ? kDead : 0));
    std::memset(d_.next + int64_t{s} * d_.classes, 0xff, static_cast<size_t>(d_.classes) * 4);
    d_.table[slot] = s;
    return s;
  }

  const ZrxPattern* h_;
  const ZrxMachine& m_;
  ZrxDfa& d_;
  int32_t depth_ = 0;
  bool accepting_ = false;
};

// Whether the machine needs nothing but the set of states it is in.
bool Qualifies(const ZrxPattern* h, const ZrxMachine& m) {
  if (!h->exact || h->startMarkPresent || h->endMarkPresent || h->defaultCounterUsed || h->registerCount != 3)
    return false;
  for (int32_t t = 0; t < m.count; ++t)
    if (m.op[t] == TokPosition || IsCounterCode(m.op[t])) return false;
  return true;
}

}  // namespace

int32_t BuildDfa(ZrxPattern* h) {
  ZrxMachine& m = *h->machine;
  if (!Qualifies(h, m) || m.seed < 0) return 0;

  // Byte classes: split the bytes by every consuming state's answer.
  const uint8_t* upcase = Context()->upcaseTable;
  std::vector<int32_t> cls(256, 0);
  int32_t classes = 1;
  for (int32_t t = 0; t < m.count && classes < 256; ++t) {
    if (!IsConsuming(m.op[t])) continue;
    std::map<std::pair<int32_t, bool>, int32_t> renumber;
    for (int32_t c = 0; c < 256; ++c) {
      auto key = std::make_pair(cls[c], Accepts(h, m, t, static_cast<uint8_t>(c), upcase));
      auto it = renumber.try_emplace(key, static_cast<int32_t>(renumber.size())).first;
      cls[c] = it->second;
    }
    classes = static_cast<int32_t>(renumber.size());
  }

  int32_t words = m.words;
  int64_t perState = int64_t{words} * 8 + 1 + int64_t{classes} * 4 + 8;
  int64_t capacity = std::min<int64_t>(kMaxStates, kCacheBytes / perState);
  if (capacity < kMinStates) return 0;
  int32_t tableSize = 1;
  while (tableSize < 2 * capacity) tableSize <<= 1;

  auto* d = static_cast<ZrxDfa*>(Allocate(h, sizeof(ZrxDfa), kPoolFlagsZeroed));
  if (!d) return -1;
  d->capacity = static_cast<int32_t>(capacity);
  d->classes = classes;
  d->words = words;
  d->start = -1;
  d->tableSize = tableSize;
  for (int32_t c = 0; c < 256; ++c) {
    d->classOf[c] = static_cast<uint8_t>(cls[c]);
    d->representative[cls[c]] = static_cast<uint8_t>(c);
  }
  d->sets = static_cast<uint64_t*>(Allocate(h, capacity * words * 8));
  d->flags = static_cast<uint8_t*>(Allocate(h, capacity));
  d->next = static_cast<int32_t*>(Allocate(h, capacity * classes * 4));
  d->table = static_cast<int32_t*>(Allocate(h, int64_t{tableSize} * 4));
  d->scratch = static_cast<uint64_t*>(Allocate(h, int64_t{words} * 8));
  d->seen = static_cast<uint64_t*>(Allocate(h, int64_t{words} * 8));
  d->stack = static_cast<int32_t*>(Allocate(h, int64_t{m.count} * 4 + 4));
  if (!d->sets || !d->flags || !d->next || !d->table || !d->scratch || !d->seen || !d->stack) return -1;
  std::memset(d->table, 0xff, static_cast<size_t>(tableSize) * 4);
  m.dfa = d;
  return 0;
}

bool RunDfa(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last) {
  // An exact match cannot end before it starts.
  if (first > last + 1) return false;
  ZrxDfa& d = *h->machine->dfa;
  Dfa dfa(h, *h->machine, d);
  int32_t s = dfa.Start();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  for (int32_t pos = first; pos <= last; ++pos) {
    uint8_t c = h->backward ? bytes[length - 1 - pos] : bytes[pos];
    int32_t k = d.classOf[c];
    int32_t n = d.next[int64_t{s} * d.classes + k];
    s = n >= 0 ? n : dfa.Step(s, k);
    if (d.flags[s] & kDead) return pos == last && (d.flags[s] & kAccepting);
  }
  return (d.flags[s] & kAccepting) != 0;
}

}  // namespace zrx
}  // namespace zolzu2
