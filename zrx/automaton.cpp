// The lazy automaton: one core that decides a whole range, finds the longest match from a
// range's start, and searches, for machines that need nothing but the states they are in
// (no counter that ranks or ends an attempt, no position test, no mark but a word start
// before the whole match and a word end after it).
//
// A state of the automaton is the list of the machine's consuming states that attempts
// stand in, in groups by where the attempts began, the earliest first (a state that an
// earlier group holds is left out of later ones, as the machine lets the earlier start
// win), made the first time a text leads to it and kept in a cache.  The modes:
//  - a search reads forwards from the range's first position and starts attempts at every
//    position until one completes; then the groups after the completing one and the
//    attempts not yet started are dropped, as the machine drops attempts that start after
//    a completed one.  The last position at which a group completes is the match's end.
//    The group of the attempts that begin at a state's position is the same in every
//    state (the pattern's first states, less those an older group holds), so a state only
//    says that it has one.  A second automaton reads backwards from the match's end: its
//    state is the consuming states that can lead from the position to the end, and the
//    earliest position at which the pattern's start is among them is the match's start.
//  - a match from the range's start, and a whole range, read forwards with one group.
// A word start ("$p", option p) is a test of the byte before the position where an
// attempt begins, known when the attempt begins; a word end ("$s", option s) is a test of
// the byte after the position where it completes, so a completion waits in its group
// until the next byte (or the range's end) decides it.
//
// Before a search reads on from a state in which nothing is alive but the attempts just
// begun, a finder looks for the next place where a match may begin (zrx/prefilter.cpp).
//
// Bound: each direction reads a byte at most once and makes at most one state per byte,
// in time linear in the machine's size, so a search costs O(n) table steps plus
// O(n * m) for the states made (n the text's bytes, m the machine's states).  A cache
// takes its block from the handle's pool when a text first leads to a state, and a block
// twice the size whenever it fills, up to a bound set from the pattern (kCacheBytes and
// more for a machine of many states); full at its bound, it is emptied.  If that happens
// twice in one scan before it has served some ten bytes per state, the text keeps
// leading to new states, and the automaton gives up: the machine decides that match
// alone, in its own O(n * m * r) time, and the next match starts afresh.
#include <algorithm>
#include <cstring>

#include "module/host_calls.h"
#include "zrx/machine.h"

namespace zolzu2::zrx {

namespace {

constexpr uint8_t kEndsHere = 1;      // a match ends (in reverse: begins) at the state's position
constexpr uint8_t kEndedBefore = 2;   // one ended (began) at the position before the byte that led here
constexpr uint8_t kSearching = 4;     // attempts still begin at every position
constexpr uint8_t kDead = 8;          // nothing is alive, nothing can begin, no test waits
constexpr uint8_t kAll = 16;          // a match ends here and at the range's end, whatever follows
constexpr uint8_t kFresh = 32;        // searching, and nothing is alive but the attempts begun here
constexpr uint8_t kTestWaits = 64;    // a group's completion waits for the test of the byte after it
constexpr uint8_t kSeeded = 128;      // the attempts that begin here are its last group, unlisted

constexpr int32_t kSeparator = -1;    // between the groups of a state
constexpr int32_t kTest = -2;         // in a group: it completes here if the test of the next byte holds
constexpr int32_t kDeadState = 0;
constexpr uintptr_t kLook = 1;        // tags a transition to a state whose flags the scan must see
constexpr uintptr_t kEnd = 2;         // or to one where a match ends and nothing else needs a look
constexpr uintptr_t kTags = kLook | kEnd;
constexpr uintptr_t kUnmade = kLook;  // a transition not made yet
// A cache's first block holds this many states, each with room for this many list
// elements on average.
constexpr int32_t kFirstStates = 16;
constexpr int32_t kContentsPerState = 16;
constexpr int64_t kBytesPerState = 10;
// A cache's bound: some states per consuming state of the machine, within these.
constexpr int64_t kStatesPerConsuming = 2;
constexpr int64_t kCacheBytes = 4 << 20;
constexpr int64_t kMaxCacheBytes = 16 << 20;
// Served bytes before a scan has emptied its cache: any number.
constexpr int64_t kNotEmptied = INT64_MAX / 4;

// Makes the states of one direction's automaton.
class Maker {
 public:
  Maker(ZrxPattern* h, ZrxAutomaton& a, ZrxLazy& z)
      : h_(h), m_(*h->machine), a_(a), z_(z), tested_(z.reverse ? a.beginsTested : a.endsTested) {}

  const uintptr_t* RowOf(int32_t state) const { return z_.next + int64_t{state} * a_.stride; }
  // A row's last entry is its state's number.
  int32_t StateOf(const uintptr_t* row) const { return static_cast<int32_t>(row[a_.classes]); }
  uintptr_t Entry(int32_t state) const {
    const uint8_t seen = z_.flags[state] & z_.look;
    return reinterpret_cast<uintptr_t>(RowOf(state)) | (seen == 0 ? 0 : seen == kEndsHere ? kEnd : kLook);
  }

  // Empties the cache but for the dead state; false when it has no block and none can be had.
  bool Reset() {
    if (z_.bytes == 0) return Grow();
    z_.count = 0;
    z_.fill = 0;
    z_.start[0] = z_.start[1] = -1;
    ++z_.resets;
    std::memset(z_.table, 0xff, static_cast<size_t>(z_.tableSize) * 4);
    z_.flags[kDeadState] = kDead;
    z_.contentStart[kDeadState] = 0;
    z_.contentLength[kDeadState] = 0;
    z_.count = 1;
    z_.table[Hash(kDead, nullptr, 0) & static_cast<uint64_t>(z_.tableSize - 1)] = kDeadState;
    std::fill(z_.next, z_.next + a_.classes, Entry(kDeadState));
    z_.next[a_.classes] = kDeadState;
    return true;
  }

  // The state where reading begins; `begins`: forwards, whether an attempt may begin at
  // the range's first position.  -1 when the automaton gives up (see Find).
  int32_t Start(bool begins, int64_t served) {
    if (z_.bytes == 0 && !Reset()) return -1;
    int32_t& start = z_.start[begins];
    if (start >= 0) return start;
    Begin();
    OpenGroup();
    if (z_.reverse) {
      for (int32_t i = 0; i < a_.completerCount; ++i) Close<true>(a_.completers[i]);
    } else if (begins && a_.seedUnlisted) {
      seeded_ = true;
    } else if (begins) {
      Close<false>(a_.seed);
    }
    CloseGroup();
    // Emptying the cache on the way forgets the start states, this one included.
    start = Find(Flags(!z_.reverse && a_.mode == ZrxAutomaton::kSearch, false), served);
    return start;
  }

  // The state after `state` reads a byte of class k; -1 as for Start.
  int32_t Step(int32_t state, int32_t k, int64_t served) {
    const uint8_t* upcase = Context()->upcaseTable;
    const uint8_t c = a_.representative[k];
    // The tests: a word end after a completion, a word start before a beginning (in
    // reverse, the byte read is the one before the position).
    const bool testHolds = !a_.wordClass[k];
    const uint8_t from = z_.flags[state];
    Begin();
    const int32_t* const first = z_.contents + z_.contentStart[state];
    const int32_t* const end = first + z_.contentLength[state];
    const int32_t* p = first;
    bool olderAlive = false;
    // Group by group, while none has completed the match.
    bool stopped = false;
    while (p < end && !stopped) {
      OpenGroup();
      bool held = false;
      for (; p < end && *p != kSeparator; ++p) {
        int32_t t = *p;
        if (t == kTest) {
          held = held || testHolds;
          continue;
        }
        if (from & kSeeded) PutBit(a_.held, t);
        if (!Accepts(h_, m_, t, c, upcase)) continue;
        if (z_.reverse) {
          for (int32_t i = a_.predStart[t]; i < a_.predStart[t + 1]; ++i) Close<true>(a_.preds[i]);
        } else {
          Close<false>(a_.next1[t]);
          Close<false>(a_.next2[t]);
        }
      }
      ++p;
      olderAlive = CloseGroup() || olderAlive;
      if (held) {
        endedBefore_ = true;
        stopped = !z_.reverse;
      }
      stopped = stopped || (matched_ && !z_.reverse);
    }
    // The unlisted group: the first states that take the byte, less those held above.
    if (from & kSeeded) {
      if (!stopped) {
        OpenGroup();
        for (int32_t i = a_.seedStart[k]; i < a_.seedStart[k + 1]; ++i) {
          const int32_t t = a_.seedStates[i];
          if (HasBit(a_.held, t)) continue;
          Close<false>(a_.next1[t]);
          Close<false>(a_.next2[t]);
        }
        olderAlive = CloseGroup() || olderAlive;
      }
      for (p = first; p < end; ++p)
        if (*p >= 0) a_.held[*p >> 6] = 0;
    }
    // Attempts that begin here come last.
    const bool begin = (from & kSearching) && !matched_ && !endedBefore_;
    if (begin && (!a_.beginsTested || testHolds)) {
      if (a_.seedUnlisted) {
        seeded_ = true;
      } else {
        OpenGroup();
        Close<false>(a_.seed);
        CloseGroup();
      }
    }
    const int32_t resets = z_.resets;
    int32_t next = Find(Flags(begin, olderAlive), served);
    if (next >= 0 && z_.resets == resets) z_.next[int64_t{state} * a_.stride + k] = Entry(next);
    return next;
  }

  // Holds the cache to `states` states from now on (at least the dead one and one more).
  void Limit(int32_t states) {
    if (!Reset()) return;
    while (z_.capacity < states && Grow()) {
    }
    z_.capacity = std::clamp(states, 2, z_.capacity);
    z_.limited = true;
  }

 private:
  void Begin() {
    std::memset(a_.seen, 0, static_cast<size_t>(a_.words) * 8);
    size_ = 0;
    group_ = 0;
    matched_ = endedBefore_ = tests_ = seeded_ = false;
  }

  uint8_t Flags(bool searching, bool olderAlive) const {
    uint8_t flags = (matched_ ? kEndsHere : 0) | (endedBefore_ ? kEndedBefore : 0) | (tests_ ? kTestWaits : 0) |
                    (seeded_ ? kSeeded : 0);
    if (searching && !matched_ && !endedBefore_) flags |= kSearching;
    if (size_ == 0 && !(flags & kSearching)) flags |= kDead;
    if ((flags & kSearching) && !olderAlive) flags |= kFresh;
    // Complete here, with a state in the first group after which (before which, in
    // reverse) anything completes: so does every longer text.
    const uint64_t* loopers = z_.reverse ? a_.startLoopers : a_.loopers;
    for (int32_t i = 0; matched_ && i < size_ && a_.out[i] != kSeparator; ++i)
      if (a_.out[i] >= 0 && HasBit(loopers, a_.out[i])) flags |= kAll;
    return flags;
  }

  void OpenGroup() {
    if (size_ > 0) a_.out[size_++] = kSeparator;
    group_ = size_;
    testInGroup_ = false;
  }
  // Drops the separator of an empty group; a group's entries are kept in order.  Answers
  // whether the group holds anything.
  bool CloseGroup() {
    bool kept = size_ > group_;
    if (!kept) {
      if (size_ > 0) --size_;
    } else {
      std::sort(a_.out + group_, a_.out + size_);
    }
    group_ = size_;
    return kept;
  }

  // The match completes (in reverse: begins) at this position, or will if its test holds.
  void Completes() {
    if (!tested_) {
      matched_ = true;
    } else if (!testInGroup_) {
      a_.out[size_++] = kTest;
      testInGroup_ = tests_ = true;
    }
  }

  // Enters t and what passing states lead to from it: forwards their exits, backwards
  // the states that lead to them.  The consuming states that can still complete a match
  // join the group.
  template <bool kBackward>
  void Close(int32_t t) {
    int32_t depth = 0;
    auto enter = [&](int32_t u) {
      if (u == (kBackward ? a_.seed : kComplete)) {
        Completes();
      } else if (u >= 0 && u != m_.skip && !HasBit(a_.seen, u)) {
        PutBit(a_.seen, u);
        a_.stack[depth++] = u;
      }
    };
    enter(t);
    while (depth > 0) {
      int32_t u = a_.stack[--depth];
      if (IsConsuming(m_.op[u])) {
        if (HasBit(a_.useful, u)) a_.out[size_++] = u;
      } else if (kBackward) {
        for (int32_t i = a_.predStart[u]; i < a_.predStart[u + 1]; ++i) enter(a_.preds[i]);
      } else {
        enter(a_.next1[u]);
        enter(a_.next2[u]);
      }
    }
  }

  static uint64_t Hash(uint8_t flags, const int32_t* list, int32_t size) {
    uint64_t hash = 0x9e3779b97f4a7c15ull * (flags + 1u);
    for (int32_t i = 0; i < size; ++i) hash = (hash ^ static_cast<uint32_t>(list[i])) * 0x100000001b3ull;
    return hash ^ (hash >> 29);
  }

  // The table slot of the state made: its own when the cache has it, else an empty one.
  int32_t* Slot(uint8_t flags) {
    const int32_t mask = z_.tableSize - 1;
    for (int32_t slot = static_cast<int32_t>(Hash(flags, a_.out, size_) & static_cast<uint64_t>(mask));;
         slot = (slot + 1) & mask) {
      int32_t s = z_.table[slot];
      if (s < 0) return &z_.table[slot];
      if (z_.flags[s] == flags && z_.contentLength[s] == size_ &&
          std::memcmp(z_.contents + z_.contentStart[s], a_.out, static_cast<size_t>(size_) * 4) == 0)
        return &z_.table[slot];
    }
  }

  // The state made, found or added.  A full cache takes a larger block, or at its bound is
  // emptied; -1 when it was emptied in this scan and has served fewer than kBytesPerState
  // bytes per state since (`served`), unless the automaton may not give up, or when it has
  // no block and none can be had.
  int32_t Find(uint8_t flags, int64_t served) {
    int32_t* slot = Slot(flags);
    if (*slot >= 0) return *slot;
    if (z_.count == z_.capacity || z_.fill + size_ > z_.contentCapacity) {
      if (!Grow(size_, z_.count == z_.capacity)) {
        if (size_ > z_.contentCapacity || (a_.givesUp && served < kBytesPerState * z_.capacity) || !Reset())
          return -1;
      }
      slot = Slot(flags);
    }
    int32_t s = z_.count++;
    z_.flags[s] = flags;
    z_.contentStart[s] = z_.fill;
    z_.contentLength[s] = size_;
    std::memcpy(z_.contents + z_.fill, a_.out, static_cast<size_t>(size_) * 4);
    z_.fill += size_;
    uintptr_t* row = z_.next + int64_t{s} * a_.stride;
    std::fill(row, row + a_.classes, kUnmade);
    row[a_.classes] = static_cast<uintptr_t>(s);
    *slot = s;
    return s;
  }

  // Replaces the cache's block by a larger one, emptied: twice the states (the first
  // block: kFirstStates), or when `moreStates` is false the same states with twice the
  // room for their lists, and room for a state of `need` list elements besides; false
  // when that would pass its bound or no block can be had.
  bool Grow(int64_t need = 0, bool moreStates = true) {
    const int64_t stride = a_.stride;
    const int64_t capacity = z_.bytes == 0 ? kFirstStates : int64_t{z_.capacity} * (moreStates ? 2 : 1);
    const int64_t contents =
        (moreStates || z_.bytes == 0 ? capacity * kContentsPerState : 2 * int64_t{z_.contentCapacity}) + need;
    int64_t tableSize = 1;
    while (tableSize < 2 * capacity) tableSize <<= 1;
    const int64_t bytes = capacity * stride * 8 + (2 * capacity + tableSize + contents) * 4 + capacity;
    if ((z_.limited && z_.bytes > 0) || bytes > z_.bound || capacity > INT32_MAX / 2 || contents > INT32_MAX)
      return false;
    MemoryPool* pool = h_->allocator;
    auto* block = static_cast<uint8_t*>(pool->allocate(pool, bytes, kPoolFlags));
    if (!block) return false;
    if (z_.bytes > 0) pool->free(pool, z_.next, z_.bytes, PoolFlagsFree);
    z_.bytes = bytes;
    z_.capacity = static_cast<int32_t>(capacity);
    z_.tableSize = static_cast<int32_t>(tableSize);
    z_.contentCapacity = static_cast<int32_t>(contents);
    z_.next = reinterpret_cast<uintptr_t*>(block);
    auto* rest = reinterpret_cast<int32_t*>(block + capacity * stride * 8);
    z_.contentStart = rest;
    z_.contentLength = rest + capacity;
    z_.table = rest + 2 * capacity;
    z_.contents = z_.table + tableSize;
    z_.flags = reinterpret_cast<uint8_t*>(z_.contents + contents);
    return Reset();
  }

  ZrxPattern* h_;
  const ZrxMachine& m_;
  ZrxAutomaton& a_;
  ZrxLazy& z_;
  const bool tested_;      // completions wait for the test of the next byte
  int32_t size_ = 0;       // of the state being made, in a_.out
  int32_t group_ = 0;      // where its last group begins
  bool matched_ = false;
  bool endedBefore_ = false;
  bool tests_ = false;     // a completion waits in some group
  bool testInGroup_ = false;
  bool seeded_ = false;    // the attempts that begin here are its unlisted last group
};

// Where a scan stopped.
struct Scanned {
  int64_t last;   // bytes read when a match last ended (began), among the flags looked at; -1 none
  int64_t read;   // bytes read; -1 when the automaton gave up
  int32_t state;  // the state it stopped in
};

// Where a search goes on from a fresh state: the bytes read by then and the state there
// (-1: on from the state it is in).  at -1: no match can begin any more; -2: the automaton
// gave up.
struct Skip {
  int64_t at;
  int32_t state;
};

// Reads up to n bytes from p, a byte each kStep, from `state`.  Looks at the flags the
// cache tags; stops at a state that decides what follows, and from a fresh state lets
// `skip` (given the bytes read and those the cache has served) say where to go on.  What
// a look does is kept out of the loop that reads, so that the loop keeps its few values
// in registers.
template <int kStep, class SkipFn>
class Scanner {
 public:
  Scanner(Maker& maker, ZrxLazy& z, const uint8_t* p, int64_t n, SkipFn& skip)
      : maker_(maker), z_(z), p_(p), n_(n), since_(p), skip_(skip) {}

  // After entering `state` with q the next byte to read: whether reading goes on.  A
  // fresh state may move q.
  bool Enter(int32_t state, const uint8_t*& q) {
    state_ = state;
    const uint8_t flags = z_.flags[state];
    if (!(flags & z_.look)) return true;
    const int64_t read = (q - p_) * kStep;
    if (flags & kEndedBefore) last_ = read - 1;
    if (flags & kEndsHere) last_ = read;
    if (flags & kAll) last_ = n_;
    if (flags & (kAll | kDead)) return false;
    if (flags & kFresh) {
      const int32_t resets = z_.resets;
      Skip next = skip_(read, Served(q));
      if (next.at < -1) return gaveUp_ = true, false;
      if (next.at < 0) return false;
      if (z_.resets != resets) base_ = 0, since_ = q;
      if (next.state >= 0) state_ = next.state, q = p_ + next.at * kStep;
    }
    return true;
  }

  // Where reading goes on after a look: the row of the state entered and the next byte to
  // read; a null row stops it.  Two words, returned in registers.
  struct Next {
    const uintptr_t* row;
    const uint8_t* q;
  };

  // The look at a tagged transition e on class k from `row`, with q past its byte: the
  // state made or found, entered.
  [[gnu::noinline]] Next Look(const uintptr_t* row, uintptr_t e, int32_t k, const uint8_t* q,
                              const uint8_t* classOf, const uint8_t* stop) {
    const int32_t from = maker_.StateOf(row);
    int32_t state;
    bool emptied = false;
    if (e == kUnmade) {
      const int32_t resets = z_.resets;
      state = maker_.Step(from, k, Served(q - kStep));
      if (state < 0) return gaveUp_ = true, Next{nullptr, q};
      emptied = z_.resets != resets;
      if (emptied) base_ = 0, since_ = q - kStep;
    } else {
      state = maker_.StateOf(reinterpret_cast<const uintptr_t*>(e & ~kTags));
    }
    const uint8_t flags = z_.flags[state] & z_.look;
    // A state that stays on its class says the same after each byte of it.  In a cache
    // emptied on the way, the number is another state's.
    if (state == from && !emptied && !(flags & (kFresh | kDead | kAll)))
      while (q != stop && classOf[*q] == k) q += kStep;
    const bool on = Enter(state, q);
    return {on ? maker_.RowOf(state_) : nullptr, q};
  }

  int32_t state() const { return state_; }

  // Where reading stopped, with `ended` the byte after the last one read into a state the
  // scan's own loop saw a match end at (null: none).
  Scanned Done(const uint8_t* q, const uint8_t* ended) const {
    if (gaveUp_) return {-1, -1, -1};
    return {ended ? std::max(last_, (ended - p_) * kStep) : last_, (q - p_) * kStep, state_};
  }

 private:
  int64_t Served(const uint8_t* q) const { return base_ + (q - since_) * kStep; }

  Maker& maker_;
  ZrxLazy& z_;
  const uint8_t* p_;
  int64_t n_;
  int64_t base_ = kNotEmptied;  // bytes the cache has served since this scan emptied it
  const uint8_t* since_;        // and where it began serving them
  SkipFn& skip_;
  int64_t last_ = -1;
  int32_t state_ = -1;
  bool gaveUp_ = false;
};

template <int kStep, bool kStays, class SkipFn>
Scanned Scan(Maker& maker, ZrxLazy& z, const uint8_t* classOf, const uint8_t* p, int64_t n, int32_t state,
             SkipFn skip) {
  Scanner<kStep, SkipFn> scanner(maker, z, p, n, skip);
  const uint8_t* q = p;
  const uint8_t* const stop = p + n * kStep;
  bool going = scanner.Enter(state, q);
  const uintptr_t* row = maker.RowOf(scanner.state());
  const uint8_t* ended = nullptr;
  while (going && q != stop) {
    const int32_t k = classOf[*q];
    const uintptr_t e = row[k];
    q += kStep;
    if (e & kTags) [[unlikely]] {
      if (!(e & kLook)) {
        ended = q;
        row = reinterpret_cast<const uintptr_t*>(e & ~kEnd);
        continue;
      }
      auto next = scanner.Look(row, e, k, q, classOf, stop);
      q = next.q;
      if (!next.row) {
        going = false;
        break;
      }
      row = next.row;
      continue;
    }
    // The state stays on its class: bytes of that class need no look at the table.  In
    // ordinary text runs are short and their ends mispredicted, so only a whole range,
    // whose texts are names or runs of one class, is read this way.
    if (kStays && e == reinterpret_cast<uintptr_t>(row)) {
      while (q != stop && classOf[*q] == k) q += kStep;
      continue;
    }
    row = reinterpret_cast<const uintptr_t*>(e);
  }
  Scanned done = scanner.Done(q, ended);
  if (done.read >= 0 && going) done.state = maker.StateOf(row);
  return done;
}

constexpr auto kNoSkip = [](int64_t, int64_t) { return Skip{-1, -1}; };

// The text of a search and its tests.  Positions are 0-based; a word start at p looks at
// the byte before it, a word end at p at the byte p, each only within the range unless
// the option lets it look past.
struct Range {
  const ZrxAutomaton& a;
  const uint8_t* bytes;
  int32_t length;
  int32_t first;
  int32_t last;
  bool StartHolds(int64_t p) const {
    if (p == 0) return true;
    return (p > first || a.seesBefore) && !InSet(kBuiltinClasses[ClassWord], bytes[p - 1]);
  }
  bool EndHolds(int64_t p) const {
    if (p == length) return true;
    return (p <= last || a.seesAfter) && !InSet(kBuiltinClasses[ClassWord], bytes[p]);
  }
};

// A finder whose candidates stand a few bytes apart costs more than the automaton's own
// steps over those bytes (its estimate of how often they occur does not fit the text):
// it is weighed every so many calls and left when it skipped too little, for a pause
// that doubles each time it is left again soon, since a text is dense in stretches.
constexpr int32_t kWeighedCalls = 64;
constexpr int64_t kWorthSkipping = 16;  // bytes per call, on average
constexpr int64_t kFirstFinderPause = 4 << 10;
constexpr int64_t kLongestFinderPause = 1 << 20;

// Answers whether the finder was just left.
bool Weigh(ZrxAutomaton& a, int64_t skipped) {
  a.finderSkipped += skipped;
  if (++a.finderCalls < kWeighedCalls) return false;
  const bool worth = a.finderSkipped >= kWorthSkipping * a.finderCalls;
  a.finderCalls = 0;
  a.finderSkipped = 0;
  if (worth) {
    a.finderPause = kFirstFinderPause;
    return false;
  }
  a.finderOn = false;
  a.finderRest = a.finderPause;
  a.finderPause = std::min(2 * a.finderPause, kLongestFinderPause);
  return true;
}

// Reads the range forwards (mirrored backwards) from its start: the bytes read when the
// match last ended, -1 for none, -2 when the automaton gave up.
int64_t Forward(ZrxPattern* h, const Range& r, bool whole) {
  ZrxAutomaton& a = *h->machine->automaton;
  ZrxLazy& z = a.forward;
  Maker maker(h, a, z);
  const int64_t n = int64_t{r.last} - r.first + 1;
  const bool begins = !a.beginsTested || r.StartHolds(r.first);
  if (!a.finderOn && a.finder.probes > 0 && a.finderRest <= 0) {
    // A finder left for a while is taken up again: fresh states are tagged anew.
    a.finderOn = true;
    z.look |= kFresh;
    maker.Reset();
  }
  const int32_t start = maker.Start(begins, kNotEmptied);
  if (start < 0) return -2;
  Scanned s;
  if (a.backward) {
    // Position i is the text's byte length - 1 - i.
    s = whole ? Scan<-1, true>(maker, z, a.classOf, r.bytes + (n == 0 ? 0 : r.length - 1 - r.first), n, start, kNoSkip)
              : Scan<-1, false>(maker, z, a.classOf, r.bytes + (n == 0 ? 0 : r.length - 1 - r.first), n, start, kNoSkip);
  } else if (a.finderOn) {
    // From a fresh state, on to the next place the finder lets a match begin.
    auto skip = [&](int64_t read, int64_t served) {
      const int64_t from = r.first + read;
      for (int64_t at = from;; ++at) {
        at = FindNext(a.finder, r.bytes, at, int64_t{r.last} + 1);
        if (at < 0) return Skip{-1, -1};
        if (a.beginsTested && !r.StartHolds(at)) continue;
        if (Weigh(a, at - from)) {
          // Left: fresh states need no look for a while, so the cache is made again untagged.
          z.look &= ~kFresh;
          maker.Reset();
        } else if (at == from) {
          return Skip{read, -1};
        }
        // An attempt may begin there, and nothing older is alive.
        int32_t fresh = maker.Start(true, served);
        return fresh < 0 ? Skip{-2, -1} : Skip{at - r.first, fresh};
      }
    };
    s = Scan<1, false>(maker, z, a.classOf, r.bytes + r.first, n, start, skip);
  } else {
    s = whole ? Scan<1, true>(maker, z, a.classOf, r.bytes + r.first, n, start, kNoSkip)
              : Scan<1, false>(maker, z, a.classOf, r.bytes + r.first, n, start, kNoSkip);
    if (s.read > 0) a.finderRest -= s.read;
  }
  if (s.read < 0) return -2;
  const uint8_t flags = z.flags[s.state];
  if (whole) {
    if (flags & kAll) return n;
    bool ends = (flags & kEndsHere) || ((flags & kTestWaits) && r.EndHolds(int64_t{r.last} + 1));
    return s.read == n && ends ? n : -1;
  }
  if (s.read == n && (flags & kTestWaits) && r.EndHolds(int64_t{r.last} + 1)) return n;
  return s.last;
}

// Reads backwards from `end` towards the range's first position: the bytes read when the
// match last began, -2 when the automaton gave up.
int64_t Reverse(ZrxPattern* h, const Range& r, int64_t end) {
  ZrxAutomaton& a = *h->machine->automaton;
  ZrxLazy& z = a.reverse;
  Maker maker(h, a, z);
  const int32_t start = maker.Start(false, kNotEmptied);
  if (start < 0) return -2;
  const int64_t n = end - r.first;
  // Backwards, reading towards the first position runs forwards through the text.
  Scanned s = a.backward ? Scan<1, false>(maker, z, a.classOf, r.bytes + (n == 0 ? 0 : r.length - end), n, start, kNoSkip)
                         : Scan<-1, false>(maker, z, a.classOf, r.bytes + (n == 0 ? 0 : end - 1), n, start, kNoSkip);
  if (s.read < 0) return -2;
  if (s.read == n && (z.flags[s.state] & kTestWaits) && r.StartHolds(r.first)) return n;
  return s.last;
}

// The machine's exits as the automaton reads them, and whether it can read them at all.
class View {
 public:
  View(const ZrxPattern* h, const ZrxMachine& m, std::pmr::memory_resource* scratch)
      : h_(h), m_(m), scratch_(scratch), next1_(m.next1, m.next1 + m.count, scratch),
        next2_(m.next2, m.next2 + m.count, scratch), kind_(static_cast<size_t>(m.count), kPlain, scratch),
        seen_(scratch) {}

  // False when the machine needs more than the states it is in.
  bool Make() {
    if (h_->defaultCounterUsed || !h_->startBeforeScore || m_.seed < 0 || IsConsuming(m_.op[m_.seed])) return false;
    // Backwards the marks change roles: the automaton takes none.
    if (h_->backward && (h_->startMarkPresent || h_->endMarkPresent)) return false;
    FindTests();
    // What the automaton meets from the seed.
    ScratchVector<uint8_t> reached(static_cast<size_t>(m_.count), 0, scratch_);
    ScratchVector<int32_t> work(1, m_.seed, scratch_);
    reached[m_.seed] = 1;
    while (!work.empty()) {
      int32_t t = work.back();
      work.pop_back();
      if (!Readable(t)) return false;
      for (int32_t u : {next1_[t], next2_[t]})
        if (u >= 0 && !reached[u]) reached[u] = 1, work.push_back(u);
    }
    for (int32_t t = 0; t < m_.count; ++t) {
      beginsTested_ = beginsTested_ || (reached[t] && kind_[t] == kWordStart);
      endsTested_ = endsTested_ || (reached[t] && kind_[t] == kWordEnd);
    }
    // A word start comes before anything is read, and once; a word end after everything,
    // and once; each on every path: then the marks stand where the match begins and ends.
    if (beginsTested_) {
      Reach from = Closure(m_.seed, kWordStart);
      if (from.consuming || from.complete) return false;
    }
    for (int32_t t = 0; t < m_.count; ++t) {
      if (!reached[t]) continue;
      const bool consuming = IsConsuming(m_.op[t]);
      if (consuming || kind_[t] == kWordStart) {
        if (beginsTested_ && Closure(next1_[t], next2_[t], kWordStart).stoppedAtTest) return false;
      }
      if (endsTested_ && (consuming || t == m_.seed)) {
        Reach r = consuming ? Closure(next1_[t], next2_[t], kWordEnd) : Closure(m_.seed, kWordEnd);
        if (r.complete) return false;
      }
      if (kind_[t] == kWordEnd) {
        Reach r = Closure(next1_[t], next2_[t], kWordEnd);
        if (r.consuming || r.stoppedAtTest) return false;
      }
    }
    return true;
  }

  bool beginsTested() const { return beginsTested_; }
  bool endsTested() const { return endsTested_; }
  const int32_t* next1() const { return next1_.data(); }
  const int32_t* next2() const { return next2_.data(); }

 private:
  enum Kind : uint8_t { kPlain, kWordStart, kWordEnd };
  struct Reach {
    bool consuming = false;      // a consuming state
    bool complete = false;       // the match's completion
    bool stoppedAtTest = false;  // a state of the kind asked for
  };

  // Finds "( ^c | @1 ) \" and "/ ( ^c | @0 )" (the word start and word end of $p, $s and
  // options p and s), whose states no other state leads into: the split before the first
  // becomes a passing state to what follows the start mark, and the end mark of the second
  // one to what follows it.
  void FindTests() {
    ScratchVector<int32_t> into(static_cast<size_t>(m_.count), 0, scratch_);
    for (int32_t t = 0; t < m_.count; ++t)
      for (int32_t u : {m_.next1[t], m_.next2[t]})
        if (u >= 0) ++into[u];
    auto is = [&](int32_t t, int32_t op, int32_t arg) { return t >= 0 && m_.op[t] == op && m_.arg1[t] == arg; };
    for (int32_t s = 0; s < m_.count; ++s) {
      if (m_.op[s] != TokNoop || m_.next1[s] < 0 || m_.next2[s] < 0) continue;
      int32_t c = m_.next1[s], p = m_.next2[s];
      if (is(p, TokNotClass, ClassWord)) std::swap(c, p);
      if (!is(c, TokNotClass, ClassWord) || m_.op[p] != TokPosition || m_.next2[c] != kNone ||
          m_.next2[p] != kNone || m_.next1[c] != m_.next1[p] || into[c] != 1 || into[p] != 1)
        continue;
      const int32_t after = m_.next1[c];
      // Backwards the marks change roles.
      if (h_->backward) continue;
      if (m_.arg1[p] == 1 && is(after, OpSave, 1) && m_.next2[after] == kNone && into[after] == 2) {
        kind_[s] = kWordStart;
        next1_[s] = m_.next1[after];
        next2_[s] = kNone;
      } else if (m_.arg1[p] == 0 && into[s] == 1) {
        for (int32_t e = 0; e < m_.count; ++e) {
          if (is(e, OpSaveIfUnset, 2) && m_.next1[e] == s && m_.next2[e] == kNone) {
            kind_[e] = kWordEnd;
            next1_[e] = after;
          }
        }
      }
    }
  }

  // Whether the automaton can take state t as it stands.
  bool Readable(int32_t t) const {
    const int32_t op = m_.op[t];
    if (op == TokPosition) return false;
    // Marks of the match's start and end other than the tests: the implicit saves only.
    if (op == OpSave && m_.arg1[t] == 1 && h_->startMarkPresent) return false;
    if (op == OpSaveIfUnset && m_.arg1[t] == 2 && h_->endMarkPresent && kind_[t] != kWordEnd) return false;
    // Setting a named register to a constant ends no attempt and ranks none.
    if (!IsCounterCode(op)) return true;
    return CounterBaseOf(op) == NamedConstant && CounterOpOf(op) == OpAssign && m_.arg2[t] != 0;
  }

  // What passing states lead to from the entries, stopping at states of kind `stop`.
  Reach Closure(int32_t a, int32_t b, Kind stop) {
    Reach r;
    seen_.assign(static_cast<size_t>(m_.count), 0);
    ScratchVector<int32_t> work(scratch_);
    auto enter = [&](int32_t u) {
      if (u == kComplete) r.complete = true;
      else if (u >= 0 && !seen_[u]) seen_[u] = 1, work.push_back(u);
    };
    enter(a);
    enter(b);
    while (!work.empty()) {
      int32_t u = work.back();
      work.pop_back();
      if (kind_[u] == stop) {
        r.stoppedAtTest = true;
      } else if (IsConsuming(m_.op[u])) {
        r.consuming = true;
      } else {
        enter(next1_[u]);
        enter(next2_[u]);
      }
    }
    return r;
  }
  Reach Closure(int32_t a, Kind stop) { return Closure(a, kNone, stop); }

  const ZrxPattern* h_;
  const ZrxMachine& m_;
  std::pmr::memory_resource* scratch_;
  ScratchVector<int32_t> next1_, next2_;
  ScratchVector<uint8_t> kind_;
  ScratchVector<uint8_t> seen_;
  bool beginsTested_ = false, endsTested_ = false;
};

// The consuming states an attempt can begin in that can complete a match, in
// a.stack[0..], in order; false when an attempt can complete where it begins.
bool SeedStates(const ZrxMachine& m, ZrxAutomaton& a, int32_t* width) {
  std::memset(a.seen, 0, static_cast<size_t>(a.words) * 8);
  bool completes = false;
  int32_t depth = 0;
  auto enter = [&](int32_t u) {
    if (u == kComplete) completes = true;
    else if (u >= 0 && u != m.skip && !HasBit(a.seen, u)) PutBit(a.seen, u), a.stack[depth++] = u;
  };
  enter(a.seed);
  while (depth > 0) {
    int32_t u = a.stack[--depth];
    if (!IsConsuming(m.op[u])) {
      enter(a.next1[u]);
      enter(a.next2[u]);
    }
  }
  *width = 0;
  for (int32_t t = 0; t < m.count; ++t)
    if (HasBit(a.seen, t) && IsConsuming(m.op[t]) && HasBit(a.useful, t)) a.stack[(*width)++] = t;
  return !completes;
}

// A search's states leave out the group of the attempts that begin at their position:
// per byte class, the first states that take it.  False when an attempt can complete
// where it begins (the group then completes the match and is listed), or no memory.
bool UnlistSeeds(ZrxPattern* h, const ZrxMachine& m, ZrxAutomaton& a, const ScratchVector<ByteSet>& accept) {
  int32_t width = 0;
  if (!SeedStates(m, a, &width)) return false;
  int64_t total = 0;
  for (int32_t k = 0; k < a.classes; ++k)
    for (int32_t i = 0; i < width; ++i) total += InSet(accept[a.stack[i]].data(), a.representative[k]);
  auto* block = static_cast<int32_t*>(Allocate(h, (a.classes + 1 + total) * 4 + int64_t{a.words} * 8));
  if (!block) return false;
  a.held = reinterpret_cast<uint64_t*>(block);
  std::memset(a.held, 0, static_cast<size_t>(a.words) * 8);
  a.seedStart = block + 2 * a.words;
  a.seedStates = a.seedStart + a.classes + 1;
  int32_t n = 0;
  for (int32_t k = 0; k < a.classes; ++k) {
    a.seedStart[k] = n;
    for (int32_t i = 0; i < width; ++i)
      if (InSet(accept[a.stack[i]].data(), a.representative[k])) a.seedStates[n++] = a.stack[i];
  }
  a.seedStart[a.classes] = n;
  return true;
}

}  // namespace

int32_t BuildAutomaton(ZrxPattern* h) {
  ZrxMachine& m = *h->machine;
  Scratch scratch;
  View view(h, m, scratch.get());
  if (!view.Make()) return 0;
  const bool tests = view.beginsTested() || view.endsTested();

  ScratchVector<ByteSet> accept(static_cast<size_t>(m.count), ByteSet{}, scratch.get());
  uint8_t classOf[256];
  int32_t consuming = 0;
  ByteSet word{};
  std::memcpy(word.data(), kBuiltinClasses[ClassWord], 32);
  const int32_t classes = ByteClasses(h, m, tests ? &word : nullptr, accept.data(), classOf, &consuming, scratch.get());

  const auto mode = h->exact ? ZrxAutomaton::kWhole : h->anchored ? ZrxAutomaton::kAnchored : ZrxAutomaton::kSearch;
  // A state's list: each consuming state once, and a separator and a test per group, of
  // which there are at most two more than the consuming states.
  const int64_t longest = 3 * int64_t{consuming} + 8;

  int64_t edges = 0, completers = 0;
  for (int32_t t = 0; t < m.count; ++t)
    for (int32_t next : {view.next1()[t], view.next2()[t]}) edges += next >= 0, completers += next == kComplete;

  auto* a = static_cast<ZrxAutomaton*>(Allocate(h, sizeof(ZrxAutomaton), kPoolFlagsZeroed));
  if (!a) return -1;
  a->mode = mode;
  a->givesUp = true;
  a->backward = h->backward;
  a->beginsTested = view.beginsTested();
  a->endsTested = view.endsTested();
  a->seesBefore = h->startBoundaryByDirection;
  a->seesAfter = h->endBoundaryByDirection;
  a->classes = classes;
  a->stride = classes + 1;
  a->count = m.count;
  a->words = m.words;
  a->seed = m.seed;
  for (int32_t c = 0; c < 256; ++c) {
    a->classOf[c] = classOf[c];
    a->representative[classOf[c]] = static_cast<uint8_t>(c);
    a->wordClass[classOf[c]] = InSet(word.data(), static_cast<uint8_t>(c));
  }
  // The work areas and what the analysis fills, in one block; the machine's exits where
  // the automaton reads them as they are.
  const int64_t words = m.words;
  const bool ownExits = !std::equal(m.next1, m.next1 + m.count, view.next1()) ||
                        !std::equal(m.next2, m.next2 + m.count, view.next2());
  const int64_t exits = ownExits ? 2 * int64_t{m.count} : 0;
  auto* block = static_cast<uint8_t*>(
      Allocate(h, (4 * words) * 8 + (exits + 2 * int64_t{m.count} + 1 + edges + completers + longest) * 4,
               kPoolFlagsZeroed));
  if (!block) return -1;
  auto* q = reinterpret_cast<uint64_t*>(block);
  a->useful = q, a->loopers = q + words, a->startLoopers = q + 2 * words, a->seen = q + 3 * words;
  auto* r = reinterpret_cast<int32_t*>(q + 4 * words);
  auto ints = [&r](int64_t n) {
    int32_t* p = r;
    r += n;
    return p;
  };
  a->next1 = ownExits ? ints(m.count) : m.next1;
  a->next2 = ownExits ? ints(m.count) : m.next2;
  if (ownExits) {
    std::copy(view.next1(), view.next1() + m.count, a->next1);
    std::copy(view.next2(), view.next2() + m.count, a->next2);
  }
  a->predStart = ints(m.count + 1);
  a->preds = ints(edges);
  a->completers = ints(completers);
  a->stack = ints(m.count);
  a->out = ints(longest);
  for (int32_t t = 0; t < m.count; ++t)
    for (int32_t next : {a->next1[t], a->next2[t]}) {
      if (next >= 0) ++a->predStart[next + 1];
      if (next == kComplete) a->completers[a->completerCount++] = t;
    }
  for (int32_t t = 0; t < m.count; ++t) a->predStart[t + 1] += a->predStart[t];
  for (int32_t t = 0; t < m.count; ++t)
    for (int32_t next : {a->next1[t], a->next2[t]})
      if (next >= 0) a->preds[a->predStart[next]++] = t;
  for (int32_t t = m.count; t > 0; --t) a->predStart[t] = a->predStart[t - 1];
  a->predStart[0] = 0;

  auto items = Analyse(m, *a, accept, scratch.get());
  if (mode == ZrxAutomaton::kWhole && !items.empty() && !h->backward && !tests) {
    // The glob decides alone: no cache.
    a->glob = MakeGlob(h, items, accept);
    if (!a->glob) return -1;
    m.automaton = a;
    return 0;
  }
  // A search skips ahead to where a match may begin, when that is rare enough to look for.
  const ZrxChecks& c = a->checks;
  if (mode == ZrxAutomaton::kSearch && !h->backward && c.minLength > 0 && c.minLength != INT32_MAX)
    MakeFinder(c.prefix, std::min(c.prefixCount, c.minLength), c.minLength, false, &a->finder);
  a->finderOn = a->finder.probes > 0;
  a->finderPause = kFirstFinderPause;
  if (mode == ZrxAutomaton::kSearch) {
    a->seedUnlisted = UnlistSeeds(h, m, *a, accept);
    if (HostErrorPending()) return -1;
  }

  // The caches take their blocks when a text first leads to a state, up to a bound that
  // grows with the machine: some states per consuming state, each with its row and a
  // share of the lists.  A search's second automaton only reads matches back.
  const int64_t perState = 8 * (int64_t{classes} + 1) + 17 + 4 * kContentsPerState;
  const int64_t bound = std::clamp(kStatesPerConsuming * consuming * perState, kCacheBytes, kMaxCacheBytes);
  a->forward.bound = bound;
  a->reverse.bound = bound / 2;
  a->reverse.reverse = true;
  for (ZrxLazy* z : {&a->forward, &a->reverse}) {
    // What makes the scan look at a state: a whole range needs only its stops.
    z->look = kDead | kAll;
    if (mode != ZrxAutomaton::kWhole || z->reverse) z->look |= kEndsHere | kEndedBefore;
    if (!z->reverse && a->finderOn) z->look |= kFresh;
  }
  m.automaton = a;
  return 0;
}

void LimitCache(ZrxPattern* h, int32_t states, bool givesUp) {
  ZrxAutomaton& a = *h->machine->automaton;
  a.givesUp = givesUp;
  for (ZrxLazy* z : {&a.forward, &a.reverse}) Maker(h, a, *z).Limit(states);
}

int32_t Search(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last, int32_t* start,
               int32_t* end) {
  ZrxAutomaton& a = *h->machine->automaton;
  if (first > last + 1) return 0;
  const Range r{a, reinterpret_cast<const uint8_t*>(text), length, first, last};
  int64_t read = Forward(h, r, false);
  if (read < -1) return -1;
  if (read < 0) return 0;
  *end = static_cast<int32_t>(first + read);
  if (a.mode == ZrxAutomaton::kAnchored) {
    *start = first;
    return 1;
  }
  read = Reverse(h, r, *end);
  if (read < 0) return -1;
  *start = static_cast<int32_t>(*end - read);
  return 1;
}

int32_t MatchesWhole(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last) {
  ZrxAutomaton& a = *h->machine->automaton;
  // A whole match cannot end before it starts.
  if (first > last + 1) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const int64_t size = int64_t{last} - first + 1;
  if (a.glob) return MatchesGlob(*a.glob, bytes + first, size) ? 1 : 0;
  const ZrxChecks& c = a.checks;
  if (size < c.minLength || (c.maxLength >= 0 && size > c.maxLength)) return 0;
  auto at = [&](int64_t pos) { return a.backward ? bytes[length - 1 - pos] : bytes[pos]; };
  for (int32_t i = 0; i < c.prefixCount && i < size; ++i)
    if (!InSet(c.prefix[i], at(first + i))) return 0;
  for (int32_t i = 0; i < c.suffixCount && i < size; ++i)
    if (!InSet(c.suffix[i], at(last - i))) return 0;
  if (c.requiredCount > 0 && !(a.backward ? HoldsRunBackward(c, bytes, length, first, last)
                                          : HoldsRun(c, bytes + first, bytes + last + 1)))
    return 0;
  const int64_t read = Forward(h, Range{a, bytes, length, first, last}, true);
  return read < -1 ? -1 : read == size ? 1 : 0;
}

}  // namespace zolzu2::zrx
