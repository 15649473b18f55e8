// What every match of a machine has, found from its paths before any text is read, and
// looked for in a text before the automaton reads it:
//  - the shortest and longest match, the bytes allowed at the first and at the last few
//    positions, and a run of one- or two-byte sets that every match holds;
//  - the states from which a match can still complete, and those after which anything
//    completes it (the automaton stops at them);
//  - for a machine that reads one byte set after another with runs of anything between
//    (":tmp:"), the glob that decides a whole range alone, part by part.
// A finder looks for a run of byte sets in a text by one or two of its positions, the
// rarest in ordinary text, 16 places at a time (with memchr where one byte is enough),
// and checks the rest of the run only where those pass.  It serves the literal of the
// fast path, where a search's match may begin, the required run and the glob's parts.
// Finding costs O(n) in the text's length; the analysis costs O(s^2 / 64) in the
// machine's s states, and is left out past a bound on s.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "module/host_calls.h"
#include "zrx/machine.h"

namespace zolzu2::zrx {

namespace {

// Past this many machine states the checks are not worked out.
constexpr int32_t kMaxAnalysedStates = 2048;
// Finding the states every match passes through costs their number squared.
constexpr size_t kMaxCutStates = 64;

// How often each byte stands in ordinary text (logs, prose, names), in parts per ten
// thousand, roughly: what a finder's probes are chosen by.
constexpr std::array<uint16_t, 256> MakePrevalence() {
  std::array<uint16_t, 256> p{};
  for (int c = 0; c < 256; ++c) p[c] = 2;
  const char* lower = "etaoinsrhldcumpfgwybvkxjqz";
  const uint16_t lowerShare[] = {900, 650, 600, 600, 560, 550, 500, 500, 350, 350, 300, 250, 250,
                                 200, 180, 160, 150, 130, 130, 110, 80, 60, 20, 10, 10, 10};
  for (int i = 0; i < 26; ++i) {
    p[static_cast<uint8_t>(lower[i])] = lowerShare[i];
    p[static_cast<uint8_t>(lower[i] - 32)] = static_cast<uint16_t>(lowerShare[i] / 8 + 5);
  }
  for (int c = '0'; c <= '9'; ++c) p[c] = 200;
  p[' '] = 1500;
  p['\n'] = 150;
  p['.'] = 120;
  p[','] = 80;
  p[':'] = 60;
  p['-'] = 50;
  p['/'] = 50;
  p['='] = 40;
  p['_'] = 40;
  p['"'] = 30;
  p['\''] = 30;
  p['('] = 20;
  p[')'] = 20;
  p['\t'] = 20;
  return p;
}
constexpr std::array<uint16_t, 256> kPrevalence = MakePrevalence();
// A search skips ahead only for tests that pass at fewer places than this (per ten thousand).
constexpr int64_t kWorthLooking = 200;

// Calls f with each byte of a set, in order.
template <class F>
void ForEachByte(const uint8_t* set, F f) {
  for (int32_t i = 0; i < 32; ++i)
    for (uint8_t b = set[i]; b; b &= static_cast<uint8_t>(b - 1)) f(i * 8 + 7 - std::countr_zero(b));
}

int32_t Count(const uint8_t* set) {
  uint64_t words[4];
  std::memcpy(words, set, 32);
  return std::popcount(words[0]) + std::popcount(words[1]) + std::popcount(words[2]) + std::popcount(words[3]);
}

// The fewest pairs (fold, value) that cover a set: bytes that differ in one bit share a
// pair.  False when more than three are needed.
bool Cover(const uint8_t* set, uint8_t (&fold)[3], uint8_t (&value)[3], int32_t* pairs) {
  int32_t bytes[6], n = 0;
  for (int32_t i = 0; i < 32; ++i) {
    for (uint8_t b = set[i]; b; b &= static_cast<uint8_t>(b - 1)) {
      if (n == 6) return false;
      bytes[n++] = i * 8 + 7 - std::countr_zero(b);
    }
  }
  if (n == 0) return false;
  bool used[6] = {};
  *pairs = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (used[i]) continue;
    if (*pairs == 3) return false;
    uint8_t f = 0;
    for (int32_t j = i + 1; j < n && f == 0; ++j) {
      int32_t x = bytes[i] ^ bytes[j];
      if (!used[j] && (x & (x - 1)) == 0) f = static_cast<uint8_t>(x), used[j] = true;
    }
    fold[*pairs] = f;
    value[(*pairs)++] = static_cast<uint8_t>(bytes[i] | f);
  }
  return true;
}

// Sixteen bytes as a vector, compared all at once.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef char Chars16 __attribute__((vector_size(16)));

Bytes16 Load(const uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, 16);
  return v;
}

// One bit per byte of v (each 0 or 0xff), the first byte's lowest.
uint32_t MaskOf(Bytes16 v) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars16>(v)));
#else
  uint8_t b[16];
  std::memcpy(b, &v, 16);
  uint32_t m = 0;
  for (int32_t i = 0; i < 16; ++i) m |= static_cast<uint32_t>(b[i] >> 7) << i;
  return m;
#endif
}

struct VectorProbe {
  int64_t offset;
  Bytes16 fold[3], value[3];
};

template <int kPairs>
Bytes16 Passes(const VectorProbe& p, Bytes16 v) {
  Bytes16 r = reinterpret_cast<Bytes16>((v | p.fold[0]) == p.value[0]);
  if constexpr (kPairs > 1) r |= reinterpret_cast<Bytes16>((v | p.fold[1]) == p.value[1]);
  if constexpr (kPairs > 2) r |= reinterpret_cast<Bytes16>((v | p.fold[2]) == p.value[2]);
  return r;
}

bool SetsHold(const ZrxFinder& f, const uint8_t* at) {
  for (int32_t i = 0; i < f.length; ++i)
    if (!InSet(f.sets[i], at[i])) return false;
  return true;
}

// The first place from p to `last` whose sets hold, or -1: the probes mark places 16 at a
// time, and the last few places are marked from a copy long enough for the probes.
template <int kProbes, int kPairs>
int64_t Vectors(const ZrxFinder& f, const uint8_t* text, int64_t p, int64_t last, int64_t end) {
  VectorProbe probe[2];
  for (int32_t i = 0; i < kProbes; ++i) {
    probe[i].offset = f.probe[i].offset;
    for (int32_t k = 0; k < 3; ++k) {
      probe[i].fold[k] = Bytes16{} | f.probe[i].fold[k];
      probe[i].value[k] = Bytes16{} | f.probe[i].value[k];
    }
  }
  const int64_t reach = kProbes == 2 ? std::max(probe[0].offset, probe[1].offset) : probe[0].offset;
  auto marks = [&](const uint8_t* at) {
    Bytes16 m = Passes<kPairs>(probe[0], Load(at + probe[0].offset));
    if constexpr (kProbes == 2) m &= Passes<kPairs>(probe[1], Load(at + probe[1].offset));
    return MaskOf(m);
  };
  // The first marked place that holds, from `base`; -2 when none of them does.
  auto look = [&](int64_t base, uint32_t mask) -> int64_t {
    for (; mask; mask &= mask - 1) {
      int64_t q = base + std::countr_zero(mask);
      if (q > last) return -1;
      if (SetsHold(f, text + q)) return q;
    }
    return -2;
  };
  for (; p <= last && p + reach + 32 <= end; p += 32)
    if (uint32_t mask = marks(text + p) | marks(text + p + 16) << 16)
      if (int64_t q = look(p, mask); q != -2) return q;
  for (; p <= last && p + reach + 16 <= end; p += 16)
    if (uint32_t mask = marks(text + p))
      if (int64_t q = look(p, mask); q != -2) return q;
  if (p > last) return -1;
  uint8_t rest[16 + kEdgeSets] = {};
  std::memcpy(rest, text + p, static_cast<size_t>(end - p));
  int64_t q = look(p, marks(rest));
  return q == -2 ? -1 : q;
}

}  // namespace

void MakeFinder(const uint8_t (*sets)[32], int32_t count, int32_t minLength, bool always, ZrxFinder* f) {
  *f = ZrxFinder{};
  f->minLength = minLength;
  f->length = std::min({count, kEdgeSets, minLength});
  f->sets = sets;
  // The two positions whose tests pass least often.
  struct Candidate {
    int64_t share;
    ZrxFinder::Probe probe;
  };
  Candidate best[2] = {{INT64_MAX, {}}, {INT64_MAX, {}}};
  for (int32_t i = 0; i < f->length; ++i) {
    ZrxFinder::Probe p{i, {}, {}, false, false};
    int32_t pairs = 0;
    if (!Cover(f->sets[i], p.fold, p.value, &pairs)) continue;
    // Unused pairs repeat the first.
    for (int32_t k = pairs; k < 3; ++k) p.fold[k] = p.fold[0], p.value[k] = p.value[0];
    p.single = pairs == 1 && p.fold[0] == 0;
    p.wide = pairs > 1;
    int64_t share = 0;
    ForEachByte(f->sets[i], [&](int32_t c) { share += kPrevalence[c]; });
    if (share < best[0].share) {
      best[1] = best[0];
      best[0] = {share, p};
    } else if (share < best[1].share) {
      best[1] = {share, p};
    }
  }
  if (best[0].share == INT64_MAX) return;
  // Two tests together pass about as often as the product of their shares.
  int64_t together = best[1].share == INT64_MAX ? best[0].share : best[0].share * best[1].share / 10000;
  if (!always && together >= kWorthLooking) return;
  f->probe[0] = best[0].probe;
  f->probes = 1;
  if (best[1].share != INT64_MAX) f->probe[f->probes++] = best[1].probe;
}

int64_t FindNext(const ZrxFinder& f, const uint8_t* text, int64_t from, int64_t end) {
  const int64_t last = end - f.minLength;
  int64_t p = std::max<int64_t>(from, 0);
  if (p > last) return -1;
  if (f.probes > 0 && f.probe[0].single) {
    // memchr runs far ahead of any loop here while its byte is rare; when it stops too
    // often, the vectors take over.
    const ZrxFinder::Probe& probe = f.probe[0];
    const int64_t begin = p;
    for (int64_t tries = 0; p <= last; ++tries) {
      if (f.probes == 2 && tries >= 8 && p - begin < 32 * tries) break;
      const auto* hit = static_cast<const uint8_t*>(
          std::memchr(text + p + probe.offset, probe.value[0], static_cast<size_t>(last - p + 1)));
      if (!hit) return -1;
      int64_t q = hit - text - probe.offset;
      if (SetsHold(f, text + q)) return q;
      p = q + 1;
    }
  }
  if (f.probes > 0) {
    const bool wide = f.probe[0].wide || (f.probes == 2 && f.probe[1].wide);
    return f.probes == 2 ? (wide ? Vectors<2, 3>(f, text, p, last, end) : Vectors<2, 1>(f, text, p, last, end))
                         : (wide ? Vectors<1, 3>(f, text, p, last, end) : Vectors<1, 1>(f, text, p, last, end));
  }
  for (; p <= last; ++p)
    if (SetsHold(f, text + p)) return p;
  return -1;
}

int32_t Members(const ByteSet& set) { return Count(set.data()); }

namespace {

bool Full(const ByteSet& set) {
  uint64_t words[4];
  std::memcpy(words, set.data(), 32);
  return (words[0] & words[1] & words[2] & words[3]) == ~uint64_t{0};
}

}  // namespace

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

int32_t ByteClasses(const ZrxPattern* h, const ZrxMachine& m, const ByteSet* extra, ByteSet* accept,
                    uint8_t (&classOf)[256], int32_t* consuming, std::pmr::memory_resource* scratch) {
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
  // A class with bytes on both sides of a set gives those inside a class of their own.
  auto splitOn = [&](const ByteSet& a) {
    // A set that takes every byte or none splits nothing, and one seen before nothing more.
    int32_t members = Members(a);
    if (members == 0 || members == 256 || std::find(splitBy.begin(), splitBy.end(), a) != splitBy.end()) return;
    splitBy.push_back(a);
    // Going over the smaller side gives the same classes.
    ByteSet side = a;
    if (members > 128)
      for (uint8_t& b : side) b = static_cast<uint8_t>(~b);
    auto each = [&](auto f) { ForEachByte(side.data(), f); };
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
  };
  *consuming = 0;
  for (int32_t t = 0; t < m.count; ++t) {
    if (!IsConsuming(m.op[t])) continue;
    ++*consuming;
    accept[t] = AcceptSet(h, m, t, letters.data());
    splitOn(accept[t]);
  }
  if (extra) splitOn(*extra);
  return classes;
}

namespace {

// What the machine's paths say about every match: its lengths, the bytes at its ends,
// the states that can still complete it and those after which anything completes it.
class Analysis {
 public:
  Analysis(const ZrxMachine& m, ZrxAutomaton& a, const ScratchVector<ByteSet>& accept,
           std::pmr::memory_resource* scratch)
      : m_(m), a_(a), accept_(accept), c_(a.checks), n_(m.count), words_(m.words), scratch_(scratch), succ_(scratch),
        pred_(scratch), fin_(scratch), seen_(scratch), stack_(scratch), items_(scratch) {}

  void Run() {
    succ_.assign(static_cast<size_t>(n_) * words_, 0);
    fin_.assign(static_cast<size_t>(n_), 0);
    ScratchVector<uint64_t> seed(static_cast<size_t>(words_), 0, scratch_);
    bool seedComplete = Closure({a_.seed, kNone}, seed.data());
    for (int32_t t = 0; t < n_; ++t)
      if (IsConsuming(m_.op[t])) fin_[t] = Closure({a_.next1[t], a_.next2[t]}, Succ(t));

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
    std::memset(a_.useful, 0, static_cast<size_t>(words_) * 8);
    for (int32_t t = 0; t < n_; ++t)
      if (coreached[t]) PutBit(a_.useful, t);

    // Anything completes the match after a state that takes every byte and comes back, and
    // reading backwards, anything begins it before one that the start leads to.
    for (int32_t t = 0; t < n_; ++t) {
      if (!coreached[t] || !Full(accept_[t]) || !HasBit(Succ(t), t)) continue;
      if (fin_[t] && !a_.endsTested) PutBit(a_.loopers, t);
      if (HasBit(seed.data(), t) && !a_.beginsTested) PutBit(a_.startLoopers, t);
    }

    Lengths(seed.data(), seedComplete);

    // The bytes at the first positions, then at the last.
    ScratchVector<uint64_t> states(seed, scratch_);
    Mask(states.data());
    ScratchVector<uint64_t> covered(static_cast<size_t>(words_), 0, scratch_);
    c_.prefixCount = Edge(states, covered.data(), [&](const uint64_t* from, uint64_t* to) {
      ForEach(from, [&](int32_t t) {
        for (int32_t w = 0; w < words_; ++w) to[w] |= Succ(t)[w];
      });
    }, c_.prefix);
    std::fill(states.begin(), states.end(), 0);
    for (int32_t t = 0; t < n_; ++t)
      if (fin_[t]) PutBit(states.data(), t);
    Mask(states.data());
    c_.suffixCount = Edge(states, covered.data(), [&](const uint64_t* from, uint64_t* to) {
      ForEach(from, [&](int32_t t) {
        for (int32_t w = 0; w < words_; ++w) to[w] |= Pred(t)[w];
      });
    }, c_.suffix);
    if (!seedComplete) Required(seed.data(), covered.data());
    Sequence(seed.data(), seedComplete);
  }

  ScratchVector<std::pair<int32_t, bool>>& Items() { return items_; }

 private:
  uint64_t* Succ(int32_t t) { return succ_.data() + static_cast<size_t>(t) * words_; }
  uint64_t* Pred(int32_t t) { return pred_.data() + static_cast<size_t>(t) * words_; }

  template <class F>
  void ForEach(const uint64_t* bits, F f) const {
    for (int32_t w = 0; w < words_; ++w)
      for (uint64_t word = bits[w]; word; word &= word - 1) f(w * 64 + __builtin_ctzll(word));
  }

  void Mask(uint64_t* bits) const {
    for (int32_t w = 0; w < words_; ++w) bits[w] &= a_.useful[w];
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
        enter(a_.next1[t]);
        enter(a_.next2[t]);
      }
    }
    return complete;
  }

  void Lengths(const uint64_t* seed, bool seedComplete) {
    // Shortest: breadth first over the useful states.
    ScratchVector<int32_t> depth(static_cast<size_t>(n_), -1, scratch_), queue(scratch_);
    queue.reserve(static_cast<size_t>(n_));
    ForEach(seed, [&](int32_t t) {
      if (HasBit(a_.useful, t)) depth[t] = 1, queue.push_back(t);
    });
    int32_t shortest = seedComplete ? 0 : INT32_MAX;
    for (size_t i = 0; i < queue.size(); ++i) {
      int32_t t = queue[i];
      if (fin_[t]) shortest = std::min(shortest, depth[t]);
      ForEach(Succ(t), [&](int32_t v) {
        if (depth[v] < 0 && HasBit(a_.useful, v)) depth[v] = depth[t] + 1, queue.push_back(v);
      });
    }
    c_.minLength = shortest;

    // Longest: none when the useful states hold a loop.
    ScratchVector<uint8_t> color(static_cast<size_t>(n_), 0, scratch_);
    ScratchVector<int32_t> longest(static_cast<size_t>(n_), INT32_MIN, scratch_);
    ScratchVector<std::pair<int32_t, int32_t>> path(scratch_);
    path.reserve(static_cast<size_t>(n_));
    int32_t result = seedComplete ? 0 : INT32_MIN;
    bool loop = false;
    ForEach(seed, [&](int32_t root) {
      if (loop || !HasBit(a_.useful, root)) return;
      if (!color[root]) {
        color[root] = 1;
        path.push_back({root, 0});
      }
      while (!path.empty() && !loop) {
        auto& [t, w] = path.back();
        // The next useful successor not yet looked at, a word of them at a time.
        int32_t v = -1;
        for (int32_t i = w >> 6; i < words_ && v < 0; ++i) {
          uint64_t bits = Succ(t)[i] & a_.useful[i];
          if (i == w >> 6) bits &= ~uint64_t{0} << (w & 63);
          if (bits) v = i * 64 + __builtin_ctzll(bits);
        }
        w = v < 0 ? n_ : v + 1;
        if (v >= 0) {
          if (color[v] == 1) loop = true;
          else if (color[v] == 0) color[v] = 1, path.push_back({v, 0});
          continue;
        }
        int32_t best = fin_[t] ? 1 : INT32_MIN;
        ForEach(Succ(t), [&](int32_t u) {
          if (HasBit(a_.useful, u) && longest[u] != INT32_MIN) best = std::max(best, longest[u] + 1);
        });
        longest[t] = best;
        color[t] = 2;
        path.pop_back();
      }
      if (!loop) result = std::max(result, longest[root]);
    });
    c_.maxLength = loop ? -1 : std::max(result, 0);
  }

  // A run of states that every match passes through, one after the other, each taking one
  // or two bytes (a letter in either case): the text must hold what they take.
  void Required(const uint64_t* seed, const uint64_t* covered) {
    ScratchVector<int32_t> states(scratch_);
    ForEach(a_.useful, [&](int32_t t) { states.push_back(t); });
    if (states.size() > kMaxCutStates) return;
    auto narrow = [&](int32_t t) { return Members(accept_[t]) <= 2; };
    // Whether a match can complete without state t.
    ScratchVector<uint8_t> seen(static_cast<size_t>(n_), 0, scratch_);
    ScratchVector<int32_t> work(scratch_);
    auto avoidable = [&](int32_t t) {
      std::fill(seen.begin(), seen.end(), 0);
      work.clear();
      ForEach(seed, [&](int32_t v) {
        if (v != t && HasBit(a_.useful, v)) seen[v] = 1, work.push_back(v);
      });
      while (!work.empty()) {
        int32_t u = work.back();
        work.pop_back();
        if (fin_[u]) return true;
        ForEach(Succ(u), [&](int32_t v) {
          if (v != t && !seen[v] && HasBit(a_.useful, v)) seen[v] = 1, work.push_back(v);
        });
      }
      return false;
    };
    // The one useful state that follows t, when the match cannot end at t.
    auto only = [&](int32_t t) {
      if (fin_[t]) return -1;
      int32_t found = -1, n = 0;
      ForEach(Succ(t), [&](int32_t v) {
        if (HasBit(a_.useful, v)) found = v, ++n;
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
    for (size_t i = 0; i < best.size(); ++i) std::memcpy(c_.required[i], accept_[best[i]].data(), 32);
    c_.requiredCount = static_cast<int32_t>(best.size());
    MakeFinder(c_.required, c_.requiredCount, c_.requiredCount, true, &c_.requiredFinder);
  }

  // Whether the useful states read a sequence of byte sets and runs of anything: walks the
  // sequence, then checks that every state is followed by exactly the states the sequence
  // says (and can end the match exactly where it says), so that both read the same texts.
  void Sequence(const uint64_t* seed, bool seedComplete) {
    auto star = [&](int32_t t) { return Full(accept_[t]) && HasBit(Succ(t), t); };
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
      if (HasBit(a_.useful, t) != static_cast<bool>(taken[t])) return;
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
        if ((actual[w] & a_.useful[w]) != expected[w]) return false;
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
      if (!any || Full(bytes)) break;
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
  ZrxAutomaton& a_;
  const ScratchVector<ByteSet>& accept_;
  ZrxChecks& c_;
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

bool FitsAt(const ZrxGlob& g, int32_t part, const uint8_t* at) {
  for (int32_t i = g.start[part]; i < g.start[part + 1]; ++i)
    if (!InSet(g.sets[i], *at++)) return false;
  return true;
}

bool WordFits(const ZrxGlob::Word& w, const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return ((word | w.fold) & w.keep) == w.value;
}

}  // namespace

ScratchVector<std::pair<int32_t, bool>> Analyse(const ZrxMachine& m, ZrxAutomaton& a,
                                                 const ScratchVector<ByteSet>& accept,
                                                 std::pmr::memory_resource* scratch) {
  a.checks = ZrxChecks{};
  if (m.count > kMaxAnalysedStates) {
    // Unexamined: every state may complete the match and no check applies.
    std::fill(a.useful, a.useful + a.words, ~uint64_t{0});
    a.checks.maxLength = -1;
    return ScratchVector<std::pair<int32_t, bool>>(scratch);
  }
  Analysis analysis(m, a, accept, scratch);
  analysis.Run();
  return std::move(analysis.Items());
}

ZrxGlob* MakeGlob(ZrxPattern* h, const ScratchVector<std::pair<int32_t, bool>>& items,
                  const ScratchVector<ByteSet>& accept) {
  int64_t sets = 0;
  for (auto [t, isStar] : items) sets += isStar ? 0 : 1;
  // Room for the sets it has.
  auto* g = static_cast<ZrxGlob*>(Allocate(h, offsetof(ZrxGlob, sets) + sets * 32, kPoolFlagsZeroed));
  if (!g) return nullptr;
  sets = 0;
  g->parts = 1;
  for (auto [t, isStar] : items) {
    if (isStar) {
      g->start[g->parts++] = static_cast<int32_t>(sets);
    } else {
      std::memcpy(g->sets[sets++], accept[t].data(), 32);
    }
  }
  g->start[g->parts] = static_cast<int32_t>(sets);
  for (int32_t part = 1; part + 1 < g->parts; ++part) {
    int32_t length = g->start[part + 1] - g->start[part];
    MakeFinder(g->sets + g->start[part], length, length, true, &g->finders[part]);
  }
  // The word of a part whose byte i stands at byte `at + i` of the 8.
  auto word = [&](int32_t part, int32_t at, ZrxGlob::Word& w) {
    uint8_t fold[8] = {}, keep[8] = {}, value[8] = {};
    int32_t length = g->start[part + 1] - g->start[part];
    if (length > 8) return;
    for (int32_t i = 0; i < length; ++i) {
      const uint8_t* set = g->sets[g->start[part] + i];
      if (std::all_of(set, set + 32, [](uint8_t b) { return b == 0xff; })) continue;
      uint8_t f[3], v[3];
      int32_t pairs = 0;
      if (!Cover(set, f, v, &pairs) || pairs != 1) return;
      fold[at + i] = f[0];
      value[at + i] = v[0];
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
  return g;
}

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
    // The first place the whole part fits.
    for (;; ++p) {
      p = FindNext(g.finders[part], text, p, end);
      if (p < 0) return false;
      if (FitsAt(g, part, text + p)) break;
    }
    p += g.start[part + 1] - g.start[part];
  }
  return true;
}

bool HoldsRun(const ZrxChecks& c, const uint8_t* from, const uint8_t* to) {
  return FindNext(c.requiredFinder, from, 0, to - from) >= 0;
}

bool HoldsRunBackward(const ZrxChecks& c, const uint8_t* bytes, int32_t length, int32_t first, int32_t last) {
  for (int64_t p = first; p + c.requiredCount - 1 <= last; ++p) {
    int32_t i = 0;
    while (i < c.requiredCount && InSet(c.required[i], bytes[length - 1 - (p + i)])) ++i;
    if (i == c.requiredCount) return true;
  }
  return false;
}

}  // namespace zolzu2::zrx
