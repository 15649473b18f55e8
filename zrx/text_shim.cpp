/*
 * Works on text held as pointer plus length, with blanks as padding: trimming, case-folded
 * comparison, byte search, bounded copies, and conversion between 32-bit integers and decimal
 * digits. The functions don't call one another and keep no state between calls. The two that fold
 * case fetch the upcase table through Context() on entry, even for empty input, so a context must
 * exist by then.
 */
#include "zrx/text_shim.h"

#include <cstring>

#include "module/host_calls.h"

namespace zolzu2 {

int64_t TrimmedLength(const char* text, int64_t length) {
  if (!text || length <= 0) return 0;
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// The sign gives the order and the magnitude the 1-based position of the first difference: "ab"
// against "ax" gives -2. The shorter text counts as blank-padded, so "ab" equals "ab  ". The last
// parameter is ignored.
int32_t CompareIgnoreCase(const char* text1, int32_t length1, const char* text2, int32_t length2, int32_t) {
  const uint8_t* up = Context()->upcaseTable;
  if (!text1) length1 = 0;
  if (!text2) length2 = 0;
  int32_t m = length1 < length2 ? length1 : length2;
  for (int32_t i = 0; i < m; ++i) {
    uint8_t a = up[static_cast<uint8_t>(text1[i])], b = up[static_cast<uint8_t>(text2[i])];
    if (a != b) return a < b ? -(i + 1) : i + 1;
  }
  for (int32_t i = m; i < length1; ++i) {
    uint8_t a = up[static_cast<uint8_t>(text1[i])];
    if (a != ' ') return a < ' ' ? -(i + 1) : i + 1;
  }
  for (int32_t i = m; i < length2; ++i) {
    uint8_t b = up[static_cast<uint8_t>(text2[i])];
    // Signs are swapped against the loop above, because here the extra bytes belong to text2.
    if (b != ' ') return b < ' ' ? i + 1 : -(i + 1);
  }
  return 0;
}

void UpcaseInPlace(char* buffer, int32_t length) {
  const uint8_t* up = Context()->upcaseTable;
  for (int32_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(up[static_cast<uint8_t>(buffer[i])]);
}

int32_t FindByte(const char* field, int32_t length, char byte) {
  if (!field || length < 1) return -1;
  const void* p = std::memchr(field, byte, static_cast<size_t>(length));
  return p ? static_cast<int32_t>(static_cast<const char*>(p) - field) : -1;
}

void CopyBlankPadded(const char* source, int32_t sourceLength, char* target, int32_t targetLength) {
  int32_t n = sourceLength < targetLength ? sourceLength : targetLength;
  if (n < 0) n = 0;
  // memmove allows source and target to overlap, as when a field is padded in place.
  if (n > 0) std::memmove(target, source, static_cast<size_t>(n));
  if (targetLength > n) std::memset(target + n, ' ', static_cast<size_t>(targetLength - n));
}

int32_t CopyPadOrTerminate(const char* source, int32_t sourceLength, char* target, int32_t targetLength) {
  // A negative targetLength asks for a NUL instead of blanks: -9 means 8 characters plus the
  // terminator, -1 the terminator alone.
  int32_t capacity = targetLength < 0 ? -1 - targetLength : targetLength;
  int32_t n = source ? (sourceLength < capacity ? sourceLength : capacity) : 0;
  if (n < 0) n = 0;
  if (n > 0) std::memmove(target, source, static_cast<size_t>(n));
  if (targetLength < 0) {
    target[n] = '\0';
  } else if (capacity > n) {
    std::memset(target + n, ' ', static_cast<size_t>(capacity - n));
  }
  return n;
}

Status IntToField(int32_t value, char* field, int32_t width) {
  if (!field || width < 1) return 0;
  // Widened so that -2147483648 can be negated without overflow.
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  int32_t i = width - 1;
  do {
    // Digits are written from the right; running out of room replaces the whole field with
    // asterisks, so 123 in width 2 leaves "**".
    if (i < 0) {
      std::memset(field, '*', static_cast<size_t>(width));
      return StatusFieldOverflow;
    }
    field[i--] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) {
    if (i < 0) {
      std::memset(field, '*', static_cast<size_t>(width));
      return StatusFieldOverflow;
    }
    field[i--] = '-';
  }
  if (i >= 0) std::memset(field, ' ', static_cast<size_t>(i + 1));
  return 0;
}

ParseIntegerState ParseInteger(const char* text, int32_t length, int32_t signsAllowed, int32_t* used,
                               int32_t* value) {
  if (length < 0) length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
  *used = 0;
  *value = 0;
  if (length < 1) return ParsedNothing;
  int32_t state = 1, v = 0, i = 0;
  bool negative = false;
  for (; i < length; ++i) {
    char c = text[i];
    if (state == 1 && c == ' ') continue;
    if (state == 1 && (c == '-' || c == '+')) {
      if (!signsAllowed) {
        // A refused sign ends the scan unconsumed, so *used stops in front of it.
        state = 2;
        break;
      }
      negative = c == '-';
      state = 2;
      continue;
    }
    // Blanks may stand between sign and digits: "- 5" gives -5.
    if (state == 2 && c == ' ') continue;
    if (c < '0' || c > '9') break;
    int32_t d = c - '0';
    // After an overflow the remaining digits are still consumed, so *used ends past the whole
    // number.
    if (state == 3) continue;
    // Tested before multiplying, so v never overflows: at 214748364 a further 7 fits, an 8 does
    // not.
    if (v > (2147483647 - d) / 10) {
      v = 0;
      state = 3;
      continue;
    }
    v = v * 10 + d;
    state = 0;
  }
  *used = i;
  *value = negative ? -v : v;
  return static_cast<ParseIntegerState>(state);
}

int32_t HostOptionHasKeyword(const char*) { return 0; }

}  // namespace zolzu2
