// zrxlex: turns the pattern text into the token stream, builds the pattern's sets,
// collects NAME='text' literals and enters every name into the symbol table.
#include "zrx/lexer.h"

#include <algorithm>
#include <cstring>

#include "module/host_calls.h"
#include "module/text.h"

namespace zolzu2::zrx {

namespace {

// Ranges inside a set run over this order.
constexpr char kOrderedAlphabet[] = ".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";

// The index of a letter becomes the operand of TokClass, so the order must follow BuiltinClass:
// 'd' is 1, ClassDigit, and 'w' is 6, ClassSpace.
constexpr char kClassLetters[] = "adilcuw";
// Dollar subtracts a letter's index from TokWordStart, so this order is tied to the token codes,
// and the weights below to the same index: 'q' is 2, giving -10125, TokQuoted, and weight 16.
constexpr char kPredefinedLetters[] = "psqfn";
constexpr int32_t kPredefinedWeights[] = {8, 8, 16, 31, 30};
constexpr char kEscapeLetters[] = "bfnrtv";
constexpr char kEscapeCodes[] = {8, 12, 10, 13, 9, 11};

bool IsOpener(int32_t token) {
  return token == TokOpen || token == TokOptional || token == TokCapture || token == TokNamedCapture ||
         token == TokCounterAlternatives || token == TokCounterCapture || token == TokCaptureOperand;
}

// strchr also finds the terminator, so a zero character is turned away first; otherwise it would
// get the index just past the last letter, such as 7 in kCounterOps, and pass for an operation.
int32_t IndexIn(const char* letters, char c) {
  const char* p = c ? std::strchr(letters, c) : nullptr;
  return p ? static_cast<int32_t>(p - letters) : -1;
}

}  // namespace

Lexer::Lexer(ZrxPattern* h, const Name8* names)
    : h_(h),
      names_(names),
      p_(h->pattern),
      n_(h->patternLength),
      upcase_(Context()->upcaseTable),
      lowcase_(Context()->lowcaseTable),
      classes_(Context()->charClassTable) {}

// The table marks letters and digits together, hence the digits are taken out by hand.
bool Lexer::IsLetter(uint8_t c) const { return (classes_[c] & CharClassAlnum) != 0 && !(c >= '0' && c <= '9'); }

int32_t Lexer::SkipBlanks(int32_t j) const {
  while (j < n_ && p_[j] == ' ') ++j;
  return j;
}

// Appends a token or an operand with its pattern position; both arrays share one index and one
// capacity. A false answer has to end the lexing, as operands would otherwise follow the wrong
// token.
bool Lexer::Emit(int32_t token, int32_t at) {
  if (stepDepth_ >= kMaxNesting) return Fail(h_, ErrBadCharacter, at);
  if (h_->tokenCount == h_->tokenCapacity) {
    int32_t capacity = h_->tokenCapacity * 2;
    const int64_t before = int64_t{h_->tokenCapacity} * 4, after = int64_t{capacity} * 4;
    auto* tokens = static_cast<int32_t*>(Grow(h_, h_->tokens, before, after));
    if (!tokens) return NoMemory();
    // Each new block is stored as soon as it exists, and the capacity goes up only after both have
    // grown. If the second one fails, the handle still describes two usable arrays of the old
    // size.
    h_->tokens = tokens;
    auto* positions = static_cast<int32_t*>(Grow(h_, h_->tokenPositions, before, after));
    if (!positions) return NoMemory();
    h_->tokenPositions = positions;
    h_->tokenCapacity = capacity;
  }
  h_->tokens[h_->tokenCount] = token;
  h_->tokenPositions[h_->tokenCount++] = at;
  return true;
}

// Skips blanks and answers the span of a name, or an empty span where none starts. With special
// set, a lone "#" or "=" counts as a name, but not when a word character follows: "=)" gives "=",
// while "=A" gives an empty span.
Lexer::Span Lexer::ReadName(int32_t j, bool special) const {
  j = SkipBlanks(j);
  if (j >= n_) return {j, j};
  uint8_t c = static_cast<uint8_t>(p_[j]);
  if (special && (c == '#' || c == '=') && !(j + 1 < n_ && IsWordChar(static_cast<uint8_t>(p_[j + 1]))))
    return {j, j + 1};
  if (!IsWordStart(c)) return {j, j};
  int32_t e = j;
  while (e < n_ && IsWordChar(static_cast<uint8_t>(p_[e]))) ++e;
  return {j, e};
}

// Since eight characters count, CUSTOMERID and CUSTOMERNO are one symbol. The handle's nameBuffer
// is overwritten by each call.
int32_t Lexer::Symbol(Span name, int32_t kind, int32_t* reg) {
  // Names are cut to 8 characters and upper-cased.
  CopyPadOrTerminate(p_ + name.start, name.end - name.start, h_->nameBuffer, 8);
  UpcaseInPlace(h_->nameBuffer, 8);
  return zrxsym(h_, h_->nameBuffer, 8, kind, reg);
}

bool Lexer::AnonymousCapture(int32_t* reg) { return zrxsym(h_, "", 0, ZrxCapture, reg) == ZrxCapture || NoMemory(); }

// Overflow is answered like a missing number, and end is then left unset. ClassTest calls
// ParseInteger itself because it has to tell the two apart.
bool Lexer::ReadInteger(int32_t j, int32_t* value, int32_t* end) const {
  int32_t used = 0;
  if (j >= n_ || ParseInteger(p_ + j, n_ - j, 1, &used, value) != ParsedNumber) return false;
  *end = j + used;
  return true;
}

int32_t Lexer::Run(bool verbatim) {
  // Options P and S put the whole pattern into a group, so that the word test applies to every
  // alternative: with P, A|B becomes a word start followed by (A|B).
  if (h_->optionP && !Item(TokWordStart, 0)) return -2;
  if ((h_->optionP || h_->optionS) && !Item(TokOpen, 0)) return -2;
  if (!Emit(TokNoop, 0) || !Emit(TokNoop, 0)) return -2;
  // Taken after the wrapper and the two no-ops, so that the test for an empty pattern counts only
  // what the pattern itself produced.
  firstItem_ = h_->tokenCount;
  // Blank reads TokNoop as nothing before it, so blanks ahead of the first item make no
  // alternation.
  lastItem_ = TokNoop;
  estimate_ = h_->optionP ? 10 : 2;

  // In verbatim mode a single leading backquote switches to pattern syntax: "`A*" is read as the
  // pattern A*, while "``A*" is the literal text "`A*".
  bool switched = n_ > 0 && p_[0] == '`' && !(n_ > 1 && p_[1] == '`');
  bool ok = true;
  if (verbatim && !switched) {
    // Everything is literal text; a doubled leading backquote stands for one.
    for (int32_t j = n_ > 1 && p_[0] == '`' ? 1 : 0; ok && j < n_; ++j) {
      ok = Item(static_cast<uint8_t>(p_[j]), j);
      ++estimate_;
    }
    i_ = n_;
  } else {
    i_ = SkipBlanks(verbatim ? 1 : 0);
    // A leading bar starts list mode, where blanks separate alternatives: "| RED BLUE" means RED
    // or BLUE. The end is trimmed in n_ alone; the handle keeps its length.
    if (i_ < n_ && (p_[i_] == '|' || p_[i_] == '!')) {
      list_ = true;
      ++i_;
      n_ = static_cast<int32_t>(TrimmedLength(p_, n_));
    }
    while (ok && i_ < n_) ok = Step();
  }
  if (!ok) return memory_ ? -2 : -1;

  // A pattern can be processed without error and still give no item, for example "$@", which only
  // sets a flag.
  if (h_->tokenCount == firstItem_) {
    h_->errorNumber = ErrEmpty;
    return 0;
  }
  if (h_->templateListOpen) {
    Fail(h_, ErrTemplateListOpen, n_);
    return -1;
  }
  SetStepDepth();
  // Groups close from the inside out: the template's group was opened within that of the options,
  // so its closer must come first.
  if (templateGroup_ && !Emit(TokClose, n_)) return memory_ ? -2 : -1;
  if (h_->optionP || h_->optionS) {
    if (!Item(TokClose, n_)) return memory_ ? -2 : -1;
    if (h_->optionS) {
      if (!Item(TokWordEnd, n_)) return memory_ ? -2 : -1;
      estimate_ += 8;
    }
  }
  if (!Emit(TokEnd, n_)) return memory_ ? -2 : -1;
  if (!h_->startMarkPresent) estimate_ += 2;
  if (!h_->endMarkPresent) estimate_ += 2;
  // Only the first size of the parser's table, which grows up to its limit.
  h_->stateCount = static_cast<int32_t>(std::min<int64_t>(estimate_, kMaxMachineStates));
  h_->setCount = setsDefined_ + 1;
  return 1;
}

// Reads one construct at i_ and, on success, leaves i_ just past it. Run's loop relies on that
// advance to come to an end.
bool Lexer::Step() {
  SetStepDepth();
  uint8_t c = static_cast<uint8_t>(p_[i_]);
  if (IsWordStart(c)) return Word();
  if (c >= '0' && c <= '9') {
    ++estimate_;
    return Item(c, i_++);
  }
  struct Operator {
    char c;
    int32_t token;
    int32_t weight;
    int32_t nesting;
  };
  static constexpr Operator kOperators[] = {
      {'.', '.', 1, 0},           {'(', TokOpen, 0, 1},         {')', TokClose, 0, -1},
      {'[', TokOptional, 2, 1},   {'{', TokOptional, 2, 1},     {']', TokCloseOptional, 0, -1},
      {'}', TokCloseOptional, 0, -1}, {'*', TokStar, 2, 0},     {'+', TokPlus, 1, 0},
      {'?', TokAny, 1, 0},        {':', TokAnyString, 3, 0},    {'/', TokEndMark, 2, 0},
      {'\\', TokStartMark, 2, 0}, {'>', TokCloseCapture, 0, -1},
  };
  // A row gives the token, the states to add to the estimate and the change in depth. Square
  // brackets and braces share their tokens, so "[AB}" yields the same stream as "[AB]".
  for (const Operator& op : kOperators) {
    if (op.c != static_cast<char>(c)) continue;
    if (op.token == TokStartMark) h_->startMarkPresent = 1;
    if (op.token == TokEndMark) h_->endMarkPresent = 1;
    estimate_ += op.weight;
    depth_ += op.nesting;
    return Item(op.token, i_++);
  }
  switch (c) {
    case '|':
    case '!':
      // A doubled bar is no alternation at all.
      if (i_ + 1 < n_ && static_cast<uint8_t>(p_[i_ + 1]) == c) {
        i_ += 2;
        return true;
      }
      estimate_ += 2;
      return Item(TokAlternative, i_++);
    case ',':
      // Once templates are in play a comma belongs to them; otherwise it is an ordinary pattern
      // token.
      if (h_->templateMode || templates_ > 0) return TemplateComma();
      estimate_ += 4;
      return Item(TokComma, i_++);
    case '<':
      return GeneratedCapture();
    case '`':
      ++i_;
      return true;
    case ' ':
      return Blank();
    case '\'':
    case '"':
      return Quoted();
    case '-':
      // The minus sign works on the counter without a name, so it marks that counter as used just
      // as a bare "#" does.
      h_->defaultCounterUsed = 1;
      estimate_ += 2;
      return Item(TokDecrement, i_++);
    case '@': {
      int32_t value = 0, end = 0;
      if (!ReadInteger(i_ + 1, &value, &end)) return Fail(h_, ErrPositionNumber, i_ + 1);
      if (!Item(TokPosition, i_) || !Emit(value, i_)) return false;
      estimate_ += 2;
      i_ = end;
      return true;
    }
    case '#':
      return Counter();
    case '$':
      return Dollar();
    case '^':
    case '~':
      return ClassTest(SkipBlanks(i_ + 1), true, ErrCaret);
    default:
      return Fail(h_, ErrBadCharacter, i_);
  }
}

// A word is a template name, the left side of NAME=, or plain text, tried in that order. Template
// names are looked up only outside all groups, at depth 0.
bool Lexer::Word() {
  Span word{i_, i_};
  while (word.end < n_ && IsWordChar(static_cast<uint8_t>(p_[word.end]))) ++word.end;
  if (names_ && depth_ == 0 && IsListedName(word)) return Template(word);
  // In list mode a blank ends the item, so the "=" has to touch the name; elsewhere blanks may
  // stand between them.
  int32_t k = list_ ? word.end : SkipBlanks(word.end);
  if (k < n_ && p_[k] == '=') return NamedItem(word, k + 1);
  for (int32_t j = word.start; j < word.end; ++j) {
    uint8_t c = static_cast<uint8_t>(p_[j]);
    // A letter becomes the negative of its upper-case code and matches in either case: with 65 for
    // A, both "a" and "A" give -65. Digits and other word characters stay exact.
    if (!Item(IsLetter(c) ? -upcase_[c] : c, j)) return false;
    ++estimate_;
  }
  i_ = word.end;
  return true;
}

// NAME=< opens a capture that the closing ">" ends later; NAME='text' is complete here, its text
// copied to the literal buffer.
bool Lexer::NamedItem(Span name, int32_t afterEquals) {
  int32_t reg = 0;
  int32_t kind = Symbol(name, ZrxCapture, &reg);
  // Must be tested before the general negative case, or lack of memory would be reported as a kind
  // conflict.
  if (kind == -2) return NoMemory();
  if (kind < 0) return Fail(h_, ErrKindConflict, name.start);
  int32_t j = SkipBlanks(afterEquals);
  char q = j < n_ ? p_[j] : '\0';
  if (q == '<') {
    if (!Item(TokNamedCapture, name.start) || !Emit(reg, name.start)) return false;
    ++depth_;
    estimate_ += 4;
    i_ = j + 1;
    return true;
  }
  if (q != '\'' && q != '"') return Fail(h_, ErrNameEquals, j);
  int32_t start = h_->literalFill;
  char* out = h_->literalBuffer;
  for (++j;; ++j) {
    if (j >= n_) return Fail(h_, ErrNotClosed, n_);
    if (p_[j] == q) {
      // A doubled quote stands for one: stepping over the first of the pair lets the second be
      // stored as text.
      if (j + 1 < n_ && p_[j + 1] == q) {
        ++j;
      } else {
        break;
      }
    }
    // The buffer holds the pattern's length: literals are never longer than their source.
    if (h_->literalFill > h_->patternLength) return Fail(h_, ErrNoMemory, j);
    out[h_->literalFill++] = p_[j];
  }
  // The start goes out negated, which is how Captured tells the literal buffer from the subject. A
  // first literal 'AB' fills offsets 1 and 2 and gives -1 and 3; the next literal starts at 3.
  if (!Item(TokAssignText, name.start) || !Emit(-start, name.start) || !Emit(h_->literalFill, name.start) ||
      !Emit(reg, name.start))
    return false;
  estimate_ += 4;
  i_ = j + 1;
  return true;
}

// Quoted characters go out as their own codes, so case matters here, unlike in Word. An empty pair
// of quotes gives no token.
bool Lexer::Quoted() {
  char q = p_[i_];
  int32_t j = i_ + 1;
  for (;; ++j) {
    if (j >= n_) return Fail(h_, ErrNotClosed, n_);
    if (p_[j] == q) {
      if (!(j + 1 < n_ && p_[j + 1] == q)) break;
      ++j;
    }
    if (!Item(static_cast<uint8_t>(p_[j]), j)) return false;
    ++estimate_;
  }
  i_ = j + 1;
  return true;
}

// Reads a quoted list of characters and ranges into a new 32-byte bit set; the token carries its
// index, which ClassTest can refer to again by number.
bool Lexer::SetDefinition(int32_t quoteAt, bool negated) {
  if (setsDefined_ == h_->setCapacity && !GrowTable(h_, &h_->sets, &h_->setCapacity, 10)) return NoMemory();
  int32_t index = setsDefined_++;
  // Must follow the growth above, which may move the table.
  uint8_t* set = h_->sets[index];
  std::memset(set, 0, 32);
  char q = p_[quoteAt];
  int32_t previous = -1;  // the character a "-" would start a range from
  int32_t j = quoteAt + 1;
  // A quote inside is doubled; answers the character at j and how many bytes it took.
  auto charAt = [&](int32_t at, int32_t* width) {
    *width = p_[at] == q ? 2 : 1;
    return static_cast<uint8_t>(p_[at]);
  };
  for (;;) {
    if (j >= n_) return Fail(h_, ErrNotClosed, n_);
    bool closing = p_[j] == q && !(j + 1 < n_ && p_[j + 1] == q);
    if (closing) break;
    // A "-" makes a range only between two characters; just before the closing quote, as in 'A-',
    // or at the front, as in '-A', it is a member itself.
    bool rangeEndFollows = j + 1 < n_ && !(p_[j + 1] == q && !(j + 2 < n_ && p_[j + 2] == q));
    if (p_[j] == '-' && previous >= 0 && rangeEndFollows) {
      int32_t width = 0;
      uint8_t last = charAt(j + 1, &width);
      // Both ends must occur in the ordered alphabet, the first no later than the second. It runs
      // from digits through capitals to small letters, so '8-B' adds 8, 9, A and B.
      int32_t from = IndexIn(kOrderedAlphabet, static_cast<char>(previous));
      int32_t to = IndexIn(kOrderedAlphabet, static_cast<char>(last));
      if (from < 0) return Fail(h_, ErrBadRange, j - 1);
      if (to < 0 || to < from) return Fail(h_, ErrBadRange, j + 1);
      for (int32_t k = from; k <= to; ++k) AddToSet(set, static_cast<uint8_t>(kOrderedAlphabet[k]));
      // A range's end can't start another one: 'A-C-E' holds A, B, C, the hyphen and E.
      previous = -1;
      j += 1 + width;
      continue;
    }
    int32_t width = 0;
    uint8_t c = charAt(j, &width);
    AddToSet(set, c);
    previous = c;
    j += width;
  }
  if (!Item(negated ? TokNotSet : TokSet, quoteAt) || !Emit(index, quoteAt)) return false;
  estimate_ += 2;
  i_ = j + 1;
  return true;
}

// Accepts a quoted set, a class letter in either case, or the number of a set already defined. The
// caller passes the error for anything else, so that "$" and "^" report their own.
bool Lexer::ClassTest(int32_t at, bool negated, int32_t error) {
  if (at >= n_) return Fail(h_, error, at);
  char c = p_[at];
  if (c == '\'' || c == '"') return SetDefinition(at, negated);
  int32_t cls = IndexIn(kClassLetters, static_cast<char>(lowcase_[static_cast<uint8_t>(c)]));
  if (cls >= 0) {
    if (!Item(negated ? TokNotClass : TokClass, at) || !Emit(cls, at)) return false;
    estimate_ += 2;
    i_ = at + 1;
    return true;
  }
  if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
    int32_t used = 0, k = 0;
    ParseIntegerState state = ParseInteger(p_ + at, n_ - at, 1, &used, &k);
    // Zero names no set from either end and gets an error of its own before the index is worked
    // out.
    if (state == ParsedNumber && k == 0) return Fail(h_, ErrSetZero, at);
    if (state == ParsedNumber || state == ParsedOverflow) {
      // Sets count from 1 in order of appearance, or back from the latest.
      int64_t index = k > 0 ? int64_t{k} - 1 : int64_t{setsDefined_} + k;
      // With three sets defined, 1 gives index 0, -1 gives 2 and -3 gives 0; 4 and -4 fall outside
      // and are refused. A set can't be referred to ahead of its definition.
      if (state == ParsedOverflow || index < 0 || index >= setsDefined_) return Fail(h_, ErrSetNumber, at);
      if (!Item(negated ? TokNotSet : TokSet, at) || !Emit(static_cast<int32_t>(index), at)) return false;
      estimate_ += 2;
      i_ = at + used;
      return true;
    }
  }
  return Fail(h_, error, at);
}

// The settings "#", "@", "^" and "~" change the handle and emit no token; the other forms emit an
// item. What is not recognised here goes to ClassTest, whose class letters share none with
// kPredefinedLetters.
bool Lexer::Dollar() {
  int32_t j = SkipBlanks(i_ + 1);
  if (j >= n_) return Fail(h_, ErrDollar, j);
  char c = p_[j];
  switch (c) {
    case '#':
      h_->startBeforeScore = 0;
      i_ = j + 1;
      return true;
    case '@':
      h_->anchored = 1;
      i_ = j + 1;
      return true;
    case '^':
    case '~':
      h_->backward = 1;
      i_ = j + 1;
      return true;
    case '\\': {
      int32_t e = j + 1 < n_ ? IndexIn(kEscapeLetters, static_cast<char>(lowcase_[static_cast<uint8_t>(p_[j + 1])])) : -1;
      if (e < 0) return Fail(h_, ErrBadEscape, j + 1);
      ++estimate_;
      i_ = j + 2;
      return Item(kEscapeCodes[e], j + 1);
    }
    default:
      break;
  }
  if (int32_t kind = IndexIn(kBracketOpeners, c); kind >= 0) {
    int32_t levels = 0, end = 0;
    if (!ReadInteger(j + 1, &levels, &end) || levels <= 0 || levels > kMaxBracketLevels)
      return Fail(h_, ErrBracketCount, SkipBlanks(j + 1));
    end = SkipBlanks(end);
    // The closer must have the same index as the opener, and that index goes out as the bracket
    // kind.
    if (end >= n_ || p_[end] != kBracketClosers[kind]) return Fail(h_, ErrBracketClose, end);
    if (!Item(TokBrackets, i_) || !Emit(kind, i_) || !Emit(levels, i_)) return false;
    // The program is rebuilt for each use: room for the largest.
    int32_t size = 10 * levels + 1;
    // The largest request wins: levels 3 and 5 ask for 31 and 51, so one size of 51 serves both.
    if (size > h_->expansionSize) h_->expansionSize = size;
    estimate_ += 8 * levels - 2;
    i_ = end + 1;
    return true;
  }
  if (int32_t k = IndexIn(kPredefinedLetters, static_cast<char>(lowcase_[static_cast<uint8_t>(c)])); k >= 0) {
    estimate_ += kPredefinedWeights[k];
    int32_t at = i_;
    i_ = j + 1;
    return Item(TokWordStart - k, at);
  }
  return ClassTest(j, false, ErrDollar);
}

// After "#" and an optional name comes a save, a group, or an operation whose operand is a
// constant, another counter or a capture. Without a name the target register is 0.
bool Lexer::Counter() {
  int32_t at = i_;
  Span name = ReadName(i_ + 1, false);
  bool named = !name.empty();
  int32_t reg = 0;
  if (named) {
    int32_t kind = Symbol(name, ZrxCounter, &reg);
    if (kind == -2) return NoMemory();
    if (kind < 0) return Fail(h_, ErrKindConflict, name.start);
  } else {
    h_->defaultCounterUsed = 1;
  }
  int32_t j = SkipBlanks(name.end);
  char c = j < n_ ? p_[j] : '\0';
  if (c == '@' || c == '(') {
    if (!Item(c == '@' ? OpSave : TokCounterAlternatives, at) || !Emit(reg, at)) return false;
    if (c == '(') ++depth_;
    estimate_ += 2;
    i_ = j + 1;
    return true;
  }
  if (c == '<') {
    // The text matched inside needs registers of its own, so a nameless capture is made and its
    // register follows the counter's.
    int32_t capture = 0;
    if (!AnonymousCapture(&capture)) return false;
    if (!Item(TokCounterCapture, at) || !Emit(reg, at) || !Emit(capture, at)) return false;
    ++depth_;
    estimate_ += 6;
    i_ = j + 1;
    return true;
  }
  int32_t op = IndexIn(kCounterOps, c);
  if (op < 0) {
    // The default counter adds what follows.
    if (named) return Fail(h_, ErrNamedOperation, j);
    // The character isn't an operator, so j stays on it as the start of the operand: "#5" and
    // "#+5" give the same code.
    op = OpAdd;
  } else {
    ++j;
  }
  if (op == OpDivideInto && !named) return Fail(h_, ErrDivideIntoDefault, j - 1);
  if (op == OpGreater && named) return Fail(h_, ErrGreaterNamed, j - 1);

  int32_t value = 0, end = 0;
  if (ReadInteger(j, &value, &end)) {
    int32_t k = SkipBlanks(j);
    if (!named && (op == OpMultiply || op == OpDivide) && value < 0) return Fail(h_, ErrNegativeConstant, k);
    // Only a constant can be checked here; the value of a register operand is not known until
    // matching.
    if (op == OpDivide && value == 0) return Fail(h_, ErrDivideByZero, k);
    // For "#N*3" the operation is 2, so the code is -10041 - 2 = -10043, followed by 3 and the
    // register of N. CounterOpOf gets the 2 back from the code.
    int32_t code = (named ? NamedConstant : DefaultConstant) - op;
    if (!Item(code, at) || !Emit(value, at) || (named && !Emit(reg, at))) return false;
    estimate_ += 2;
    i_ = end;
    return true;
  }
  Span operand = ReadName(j, true);
  if (!operand.empty()) {
    // "#" and "=" are read as numbers like any counter; a capture's name is not.
    int32_t oreg = 0;
    // Kind 0 looks without entering the name, so a capture can be reported as a conflict; a name
    // still unknown is then entered as a counter.
    int32_t kind = Symbol(operand, 0, &oreg);
    bool whole = operand.end - operand.start == 1 && p_[operand.start] == '=';
    if (kind == ZrxCapture && !whole) return Fail(h_, ErrKindConflict, operand.start);
    if (kind == 0) kind = Symbol(operand, ZrxCounter, &oreg);
    if (kind == -2) return NoMemory();
    if (!Item(CounterOperand - op, at) || !Emit(oreg, at) || !Emit(reg, at)) return false;
    estimate_ += 2;
    i_ = operand.end;
    return true;
  }
  int32_t k = SkipBlanks(j);
  if (k < n_ && p_[k] == '<') {
    int32_t capture = 0;
    if (!AnonymousCapture(&capture)) return false;
    // Three operands follow this token: the operation's code, the register of the new capture and
    // the target counter's register.
    if (!Item(TokCaptureOperand, at) || !Emit(CaptureOperand - op, at) || !Emit(capture, at) || !Emit(reg, at))
      return false;
    ++depth_;
    estimate_ += 6;
    i_ = k + 1;
    return true;
  }
  return Fail(h_, named ? ErrNamedOperand : ErrDefaultOperand, k);
}

bool Lexer::Blank() {
  // In list mode a run of blanks between two items is an alternation.
  int32_t next = SkipBlanks(i_);
  // "A | B" gets just the alternation of its bar: the first blank run is followed by a bar and the
  // second is preceded by one. Blanks inside a bracket's edges are ignored likewise.
  bool itemBefore = lastItem_ != TokNoop && lastItem_ != TokAlternative && lastItem_ != TokComma &&
                    !IsOpener(lastItem_);
  bool itemAfter = next < n_ && !std::strchr(")]}>|!,", p_[next]);
  if (list_ && itemBefore && itemAfter) {
    estimate_ += 2;
    if (!Item(TokAlternative, i_)) return false;
  }
  i_ = next;
  return true;
}

// Nameless captures are numbered from 1 in order of appearance. TokCapture carries no register, so
// the name made from that number is the link to the symbol.
bool Lexer::GeneratedCapture() {
  char name[8];
  int32_t reg = 0;
  if (!GeneratedName(h_, ++h_->generatedNameCounter, name)) return Fail(h_, ErrNoMemory, i_);
  // A clash with a counter of that name is the parser's to report.
  if (zrxsym(h_, name, 8, ZrxCapture, &reg) == -2) return NoMemory();
  ++depth_;
  estimate_ += 4;
  return Item(TokCapture, i_++);
}

// Resets what an earlier run left in the handle, then lexes. Token and literal buffers that
// already exist are used again.
int32_t zrxlex(ZrxPattern* h, const Name8* names, int32_t verbatim) {
  if (std::memcmp(h->tag, "ZRX ", 4) != 0) return -99;
  h->errorNumber = h->errorPosition = 0;
  h->registerCount = h->stateCount = h->setCount = h->templateItemCount = 0;
  // Offset 0 stays unused, because a negated 0 would not be negative and could not mark a literal.
  h->literalFill = 1;
  h->defaultCounterUsed = 0;
  h->startBeforeScore = 1;
  // The options count as marks already present, so Run adds no states for missing ones.
  h->startMarkPresent = h->optionP;
  h->endMarkPresent = h->optionS;
  h->templateMode = h->templateListOpen = 0;
  h->tokenCount = 0;
  h->expansionSize = 0;
  h->generatedNameCounter = 0;
  if (HostOptionHasKeyword("back") != 0) h->backward = 1;
  h->classTable = kBuiltinClasses;
  h->builtinClassCount = kBuiltinClassCount;
  if (h->pattern == nullptr) {
    h->errorNumber = ErrEmpty;
    return 0;
  }

  if (!h->tokens) {
    // Room for about one token per character; Emit doubles it when constructs with operands need
    // more.
    h->tokenCapacity = h->patternLength + 8;
    h->tokens = static_cast<int32_t*>(Allocate(h, int64_t{h->tokenCapacity} * 4));
    h->tokenPositions = static_cast<int32_t*>(Allocate(h, int64_t{h->tokenCapacity} * 4, kPoolFlagsZeroed));
  }
  // The extra byte makes up for the unused offset 0.
  if (!h->literalBuffer) h->literalBuffer = static_cast<char*>(Allocate(h, h->patternLength + 1));
  if (HostErrorPending() || !h->tokens || !h->tokenPositions || !h->literalBuffer) return -2;

  int32_t reg = 0;
  // Both names are entered before the pattern is read, "#" first; Counter writes register 0
  // wherever the pattern names no counter.
  if (zrxsym(h, "#", 1, ZrxCounter, &reg) != ZrxCounter || zrxsym(h, "=", 1, ZrxCapture, &reg) != ZrxCapture)
    return -2;

  Lexer lexer(h, names);
  int32_t result = lexer.Run(verbatim != 0);
  // Makes sure a pattern error comes with a number even if none was recorded; lack of memory is
  // told by -2 alone.
  if (result < 0 && h->errorNumber == 0 && result != -2) h->errorNumber = ErrBadCharacter;
  return result;
}

}  // namespace zolzu2::zrx
