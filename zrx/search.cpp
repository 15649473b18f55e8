// Searching a text for the match the machine would report, without carrying registers:
// the earliest start, and for it the latest end, which is what the machine's ranking of
// attempts comes to when no counter, mark or position test takes part (SetsDecide).
//
// Two automata, each made lazily (a state the first time a text leads to it) into a
// cache of fixed size allocated at compile time:
//  - forward, from the range's first position: a state is the machine's consuming states
//    in groups, the attempts that started earliest first; a consuming state that an
//    earlier group holds is left out of the later ones, as the machine lets the earlier
//    start win.  When a group completes the match, the groups after it and the attempts
//    not yet started are dropped, as the machine drops attempts that start after a
//    completed one.  The last position at which a group completes is the match's end.
//  - reverse, from that end towards the range's first position: the consuming states
//    that can lead from the position to the end; the earliest position at which the
//    pattern's start can be among them is the match's start.
// Each reads a byte at most once, so a search costs at most twice the text's length in
// table steps, plus the states it makes, each in time linear in the machine's size.
//
// When the cache is full it is emptied.  If that happens before it has served some ten
// bytes per state, the text keeps leading to new states, and the search gives up: the
// machine decides that match alone, in its own linear time.
#include <algorithm>
#include <cstring>
#include <new>

#include "module/host_calls.h"
#include "zrx/machine.h"

namespace zolzu2::zrx {

namespace {

constexpr uint8_t kAccept = 1;     // forward: a match ends here; reverse: one can begin here
constexpr uint8_t kSearching = 2;  // attempts still start at every position
constexpr uint8_t kDead = 4;       // no match can follow
constexpr int32_t kDeadState = 0;
constexpr int32_t kSeparator = -1;  // between the groups of a state
constexpr uintptr_t kLook = 1;      // tags a transition to a state whose flags matter
constexpr uintptr_t kUnmade = kLook;  // a transition not made yet
constexpr int32_t kContentsPerState = 16;
constexpr int64_t kBytesPerState = 10;

// Makes the states of one automaton.
class Maker {
 public:
  Maker(const ZrxPattern* h, ZrxSearch& s, ZrxLazy& a) : h_(h), m_(*h->machine), s_(s), a_(a) {}

  const uintptr_t* RowOf(int32_t state) const { return a_.next + (int64_t{state} << s_.shift); }
  int32_t StateOf(const uintptr_t* row) const { return static_cast<int32_t>((row - a_.next) >> s_.shift); }
  uintptr_t Entry(int32_t state) const {
    return reinterpret_cast<uintptr_t>(RowOf(state)) | ((a_.flags[state] & (kAccept | kDead)) ? kLook : 0);
  }

  // Empties the cache but for the dead state.
  void Reset() {
    a_.count = 0;
    a_.fill = 0;
    a_.start = -1;
    ++a_.resets;
    std::memset(a_.table, 0xff, static_cast<size_t>(a_.tableSize) * 4);
    Begin();
    Insert(Slot(kDead), kDead);
    std::fill(a_.next, a_.next + s_.classes, Entry(kDeadState));
  }

  // The start state; -1 when the cache had to be emptied after serving too few bytes.
  int32_t Start(int64_t served) {
    if (a_.start >= 0) return a_.start;
    Begin();
    if (a_.reverse) {
      for (int32_t i = 0; i < s_.completerCount; ++i) Close<true>(s_.completers[i]);
    } else {
      Close<false>(m_.seed);
    }
    CloseGroup();
    a_.start = Find(Flags(!a_.reverse && !h_->anchored), served);
    return a_.start;
  }

  // The state after `state` reads a byte of class k; -1 as for Start.
  int32_t Step(int32_t state, int32_t k, int64_t served) {
    const uint8_t* upcase = Context()->upcaseTable;
    const uint8_t c = s_.representative[k];
    const bool searching = a_.flags[state] & kSearching;
    Begin();
    const int32_t* p = a_.contents + a_.contentStart[state];
    const int32_t* end = p + a_.contentLength[state];
    // Group by group, while none has completed the match.
    while (p < end && !(matched_ && !a_.reverse)) {
      OpenGroup();
      for (; p < end && *p != kSeparator; ++p) {
        int32_t t = *p;
        if (!Accepts(h_, m_, t, c, upcase)) continue;
        if (a_.reverse) {
          for (int32_t i = s_.predStart[t]; i < s_.predStart[t + 1]; ++i) Close<true>(s_.preds[i]);
        } else {
          Close<false>(m_.next1[t]);
          Close<false>(m_.next2[t]);
        }
      }
      ++p;
      CloseGroup();
    }
    // Attempts that start here come last.
    if (searching && !matched_) {
      OpenGroup();
      Close<false>(m_.seed);
      CloseGroup();
    }
    const int32_t resets = a_.resets;
    int32_t next = Find(Flags(searching), served);
    if (next >= 0 && a_.resets == resets) a_.next[(int64_t{state} << s_.shift) + k] = Entry(next);
    return next;
  }

 private:
  void Begin() {
    std::memset(s_.seen, 0, static_cast<size_t>(m_.words) * 8);
    size_ = 0;
    group_ = 0;
    matched_ = false;
  }

  // The flags of the state made; attempts go on starting while none has completed.
  uint8_t Flags(bool searching) const {
    uint8_t flags = matched_ ? kAccept : 0;
    if (searching && !matched_) flags |= kSearching;
    if (size_ == 0 && !(flags & kSearching)) flags |= kDead;
    return flags;
  }

  void OpenGroup() {
    if (size_ > 0) s_.out[size_++] = kSeparator;
    group_ = size_;
  }
  // Drops the separator of an empty group; a group's states are kept in order.
  void CloseGroup() {
    if (size_ == group_) {
      if (size_ > 0) --size_;
    } else {
      std::sort(s_.out + group_, s_.out + size_);
    }
    group_ = size_;
  }

  // Enters t and what passing states lead to from it: forwards their exits, backwards
  // the states that lead to them.  The consuming states join the group; forwards the
  // match's completion, backwards the pattern's start, is a match.
  template <bool kBackward>
  void Close(int32_t t) {
    int32_t depth = 0;
    auto enter = [&](int32_t u) {
      if (u == (kBackward ? m_.seed : kComplete)) {
        matched_ = true;
      } else if (u >= 0 && u != m_.skip && !HasBit(s_.seen, u)) {
        PutBit(s_.seen, u);
        s_.stack[depth++] = u;
      }
    };
    enter(t);
    while (depth > 0) {
      int32_t u = s_.stack[--depth];
      if (IsConsuming(m_.op[u])) {
        s_.out[size_++] = u;
      } else if (kBackward) {
        for (int32_t i = s_.predStart[u]; i < s_.predStart[u + 1]; ++i) enter(s_.preds[i]);
      } else {
        enter(m_.next1[u]);
        enter(m_.next2[u]);
      }
    }
  }

  // The table slot of the state made: its own when the cache has it, else an empty one.
  int32_t* Slot(uint8_t flags) {
    uint64_t hash = 0x9e3779b97f4a7c15ull * (flags + 1u);
    for (int32_t i = 0; i < size_; ++i) hash = (hash ^ static_cast<uint32_t>(s_.out[i])) * 0x100000001b3ull;
    hash ^= hash >> 29;
    const int32_t mask = a_.tableSize - 1;
    for (int32_t slot = static_cast<int32_t>(hash & static_cast<uint64_t>(mask));; slot = (slot + 1) & mask) {
      int32_t s = a_.table[slot];
      if (s < 0) return &a_.table[slot];
      if (a_.flags[s] == flags && a_.contentLength[s] == size_ &&
          std::memcmp(a_.contents + a_.contentStart[s], s_.out, static_cast<size_t>(size_) * 4) == 0)
        return &a_.table[slot];
    }
  }

  int32_t Insert(int32_t* slot, uint8_t flags) {
    int32_t s = a_.count++;
    a_.flags[s] = flags;
    a_.contentStart[s] = a_.fill;
    a_.contentLength[s] = size_;
    std::memcpy(a_.contents + a_.fill, s_.out, static_cast<size_t>(size_) * 4);
    a_.fill += size_;
    uintptr_t* row = a_.next + (int64_t{s} << s_.shift);
    std::fill(row, row + s_.classes, kUnmade);
    *slot = s;
    return s;
  }

  int32_t Find(uint8_t flags, int64_t served) {
    int32_t* slot = Slot(flags);
    if (*slot >= 0) return *slot;
    if (a_.count == a_.capacity || a_.fill + size_ > a_.contentCapacity) {
      if (served < kBytesPerState * a_.capacity) return -1;
      Reset();
      slot = Slot(flags);
    }
    return Insert(slot, flags);
  }

  const ZrxPattern* h_;
  const ZrxMachine& m_;
  ZrxSearch& s_;
  ZrxLazy& a_;
  int32_t size_ = 0;   // of the state being made, in s_.out
  int32_t group_ = 0;  // where its last group begins
  bool matched_ = false;
};

// Reads n bytes from p, a byte each `step`, from the automaton's start; answers the number
// read when it was last in an accepting state (-1 for never), or -2 when it gave up.
template <int kStep>
int64_t Scan(const ZrxPattern* h, ZrxSearch& s, ZrxLazy& a, const uint8_t* p, int64_t n) {
  Maker maker(h, s, a);
  int64_t base = a.progress;   // bytes the cache has served since it was last emptied
  const uint8_t* since = p;    // and where this scan began serving them
  auto served = [&](const uint8_t* q) { return base + (q - since) * kStep; };
  int32_t start = maker.Start(served(p));
  if (start < 0) return -2;
  int64_t last = -1;
  if (a.flags[start] & kAccept) last = 0;
  const uint8_t* q = p;
  const uint8_t* const stop = p + n * kStep;
  const uint8_t* classOf = s.classOf;
  const uintptr_t* row = maker.RowOf(start);
  if (!(a.flags[start] & kDead)) {
    while (q != stop) {
      const int32_t k = classOf[*q];
      uintptr_t e = row[k];
      q += kStep;
      if (e & kLook) [[unlikely]] {
        int32_t state;
        if (e == kUnmade) {
          const int32_t resets = a.resets;
          state = maker.Step(maker.StateOf(row), k, served(q - kStep));
          if (state < 0) return -2;
          if (a.resets != resets) base = 0, since = q - kStep;
        } else {
          state = maker.StateOf(reinterpret_cast<const uintptr_t*>(e & ~kLook));
        }
        row = maker.RowOf(state);
        const uint8_t flags = a.flags[state];
        if (flags & kAccept) last = (q - p) * kStep;
        if (flags & kDead) break;
        continue;
      }
      row = reinterpret_cast<const uintptr_t*>(e);
    }
  }
  a.progress = served(q);
  return last;
}

}  // namespace

int32_t BuildSearch(ZrxPattern* h) {
  ZrxMachine& m = *h->machine;
  if (h->exact || !SetsDecide(h, m) || m.seed < 0 || IsConsuming(m.op[m.seed])) return 0;
  Scratch scratch;
  ScratchVector<ByteSet> accept(static_cast<size_t>(m.count), ByteSet{}, scratch.get());
  uint8_t classOf[256];
  int32_t consuming = 0;
  const int32_t classes = ByteClasses(h, m, accept.data(), classOf, &consuming, scratch.get());

  int32_t shift = 0;
  while ((1 << shift) < classes) ++shift;
  const int64_t stride = int64_t{1} << shift;
  const int64_t contents = std::min<int64_t>(2 * int64_t{consuming} + 1, kContentsPerState);
  const int64_t perState = stride * 8 + 9 + contents * 4;
  const int64_t capacity = CacheStates(perState, consuming);
  int64_t tableSize = 1;
  while (tableSize < 2 * capacity) tableSize <<= 1;
  // After emptying, the cache must take the largest state at once.
  const int64_t contentCapacity = capacity * contents + 2 * int64_t{consuming} + 2;
  const bool reverse = !h->anchored;

  // Every state's predecessors, and the states that complete the match.
  int64_t edges = 0, completers = 0;
  for (int32_t t = 0; t < m.count; ++t)
    for (int32_t next : {m.next1[t], m.next2[t]}) edges += next >= 0, completers += next == kComplete;

  const int64_t automata = reverse ? 2 : 1;
  const int64_t eights = automata * capacity * stride + m.words;
  const int64_t fours = automata * (2 * capacity + tableSize + contentCapacity) + m.count + 2 * int64_t{m.count} + 1 +
                        (m.count + 1) + edges + completers;
  auto* block = static_cast<uint8_t*>(
      Allocate(h, static_cast<int64_t>(sizeof(ZrxSearch)) + eights * 8 + fours * 4 + automata * capacity));
  if (!block) return -1;
  auto* s = new (block) ZrxSearch{};
  auto* q = reinterpret_cast<uint64_t*>(block + sizeof(ZrxSearch));
  s->classes = classes;
  s->shift = shift;
  for (int32_t c = 0; c < 256; ++c) {
    s->classOf[c] = classOf[c];
    s->representative[classOf[c]] = static_cast<uint8_t>(c);
  }
  ZrxLazy* lazies[2] = {&s->forward, &s->reverse};
  for (int64_t i = 0; i < automata; ++i) {
    lazies[i]->next = reinterpret_cast<uintptr_t*>(q);
    q += capacity * stride;
  }
  s->seen = q;
  q += m.words;
  auto* r = reinterpret_cast<int32_t*>(q);
  auto ints = [&r](int64_t n) {
    int32_t* p = r;
    r += n;
    return p;
  };
  for (int64_t i = 0; i < automata; ++i) {
    ZrxLazy& a = *lazies[i];
    a.capacity = static_cast<int32_t>(capacity);
    a.tableSize = static_cast<int32_t>(tableSize);
    a.contentCapacity = static_cast<int32_t>(contentCapacity);
    a.reverse = i == 1;
    a.contentStart = ints(capacity);
    a.contentLength = ints(capacity);
    a.table = ints(tableSize);
    a.contents = ints(contentCapacity);
  }
  s->stack = ints(m.count);
  s->out = ints(2 * int64_t{m.count} + 1);
  s->predStart = ints(m.count + 1);
  s->preds = ints(edges);
  s->completers = ints(completers);
  auto* flags = reinterpret_cast<uint8_t*>(r);
  for (int64_t i = 0; i < automata; ++i) lazies[i]->flags = flags + i * capacity;

  std::fill(s->predStart, s->predStart + m.count + 1, 0);
  for (int32_t t = 0; t < m.count; ++t)
    for (int32_t next : {m.next1[t], m.next2[t]}) {
      if (next >= 0) ++s->predStart[next + 1];
      if (next == kComplete) s->completers[s->completerCount++] = t;
    }
  for (int32_t t = 0; t < m.count; ++t) s->predStart[t + 1] += s->predStart[t];
  for (int32_t t = 0; t < m.count; ++t)
    for (int32_t next : {m.next1[t], m.next2[t]})
      if (next >= 0) s->preds[s->predStart[next]++] = t;
  for (int32_t t = m.count; t > 0; --t) s->predStart[t] = s->predStart[t - 1];
  s->predStart[0] = 0;

  m.search = s;
  for (int64_t i = 0; i < automata; ++i) Maker(h, *s, *lazies[i]).Reset();
  return 0;
}

int32_t Search(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last, int32_t* start,
               int32_t* end) {
  ZrxSearch& s = *h->machine->search;
  if (first > last + 1) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const int64_t n = int64_t{last} - first + 1;
  // Backwards, position i of the machine is the text's byte length - 1 - i.
  const bool backward = h->backward;
  // Where a scan of n bytes begins; an empty one reads nothing.
  auto at = [&](int64_t position, int64_t n) { return n == 0 ? bytes : bytes + position; };
  int64_t read = backward ? Scan<-1>(h, s, s.forward, at(int64_t{length} - 1 - first, n), n)
                          : Scan<1>(h, s, s.forward, at(first, n), n);
  if (read < -1) return -1;
  if (read < 0) return 0;
  *end = static_cast<int32_t>(first + read);
  if (h->anchored) {
    *start = first;
    return 1;
  }
  const int64_t before = *end - int64_t{first};
  read = backward ? Scan<1>(h, s, s.reverse, at(int64_t{length} - *end, before), before)
                  : Scan<-1>(h, s, s.reverse, at(*end - int64_t{1}, before), before);
  if (read < 0) return -1;
  *start = static_cast<int32_t>(*end - read);
  return 1;
}

}  // namespace zolzu2::zrx
