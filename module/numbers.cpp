// Integers to and from text.
#include <cmath>
#include <cstring>

#include "module/text.h"

namespace zolzu2 {

namespace {

// Magnitude of a value, exact for the most negative one too.
inline uint64_t Magnitude(int64_t value) {
  // Complement plus one in unsigned arithmetic: for -5 the complement is 4, and adding one gives
  // 5. Negating the signed value instead would overflow for the most negative one.
  return value < 0 ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
}

// Digits of the magnitude, written backwards from end; answers their count.
inline int DigitsBackwards(uint64_t magnitude, char* end) {
  int n = 0;
  // The body runs before the test, so zero still yields one digit, "0".
  do {
    *--end = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++n;
  } while (magnitude != 0);
  return n;
}

}  // namespace

// Writes no terminator and answers the length; the buffer needs up to 11 bytes, as for
// -2147483648.
int32_t IntToDecimal(int32_t value, char* buffer) {
  char digits[20];
  int n = DigitsBackwards(Magnitude(value), digits + sizeof digits);
  int at = 0;
  if (value < 0) buffer[at++] = '-';
  std::memcpy(buffer + at, digits + sizeof digits - n, static_cast<size_t>(n));
  return at + n;
}

Status IntToField(int32_t value, char* field, int32_t width) { return Int64ToField(value, field, width); }

// Right-justified and blank padded: -42 in a width of 5 gives three characters after two blanks,
// while a width of 2 is filled with asterisks and answers StatusFieldOverflow.
Status Int64ToField(int64_t value, char* field, int32_t width) {
  if (field == nullptr || width < 1) return 0;
  char digits[24];
  const int n = DigitsBackwards(Magnitude(value), digits + sizeof digits);
  const int needed = n + (value < 0 ? 1 : 0);
  if (needed > width) {
    std::memset(field, '*', static_cast<size_t>(width));
    return StatusFieldOverflow;
  }
  std::memset(field, ' ', static_cast<size_t>(width - needed));
  if (value < 0) field[width - needed] = '-';
  std::memcpy(field + width - n, digits + sizeof digits - n, static_cast<size_t>(n));
  return 0;
}

// Blanks may stand before and after the sign: " - 42x" gives -42 with 5 characters used. A blank
// after a digit ends the number.
ParseIntegerState ParseInteger(const char* text, int32_t length, int32_t signsAllowed, int32_t* used, int32_t* value) {
  if (length < 0) length = static_cast<int32_t>(StrLenSafe(text));
  *used = 0;
  *value = 0;
  if (length < 1) return ParsedNothing;
  enum { Number = 0, Leading = 1, Signed = 2, Overflow = 3 };
  int state = Leading;
  bool negative = false;
  int32_t v = 0;
  int32_t i = 0;
  for (; i < length; ++i) {
    const char c = text[i];
    if (c == ' ' && (state == Leading || state == Signed)) continue;
    if ((c == '-' || c == '+') && state == Leading) {
      // A sign where none may stand is a sign without digits; it is not used.
      if (!signsAllowed) {
        *used = i;
        return ParsedSignOnly;
      }
      negative = c == '-';
      state = Signed;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (state == Overflow) continue;
    const int digit = c - '0';
    // Tests before multiplying, so v never overflows: with v at 214748364 a 7 still fits and an 8
    // does not. Hence -2147483648 counts as overflow too. Later digits are still consumed, and the
    // value stays 0.
    if (v > (2147483647 - digit) / 10) {
      v = 0;
      state = Overflow;
      continue;
    }
    v = v * 10 + digit;
    state = Number;
  }
  *used = i;
  *value = negative ? -v : v;
  // The local states are cast directly, so their numbers must stay in step with ParseIntegerState.
  return static_cast<ParseIntegerState>(state);
}

// Halves go towards positive infinity: 2.5 gives 3, but -2.5 gives -2.
double RoundHalfUp(double x) { return std::floor(x + 0.5); }

}  // namespace zolzu2
