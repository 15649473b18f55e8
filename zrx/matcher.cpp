// zrxmatch: runs the pattern's machine over a text breadth-first, every live attempt
// side by side with its own registers, so that no backtracking occurs and the time is
// bounded by the text's length times the machine's size.  A literal found by the
// optimiser is searched first and often decides alone.
//
// Within one position the passing states form an acyclic graph (a loop always consumes),
// so they are visited in a topological order: every attempt that reaches a state has
// arrived before the state acts, and the best of them goes on.  Ties keep the first in
// a fixed order: attempts that came through passing states, in the machine's order of
// preference (the first alternative, taking an optional item, looping), then the one
// carried from the previous position.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "module/host_calls.h"
#include "zrx/machine.h"
#include "module/text.h"

namespace zolzu2 {


namespace zrx {

namespace {

constexpr int32_t kUnsetStart = INT32_MAX;
constexpr int32_t kUnsetEnd = -INT32_MAX;
// The register sets may hold at most this many registers each.
constexpr int64_t kMaxRegisterSlots = int64_t{1} << 24;

// The machine of a handle: the states that matter, without empty jumps.
class MachineBuilder {
 public:
  explicit MachineBuilder(ZrxPattern* h) : h_(h), n_(h->stateCount) {}
  int32_t Build();

 private:
  int32_t Target(int32_t s) const;
  void Successors(int32_t s, int32_t out[2]) const;
  bool Passing(int32_t s) const { return !IsConsuming(h_->states[s].op); }
  // Depth-first over the passing states' exits; `visit` sees each exit when it is taken.
  template <class Visit, class Finish>
  bool Walk(const ScratchVector<int32_t>& roots, bool out2First, Visit visit, Finish finish);

  ZrxPattern* h_;
  int32_t n_;
  Scratch scratch_;
};

int32_t MachineBuilder::Target(int32_t s) const {
  s = PastJumps(h_, s);
  if (s == 0) return kComplete;
  return s > 0 && s < n_ && !IsJump(h_->states[s]) ? s : kNone;
}

void MachineBuilder::Successors(int32_t s, int32_t out[2]) const {
  out[0] = Target(h_->states[s].out1);
  out[1] = h_->states[s].out2 < 0 ? kNone : Target(h_->states[s].out2);
  if (out[1] == out[0]) out[1] = kNone;
}

template <class Visit, class Finish>
bool MachineBuilder::Walk(const ScratchVector<int32_t>& roots, bool out2First, Visit visit, Finish finish) {
  ScratchVector<uint8_t> color(static_cast<size_t>(n_), 0, scratch_.get());  // 0 new, 1 on the path, 2 done
  ScratchVector<std::pair<int32_t, int32_t>> stack(scratch_.get());
  stack.reserve(static_cast<size_t>(n_));
  for (int32_t root : roots) {
    if (root < 0 || color[root]) continue;
    color[root] = 1;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      auto& [s, k] = stack.back();
      int32_t next[2] = {kNone, kNone};
      if (Passing(s)) Successors(s, next);
      if (k < 2) {
        int32_t t = next[out2First ? 1 - k : k];
        ++k;
        if (t < 0) continue;
        visit(s, t);
        if (color[t] == 1) return false;  // a loop that consumes nothing
        if (color[t] == 0) {
          color[t] = 1;
          stack.push_back({t, 0});
        }
        continue;
      }
      color[s] = 2;
      finish(s);
      stack.pop_back();
    }
  }
  return true;
}

int32_t MachineBuilder::Build() {
  const int32_t r = h_->registerCount;
  const ZrxState* st = h_->states;
  int32_t seed = Target(st[0].out2);
  // Every state an attempt can reach, from the entry and the skip state.
  ScratchVector<int32_t> roots(scratch_.get());
  roots.reserve(static_cast<size_t>(n_) + 1);
  if (seed >= 0) roots.push_back(seed);
  roots.push_back(1);
  for (int32_t s = 2; s < n_; ++s)
    if (st[s].op != OpOperands && !IsJump(st[s])) roots.push_back(s);
  ScratchVector<uint8_t> reachable(static_cast<size_t>(n_), 0, scratch_.get());
  {
    ScratchVector<int32_t> work(roots.begin(), roots.begin() + (seed >= 0 ? 2 : 1), scratch_.get());
    work.reserve(static_cast<size_t>(n_));
    for (int32_t s : work) reachable[s] = 1;
    while (!work.empty()) {
      int32_t s = work.back();
      work.pop_back();
      int32_t next[2];
      Successors(s, next);
      for (int32_t t : next)
        if (t >= 0 && !reachable[t]) {
          reachable[t] = 1;
          work.push_back(t);
        }
    }
  }
  std::erase_if(roots, [&](int32_t s) { return !reachable[s]; });

  // Topological order of the passing exits: the first exit's states come first.
  ScratchVector<int32_t> postorder(scratch_.get());
  postorder.reserve(static_cast<size_t>(n_));
  if (!Walk(roots, true, [](int32_t, int32_t) {}, [&](int32_t s) { postorder.push_back(s); })) {
    Fail(h_, ErrEmptyRepeat, h_->patternLength);
    return 1;
  }
  const int32_t count = static_cast<int32_t>(postorder.size());
  ScratchVector<int32_t> topo(static_cast<size_t>(n_), kNone, scratch_.get());
  for (int32_t i = 0; i < count; ++i) topo[postorder[count - 1 - i]] = i;
  // The order of preference of the exits into a state: the order a depth-first walk
  // that takes each first exit first meets them.
  ScratchVector<std::pair<int32_t, int32_t>> edges(scratch_.get());  // (to, from) in the walk's order
  edges.reserve(2 * static_cast<size_t>(n_));
  Walk(roots, false, [&](int32_t from, int32_t to) { edges.push_back({topo[to], topo[from]}); }, [](int32_t) {});

  if (int64_t{count} * std::max(r, 1) > kMaxRegisterSlots) {
    Fail(h_, ErrNoMemory, h_->patternLength);
    return 1;
  }
  auto* m = static_cast<ZrxMachine*>(Allocate(h_, sizeof(ZrxMachine), kPoolFlagsZeroed));
  if (!m) return -1;
  m->count = count;
  m->registers = r;
  m->words = (count + 63) / 64;
  m->seed = seed >= 0 ? topo[seed] : seed;
  m->skip = topo[1];
  m->generation = 0;
  // One zeroed block for every array: fewer pool blocks make a compile cheaper.
  const int64_t c = count, e = static_cast<int64_t>(edges.size());
  const int64_t eights = 2 * (int64_t{m->words} + 1);
  const int64_t fours = 5 * c + (c + 1) + (e + 1) + 3 * (c + 1) + ((2 * c + 2) * r + 1) + (r + 1);
  auto* base = static_cast<uint8_t*>(Allocate(h_, eights * 8 + fours * 4 + r + 1, kPoolFlagsZeroed));
  if (!base) return -1;
  auto* q = reinterpret_cast<uint64_t*>(base);
  m->bits[0] = q;
  m->bits[1] = q + m->words + 1;
  int32_t* next = reinterpret_cast<int32_t*>(q + eights);
  auto ints = [&next](int64_t n) {
    int32_t* p = next;
    next += n;
    return p;
  };
  m->op = ints(c);
  m->arg1 = ints(c);
  m->arg2 = ints(c);
  m->next1 = ints(c);
  m->next2 = ints(c);
  m->predStart = ints(c + 1);
  m->preds = ints(e + 1);
  for (auto& carried : m->carried) carried = ints(c + 1);
  m->produced = ints(c + 1);
  // The result comes first: the handle's first register vector.
  int32_t* block = ints((2 * c + 2) * r + 1);
  h_->exportSnapshot = ints(r + 1);
  m->counterRegister = reinterpret_cast<uint8_t*>(next);
  m->result = block;
  m->initial = block + r;
  m->regs[0] = block + 2 * r;
  m->regs[1] = m->regs[0] + int64_t{count} * r;

  for (int32_t s : postorder) {
    int32_t t = topo[s];
    m->op[t] = st[s].op;
    // An operand entry follows the state it belongs to.
    bool operands = s + 1 < n_ && st[s + 1].op == OpOperands;
    m->arg1[t] = operands ? st[s + 1].out1 : 0;
    m->arg2[t] = operands ? st[s + 1].out2 : 0;
    int32_t next[2];
    Successors(s, next);
    m->next1[t] = next[0] >= 0 ? topo[next[0]] : next[0];
    m->next2[t] = next[1] >= 0 ? topo[next[1]] : next[1];
  }
  // Each state's exits in the walk's order, grouped by the state they lead to.
  for (auto [to, from] : edges) ++m->predStart[to + 1];
  for (int32_t t = 0; t < count; ++t) m->predStart[t + 1] += m->predStart[t];
  for (auto [to, from] : edges) m->preds[m->predStart[to]++] = from;
  for (int32_t t = count; t > 0; --t) m->predStart[t] = m->predStart[t - 1];
  m->predStart[0] = 0;
  for (int32_t i = 0; i < h_->symbolCount; ++i)
    if (h_->symbols[i].kind == ZrxCounter) m->counterRegister[h_->symbols[i].firstRegister] = 1;
  for (int32_t i = 0; i < r; ++i) m->initial[i] = 0;
  m->initial[1] = kUnsetStart;
  m->initial[2] = kUnsetEnd;
  std::memcpy(m->result, m->initial, static_cast<size_t>(r) * 4);
  h_->machine = m;
  h_->registerSets = m->result;
  return 0;
}

// One match of a handle's machine over a text.
class Run {
 public:
  // With `span` the match is known to begin at first and end after last.
  Run(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last, bool span);
  bool Match();

 private:
  bool Higher(const int32_t* a, const int32_t* b) const;
  bool Dropped(const int32_t* a) const { return dropLater_ && completed_ && a[1] > m_.result[1]; }
  void Complete(const int32_t* a);
  void Carry(int32_t t, const int32_t* a);
  bool Act(int32_t t, int32_t* a, int32_t pos) const;
  bool Count(int32_t op, int32_t arg1, int32_t arg2, int32_t* a) const;
  int32_t CaptureNumber(int32_t start, int32_t end) const;
  uint8_t At(int32_t pos) const { return static_cast<uint8_t>(backward_ ? text_[length_ - 1 - pos] : text_[pos]); }
  void Copy(int32_t* to, const int32_t* from) const {
    // Most patterns have only the three registers of the match.
    if (r_ == 3) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    } else {
      std::memcpy(to, from, static_cast<size_t>(r_) * 4);
    }
  }

  ZrxPattern* h_;
  ZrxMachine& m_;
  const char* text_;
  int32_t length_;
  int32_t first_;
  int32_t last_;
  int32_t scanFirst_;  // the positions read: the range, or the whole text where a word
  int32_t scanLast_;   // start or end may look past it
  int32_t r_;
  bool backward_, startBoundary_, endBoundary_, scoreFirst_, counterUsed_, anchored_, exact_, dropLater_;
  bool completed_ = false;
  int32_t next_ = 1;       // the list being filled for the next position
  int32_t generation_ = 0;
  const uint8_t* upcase_;
};

Run::Run(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last, bool span)
    : h_(h),
      m_(*h->machine),
      text_(text),
      length_(length),
      first_(first),
      last_(last),
      r_(h->machine->registers),
      backward_(h->backward),
      startBoundary_(h->startBoundaryByDirection),
      endBoundary_(h->endBoundaryByDirection),
      scoreFirst_(!h->startBeforeScore),
      counterUsed_(h->defaultCounterUsed),
      anchored_(h->anchored || h->exact || span),
      exact_(h->exact || span),
      dropLater_(h->startBeforeScore),
      upcase_(Context()->upcaseTable) {
  scanFirst_ = startBoundary_ ? 0 : first;
  scanLast_ = endBoundary_ ? length - 1 : last;
  // A span the automaton found: a word start reads the byte before it, a word end the
  // byte after it.
  if (const ZrxAutomaton* a = m_.automaton; span && a) {
    scanFirst_ = first - (a->beginsTested && first > 0 ? 1 : 0);
    scanLast_ = last + (a->endsTested && last + 1 < length ? 1 : 0);
  }
}

bool Run::Higher(const int32_t* a, const int32_t* b) const {
  if (startBoundary_) {
    bool ai = a[1] >= first_ + 1, bi = b[1] >= first_ + 1;
    if (ai != bi) return ai;
  }
  if (endBoundary_) {
    bool ai = a[2] <= last_ + 2, bi = b[2] <= last_ + 2;
    if (ai != bi) return ai;
  }
  if (scoreFirst_) {
    if (a[0] != b[0]) return a[0] > b[0];
    if (a[1] != b[1]) return a[1] < b[1];
  } else {
    if (a[1] != b[1]) return a[1] < b[1];
    if (counterUsed_ && a[0] != b[0]) return a[0] > b[0];
  }
  return a[2] > b[2];
}

void Run::Complete(const int32_t* a) {
  if (a[1] < first_ + 1 || a[2] > last_ + 2) return;
  if (anchored_ && a[1] != first_ + 1) return;
  if (exact_ && a[2] != last_ + 2) return;
  if (Dropped(a)) return;
  if (!completed_ || Higher(a, m_.result)) Copy(m_.result, a);
  completed_ = true;
}

void Run::Carry(int32_t t, const int32_t* a) {
  if (t == kComplete) return Complete(a);
  if (t < 0 || Dropped(a)) return;
  int32_t* slot = m_.regs[next_] + int64_t{t} * r_;
  if (m_.carried[next_][t] != generation_ + 1) {
    m_.carried[next_][t] = generation_ + 1;
    m_.bits[next_][t >> 6] |= uint64_t{1} << (t & 63);
    Copy(slot, a);
  } else if (Higher(a, slot)) {
    Copy(slot, a);
  }
}

int32_t Run::CaptureNumber(int32_t start, int32_t end) const {
  // Backwards the registers hold mirrored positions.
  if (backward_ && start > 0) {
    int32_t s = length_ + 2 - end;
    end = length_ + 2 - start;
    start = s;
  }
  CapturedText c = Captured(h_, text_, length_, start, end);
  int32_t used = 0, value = 0;
  return ParseInteger(c.text, c.length, 1, &used, &value) == ParsedNumber ? value : 0;
}

bool Run::Count(int32_t op, int32_t arg1, int32_t arg2, int32_t* a) const {
  int32_t base = CounterBaseOf(op);
  int32_t target = base == DefaultConstant ? 0 : arg2;
  int64_t v = base == CounterOperand ? a[arg1] : base == CaptureOperand ? CaptureNumber(a[arg1], a[arg1 + 1]) : arg1;
  int64_t c = a[target];
  switch (CounterOpOf(op)) {
    case OpAdd: c += v; break;
    case OpSubtract: c -= v; break;
    case OpMultiply: c *= v; break;
    case OpDivide:
      if (v == 0) return false;
      c /= v;
      break;
    case OpDivideInto:
      if (c == 0) return false;
      c = v / c;
      break;
    case OpAssign: c = v; break;
    case OpGreater: return c > v;
    default: return true;
  }
  // A counter that would leave 32 bits ends the attempt.
  if (c < INT32_MIN || c > INT32_MAX) return false;
  a[target] = static_cast<int32_t>(c);
  return true;
}

bool Run::Act(int32_t t, int32_t* a, int32_t pos) const {
  int32_t op = m_.op[t], arg = m_.arg1[t];
  switch (op) {
    case TokNoop:
      return true;
    case OpSaveIfUnset:
    case OpSave:
      if (op == OpSaveIfUnset && a[arg] > 0) return true;
      // A counter takes the real position; captures are mirrored back after the match.
      a[arg] = backward_ && m_.counterRegister[arg] ? length_ - pos + 1 : pos + 1;
      return true;
    case TokPosition: {
      int64_t at = backward_ ? int64_t{length_} - pos : pos;
      return arg > 0 ? at == int64_t{arg} - 1 : at == int64_t{length_} + arg;
    }
    default:
      return IsCounterCode(op) ? Count(op, arg, m_.arg2[t], a) : true;
  }
}

bool Run::Match() {
  if (m_.generation > INT32_MAX - length_ - 8) {
    std::memset(m_.carried[0], 0, static_cast<size_t>(m_.count + 1) * 4);
    std::memset(m_.carried[1], 0, static_cast<size_t>(m_.count + 1) * 4);
    std::memset(m_.produced, 0, static_cast<size_t>(m_.count + 1) * 4);
    m_.generation = 0;
  }
  generation_ = ++m_.generation;
  std::memset(m_.bits[0], 0, static_cast<size_t>(m_.words) * 8);
  std::memset(m_.bits[1], 0, static_cast<size_t>(m_.words) * 8);
  Copy(m_.result, m_.initial);
  int32_t current = 0;
  next_ = 0;
  --generation_;
  // The seeds enter the first position's list as if carried into it.
  Carry(m_.seed, m_.initial);
  if (!anchored_ || startBoundary_) Carry(m_.skip, m_.initial);
  ++generation_;

  for (int32_t pos = scanFirst_;; ++pos) {
    bool end = pos > scanLast_;
    uint8_t c = end ? 0 : At(pos);
    next_ = current ^ 1;
    uint64_t* bits = m_.bits[current];
    int32_t* regs = m_.regs[current];
    bool alive = false;
    for (int32_t w = 0; w < m_.words; ++w) {
      while (uint64_t word = bits[w]) {
        bits[w] = word & (word - 1);
        int32_t t = w * 64 + __builtin_ctzll(word);
        int32_t* mine = regs + int64_t{t} * r_;
        const int32_t* best = nullptr;
        for (int32_t k = m_.predStart[t]; k < m_.predStart[t + 1]; ++k) {
          int32_t p = m_.preds[k];
          if (m_.produced[p] != generation_) continue;
          const int32_t* candidate = regs + int64_t{p} * r_;
          if (!Dropped(candidate) && (!best || Higher(candidate, best))) best = candidate;
        }
        if (m_.carried[current][t] == generation_ && !Dropped(mine) && (!best || Higher(mine, best))) best = mine;
        if (!best) continue;
        if (best != mine) Copy(mine, best);
        if (IsConsuming(m_.op[t])) {
          if (end || !Accepts(h_, m_, t, c, upcase_)) continue;
          Carry(m_.next1[t], mine);
          Carry(m_.next2[t], mine);
          alive = true;
          continue;
        }
        if (!Act(t, mine, pos)) continue;
        m_.produced[t] = generation_;
        int32_t n1 = m_.next1[t], n2 = m_.next2[t];
        if (n1 >= 0) {
          bits[n1 >> 6] |= uint64_t{1} << (n1 & 63);
        } else if (n1 == kComplete) {
          Complete(mine);
        }
        if (n2 >= 0) {
          bits[n2 >> 6] |= uint64_t{1} << (n2 & 63);
        } else if (n2 == kComplete) {
          Complete(mine);
        }
      }
    }
    if (end || !alive) break;
    current = next_;
    ++generation_;
  }
  m_.generation = generation_ + 1;

  int32_t* result = m_.result;
  if (!completed_ || result[1] == kUnsetStart || result[2] == kUnsetEnd) {
    result[1] = result[2] = 0;
    return false;
  }
  if (backward_) {
    for (int32_t i = 0; i < h_->symbolCount; ++i) {
      const ZrxSymbol& s = h_->symbols[i];
      int32_t* reg = result + s.firstRegister;
      // Unset captures and NAME='text' literals hold no positions.
      if (s.kind != ZrxCapture || reg[0] <= 0) continue;
      int32_t start = length_ + 2 - reg[1];
      reg[1] = length_ + 2 - reg[0];
      reg[0] = start;
    }
  }
  return true;
}

// The names' registers as they start; out of line, as few patterns have names.
[[gnu::noinline]] void ClearNames(ZrxPattern* h) {
  const ZrxMachine& m = *h->machine;
  std::memcpy(m.result + 3, m.initial + 3, static_cast<size_t>(m.registers - 3) * 4);
}

// Kept out of line: the automaton's callers need not make room for it.
[[gnu::noinline]] bool MatchWithRegisters(ZrxPattern* h, const char* text, int32_t length, int32_t first,
                                          int32_t last, bool span = false) {
  Run run(h, text, length, first, last, span);
  return run.Match();
}

// The names' registers after the automaton decided on the whole range: the machine fills
// them for a match.
[[gnu::noinline]] int32_t Names(ZrxPattern* h, const char* text, int32_t length, int32_t first, int32_t last,
                                int32_t matched) {
  if (!matched) return ClearNames(h), 0;
  return MatchWithRegisters(h, text, length, first, last) ? 1 : 0;
}

// The registers after no match, as the machine leaves them.
void NoMatch(ZrxPattern* h) {
  int32_t* r = h->registerSets;
  r[0] = r[1] = r[2] = 0;
  if (h->registerCount > 3) ClearNames(h);
}

// The registers of a match the automata found: the machine runs on its span only when
// the pattern has names whose registers it must fill.
bool Found(ZrxPattern* h, const char* text, int32_t length, int32_t start, int32_t end) {
  if (h->registerCount > 3) return MatchWithRegisters(h, text, length, start, end - 1, true);
  int32_t* r = h->registerSets;
  r[0] = 0;
  // Backwards the positions are mirrored back.
  r[1] = h->backward ? length + 1 - end : start + 1;
  r[2] = h->backward ? length + 1 - start : end + 1;
  return true;
}

bool EqualAt(const ZrxPattern* h, const char* text, int64_t place, const uint8_t* upcase) {
  const auto* lit = reinterpret_cast<const uint8_t*>(h->optimiserLiteral);
  const auto* at = reinterpret_cast<const uint8_t*>(text + place - 1);
  if (h->literalExactCase) return std::memcmp(at, lit, static_cast<size_t>(h->literalLength)) == 0;
  for (int32_t i = 0; i < h->literalLength; ++i)
    if (at[i] != lit[i] && upcase[at[i]] != lit[i]) return false;
  return true;
}

bool BoundariesHold(const ZrxPattern* h, const char* text, int64_t length, int64_t place) {
  const uint8_t* word = kBuiltinClasses[ClassWord];
  if (h->literalStartBoundary && place > 1 && InSet(word, static_cast<uint8_t>(text[place - 2]))) return false;
  int64_t after = place + h->literalLength;
  if (h->literalEndBoundary && after <= length && InSet(word, static_cast<uint8_t>(text[after - 1]))) return false;
  return true;
}

// Whether the match must begin at the range's start as far as the literal is concerned.
bool Anchored(const ZrxPattern* h) {
  return (h->anchored || h->exact) && !h->startMarkPresent && !h->endMarkPresent;
}
// Whether the fast path knows where its literal must stand.
bool LiteralPlaced(const ZrxPattern* h) { return Anchored(h) || h->literalPositioned; }

// The finder of the fast path's literal: each byte, or each letter in either case.
int32_t MakeLiteralFinder(ZrxPattern* h) {
  struct LiteralFinder {
    ZrxFinder finder;
    uint8_t sets[kEdgeSets][32];
  };
  auto* block = static_cast<LiteralFinder*>(Allocate(h, sizeof(LiteralFinder), kPoolFlagsZeroed));
  if (!block) return -1;
  ZrxFinder* f = &block->finder;
  uint8_t (*sets)[32] = block->sets;
  const uint8_t* upcase = Context()->upcaseTable;
  const int32_t n = std::min(h->literalLength, kEdgeSets);
  for (int32_t i = 0; i < n; ++i) {
    const auto wanted = static_cast<uint8_t>(h->optimiserLiteral[i]);
    AddToSet(sets[i], wanted);
    if (!h->literalExactCase)
      for (int32_t c = 0; c < 256; ++c)
        if (upcase[c] == wanted) AddToSet(sets[i], static_cast<uint8_t>(c));
  }
  MakeFinder(sets, n, h->literalLength, true, f);
  h->literalFinder = f;
  return 0;
}

}  // namespace

int32_t zrxwork(ZrxPattern* h) {
  int32_t result = 0;
  if (h->simpleLiteral) {
    int32_t r = h->registerCount > 3 ? h->registerCount : 3;
    h->registerSets = static_cast<int32_t*>(Allocate(h, int64_t{r} * 4, kPoolFlagsZeroed));
    h->exportSnapshot = static_cast<int32_t*>(Allocate(h, int64_t{r} * 4, kPoolFlagsZeroed));
    if (!h->registerSets || !h->exportSnapshot) result = -1;
  } else {
    result = MachineBuilder(h).Build();
    if (result == 0) result = BuildAutomaton(h);
  }
  // The fast path looks for its literal where the literal has no fixed place and the
  // automaton does not check it.
  if (result == 0 && h->literalLength > 0 && !LiteralPlaced(h) && !h->backward &&
      (h->simpleLiteral || !h->machine->automaton))
    result = MakeLiteralFinder(h);
  if (result == 0 && HostErrorPending()) result = -1;
  return result;
}

int32_t zrxfind(ZrxPattern* h, const char* text, int32_t length, int32_t start, int32_t end) {
  const int64_t n = h->literalLength;
  if (h->endMarkPresent) end = length;
  if (h->startMarkPresent || start < 1) start = 1;
  const uint8_t* upcase = Context()->upcaseTable;
  auto fits = [&](int64_t place) { return place >= start && place + n - 1 <= end; };
  auto found = [&](int64_t place) {
    return fits(place) && EqualAt(h, text, place, upcase) && BoundariesHold(h, text, length, place);
  };
  int64_t place = -1;
  bool anchored = Anchored(h);
  // A whole range that the literal alone must fill: its length decides first.
  if (anchored && h->exact && h->simpleLiteral && int64_t{end} - start + 1 != n) return -1;
  if (LiteralPlaced(h)) {
    int64_t fixed = h->literalPosition < 0 ? int64_t{h->literalPosition} + 1 + length : h->literalPosition;
    if (anchored) {
      // Backwards the match begins at the end position.
      int64_t wanted = h->backward ? int64_t{end} - n + 1 : start;
      if (h->literalPositioned && fixed != wanted) return -1;
      fixed = wanted;
    }
    if (!found(fixed)) return -1;
    if (h->exact && h->simpleLiteral && (h->backward ? fixed != start : fixed + n - 1 != end)) return -1;
    place = fixed;
  } else if (h->backward) {
    for (int64_t p = int64_t{end} - n + 1; p >= start && place < 0; --p)
      if (found(p)) place = p;
  } else if (!h->literalFinder) {
    // Made only where the automaton does not check the literal.
    for (int64_t p = start; p + n - 1 <= end && place < 0; ++p)
      if (found(p)) place = p;
  } else {
    // The finder passes only places where the literal's first bytes stand, and fits.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (int64_t p = start - 1; place < 0; ++p) {
      p = FindNext(*h->literalFinder, bytes, p, end);
      if (p < 0) break;
      if (found(p + 1)) place = p + 1;
    }
  }
  if (place < 0) return -1;
  if (!h->simpleLiteral) return 0;
  h->registerSets[0] = 0;
  h->registerSets[1] = static_cast<int32_t>(place);
  h->registerSets[2] = static_cast<int32_t>(place + n);
  return 1;
}

void zrxreverse(char* text, int32_t length) {
  if (!text) return;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text) & 0x7fffffff);
  std::reverse(text, text + length);
}

}  // namespace zrx

using namespace zrx;

int32_t zrxmatch(ZrxPattern* h, const char* text, int32_t length, int32_t start, int32_t end) {
  if (h == nullptr || std::memcmp(h->tag, "ZRX ", 4) != 0 || !h->compiled) return 0;
  size_t measured = length >= 0 ? static_cast<size_t>(length) : text ? std::strlen(text) : 0;
  if (text == nullptr) measured = 0;
  // Registers hold positions past the end: leave them room.
  if (measured > static_cast<size_t>(INT32_MAX) - 8) return 0;
  const int32_t len = static_cast<int32_t>(measured);
  int64_t last = end < 0 ? std::max<int64_t>(int64_t{len} + end + 1, 0) : std::min<int64_t>(end, len);
  int32_t first = start < 1 ? 1 : start;
  h->subjectLength = len;

  int32_t result = 0;
  const ZrxMachine* m = h->machine;
  const ZrxAutomaton* automaton = m ? m->automaton : nullptr;
  // The automaton checks a literal that does not decide alone itself.
  bool literal = h->literalLength > 0 && (h->simpleLiteral || !automaton);
  int32_t fast = literal ? zrxfind(h, text, len, first, static_cast<int32_t>(last)) : 0;
  if (fast == 1) {
    result = 1;
  } else if (fast == 0) {
    int32_t a = first - 1, b = static_cast<int32_t>(last) - 1;
    if (h->backward) {
      int32_t mirrored = len - 1 - b;
      b = static_cast<int32_t>(std::max<int64_t>(int64_t{len} - 1 - a, INT32_MIN));
      a = mirrored;
    }
    int32_t whole = automaton && automaton->mode == ZrxAutomaton::kWhole ? MatchesWhole(h, text, len, a, b) : -1;
    if (whole >= 0) {
      result = whole;
      // The match is the whole range.
      h->registerSets[0] = 0;
      h->registerSets[1] = result ? first : 0;
      h->registerSets[2] = result ? static_cast<int32_t>(last) + 1 : 0;
      if (h->registerCount > 3) result = Names(h, text, len, a, b, result);
    } else if (automaton && automaton->mode != ZrxAutomaton::kWhole) {
      int32_t s = 0, e = 0;
      int32_t found = Search(h, text, len, a, b, &s, &e);
      if (found < 0) {
        result = MatchWithRegisters(h, text, len, a, b) ? 1 : 0;
      } else if (found == 0) {
        NoMatch(h);
      } else {
        result = Found(h, text, len, s, e) ? 1 : 0;
      }
    } else {
      result = MatchWithRegisters(h, text, len, a, b) ? 1 : 0;
    }
  } else if (h->registerSets) {
    h->registerSets[1] = h->registerSets[2] = 0;
  }
  if (result != 0 && h->exportSwitch) {
    int32_t exported = zrxexpo(h, text, 0);
    if (exported < 0) result = exported;
  }
  return result;
}

}  // namespace zolzu2
