// zrxpar: reads the token stream by recursive descent and builds the pattern's machine,
// one fragment per item, in the manner of a Thompson construction.  Predefined patterns
// are token programs read in place of their token.
#include <algorithm>
#include <cstring>

#include "module/host_calls.h"
#include "zrx/engine.h"

namespace zolzu2::zrx {

namespace {

// As a state's op this takes the constant as its first operand and the register as its second.
constexpr int32_t kAssign = NamedConstant - OpAssign;  // target register := constant

// ":" any string.
constexpr int32_t kAnyStringProgram[] = {TokAny, TokStar, TokEnd};
// "-" one less on the default counter.
constexpr int32_t kDecrementProgram[] = {DefaultConstant - OpAdd, -1, TokEnd};
// $p: a character that is no word character, or the text's start; then the start mark.
constexpr int32_t kWordStartProgram[] = {TokOpen, TokNotClass, ClassWord, TokAlternative, TokPosition, 1,
                                         TokClose, TokStartMark, TokEnd};
// $s: the end mark; then a character that is no word character, or the text's end.
constexpr int32_t kWordEndProgram[] = {TokEndMark, TokOpen, TokNotClass, ClassWord, TokAlternative,
                                       TokPosition, 0, TokClose, TokEnd};
// $q: pieces 'x...' in a row, or pieces "x..." in a row (a doubled quote inside).
constexpr int32_t kQuotedProgram[] = {
    TokOpen,
    TokOpen, TokClass, ClassApostrophe, TokNotClass, ClassApostrophe, TokStar, TokClass, ClassApostrophe, TokClose,
    TokPlus, TokAlternative,
    TokOpen, TokClass, ClassQuote, TokNotClass, ClassQuote, TokStar, TokClass, ClassQuote, TokClose, TokPlus,
    TokClose, TokEnd};
// $f: digits with an optional point, or optional digits, a point and digits; then an
// optional exponent D or E, an optional sign and digits.
constexpr int32_t kNumberProgram[] = {
    TokOpen,
    TokOpen, TokClass, ClassDigit, TokPlus, TokOptional, '.', TokCloseOptional, TokAlternative,
    TokClass, ClassDigit, TokStar, '.', TokClass, ClassDigit, TokPlus, TokClose,
    TokOptional, TokOpen, -'D', TokAlternative, -'E', TokClose,
    TokOptional, '+', TokAlternative, '-', TokCloseOptional, TokClass, ClassDigit, TokPlus, TokCloseOptional,
    TokClose, TokEnd};
// $n: a name character, then up to seven word characters.
constexpr int32_t kNameProgram[] = {
    TokOpen, TokClass, ClassNameStart,
    TokOptional, TokClass, ClassWord, TokOptional, TokClass, ClassWord, TokOptional, TokClass, ClassWord,
    TokOptional, TokClass, ClassWord, TokOptional, TokClass, ClassWord, TokOptional, TokClass, ClassWord,
    TokOptional, TokClass, ClassWord,
    TokCloseOptional, TokCloseOptional, TokCloseOptional, TokCloseOptional, TokCloseOptional, TokCloseOptional,
    TokCloseOptional, TokClose, TokEnd};

// A piece of the machine with one way in and one way out. The end's out1 stays open until
// something is linked on, and a second Link from the same end replaces the first. States are held
// by index, not by pointer, because State may move the array.
struct Fragment {
  int32_t start;
  int32_t end;  // the state whose out1 leads on
  bool consumes;  // every path through it consumes a character
};

// Alternatives joined one by one into right-nested splits, each with its join.
struct Alternation {
  // What the caller receives: it runs from the first split to the first join, while the tail is
  // the newest alternative, which the next one pairs up with. The split and join indexes stay -1
  // until a second alternative arrives.
  Fragment whole{};
  Fragment tail{};
  int32_t tailSplit = -1;
  int32_t tailJoin = -1;
  bool started = false;
};

// The grammar methods return true with their fragment filled in, or false once Fail has been
// called or memory_ set. A false return ends the whole parse, so nothing is rolled back on the way
// out.
class Parser {
 public:
  explicit Parser(ZrxPattern* h) : h_(h) {}
  int32_t Run();

 private:
  int32_t Peek();
  void Advance() { ++*cursor(); }
  // The element after a token: an operand, read as it stands.
  int32_t Take();
  int32_t Position() const;
  bool Error(int32_t error) { return Fail(h_, error, Position()); }
  // Lets Advance and Take work alike on the stream and on a program. Peek does the switching
  // between the two, so it has to run before an Advance.
  int32_t* cursor() { return program_ ? &programPos_ : &pos_; }

  bool Expression(Fragment* f);
  bool Sequence(Fragment* f);
  bool Factor(Fragment* f);
  bool Item(Fragment* f);
  bool Closed(int32_t closer, int32_t error);
  bool Capture(int32_t reg, Fragment* f);
  bool CounterAlternatives(int32_t reg, Fragment* f);
  bool Mark(int32_t token, Fragment* f);
  bool AddAlternative(Alternation& a, const Fragment& x);
  bool EnterProgram(int32_t token);

  int32_t State(int32_t op, int32_t out1 = -1, int32_t out2 = -1);
  bool Single(int32_t op, int32_t a, int32_t b, bool operands, Fragment* f);
  void Link(int32_t from, int32_t to) { h_->states[from].out1 = to; }
  void Chain(Fragment& f, const Fragment& g);

  ZrxPattern* h_;
  int32_t pos_ = 0;
  const int32_t* program_ = nullptr;
  int32_t programPos_ = 0;
  int32_t programToken_ = 0;  // stream index of the token the program stands for
  int32_t resume_ = 0;
  int32_t captures_ = 0;
  int32_t nesting_ = 0;
  int32_t count_ = 0;  // states made
  bool memory_ = false;
};

// No test for programs or TokEnd here: an operand may hold a value that would mean something else
// as a token, such as the -1 in kDecrementProgram.
int32_t Parser::Take() {
  int32_t* c = cursor();
  int32_t v = program_ ? program_[*c] : h_->tokens[*c];
  ++*c;
  return v;
}

// Callers see plain tokens only: a finished program is left and a token that stands for one is
// entered before anything is returned. TokAnyString at index 5 thus reads as TokAny, TokStar and
// then whatever stands at index 6. Without an Advance, a repeated call gives the same answer.
int32_t Parser::Peek() {
  for (;;) {
    if (program_) {
      if (program_[programPos_] != TokEnd) return program_[programPos_];
      program_ = nullptr;
      pos_ = resume_;
      continue;
    }
    int32_t t = h_->tokens[pos_];
    // Tested on the stream only, so a program cannot start another one. That also keeps
    // h_->expansion from being overwritten while it is still being read.
    if (t > TokAnyString) return t;
    if (!EnterProgram(t)) return TokUnknownProgram;
  }
}

// On failure nothing of the reading position has changed, so Position still names the offending
// token.
bool Parser::EnterProgram(int32_t token) {
  const int32_t* program = nullptr;
  int32_t operands = 0;
  switch (token) {
    case TokAnyString: program = kAnyStringProgram; break;
    case TokDecrement: program = kDecrementProgram; break;
    case TokWordStart: program = kWordStartProgram; break;
    case TokWordEnd: program = kWordEndProgram; break;
    case TokQuoted: program = kQuotedProgram; break;
    case TokNumber: program = kNumberProgram; break;
    case TokName: program = kNameProgram; break;
    case TokBrackets: {
      int32_t kind = h_->tokens[pos_ + 1], levels = h_->tokens[pos_ + 2];
      // The program takes 6 * levels - 1 elements to open, 4 * levels to close and a TokEnd: 10
      // for one level, 20 for two. The check comes before the first write to the buffer.
      if (kind < 0 || kind > 3 || levels < 1 || 10 * levels + 1 > h_->expansionSize) return false;
      // Each level allows a nested group in place of a character.
      int32_t* out = h_->expansion;
      int32_t n = 0;
      for (int32_t i = 0; i < levels; ++i) {
        for (int32_t t : {int32_t{TokOpen}, int32_t{kBracketOpeners[kind]}, int32_t{TokOpen}, int32_t{TokNotClass},
                          ClassParens + kind, int32_t{TokAlternative}})
          out[n++] = t;
      }
      // The innermost level has no group to nest, so its last TokAlternative is dropped; otherwise
      // an alternative without an item would follow.
      --n;
      for (int32_t i = 0; i < levels; ++i)
        for (int32_t t : {int32_t{TokClose}, int32_t{TokStar}, int32_t{kBracketClosers[kind]}, int32_t{TokClose}})
          out[n++] = t;
      out[n] = TokEnd;
      program = out;
      operands = 2;
      break;
    }
    default:
      return false;
  }
  programToken_ = pos_;
  // TokBrackets at index 5 resumes at 8, past its kind and levels; the other tokens have no
  // operands and resume at 6.
  resume_ = pos_ + 1 + operands;
  program_ = program;
  programPos_ = 0;
  return true;
}

// Elements of a program have no position of their own, so errors inside one are reported at the
// token it stands for.
int32_t Parser::Position() const { return h_->tokenPositions[program_ ? programToken_ : pos_]; }

// Returns the new state's index, or -1 with the cause already noted, so callers only pass the
// failure on. Any pointer or reference into h_->states is stale after this call.
int32_t Parser::State(int32_t op, int32_t out1, int32_t out2) {
  if (count_ == h_->stateCapacity) {
    if (count_ >= kMaxMachineStates) {
      Error(ErrNoMemory);
      return -1;
    }
    // Doubles the room, 16 to 32 for example. Taking the minimum with half the limit first keeps
    // the result within kMaxMachineStates.
    int32_t capacity = std::min(h_->stateCapacity, kMaxMachineStates / 2) * 2;
    constexpr int64_t kBytes = sizeof(ZrxState);
    auto* grown = static_cast<ZrxState*>(Grow(h_, h_->states, h_->stateCapacity * kBytes, capacity * kBytes));
    if (!grown) {
      memory_ = true;
      return -1;
    }
    h_->states = grown;
    h_->stateCapacity = capacity;
  }
  h_->states[count_] = ZrxState{op, out1, out2};
  return count_++;
}

// Operands sit in a second state right behind the first, a in out1 and b in out2. The two must
// stay neighbours: zrxopt reads an operand at s + 1, and skips OpOperands states because their
// fields are numbers, not targets. The fragment itself names only the first state.
bool Parser::Single(int32_t op, int32_t a, int32_t b, bool operands, Fragment* f) {
  int32_t s = State(op);
  if (s < 0 || (operands && State(OpOperands, a, b) < 0)) return false;
  *f = Fragment{s, s, IsConsuming(op)};
  return true;
}

void Parser::Chain(Fragment& f, const Fragment& g) {
  // Backwards the machine reads the pattern from its end.
  if (h_->backward) {
    // For A then B, B's end leads to A's start and the fragment now begins at B, so each later
    // item goes in front of those before it.
    Link(g.end, f.start);
    f = Fragment{g.start, f.end, f.consumes || g.consumes};
  } else {
    Link(f.end, g.start);
    f = Fragment{f.start, g.end, f.consumes || g.consumes};
  }
}

// Traced for A|B|C: A is taken as it is; B adds split1 (A or B) and join1; C adds split2 (B or C)
// and join2, split1's second way turns from B to split2, and join2 leads to join1. The whole still
// runs from split1 to join1, and consumes only if all three do.
bool Parser::AddAlternative(Alternation& a, const Fragment& x) {
  if (!a.started) {
    a.whole = a.tail = x;
    a.started = true;
    return true;
  }
  int32_t split = State(TokNoop, a.tail.start, x.start);
  int32_t join = State(TokNoop);
  if (split < 0 || join < 0) return false;
  // From the third alternative on, this moves the previous one's exit away from the older join to
  // the new one.
  Link(a.tail.end, join);
  Link(x.end, join);
  if (a.tailSplit < 0) {
    a.whole = Fragment{split, join, a.whole.consumes && x.consumes};
  } else {
    h_->states[a.tailSplit].out2 = split;
    Link(join, a.tailJoin);
    a.whole.consumes = a.whole.consumes && x.consumes;
  }
  a.tailSplit = split;
  a.tailJoin = join;
  a.tail = x;
  return true;
}

bool Parser::Expression(Fragment* f) {
  // Bounds the recursion, since groups, optionals and captures come back here. The count is
  // lowered on success only, as a failure ends the parse.
  if (++nesting_ > kMaxNesting) return Error(ErrBadCharacter);
  Alternation a;
  for (;;) {
    Fragment x{};
    if (!Sequence(&x) || !AddAlternative(a, x)) return false;
    if (Peek() != TokAlternative) break;
    Advance();
  }
  --nesting_;
  *f = a.whole;
  return true;
}

bool Parser::Sequence(Fragment* f) {
  // The first item is required, so an empty group or alternative is an error.
  if (!Factor(f)) return false;
  for (;;) {
    int32_t t = Peek();
    // These tokens end the sequence unread and the caller decides whether they fit.
    // TokUnknownProgram is passed on to Factor instead of being taken for such an end.
    if (t <= -10100 && t != TokUnknownProgram) return true;
    Fragment g{};
    if (!Factor(&g)) return false;
    Chain(*f, g);
  }
}

bool Parser::Factor(Fragment* f) {
  if (!Item(f)) return false;
  for (int32_t t = Peek(); t == TokStar || t == TokPlus; t = Peek()) {
    // A loop over an item that can match nothing would never end.
    if (!f->consumes) return Error(ErrEmptyRepeat);
    // The loop state chooses between another pass and the exit. A star enters at the loop, so zero
    // passes are possible; a plus enters at the item and meets the loop after one pass. A starred
    // item no longer counts as consuming, so a second repeat on it is refused, while one after a
    // plus is accepted.
    int32_t loop = State(TokNoop, f->start);
    int32_t exit = State(TokNoop);
    if (loop < 0 || exit < 0) return false;
    h_->states[loop].out2 = exit;
    Link(f->end, loop);
    *f = t == TokStar ? Fragment{loop, exit, false} : Fragment{f->start, exit, true};
    Advance();
  }
  return true;
}

bool Parser::Closed(int32_t closer, int32_t error) {
  int32_t t = Peek();
  if (t == closer) {
    Advance();
    return true;
  }
  // The token has not been passed, so the error points at what stands in the closer's place.
  return Error(t == TokComma ? ErrStrayComma : error);
}

// A capture owns two registers: reg is written on entry and reg + 1 on exit. Each save is followed
// at once by its operand state, before the body adds states of its own.
bool Parser::Capture(int32_t reg, Fragment* f) {
  // The first entry and the last exit count, whatever the direction.
  int32_t entry = State(OpSaveIfUnset);
  if (entry < 0 || State(OpOperands, reg, 0) < 0) return false;
  Fragment body{};
  if (!Expression(&body) || !Closed(TokCloseCapture, ErrCaptureNotClosed)) return false;
  int32_t exit = State(OpSave);
  if (exit < 0 || State(OpOperands, reg + 1, 0) < 0) return false;
  // Linked directly rather than with Chain, which would swap the order backwards and put the
  // exit's save before the body.
  Link(entry, body.start);
  Link(body.end, exit);
  *f = Fragment{entry, exit, body.consumes};
  return true;
}

bool Parser::CounterAlternatives(int32_t reg, Fragment* f) {
  Alternation a;
  // Alternatives are numbered from 1 in the order written, in both directions. Each is a full
  // Expression, so it may hold plain alternatives that share one number: with a|b,c the counter
  // gets 1 for a or b and 2 for c.
  for (int32_t k = 1;; ++k) {
    Fragment x{}, assign{};
    if (!Expression(&x) || !Single(kAssign, k, reg, true, &assign)) return false;
    // The number is assigned only once the alternative has been gone through.
    Link(x.end, assign.start);
    if (!AddAlternative(a, Fragment{x.start, assign.end, x.consumes})) return false;
    if (Peek() != TokComma) break;
    Advance();
  }
  if (!Closed(TokClose, ErrGroupNotClosed)) return false;
  *f = a.whole;
  return true;
}

// Forwards the start mark writes register 1 and the end mark register 2; backwards they change
// places. These are the registers Run saves itself when a mark is absent.
bool Parser::Mark(int32_t token, Fragment* f) {
  // Backwards the start mark ends the mirrored match and the end mark starts it.
  bool writesStart = (token == TokStartMark) != (h_->backward != 0);
  if (!Single(writesStart ? OpSave : OpSaveIfUnset, writesStart ? 1 : 2, 0, true, f)) return false;
  // The marks nearest the pattern's body in the machine's order.
  if (writesStart && h_->startBoundaryByDirection && (h_->backward || h_->startMarkState < 0))
    h_->startMarkState = f->start;
  // Among marks in one sequence, the latest in machine order is kept: the last one read forwards,
  // the first one read backwards.
  if (!writesStart && h_->endBoundaryByDirection && (!h_->backward || h_->endMarkState < 0))
    h_->endMarkState = f->start;
  return true;
}

bool Parser::Item(Fragment* f) {
  int32_t t = Peek();
  while (t == TokNoop) {
    Advance();
    t = Peek();
  }
  // Kept before the token and its operands are read, so later errors point at the item and not
  // behind it.
  int32_t at = Position();
  if (t == TokEnd) return Error(ErrUnexpectedEnd);
  if (t <= TokClose && t >= TokAlternative) return Error(ErrItemExpected);
  if (t == TokStar || t == TokPlus) return Error(ErrEmptyRepeat);
  if (t == TokComma) return Error(ErrStrayComma);
  Advance();
  switch (t) {
    case TokOpen:
      return Expression(f) && Closed(TokClose, ErrGroupNotClosed);
    case TokOptional: {
      Fragment x{};
      if (!Expression(&x) || !Closed(TokCloseOptional, ErrOptionalNotClosed)) return false;
      // The join is made first because the split needs its index: one way leads into the body, the
      // other past it.
      int32_t join = State(TokNoop);
      int32_t split = State(TokNoop, x.start, join);
      if (join < 0 || split < 0) return false;
      Link(x.end, join);
      *f = Fragment{split, join, false};
      return true;
    }
    case TokCapture: {
      char name[8];
      int32_t reg = 0;
      // Unnamed captures are numbered by captures_ and get a generated name, which must resolve to
      // a capture and not to a counter.
      if (!GeneratedName(h_, ++captures_, name)) return Fail(h_, ErrMissingName, at);
      int32_t kind = zrxsym(h_, name, 8, 0, &reg);
      if (kind == -2) return memory_ = true, false;
      if (kind == ZrxCounter) return Fail(h_, ErrCaptureIsCounter, at);
      if (kind != ZrxCapture) return Fail(h_, ErrMissingName, at);
      return Capture(reg, f);
    }
    case TokNamedCapture:
      return Capture(Take(), f);
    case TokCounterCapture:
    case TokCaptureOperand: {
      // The capture, then its number into the counter.
      int32_t code = t == TokCounterCapture ? CaptureOperand - OpAssign : Take();
      // The operands come in different orders: counter then capture after TokCounterCapture, but
      // code, capture and counter after TokCaptureOperand. The order of these reads therefore
      // matters.
      int32_t counter = t == TokCounterCapture ? Take() : 0;
      int32_t capture = Take();
      if (t == TokCaptureOperand) counter = Take();
      Fragment operation{};
      if (!Capture(capture, f) || !Single(code, capture, counter, true, &operation)) return false;
      // Runs behind the capture's exit in either direction, so both of its registers have been
      // passed by then.
      Link(f->end, operation.start);
      f->end = operation.end;
      return true;
    }
    case TokStartMark:
    case TokEndMark:
      return Mark(t, f);
    case TokAssignText: {
      // Declarators are evaluated from left to right, which matches the order in the stream.
      int32_t start = Take(), end = Take(), reg = Take();
      Fragment second{};
      if (!Single(kAssign, start, reg, true, f) || !Single(kAssign, end, reg + 1, true, &second)) return false;
      Link(f->end, second.start);
      f->end = second.end;
      return true;
    }
    case TokCounterAlternatives:
      return CounterAlternatives(Take(), f);
    default:
      break;
  }
  // Both operands are read before any check, and a missing second one becomes 0.
  if (IsValidOperandState(t)) {
    int32_t a = Take();
    int32_t b = HasTwoOperands(t) ? Take() : 0;
    // The highest set number accepted is setCount - 2: with a setCount of 3, sets 0 and 1 pass.
    if ((t == TokSet || t == TokNotSet) && (a < 0 || a >= h_->setCount - 1)) return Fail(h_, ErrSetNumber, at);
    if ((t == TokClass || t == TokNotClass) && (a < 0 || a >= kBuiltinClassCount)) return Fail(h_, ErrBadCharacter, at);
    return Single(t, a, b, true, f);
  }
  if (IsCharCode(t) || IsLetterCode(t) || t == TokAny) return Single(t, 0, 0, false, f);
  return Fail(h_, ErrBadCharacter, at);
}

// Returns 0 on success, -1 when memory ran out and -3 for an error in the pattern.
int32_t Parser::Run() {
  h_->startBoundaryByDirection = h_->backward ? h_->optionS : h_->optionP;
  h_->endBoundaryByDirection = h_->backward ? h_->optionP : h_->optionS;
  bool startMarked = h_->backward ? h_->endMarkPresent : h_->startMarkPresent;
  bool endMarked = h_->backward ? h_->startMarkPresent : h_->endMarkPresent;
  h_->startMarkState = h_->endMarkState = -1;
  // Reserves the leading states, filled in below once the pattern's start is known. States 2 and 3
  // are needed only if no mark saves the start.
  count_ = startMarked ? 2 : 4;

  Fragment pattern{};
  bool ok = Expression(&pattern);
  if (ok) {
    int32_t t = Peek();
    if (t != TokEnd)
      ok = Error(t <= TokClose && t >= TokCloseCapture ? ErrStrayCloser : t == TokComma ? ErrStrayComma : ErrBadCharacter);
  }
  int32_t start = pattern.start;
  if (ok && !startMarked) {
    h_->states[2] = ZrxState{OpSave, pattern.start, -1};
    h_->states[3] = ZrxState{OpOperands, 1, 0};
    start = 2;
  }
  if (ok) {
    // States 0 and 1 let the match begin at any character: each leads either to the start or to
    // state 1, which takes one character and offers the same choice again. No fragment starts at
    // 0, so a link to 0 can serve as the way out.
    h_->states[0] = ZrxState{TokNoop, 1, start};
    h_->states[1] = ZrxState{TokAny, 1, start};
    // Points behind the implicit save, so that zrxopt's walk begins with the pattern itself;
    // afterPattern is where that walk stops.
    h_->firstState = pattern.start;
    h_->afterPattern = 0;
    if (!endMarked) {
      Fragment save{};
      ok = Single(OpSaveIfUnset, 2, 0, true, &save);
      if (ok) {
        Link(pattern.end, save.start);
        Link(save.end, 0);
        h_->afterPattern = save.start;
      }
    } else {
      Link(pattern.end, 0);
    }
  }
  h_->stateCount = count_;
  // Comes before the pattern result, since a failed allocation also leaves ok false.
  if (memory_) return -1;
  return ok ? 0 : -3;
}

}  // namespace

// Needs the token stream, its positions and the direction and mark fields set beforehand. The
// states it allocates belong to h, also when parsing fails.
int32_t zrxpar(ZrxPattern* h) {
  if (!h->allocator) return -1;
  h->programs[0] = kAnyStringProgram;
  h->programs[1] = kDecrementProgram;
  h->programs[2] = kWordStartProgram;
  h->programs[3] = kWordEndProgram;
  h->programs[4] = kQuotedProgram;
  h->programs[5] = kNumberProgram;
  h->programs[6] = kNameProgram;
  h->currentProgram = nullptr;
  // An existing buffer is kept and used again.
  if (h->expansionSize > 0 && !h->expansion)
    h->expansion = static_cast<int32_t*>(Allocate(h, int64_t{h->expansionSize} * 4));
  // The incoming stateCount serves as a size estimate; the floor of 16 leaves room for the states
  // that Run reserves.
  h->stateCapacity = h->stateCount > 16 ? h->stateCount : 16;
  h->states = static_cast<ZrxState*>(Allocate(h, int64_t{h->stateCapacity} * sizeof(ZrxState)));
  if (HostErrorPending() || !h->states || (h->expansionSize > 0 && !h->expansion)) return -1;
  Parser parser(h);
  return parser.Run();
}

}  // namespace zolzu2::zrx
