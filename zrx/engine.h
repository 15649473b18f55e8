// What the layers of the pattern engine share: token and state codes, pool helpers, and
// the entry points of the lexer, parser, optimiser, matcher and export.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "host/services.h"
#include "zrx/zrx.h"

namespace zolzu2::zrx {

// Tokens of the stream (operands follow their token).  0..255 is an exact character and
// minus an upper-case letter code a letter in either case; both are also state ops.
enum Code : int32_t {
  TokAny = -10001,
  TokClass = -10021,
  TokNotClass = -10022,
  TokSet = -10025,
  TokNotSet = -10026,
  OpSaveIfUnset = -10028,
  OpSave = -10029,  // also "#NAME@"
  TokPosition = -10030,
  TokCounterFirst = -10031,  // -10031 - k for the operation k of "+-*/\=>"
  TokCounterLast = -10067,
  TokOpen = -10081,
  TokOptional = -10082,
  TokCapture = -10083,
  TokNamedCapture = -10084,
  TokStartMark = -10085,
  TokEndMark = -10086,
  TokCounterAlternatives = -10087,
  TokAssignText = -10088,
  TokCounterCapture = -10089,
  TokCaptureOperand = -10090,
  TokClose = -10101,
  TokCloseOptional = -10102,
  TokCloseCapture = -10103,
  TokAlternative = -10104,
  TokStar = -10105,
  TokPlus = -10106,
  TokComma = -10108,
  TokEnd = -10111,
  TokNoop = -10112,  // also the empty jump and split state
  OpOperands = -10113,
  TokAnyString = -10121,
  TokDecrement = -10122,
  TokWordStart = -10123,
  TokWordEnd = -10124,
  TokQuoted = -10125,
  TokNumber = -10126,
  TokName = -10127,
  TokBrackets = -10130,
  TokUnknownProgram = -10666,
};

// Counter operations: the code is a base less the operation's index in "+-*/\=>".
inline constexpr char kCounterOps[] = "+-*/\\=>";
inline constexpr int32_t DefaultConstant = -10031;  // default counter, constant operand: value
inline constexpr int32_t NamedConstant = -10041;    // value, target register
inline constexpr int32_t CounterOperand = -10051;   // operand register, target register
inline constexpr int32_t CaptureOperand = -10061;   // capture register, target register
inline constexpr int32_t OpAdd = 0, OpSubtract = 1, OpMultiply = 2, OpDivide = 3, OpDivideInto = 4, OpAssign = 5,
                         OpGreater = 6;
constexpr bool IsCounterCode(int32_t c) { return c <= TokCounterFirst && c >= TokCounterLast; }
constexpr int32_t CounterBaseOf(int32_t c) { return c > -10041 ? DefaultConstant : c > -10051 ? NamedConstant
                                                                 : c > -10061 ? CounterOperand : CaptureOperand; }
constexpr int32_t CounterOpOf(int32_t c) { return CounterBaseOf(c) - c; }

constexpr bool IsLetterCode(int32_t c) { return c < 0 && c >= -255; }
constexpr bool IsCharCode(int32_t c) { return c >= 0 && c <= 255; }
// States that consume one character.
constexpr bool IsConsuming(int32_t op) {
  return IsCharCode(op) || IsLetterCode(op) || op == TokAny || op == TokClass || op == TokNotClass || op == TokSet ||
         op == TokNotSet;
}
// Tokens with operands that become one state (and its operand entry).
constexpr bool IsValidOperandState(int32_t t) {
  if (IsCounterCode(t)) return CounterOpOf(t) >= OpAdd && CounterOpOf(t) <= OpGreater;
  return t == TokClass || t == TokNotClass || t == TokSet || t == TokNotSet || t == OpSave || t == TokPosition;
}
constexpr bool HasTwoOperands(int32_t t) { return t < -10040; }

enum Error : int32_t {
  ErrEmpty = 1,
  ErrNoMemory = 2,
  ErrMissingName = 3,
  ErrBadRange = 4,
  ErrUnexpectedEnd = 8,
  ErrTemplateNotClosed = 12,
  ErrBadCharacter = 13,
  ErrBadEscape = 14,
  ErrKindConflict = 20,
  ErrTemplateCapture = 21,
  ErrNameEquals = 22,
  ErrPositionNumber = 23,
  ErrBracketCount = 24,
  ErrSetZero = 25,
  ErrBracketClose = 26,
  ErrTemplateCounter = 28,
  ErrTemplateMark = 29,
  ErrGroupNotClosed = 30,
  ErrCaptureNotClosed = 31,
  ErrOptionalNotClosed = 32,
  ErrDollar = 35,
  ErrCaret = 36,
  ErrItemExpected = 38,
  ErrDivideIntoDefault = 40,
  ErrGreaterNamed = 41,
  ErrNamedOperand = 42,
  ErrNegativeConstant = 43,
  ErrDivideByZero = 44,
  ErrNamedOperation = 45,
  ErrDefaultOperand = 46,
  ErrNotClosed = 51,
  ErrTemplateListOpen = 60,
  ErrTemplateName = 61,
  ErrCaptureIsCounter = 64,
  ErrTemplateReference = 65,
  ErrTemplateReferenceZero = 66,
  ErrSetNumber = 71,
  ErrStrayCloser = 74,
  ErrEmptyRepeat = 75,
  ErrStrayComma = 76,
};

inline constexpr int32_t kBuiltinClassCount = 13;
enum BuiltinClass : int32_t {
  ClassAlpha, ClassDigit, ClassNameStart, ClassLower, ClassWord, ClassUpper, ClassSpace,
  ClassParens, ClassBrackets, ClassBraces, ClassAngles, ClassApostrophe, ClassQuote,
};
extern const uint8_t (&kBuiltinClasses)[kBuiltinClassCount][32];

// The brackets of $(n) $[n] ${n} $<n>, in the order of their kind numbers.
inline constexpr char kBracketOpeners[] = "([{<";
inline constexpr char kBracketClosers[] = ")]}>";
// The deepest bracket nesting $(n) may ask for: the program grows with n.
inline constexpr int32_t kMaxBracketLevels = 100;
// The most states a pattern's machine may have: far more than any matchable machine
// (the matcher keeps registers per state), and far from 32-bit overflow.
inline constexpr int32_t kMaxMachineStates = 1 << 24;
// The deepest nesting of groups the parser follows.
inline constexpr int32_t kMaxNesting = 1000;

inline constexpr uint32_t kPoolFlags = 0x2000;
inline constexpr uint32_t kPoolFlagsZeroed = 0x2002;

constexpr bool InSet(const uint8_t* set, uint8_t c) { return (set[c >> 3] & (0x80u >> (c & 7))) != 0; }
inline void AddToSet(uint8_t* set, uint8_t c) { set[c >> 3] |= static_cast<uint8_t>(0x80u >> (c & 7)); }

// Memory of the handle, from its pool.  Growing keeps the contents (old bytes of them);
// both answer null on failure.
void* Allocate(ZrxPattern* h, int64_t bytes, uint32_t flags = kPoolFlags);
void* Grow(ZrxPattern* h, void* block, int64_t oldBytes, int64_t bytes);
// Room for one more element in a table that is full: its capacity grows by half (to
// `first` from none), so that a table of n elements has cost n copies and the blocks it
// left behind hold less than twice its own; false when it can have none.
bool GrowTable(ZrxPattern* h, void** table, int32_t* capacity, int64_t elementBytes, int32_t first);
template <class T>
bool GrowTable(ZrxPattern* h, T** table, int32_t* capacity, int32_t first) {
  void* block = *table;
  if (!GrowTable(h, &block, capacity, sizeof(T), first)) return false;
  *table = static_cast<T*>(block);
  return true;
}
// Working memory of one compile step: what lives only while the step runs is cut from a
// buffer on the stack, and from the heap only past it, so that a small pattern's step
// makes no heap calls.
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::pmr::memory_resource* get() { return &resource_; }

 private:
  alignas(16) std::byte buffer_[16 << 10];
  std::pmr::monotonic_buffer_resource resource_{buffer_, sizeof buffer_};
};
template <class T>
using ScratchVector = std::pmr::vector<T>;

// Sets the handle's error (1-based position from a 0-based one); answers false.
bool Fail(ZrxPattern* h, int32_t error, int32_t position0);

// An empty jump with a single exit; chains of them are looked past.
inline bool IsJump(const ZrxState& s) { return s.op == TokNoop && s.out2 == -1; }
// The state a chain of empty jumps from s leads to (s when it is no jump); the jumps on
// the way are made to lead there directly.
int32_t PastJumps(ZrxPattern* h, int32_t s);

// The generated name of capture number n ("_n" unless the handle names a prefix).
bool GeneratedName(ZrxPattern* h, int32_t n, char (&name)[8]);

// The layers.
// 1 tokens made, 0 empty pattern, -1 pattern error, -2 no memory, -99 no handle.
int32_t zrxlex(ZrxPattern* h, const Name8* names, int32_t verbatim);
// Gives a new handle the key of its names' hash.
void KeyNames(ZrxPattern* h);
// The hash of a name's folded bytes under the handle's key; false in double-byte mode,
// where the host compares and no fold can be hashed.
bool NameHash(const ZrxPattern* h, const char* name, int32_t length, uint64_t* hash);
// The symbol of a name, trailing blanks and case ignored; null for none, and for an empty
// name or one that starts with a blank.
const ZrxSymbol* FindSymbol(const ZrxPattern* h, const char* name, int32_t length);
// The name's kind and first register; kind 0 only looks (0 and register -1: unknown);
// -1 the name is of the other kind, -2 no memory.
int32_t zrxsym(ZrxPattern* h, const char* name, int32_t length, int32_t kind, int32_t* reg);
// 0 built, -1 no memory, -3 pattern error.
int32_t zrxpar(ZrxPattern* h);
void zrxopt(ZrxPattern* h);
// 0 ready to match, 1 the machine is too large or loops on nothing (error set), -1 no memory.
int32_t zrxwork(ZrxPattern* h);
// 1 matched (registers set), -1 no match possible, 0 the machine must decide.
int32_t zrxfind(ZrxPattern* h, const char* text, int32_t length, int32_t start, int32_t end);
void zrxreverse(char* text, int32_t length);
// 0, or -4 a value not stored, -5 a symbol refused, -1 the symbol table is gone.
int32_t zrxexpo(ZrxPattern* h, const char* text, int32_t fromSnapshot);

// The text a capture's registers delimit: in the subject, or in the literal buffer when
// the start register is negative.  Empty when the registers delimit nothing valid.
struct CapturedText {
  const char* text;
  int32_t length;
};
CapturedText Captured(const ZrxPattern* h, const char* subject, int32_t subjectLength, int32_t start, int32_t end);

}  // namespace zolzu2::zrx
