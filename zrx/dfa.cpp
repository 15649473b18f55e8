// A yes-or-no automaton for exact matches that need no registers beyond the match's own
// (the Explorer's "oe" patterns without names or counters): where the match must cover
// the whole range, its start and end are known and only whether it matches is asked.
// Its states are the sets of consuming states the machine can be in, made the first time
// a text leads to them and kept in a cache of fixed size, allocated at compile time.
// When the cache is full it starts again empty, so that a text costs at most what the
// machine itself would.
//
// Before the automaton runs, what every match must have is checked directly: a length
// between the shortest and the longest match, and the bytes allowed at the first and at
// the last few positions.  Two automaton states are fixed: the dead one (no match can
// follow) and the one after which anything matches; reaching either ends the scan.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "module/host_calls.h"
#include "zrx/machine.h"

namespace zolzu2 {

namespace zrx {

namespace {

constexpr uint8_t kAccepting = 1;  // the set's passing states complete the match
constexpr int32_t kDeadState = 0;
constexpr int32_t kAllState = 1;
// Past this many machine states the checks before the automaton are not worked out.
constexpr int32_t kMaxAnalysedStates = 2048;
// Finding the states every match passes through costs their number squared.
constexpr size_t kMaxCutStates = 64;


class Dfa {
 public:
  Dfa(const ZrxPattern* h, const ZrxMachine& m, ZrxDfa& d) : h_(h), m_(m), d_(d) {}

  // Empties the cache but for the two fixed states.
  void Reset() {
    d_.count = 2;
    d_.start = -1;
    std::memset(d_.table, 0xff, static_cast<size_t>(d_.tableSize) * 4);
    std::memset(d_.sets, 0, static_cast<size_t>(d_.words) * 8);
    d_.flags[kDeadState] = 0;
    d_.flags[kAllState] = kAccepting;
    for (int32_t k = 0; k < d_.classes; ++k) {
      d_.next[k] = RowOf(kDeadState);
      d_.next[(1 << d_.shift) + k] = RowOf(kAllState);
    }
    d_.table[Hash(d_.sets, false) & static_cast<uint64_t>(d_.tableSize - 1)] = kDeadState;
  }

  uintptr_t RowOf(int32_t s) const { return reinterpret_cast<uintptr_t>(d_.next + (int64_t{s} << d_.shift)); }
  int32_t StateOf(uintptr_t row) const {
    return static_cast<int32_t>((reinterpret_cast<const uintptr_t*>(row) - d_.next) >> d_.shift);
  }

  // The seed's closure.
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
    if (d_.count >= before) d_.next[(int64_t{s} << d_.shift) + k] = RowOf(n);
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
    } else if (t >= 0 && !HasBit(d_.seen, t)) {
      PutBit(d_.seen, t);
      d_.stack[depth_++] = t;
    }
  }

  // Follows the passing states from what was entered; answers the automaton state of the
  // consuming states reached.
  int32_t Close() {
    while (depth_ > 0) {
      int32_t t = d_.stack[--depth_];
      if (IsConsuming(m_.op[t])) {
        PutBit(d_.scratch, t);
      } else {
        Enter(m_.next1[t]);
        Enter(m_.next2[t]);
      }
    }
    return Find();
  }

  uint64_t Hash(const uint64_t* set, bool accepting) const {
    uint64_t hash = accepting ? 0x9e3779b97f4a7c15ull : 0;
    for (int32_t w = 0; w < d_.words; ++w) hash = (hash ^ set[w]) * 0x100000001b3ull + (hash >> 29);
    return hash;
  }

  int32_t Find() {
    // States that cannot complete the match make no difference to the answer.
    bool looping = false;
    for (int32_t w = 0; w < d_.words; ++w) {
      d_.scratch[w] &= d_.useful[w];
      looping = looping || (d_.scratch[w] & d_.loopers[w]) != 0;
    }
    if (accepting_ && looping) return kAllState;
    uint64_t hash = Hash(d_.scratch, accepting_);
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
      Reset();
      for (slot = static_cast<int32_t>(hash & static_cast<uint64_t>(mask)); d_.table[slot] >= 0; slot = (slot + 1) & mask) {
      }
    }
    int32_t s = d_.count++;
    std::memcpy(d_.sets + int64_t{s} * d_.words, d_.scratch, bytes);
    d_.flags[s] = accepting_ ? kAccepting : 0;
    std::memset(d_.next + (int64_t{s} << d_.shift), 0, static_cast<size_t>(d_.classes) * 8);
    d_.table[slot] = s;
    return s;
  }

  const ZrxPattern* h_;
  const ZrxMachine& m_;
  ZrxDfa& d_;
  int32_t depth_ = 0;
  bool accepting_ = false;
};


// What the machine's paths say about every match: its lengths, the bytes at its ends,
// the states that can still complete it and those after which anything completes it.
class Analysis {
 public:
  Analysis(const ZrxMachine& m, const ScratchVector<ByteSet>& accept, ZrxDfa& d, std::pmr::memory_resource* scratch)
      : m_(m), accept_(accept), d_(d), n_(m.count), words_(m.words), scratch_(scratch), succ_(scratch),
        pred_(scratch), fin_(scratch), seen_(scratch), stack_(scratch), items_(scratch) {}

  void Run() {
    succ_.assign(static_cast<size_t>(n_) * words_, 0);
    fin_.assign(static_cast<size_t>(n_), 0);
    ScratchVector<uint64_t> seed(static_cast<size_t>(words_), 0, scratch_);
    bool seedComplete = Closure({m_.seed, kNone}, seed.data());
    for (int32_t t = 0; t < n_; ++t)
      if (IsConsuming(m_.op[t])) fin_[t] = Closure({m_.next1[t], m_.next2[t]}, Succ(t));

    // Useful: reached from the seed and able to complete.
    pred_.assign(static_cast<size_t>(n_) * words_, 0);
    for (int32_t t = 0; t < n_; ++t)
      ForEach(Succ(t), [&](int32_t v) { PutBit(Pred(v), t); });
    ScratchVector<uint8_t> reached(static_cast<size_t>(n_), 0, scratch_), coreached(static_cast<size_t>(n_), 0, scratch_);
    ScratchVector<int32_t> work(scratch_);
    work.reserve(static_cast<size_t>(n_));
    ForEach(seed.data(), [&](int32_t t) { reached[t] = 1, work.push_back(t); });
    while (!work.empty()) {
      int32_t t = work.back();
      work.pop_back();
      ForEach(Succ(t), [&](int32_t v) {
        if (!reached[v]) reached[v] = 1, work.push_back(v);
      });
    }
    for (int32_t t = 0; t < n_; ++t)
      if (fin_[t] && reached[t]) coreached[t] = 1, work.push_back(t);
    while (!work.empty()) {
      int32_t t = work.back();
      work.pop_back();
      ForEach(Pred(t), [&](int32_t p) {
        if (reached[p] && !coreached[p]) coreached[p] = 1, work.push_back(p);
      });
    }
    std::memset(d_.useful, 0, static_cast<size_t>(words_) * 8);
    for (int32_t t = 0; t < n_; ++t)
      if (coreached[t]) PutBit(d_.useful, t);

    // Anything completes the match after a state that takes every byte and comes back.
    for (int32_t t = 0; t < n_; ++t) {
      bool all = true;
      for (uint8_t b : accept_[t]) all = all && b == 0xff;
      if (coreached[t] && all && fin_[t] && HasBit(Succ(t), t)) PutBit(d_.loopers, t);
    }

    Lengths(seed.data(), seedComplete);

    // The bytes at the first positions, then at the last.
    ScratchVector<uint64_t> states(seed, scratch_);
    Mask(states.data());
    ScratchVector<uint64_t> covered(static_cast<size_t>(words_), 0, scratch_);
    d_.prefixCount = Edge(states, covered.data(), [&](const uint64_t* from, uint64_t* to) {
      ForEach(from, [&](int32_t t) {
        for (int32_t w = 0; w < words_; ++w) to[w] |= Succ(t)[w];
      });
    }, d_.prefix);
    std::fill(states.begin(), states.end(), 0);
    for (int32_t t = 0; t < n_; ++t)
      if (fin_[t]) PutBit(states.data(), t);
    Mask(states.data());
    d_.suffixCount = Edge(states, covered.data(), [&](const uint64_t* from, uint64_t* to) {
      ForEach(from, [&](int32_t t) {
        for (int32_t w = 0; w < words_; ++w) to[w] |= Pred(t)[w];
      });
    }, d_.suffix);
    if (!seedComplete) Required(seed.data(), covered.data());
    Sequence(seed.data(), seedComplete);
  }

  // The machine's consuming states in the order of the sequence it reads, each with
  // whether it is a run of anything; empty when it has not that shape.
  const ScratchVector<std::pair<int32_t, bool>>& Items() const { return items_; }

 private:
  uint64_t* Succ(int32_t t) { return succ_.data() + static_cast<size_t>(t) * words_; }
  uint64_t* Pred(int32_t t) { return pred_.data() + static_cast<size_t>(t) * words_; }

  template <class F>
  void ForEach(const uint64_t* bits, F f) const {
    for (int32_t w = 0; w < words_; ++w)
      for (uint64_t word = bits[w]; word; word &= word - 1) f(w * 64 + __builtin_ctzll(word));
  }

  void Mask(uint64_t* bits) const {
    for (int32_t w = 0; w < words_; ++w) bits[w] &= d_.useful[w];
  }

  // The consuming states reached from the entries through passing states; answers
  // whether the match completes on the way.
  bool Closure(std::initializer_list<int32_t> entries, uint64_t* out) {
    seen_.assign(static_cast<size_t>(words_), 0);
    stack_.clear();
    bool complete = false;
    auto enter = [&](int32_t t) {
      if (t == kComplete) complete = true;
      else if (t >= 0 && !HasBit(seen_.data(), t)) PutBit(seen_.data(), t), stack_.push_back(t);
    };
    for (int32_t e : entries) enter(e);
    while (!stack_.empty()) {
      int32_t t = stack_.back();
      stack_.pop_back();
      if (IsConsuming(m_.op[t])) {
        PutBit(out, t);
      } else {
        enter(m_.next1[t]);
        enter(m_.next2[t]);
      }
    }
    return complete;
  }

  void Lengths(const uint64_t* seed, bool seedComplete) {
    // Shortest: breadth first over the useful states.
    ScratchVector<int32_t> depth(static_cast<size_t>(n_), -1, scratch_), queue(scratch_);
    queue.reserve(static_cast<size_t>(n_));
    ForEach(seed, [&](int32_t t) {
      if (HasBit(d_.useful, t)) depth[t] = 1, queue.push_back(t);
    });
    int32_t shortest = seedComplete ? 0 : INT32_MAX;
    for (size_t i = 0; i < queue.size(); ++i) {
      int32_t t = queue[i];
      if (fin_[t]) shortest = std::min(shortest, depth[t]);
      ForEach(Succ(t), [&](int32_t v) {
        if (depth[v] < 0 && HasBit(d_.useful, v)) depth[v] = depth[t] + 1, queue.push_back(v);
      });
    }
    d_.minLength = shortest;

    // Longest: none when the useful states hold a loop.
    ScratchVector<uint8_t> color(static_cast<size_t>(n_), 0, scratch_);
    ScratchVector<int32_t> longest(static_cast<size_t>(n_), INT32_MIN, scratch_);
    ScratchVector<std::pair<int32_t, int32_t>> path(scratch_);
    path.reserve(static_cast<size_t>(n_));
    int32_t result = seedComplete ? 0 : INT32_MIN;
    bool loop = false;
    ForEach(seed, [&](int32_t root) {
      if (loop || !HasBit(d_.useful, root)) return;
      if (!color[root]) {
        color[root] = 1;
        path.push_back({root, 0});
      }
      while (!path.empty() && !loop) {
        auto& [t, w] = path.back();
        // The next useful successor not yet looked at, word by word.
        int32_t v = -1;
        for (; w < n_; ++w) {
          if (HasBit(Succ(t), w) && HasBit(d_.useful, w)) {
            v = w++;
            break;
          }
        }
        if (v >= 0) {
          if (color[v] == 1) loop = true;
          else if (color[v] == 0) color[v] = 1, path.push_back({v, 0});
          continue;
        }
        int32_t best = fin_[t] ? 1 : INT32_MIN;
        ForEach(Succ(t), [&](int32_t u) {
          if (HasBit(d_.useful, u) && longest[u] != INT32_MIN) best = std::max(best, longest[u] + 1);
        });
        longest[t] = best;
        color[t] = 2;
        path.pop_back();
      }
      if (!loop) result = std::max(result, longest[root]);
    });
    d_.maxLength = loop ? -1 : std::max(result, 0);
  }

  // A run of states that every match passes through, one after the other, each taking one
  // or two bytes (a letter in either case): the text must hold what they take.
  void Required(const uint64_t* seed, const uint64_t* covered) {
    ScratchVector<int32_t> states(scratch_);
    ForEach(d_.useful, [&](int32_t t) { states.push_back(t); });
    if (states.size() > kMaxCutStates) return;
    auto narrow = [&](int32_t t) { return Members(accept_[t]) <= 2; };
    // Whether a match can complete without state t.
    ScratchVector<uint8_t> seen(static_cast<size_t>(n_), 0, scratch_);
    ScratchVector<int32_t> work(scratch_);
    auto avoidable = [&](int32_t t) {
      std::fill(seen.begin(), seen.end(), 0);
      work.clear();
      ForEach(seed, [&](int32_t v) {
        if (v != t && HasBit(d_.useful, v)) seen[v] = 1, work.push_back(v);
      });
      while (!work.empty()) {
        int32_t u = work.back();
        work.pop_back();
        if (fin_[u]) return true;
        ForEach(Succ(u), [&](int32_t v) {
          if (v != t && !seen[v] && HasBit(d_.useful, v)) seen[v] = 1, work.push_back(v);
        });
      }
      return false;
    };
    // The one useful state that follows t, when the match cannot end at t.
    auto only = [&](int32_t t) {
      if (fin_[t]) return -1;
      int32_t found = -1, n = 0;
      ForEach(Succ(t), [&](int32_t v) {
        if (HasBit(d_.useful, v)) found = v, ++n;
      });
      return n == 1 ? found : -1;
    };
    ScratchVector<int32_t> best(scratch_), run(scratch_);
    for (int32_t t : states) {
      if (!narrow(t) || HasBit(covered, t) || avoidable(t)) continue;
      run.assign(1, t);
      for (int32_t v = only(t); v >= 0 && narrow(v) && run.size() < static_cast<size_t>(kEdgeSets); v = only(v))
        run.push_back(v);
      if (run.size() > best.size()) best = run;
    }
    if (best.empty()) return;
    for (size_t i = 0; i < best.size(); ++i) std::memcpy(d_.required[i], accept_[best[i]].data(), 32);
    d_.requiredCount = static_cast<int32_t>(best.size());
    int32_t found = 0;
    for (int32_t c = 0; c < 256; ++c)
      if (InSet(d_.required[0], static_cast<uint8_t>(c))) d_.requiredFirst[found++ & 1] = static_cast<uint8_t>(c);
    if (found == 1) d_.requiredFirst[1] = d_.requiredFirst[0];
  }

  // Whether the useful states read a sequence of byte sets and runs of anything: walks the
  // sequence, then checks that every state is followed by exactly the states the sequence
  // says (and can end the match exactly where it says), so that both read the same texts.
  void Sequence(const uint64_t* seed, bool seedComplete) {
    auto star = [&](int32_t t) {
      bool all = true;
      for (uint8_t b : accept_[t]) all = all && b == 0xff;
      return all && HasBit(Succ(t), t);
    };
    ScratchVector<uint64_t> current(seed, seed + words_, scratch_), expected(static_cast<size_t>(words_), 0, scratch_);
    Mask(current.data());
    ScratchVector<uint8_t> taken(static_cast<size_t>(n_), 0, scratch_);
    ScratchVector<std::pair<int32_t, bool>> items(scratch_);
    for (;;) {
      int32_t stars = 0, sets = 0, s = -1, q = -1;
      ForEach(current.data(), [&](int32_t t) { star(t) ? (s = t, ++stars) : (q = t, ++sets); });
      if (stars > 1 || sets > 1 || (s >= 0 && taken[s]) || (q >= 0 && taken[q])) return;
      if (s >= 0) items.push_back({s, true}), taken[s] = 1;
      if (q < 0) break;
      items.push_back({q, false});
      taken[q] = 1;
      std::copy(Succ(q), Succ(q) + words_, current.begin());
      Mask(current.data());
    }
    int32_t sets = 0, parts = 1;
    for (auto [t, isStar] : items) isStar ? ++parts : ++sets;
    if (sets > kGlobSets || parts > kGlobParts) return;
    for (int32_t t = 0; t < n_; ++t)
      if (HasBit(d_.useful, t) != static_cast<bool>(taken[t])) return;
    // What follows item i: each item up to the first byte set.
    auto follows = [&](size_t i, uint64_t* out) {
      std::fill(out, out + words_, 0);
      for (; i < items.size(); ++i) {
        PutBit(out, items[i].first);
        if (!items[i].second) return false;
      }
      return true;  // the match may end here
    };
    auto same = [&](const uint64_t* actual) {
      for (int32_t w = 0; w < words_; ++w)
        if ((actual[w] & d_.useful[w]) != expected[w]) return false;
      return true;
    };
    if (follows(0, expected.data()) != seedComplete || !same(seed)) return;
    for (size_t i = 0; i < items.size(); ++i) {
      auto [t, isStar] = items[i];
      bool ends = follows(i + 1, expected.data());
      if (isStar) PutBit(expected.data(), t);
      if (ends != static_cast<bool>(fin_[t]) || !same(Succ(t))) return;
    }
    items_ = std::move(items);
  }

  // Byte sets position by position from the states given, while they say something;
  // the states whose bytes were kept join `covered`.
  template <class Advance>
  int32_t Edge(const ScratchVector<uint64_t>& from, uint64_t* covered, Advance advance, uint8_t (*out)[32]) {
    ScratchVector<uint64_t> states(from, scratch_), following(static_cast<size_t>(words_), 0, scratch_);
    int32_t count = 0;
    for (; count < kEdgeSets; ++count) {
      ByteSet bytes{};
      bool any = false;
      ForEach(states.data(), [&](int32_t t) {
        any = true;
        for (int32_t i = 0; i < 32; ++i) bytes[i] |= accept_[t][i];
      });
      bool full = true;
      for (uint8_t b : bytes) full = full && b == 0xff;
      if (!any || full) break;
      std::memcpy(out[count], bytes.data(), 32);
      for (int32_t w = 0; w < words_; ++w) covered[w] |= states[w];
      std::fill(following.begin(), following.end(), 0);
      advance(states.data(), following.data());
      Mask(following.data());
      states.swap(following);
    }
    return count;
  }

  const ZrxMachine& m_;
  const ScratchVector<ByteSet>& accept_;
  ZrxDfa& d_;
  int32_t n_;
  int32_t words_;
  std::pmr::memory_resource* scratch_;
  ScratchVector<uint64_t> succ_;  // per state: the consuming states that can follow it
  ScratchVector<uint64_t> pred_;  // and those it can follow
  ScratchVector<uint8_t> fin_;
  ScratchVector<uint64_t> seen_;
  ScratchVector<int32_t> stack_;
  ScratchVector<std::pair<int32_t, bool>> items_;
};

// The glob of the sequence's items.
void MakeGlob(const ScratchVector<std::pair<int32_t, bool>>& items, const ScratchVector<ByteSet>& accept, ZrxGlob* g) {
  int32_t sets = 0;
  g->parts = 1;
  for (auto [t, isStar] : items) {
    if (isStar) {
      g->start[g->parts++] = sets;
    } else {
      std::memcpy(g->sets[sets++], accept[t].data(), 32);
    }
  }
  g->start[g->parts] = sets;
  // A set of one byte, or of two that differ in one bit: (byte | fold) == value.
  auto narrow = [&](int32_t i, uint8_t& value, uint8_t& fold) {
    int32_t members = 0, bytes[2] = {};
    for (int32_t k = 0; k < 32 && members <= 2; ++k)
      for (uint8_t b = g->sets[i][k]; b && members <= 2; b &= static_cast<uint8_t>(b - 1))
        bytes[std::min(members++, 1)] = k * 8 + 7 - __builtin_ctz(b);
    fold = static_cast<uint8_t>(members == 2 ? bytes[0] ^ bytes[1] : 0);
    value = static_cast<uint8_t>(bytes[0] | fold);
    return members >= 1 && members <= 2 && (fold & (fold - 1)) == 0;
  };
  for (int32_t part = 1; part + 1 < g->parts; ++part) {
    int32_t& n = g->probeCount[part];
    for (int32_t i = g->start[part]; i < g->start[part + 1] && n < kGlobProbes; ++i) {
      uint8_t value, fold;
      if (!narrow(i, value, fold)) continue;
      g->probes[part][n++] = {i - g->start[part], value, fold};
      g->probeReach[part] = i - g->start[part];
    }
  }
  // The word of a part whose byte i stands at byte `at + i` of the 8.
  auto word = [&](int32_t part, int32_t at, ZrxGlob::Word& w) {
    uint8_t fold[8] = {}, keep[8] = {}, value[8] = {};
    int32_t length = g->start[part + 1] - g->start[part];
    if (length > 8) return;
    for (int32_t i = 0; i < length; ++i) {
      const uint8_t* set = g->sets[g->start[part] + i];
      bool any = std::all_of(set, set + 32, [](uint8_t b) { return b == 0xff; });
      if (any) continue;
      if (!narrow(g->start[part] + i, value[at + i], fold[at + i])) return;
      keep[at + i] = 0xff;
    }
    std::memcpy(&w.fold, fold, 8);
    std::memcpy(&w.keep, keep, 8);
    std::memcpy(&w.value, value, 8);
    w.usable = true;
  };
  word(0, 0, g->headWord);
  int32_t tail = g->parts - 1;
  word(tail, 8 - (g->start[tail + 1] - g->start[tail]), g->tailWord);
}

}  // namespace

int32_t Members(const ByteSet& set) {
  uint64_t words[4];
  std::memcpy(words, set.data(), 32);
  return std::popcount(words[0]) + std::popcount(words[1]) + std::popcount(words[2]) + std::popcount(words[3]);
}

bool SetsDecide(const ZrxPattern* h, const ZrxMachine& m) {
  if (h->startMarkPresent || h->endMarkPresent || h->defaultCounterUsed || !h->startBeforeScore) return false;
  for (int32_t t = 0; t < m.count; ++t) {
    int32_t op = m.op[t];
    if (op == TokPosition) return false;
    // Setting a named register to a constant ends no attempt and ranks none.
    bool assignsName = CounterBaseOf(op) == NamedConstant && CounterOpOf(op) == OpAssign && m.arg2[t] != 0;
    if (IsCounterCode(op) && !assignsName) return false;
  }
  return true;
}

ByteSet AcceptSet(const ZrxPattern* h, const ZrxMachine& m, int32_t t, const ByteSet* letters) {
  ByteSet set{};
  int32_t op = m.op[t];
  const uint8_t* source = nullptr;
  bool negate = false;
  switch (op) {
    case TokAny: set.fill(0xff); return set;
    case TokClass: source = h->classTable[m.arg1[t]]; break;
    case TokNotClass: source = h->classTable[m.arg1[t]]; negate = true; break;
    case TokSet: source = h->sets[m.arg1[t]]; break;
    case TokNotSet: source = h->sets[m.arg1[t]]; negate = true; break;
    default:
      if (op >= 0) {
        AddToSet(set.data(), static_cast<uint8_t>(op));
        return set;
      }
      return letters[-op];
  }
  for (int32_t i = 0; i < 32; ++i) set[i] = static_cast<uint8_t>(negate ? ~source[i] : source[i]);
  return set;
}

int32_t ByteClasses(const ZrxPattern* h, const ZrxMachine& m, ByteSet* accept, uint8_t (&classOf)[256],
                    int32_t* consuming, std::pmr::memory_resource* scratch) {
  const uint8_t* upcase = Context()->upcaseTable;
  uint8_t* cls = classOf;
  std::fill(cls, cls + 256, 0);
  int32_t classes = 1;
  int32_t size[256] = {256}, inside[256] = {}, split[256];  // per class
  std::fill(split, split + 256, -1);
  // The bytes of each either-case letter, in one pass over the case table.
  std::array<ByteSet, 256> letters;
  uint8_t wanted[32] = {};
  for (int32_t t = 0; t < m.count; ++t)
    if (IsLetterCode(m.op[t])) AddToSet(wanted, static_cast<uint8_t>(-m.op[t]));
  for (int32_t c = 0; c < 256; ++c) {
    if (!InSet(wanted, static_cast<uint8_t>(c))) continue;
    letters[c] = ByteSet{};
    AddToSet(letters[c].data(), static_cast<uint8_t>(c));
  }
  for (int32_t c = 0; c < 256; ++c)
    if (InSet(wanted, upcase[c])) AddToSet(letters[upcase[c]].data(), static_cast<uint8_t>(c));
  ScratchVector<ByteSet> splitBy(scratch);
  *consuming = 0;
  for (int32_t t = 0; t < m.count; ++t) {
    if (!IsConsuming(m.op[t])) continue;
    ++*consuming;
    accept[t] = AcceptSet(h, m, t, letters.data());
    // A set that takes every byte or none splits nothing, and one seen before nothing more.
    const ByteSet& a = accept[t];
    int32_t members = Members(a);
    if (members == 0 || members == 256 || std::find(splitBy.begin(), splitBy.end(), a) != splitBy.end()) continue;
    splitBy.push_back(a);
    // A class with bytes on both sides of the set gives those inside a class of their
    // own.  Going over the smaller side gives the same classes.
    const uint8_t flip = members > 128 ? 0xff : 0;
    auto each = [&](auto f) {
      for (int32_t i = 0; i < 32; ++i)
        for (uint8_t b = a[i] ^ flip; b; b &= static_cast<uint8_t>(b - 1)) f(i * 8 + 7 - __builtin_ctz(b));
    };
    int32_t touched[256], touchedCount = 0;
    each([&](int32_t c) {
      if (inside[cls[c]]++ == 0) touched[touchedCount++] = cls[c];
    });
    each([&](int32_t c) {
      int32_t k = cls[c];
      if (split[k] < 0) split[k] = inside[k] == size[k] ? k : classes++;
      if (split[k] == k) return;
      --size[k];
      ++size[split[k]];
      cls[c] = static_cast<uint8_t>(split[k]);
    });
    for (int32_t i = 0; i < touchedCount; ++i) inside[touched[i]] = 0, split[touched[i]] = -1;
  }
  return classes;
}

int32_t BuildDfa(ZrxPattern* h) {
  ZrxMachine& m = *h->machine;
  if (!h->exact || !SetsDecide(h, m) || m.seed < 0) return 0;

  Scratch scratch;
  ScratchVector<ByteSet> accept(static_cast<size_t>(m.count), ByteSet{}, scratch.get());
  uint8_t cls[256];
  int32_t consuming = 0;
  const int32_t classes = ByteClasses(h, m, accept.data(), cls, &consuming, scratch.get());

  int32_t words = m.words;
  // Rows a power of two apart: a row's state is a shift away.
  int32_t shift = 0;
  while ((1 << shift) < classes) ++shift;
  const int64_t stride = int64_t{1} << shift;
  int64_t perState = int64_t{words} * 8 + 1 + stride * 8 + 8;
  int64_t capacity = CacheStates(perState, consuming);
  if (capacity < kMinCacheStates) return 0;
  int32_t tableSize = 1;
  while (tableSize < 2 * capacity) tableSize <<= 1;

  auto* d = static_cast<ZrxDfa*>(Allocate(h, sizeof(ZrxDfa), kPoolFlagsZeroed));
  if (!d) return -1;
  d->capacity = static_cast<int32_t>(capacity);
  d->classes = classes;
  d->shift = shift;
  d->words = words;
  d->tableSize = tableSize;
  for (int32_t c = 0; c < 256; ++c) {
    d->classOf[c] = cls[c];
    d->representative[cls[c]] = static_cast<uint8_t>(c);
  }
  ScratchVector<uint64_t> useful(static_cast<size_t>(words), 0, scratch.get());
  ScratchVector<uint64_t> loopers(static_cast<size_t>(words), 0, scratch.get());
  d->useful = useful.data();
  d->loopers = loopers.data();
  if (m.count <= kMaxAnalysedStates) {
    Analysis analysis(m, accept, *d, scratch.get());
    analysis.Run();
    // The glob decides alone: no cache.
    if (!analysis.Items().empty() && !h->backward) {
      int64_t sets = 0;
      for (auto [t, isStar] : analysis.Items()) sets += isStar ? 0 : 1;
      // Room for the sets it has.
      auto* g = static_cast<ZrxGlob*>(Allocate(h, offsetof(ZrxGlob, sets) + sets * 32, kPoolFlagsZeroed));
      if (!g) return -1;
      MakeGlob(analysis.Items(), accept, g);
      m.glob = g;
      d->useful = d->loopers = nullptr;
      m.dfa = d;
      return 0;
    }
  } else {
    // Unexamined: every state may complete the match and no check applies.
    std::fill(useful.begin(), useful.end(), ~uint64_t{0});
    d->maxLength = -1;
  }

  // One block: the 8-byte arrays first.
  int64_t eights = capacity * words + 4 * int64_t{words} + capacity * stride;
  int64_t fours = tableSize + int64_t{m.count} + 1;
  auto* block = static_cast<uint8_t*>(Allocate(h, eights * 8 + fours * 4 + capacity, kPoolFlagsZeroed));
  if (!block) return -1;
  auto* q = reinterpret_cast<uint64_t*>(block);
  d->sets = q;
  q += capacity * words;
  d->scratch = q;
  d->seen = q + words;
  d->loopers = q + 2 * words;
  d->useful = q + 3 * words;
  std::copy(loopers.begin(), loopers.end(), d->loopers);
  std::copy(useful.begin(), useful.end(), d->useful);
  q += 4 * words;
  d->next = q;
  auto* r = reinterpret_cast<int32_t*>(q + capacity * stride);
  d->table = r;
  d->stack = d->table + tableSize;
  d->flags = reinterpret_cast<uint8_t*>(d->stack + m.count + 1);

  Dfa(h, m, *d).Reset();
  m.dfa = d;
  return 0;
}

namespace {

bool RunAt(const ZrxDfa& d, const uint8_t* p) {
  for (int32_t i = 1; i < d.requiredCount; ++i)
    if (!InSet(d.required[i], p[i])) return false;
  return true;
}

// Whether the bytes from `from` to before `to` hold the run that every match holds.  The
// run's first byte is looked for eight bytes at a time; a letter's two cases, which differ
// in one bit, as one byte with that bit set.
bool HoldsRun(const ZrxDfa& d, const uint8_t* from, const uint8_t* to) {
  if (to - from < d.requiredCount) return false;
  const uint8_t* stop = to - d.requiredCount + 1;  // past the last place the run may start
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const uint8_t first0 = d.requiredFirst[0], first1 = d.requiredFirst[1];
  const uint8_t fold = static_cast<uint8_t>(first0 ^ first1);
  const bool folded = fold != 0 && (fold & (fold - 1)) == 0;
  const uint64_t foldMask = folded ? kOnes * fold : 0, wanted = kOnes * (folded ? first0 | fold : first0);
  const uint64_t other = kOnes * first1;
  // Candidates among the eight bytes at p, one high bit each (and sometimes beside one).
  auto candidates = [&](const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    uint64_t x = (word | foldMask) ^ wanted;
    uint64_t hits = (x - kOnes) & ~x;
    if (!folded) {
      uint64_t y = word ^ other;
      hits |= (y - kOnes) & ~y;
    }
    return hits & kHighs;
  };
  auto runAt = [&](const uint8_t* p) { return (*p == first0 || *p == first1) && RunAt(d, p); };
  // Only the bytes marked need a look: little-endian, a mark's bit tells its byte.
  auto anyMarked = [&](const uint8_t* p, uint64_t marks, const uint8_t* lowest) {
    if constexpr (std::endian::native == std::endian::little) {
      for (; marks; marks &= marks - 1) {
        const uint8_t* q = p + (__builtin_ctzll(marks) >> 3);
        if (q >= stop) return false;
        if (q >= lowest && runAt(q)) return true;
      }
      return false;
    } else {
      for (const uint8_t* q = std::max(p, lowest); q < p + 8 && q < stop; ++q)
        if (runAt(q)) return true;
      return false;
    }
  };
  const uint8_t* p = from;
  for (; to - p >= 8; p += 8) {
    uint64_t marks = candidates(p);
    if (marks && anyMarked(p, marks, p)) return true;
  }
  if (p >= stop) return false;
  // The last bytes: the eight that end the range, when there are so many.
  if (to - from >= 8) {
    uint64_t marks = candidates(to - 8);
    return marks && anyMarked(to - 8, marks, p);
  }
  for (; p < stop; ++p)
    if (runAt(p)) return true;
  return false;
}

// The same over mirrored positions.
bool HoldsRunBackward(const ZrxDfa& d, const uint8_t* bytes, int32_t length, int32_t first, int32_t last) {
  for (int64_t p = first; p + d.requiredCount - 1 <= last; ++p) {
    int32_t i = 0;
    while (i < d.requiredCount && InSet(d.required[i], bytes[length - 1 - (p + i)])) ++i;
    if (i == d.requiredCount) return true;
  }
  return false;
}

bool FitsAt(const ZrxGlob& g, int32_t part, const uint8_t* at) {
  for (int32_t i = g.start[part]; i < g.start[part + 1]; ++i)
    if (!InSet(g.sets[i], *at++)) return false;
  return true;
}

// Sixteen bytes as a vector, compared all at once.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// The first place from `from` where part (neither the first nor the last) fits wholly
// before `end`; -1 for none.  The probes mark the places worth a full look, 16 at a time.
[[gnu::noinline]] int64_t FindPart(const ZrxGlob& g, int32_t part, const uint8_t* text, int64_t from, int64_t end) {
  const int64_t last = end - (g.start[part + 1] - g.start[part]);  // the last place it may start
  const int32_t probes = g.probeCount[part];
  if (probes == 0) {
    for (int64_t p = from; p <= last; ++p)
      if (FitsAt(g, part, text + p)) return p;
    return -1;
  }
  const ZrxGlob::Probe* probe = g.probes[part];
  // Marks, one byte each, for the 16 places from at.
  auto marks = [&](const uint8_t* at, uint64_t (&halves)[2]) {
    Bytes16 all = ~Bytes16{};
    for (int32_t i = 0; i < probes; ++i) {
      Bytes16 v;
      std::memcpy(&v, at + probe[i].offset, 16);
      all &= reinterpret_cast<Bytes16>((v | probe[i].fold) == probe[i].value);
    }
    std::memcpy(halves, &all, 16);
    // The first place's mark in the lowest byte.
    if constexpr (std::endian::native == std::endian::big)
      halves[0] = __builtin_bswap64(halves[0]), halves[1] = __builtin_bswap64(halves[1]);
  };
  // The first place marked in halves, from `base`, that fits; -1 for none.
  auto look = [&](int64_t base, uint64_t (&halves)[2]) -> int64_t {
    for (int32_t h = 0; h < 2; ++h) {
      for (uint64_t m = halves[h]; m; m &= m - 1) {
        int64_t p = base + h * 8 + __builtin_ctzll(m) / 8;
        if (p > last) return -1;
        if (FitsAt(g, part, text + p)) return p;
      }
    }
    return -1;
  };
  const int64_t reach = g.probeReach[part];
  uint64_t halves[2];
  int64_t p = from;
  for (; p + 16 + reach <= end; p += 16) {
    marks(text + p, halves);
    if ((halves[0] | halves[1]) != 0) {
      if (int64_t found = look(p, halves); found >= 0) return found;
    }
  }
  if (p > last) return -1;
  // The rest, fewer than 16 + reach bytes, from a copy long enough for the probes.
  uint8_t rest[16 + kGlobSets] = {};
  std::memcpy(rest, text + p, static_cast<size_t>(end - p));
  marks(rest, halves);
  return look(p, halves);
}

bool WordFits(const ZrxGlob::Word& w, const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return ((word | w.fold) & w.keep) == w.value;
}

}  // namespace

bool MatchesGlob(const ZrxGlob& g, const uint8_t* text, int64_t size) {
  const int32_t tail = g.parts - 1;
  const int64_t head = g.start[1], tailLength = g.start[g.parts] - g.start[tail];
  if (size < g.start[g.parts]) return false;
  if (size >= 8 && g.headWord.usable ? !WordFits(g.headWord, text) : !FitsAt(g, 0, text)) return false;
  if (tail == 0) return size == head;
  if (size >= 8 && g.tailWord.usable ? !WordFits(g.tailWord, text + size - 8)
                                     : !FitsAt(g, tail, text + size - tailLength))
    return false;
  int64_t p = head;
  const int64_t end = size - tailLength;
  for (int32_t part = 1; part < tail; ++part) {
    p = FindPart(g, part, text, p, end);
    if (p < 0) return false;
    p += g.start[part + 1] - g.start[part];
  }
  return true;
}

namespace {

[[gnu::noinline]] bool Scan(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last);

}  // namespace

bool RunDfa(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last) {
  // An exact match cannot end before it starts.
  if (first > last + 1) return false;
  if (const ZrxGlob* g = h->machine->glob) return MatchesGlob(*g, reinterpret_cast<const uint8_t*>(text) + first, int64_t{last} - first + 1);
  ZrxDfa& d = *h->machine->dfa;
  const int64_t size = int64_t{last} - first + 1;
  if (size < d.minLength || (d.maxLength >= 0 && size > d.maxLength)) return false;
  return Scan(h, text, length, first, last);
}

namespace {

bool Scan(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last) {
  ZrxDfa& d = *h->machine->dfa;
  const int64_t size = int64_t{last} - first + 1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const bool backward = h->backward;
  auto at = [&](int32_t pos) { return backward ? bytes[length - 1 - pos] : bytes[pos]; };
  for (int32_t i = 0; i < d.prefixCount && i < size; ++i)
    if (!InSet(d.prefix[i], at(first + i))) return false;
  for (int32_t i = 0; i < d.suffixCount && i < size; ++i)
    if (!InSet(d.suffix[i], at(last - i))) return false;
  if (d.requiredCount > 0 && !(backward ? HoldsRunBackward(d, bytes, length, first, last)
                                        : HoldsRun(d, bytes + first, bytes + last + 1)))
    return false;

  Dfa dfa(h, *h->machine, d);
  const uintptr_t dead = dfa.RowOf(kDeadState), all = dfa.RowOf(kAllState);
  const uint8_t* classOf = d.classOf;
  uintptr_t row = dfa.RowOf(dfa.Start());
  // The two fixed states have the lowest rows: past them there is nothing more to read.
  auto scan = [&](auto byteAt) {
    for (int32_t pos = first; pos <= last && row > all; ++pos) {
      int32_t k = classOf[byteAt(pos)];
      uintptr_t n = reinterpret_cast<const uintptr_t*>(row)[k];
      if (n == row && !backward) {
        // The state stays on its class: bytes of that class need no look at the table.
        while (pos < last && classOf[byteAt(pos + 1)] == k) ++pos;
        continue;
      }
      if (n == 0) n = dfa.RowOf(dfa.Step(dfa.StateOf(row), k));
      row = n;
    }
  };
  if (backward) {
    scan([&](int32_t pos) { return bytes[length - 1 - pos]; });
  } else {
    scan([&](int32_t pos) { return bytes[pos]; });
  }
  return row == all || (row != dead && (d.flags[dfa.StateOf(row)] & kAccepting));
}

}  // namespace

}  // namespace zrx
}  // namespace zolzu2
