// Helpers over the host's text forms: counted texts (pointer and length, no terminator),
// blank-padded fixed-width names, and a few NUL-terminated texts.  Case folding and
// character classes always come from the host.  They keep no state and allocate nothing.
//
// Lengths are signed; an index is 0-based and -1 means nothing was found.  Where a helper
// says so, a negative target length -1 - capacity means a NUL-terminated target, and a
// negative source length means a NUL-terminated source.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "host/status.h"

namespace zolzu2 {

// ---- measuring and comparing ----

// Length of a NUL-terminated text; 0 for null.
int64_t StrLenSafe(const char* text);
// Length without trailing blanks; 0 for null, a length of 0, or blanks only.
int64_t TrimmedLength(const char* text, int64_t length);
// 0 when equal as blank-padded names (the shorter taken as extended with blanks), else the
// 1-based position p of the first differing byte: -p when text1 sorts first, +p otherwise.
// Bytes compare unsigned; only 0x20 pads.  A null text counts as empty.
int64_t CompareBlankPadded(const char* text1, int64_t length1, const char* text2, int64_t length2);
// As CompareBlankPadded with every byte first upper-cased by the host's table; the flag
// goes only to the host's double-byte compare.
int32_t CompareIgnoreCase(const char* text1, int32_t length1, const char* text2, int32_t length2,
                          int32_t flag = 0);
// Writes the bytes upper-cased by the table CompareIgnoreCase folds with, so that a sort
// may fold each text once and compare the copies as CompareBlankPadded does, in
// CompareIgnoreCase's order.  False, writing nothing, in double-byte mode, where the
// host compares.
bool FoldForCompare(const char* text, int64_t length, char* out);
// Same length and the same bytes once upper-cased; no blank padding.
bool EqualIgnoreCase(const char* text1, int32_t length1, const char* text2, int32_t length2);
// Whether two texts name one host path: a path is every byte, so nothing pads, trims or
// folds it (the blank-padded compare is for fixed-width names, never for paths).
bool SameHostPath(const char* text1, int64_t length1, const char* text2, int64_t length2);
// Upper-cases in place; a length of 0 or below does nothing.
void UpcaseInPlace(char* buffer, int32_t length);
// Upper-cases an 8-byte field (a libref, a type) in place.
inline void UpcaseName8(char* name) { UpcaseInPlace(name, 8); }
// The largest length not above n that ends on a whole character (n unless double-byte).
int32_t HostCharLength(const char* text, int32_t length);
// Where a text of `length` bytes is cut to at most `limit` without splitting a character:
// a UTF-8 sequence, or in double-byte mode the host's character.  Bytes that begin no
// sequence are cut where they stand.
int32_t WholeCharacterLength(const char* text, int32_t length, int32_t limit);

// ---- searching ----

int32_t FindByte(const char* field, int32_t length, char byte);
// Index of the first byte that is not the given byte.
int32_t SpanByte(const char* field, int32_t length, char byte);
// The first byte of the field that is in the set, as its value; the default when none is.
int32_t FindAnyOf(const char* field, int32_t length, const char* set, int32_t setLength, char defaultByte);
// Index of the first byte not in the set; -1 for an empty text or when every byte is in it.
int64_t FindFirstNotInSet(const char* text, int64_t length, const char* set, int64_t setLength);
// Index of the first occurrence; an empty pattern is found at 0.  A negative pattern
// length means a NUL-terminated pattern.
int32_t FindSubstring(const char* text, int32_t length, const char* pattern, int32_t patternLength);
// Every byte of the field is the given byte (also for an empty field).
bool AllBytesEqual(char byte, const char* field, int32_t length);

// ---- copying and justifying ----

// Copies what fits and blank-fills the rest of the target; source and target may overlap.
void CopyBlankPadded(const char* source, int32_t sourceLength, char* target, int32_t targetLength);
// The field holds the text, blank padded (the text may lie in the field); false, with the
// field all blanks, when the text does not fit: a name acted on is never cut.
bool SetBlankPadded(std::span<char> field, std::string_view text);
// Copies what fits, then blank-fills the field, or (negative target length) stores a NUL
// after the copy.  A null source gives blanks or an empty text.  Answers the bytes copied.
int32_t CopyPadOrTerminate(const char* source, int32_t sourceLength, char* target, int32_t targetLength);
// Moves the text after the field's leading blanks to its start and blanks the rest.
void ShiftLeadingBlanks(char* field, int32_t length);
// Justifies the field's text in place: mode 'L'/'l' left, 'R'/'r' right, 'C'/'c' centred
// (an odd blank goes right), anything else leaves it.  Outputs, when asked for, the
// text's length without outer blanks and its new start.
void JustifyField(char* field, int32_t length, char mode, int32_t* textLength = nullptr,
                  int32_t* textStart = nullptr);
int32_t JustifiedLength(char* field, int32_t length, char mode);

struct TextPiece {
  const char* text;
  int32_t length;
};
// Joins the pieces, each cut to the room left, with the separator byte between two pieces
// (none when the separator is negative).  Then blank-fills the buffer, or (negative
// length) stores a NUL after the text.  Answers the bytes written, padding not counted.
int32_t JoinPieces(char* buffer, int32_t length, int32_t separator, std::span<const TextPiece> pieces);
inline int32_t JoinPieces(char* buffer, int32_t length, int32_t separator, std::initializer_list<TextPiece> pieces) {
  return JoinPieces(buffer, length, separator, std::span<const TextPiece>(pieces.begin(), pieces.size()));
}

// ---- numbers ----

// Decimal digits with a leading '-' when negative, no terminator; answers the count (<= 11).
int32_t IntToDecimal(int32_t value, char* buffer);
// Right-justifies the value with leading blanks; StatusFieldOverflow with the field all
// '*' when it does not fit.  A null field or a width below 1 writes nothing.
Status IntToField(int32_t value, char* field, int32_t width);
Status Int64ToField(int64_t value, char* field, int32_t width);

enum ParseIntegerState : int32_t {
  ParsedNumber = 0,
  ParsedNothing = 1,
  ParsedSignOnly = 2,
  ParsedOverflow = 3,
};
// Reads an optionally signed decimal integer after blanks (blanks may also follow the
// sign).  With signs not allowed a sign answers ParsedSignOnly.  used receives the index
// of the byte that ended the scan.
ParseIntegerState ParseInteger(const char* text, int32_t length, int32_t signsAllowed, int32_t* used, int32_t* value);
double RoundHalfUp(double x);

// ---- host options ----

// 0 when the keyword is not a word of the host's option text; 1 when it is, or the
// integer after "keyword=".  A '*' in the option's word matches the rest of the keyword.
int32_t HostOptionHasKeyword(const char* keyword);

// Whether the MSGCASE option asks for upper case rather than mixed case, read once for
// many texts (a folder's rows); ApplyMessageCase (routine 108) reads it for each.
bool MessageCaseUpper();
void ApplyMessageCase(char* text, int32_t length, bool upper);

// The file type that the last component of a path gives, into an 8-byte field: its
// extension upper-cased, ".       " for a name that begins with a dot, blanks for a name
// without one.  Answers the type whose icon the file shows: the field, or UNKNOWN's type
// for a name without a dot.
const char* FileTypeOfName(const char* last, int32_t length, char* type);

// A name written as a name literal quoted with `quote` (' or "), its quotes inside
// doubled, then the letter n; 1 with the literal in `out`, 0 (nothing written) when it
// does not fit `capacity`.  The quote QuoteNameLiteral chooses is its own.
int32_t QuoteNameLiteralIn(char quote, const char* name, int32_t length, char* out, int32_t capacity,
                           uint32_t* outLength);

}  // namespace zolzu2
