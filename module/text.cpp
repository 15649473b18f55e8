/*
 * Measures, compares, searches, copies and justifies text given as a pointer and a length, mostly
 * for blank padded fields. The case-blind functions look at the display manager's state first: in
 * double-byte mode the host does the comparing and FoldForCompare declines, otherwise the
 * context's upcase table maps byte by byte. Searches answer a position or -1, except FindAnyOf,
 * which answers a byte. Results go into the caller's buffers, and nothing is kept between calls.
 */
#include "module/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "module/blank_padded.h"
#include "module/host_calls.h"

namespace zolzu2 {

namespace {

using padded::Byte;
using padded::Bytes;
using padded::Load8;
using padded::kBlankWord;
using padded::LastByteSet;
using padded::Position;

// The national-language state of the display manager.
inline bool NationalLanguage() {
  const DmState* dm = Context()->dm;
  return dm != nullptr && dm->nationalLanguage != 0;
}
// Stricter than NationalLanguage: a national language without double-byte characters still uses
// the byte-wise paths below.
inline bool DoubleByteMode() {
  const DmState* dm = Context()->dm;
  return dm != nullptr && dm->nationalLanguage != 0 && dm->doubleByte > 0;
}

}  // namespace

// ---- measuring and comparing ----

int64_t StrLenSafe(const char* text) { return text ? static_cast<int64_t>(std::strlen(text)) : 0; }

// Works from the end, eight bytes at a time, then singly for the fewer than eight left at the
// front. Ten bytes holding "ab" and eight blanks drop one whole word and leave 2.
int64_t TrimmedLength(const char* text, int64_t length) {
  if (text == nullptr || length <= 0) return 0;
  const Byte* p = Bytes(text);
  int64_t n = length;
  while (n >= 8) {
    // The XOR turns each blank into a zero byte, so the last byte that is not zero is the end of
    // the text. For "abc" and five blanks that is byte 2, and 0 + 2 + 1 gives 3.
    uint64_t x = Load8(p + n - 8) ^ kBlankWord;
    if (x != 0) return n - 8 + LastByteSet(x) + 1;
    n -= 8;
  }
  while (n > 0 && p[n - 1] == 0x20) --n;
  return n;
}

int64_t CompareBlankPadded(const char* text1, int64_t length1, const char* text2, int64_t length2) {
  return padded::Compare(text1, length1, text2, length2);
}

// The shorter text counts as if blanks followed it, so "AB" and "ab  " are equal. A difference is
// answered through Position, from its index and whether the first text is the lower one.
int32_t CompareIgnoreCase(const char* text1, int32_t length1, const char* text2, int32_t length2, int32_t flag) {
  if (DoubleByteMode()) return HostDbcsCompare(text1, length1, text2, length2, flag);
  if (text1 == nullptr || length1 < 0) length1 = 0;
  if (text2 == nullptr || length2 < 0) length2 = 0;
  const Byte* up = Context()->upcaseTable;
  const Byte* a = Bytes(text1);
  const Byte* b = Bytes(text2);
  const int32_t common = std::min(length1, length2);
  int32_t i = 0;
  // Equal words are equal once upper-cased too, so only differing words go byte by byte.
  for (; i + 8 <= common; i += 8) {
    if (Load8(a + i) == Load8(b + i)) continue;
    // Words that differ may differ in case alone; then this loop finds nothing and the next word
    // follows.
    for (int32_t k = i; k < i + 8; ++k)
      if (up[a[k]] != up[b[k]]) return static_cast<int32_t>(Position(k, up[a[k]] < up[b[k]]));
  }
  for (; i < common; ++i)
    if (up[a[i]] != up[b[i]]) return static_cast<int32_t>(Position(i, up[a[i]] < up[b[i]]));
  if (length1 == length2) return 0;
  const bool firstIsLonger = length1 > length2;
  const Byte* tail = firstIsLonger ? a : b;
  const int32_t end = firstIsLonger ? length1 : length2;
  // A word of blanks may be skipped unmapped only if the table maps a blank to itself.
  const bool blankIsBlank = up[0x20] == 0x20;
  for (; i < end; ++i) {
    if (blankIsBlank && i + 8 <= end && Load8(tail + i) == kBlankWord) {
      // Seven here and one from the loop's own step pass the whole word.
      i += 7;
      continue;
    }
    Byte u = up[tail[i]];
    // A tail byte below a blank makes the longer text the lower one: "a" with a tab sorts before
    // "a" alone.
    if (u != 0x20) return static_cast<int32_t>(Position(i, (u < 0x20) == firstIsLonger));
  }
  return 0;
}

// On false, out is untouched and the caller needs another way to compare. Otherwise out receives
// exactly length bytes, with no terminator.
bool FoldForCompare(const char* text, int64_t length, char* out) {
  if (DoubleByteMode()) return false;
  const Byte* up = Context()->upcaseTable;
  for (int64_t i = 0; i < length; ++i) out[i] = static_cast<char>(up[static_cast<Byte>(text[i])]);
  return true;
}

// Compares bytes exactly: case and trailing blanks count. A null text is an empty one.
bool SameHostPath(const char* text1, int64_t length1, const char* text2, int64_t length2) {
  if (text1 == nullptr || length1 < 0) length1 = 0;
  if (text2 == nullptr || length2 < 0) length2 = 0;
  return length1 == length2 && (length1 == 0 || std::memcmp(text1, text2, static_cast<size_t>(length1)) == 0);
}

// Unlike CompareIgnoreCase, this does not pad: "A" and "a " are unequal because their lengths
// differ.
bool EqualIgnoreCase(const char* text1, int32_t length1, const char* text2, int32_t length2) {
  if (length1 != length2) return false;
  if (DoubleByteMode()) return HostDbcsEqual(text1, length1, text2, length2) != 0;
  if (length1 <= 0) return true;
  if (text1 == text2) return true;
  const Byte* up = Context()->upcaseTable;
  const Byte* a = Bytes(text1);
  const Byte* b = Bytes(text2);
  for (int32_t i = 0; i < length1; ++i)
    if (up[a[i]] != up[b[i]]) return false;
  return true;
}

void UpcaseInPlace(char* buffer, int32_t length) {
  if (buffer == nullptr || length <= 0) return;
  if (NationalLanguage()) {
    HostUpperCase(buffer, length);
    return;
  }
  const Byte* up = Context()->upcaseTable;
  for (int32_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(up[static_cast<Byte>(buffer[i])]);
}

int32_t HostCharLength(const char* text, int32_t length) {
  if (!DoubleByteMode()) return length;
  DbcsScan scan{};
  scan.limit = length + 1;
  scan.end = length + 1;
  scan.text = text;
  HostDbcsCharAt(&scan, 0);
  // A refusal, or an answer past the text, leaves the length as it is.
  const int32_t fit = HostDbcsFitLength(&scan, length);
  return fit >= 0 && fit <= length ? fit : length;
}

// Cuts text at limit without splitting a character. Outside double-byte mode it reads the bytes as
// UTF-8: for 61 C3 A9 and limit 2, the byte at 2 continues a character begun at 1, so the answer
// is 1.
int32_t WholeCharacterLength(const char* text, int32_t length, int32_t limit) {
  if (text == nullptr) return 0;
  const int32_t cut = std::clamp(limit, 0, std::max(length, 0));
  // Past this test the byte at cut lies inside the text, so it can be examined.
  if (cut == 0 || cut >= length) return cut;
  if (DoubleByteMode()) return HostCharLength(text, cut);
  auto continuation = [text](int32_t at) { return (static_cast<Byte>(text[at]) & 0xC0) == 0x80; };
  int32_t start = cut;
  while (start > 0 && cut - start < 3 && continuation(start)) --start;
  if (start == cut) return cut;
  const Byte lead = static_cast<Byte>(text[start]);
  const int32_t size = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // Steps back only if the lead byte claims bytes beyond the cut. A stray continuation byte after
  // a complete character leaves the cut where it was.
  return start + size > cut ? start : cut;
}

// ---- searching ----

int32_t FindByte(const char* field, int32_t length, char byte) {
  if (field == nullptr || length < 1) return -1;
  const void* hit = std::memchr(field, static_cast<Byte>(byte), static_cast<size_t>(length));
  return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - field) : -1;
}

// The position of the first byte that differs from the given one; -1 also when all bytes match.
int32_t SpanByte(const char* field, int32_t length, char byte) {
  if (field == nullptr || length < 1) return -1;
  for (int32_t i = 0; i < length; ++i)
    if (field[i] != byte) return i;
  return -1;
}

// Answers the byte found, as 0 to 255, not its position. A default that is itself in the set
// cannot be told from a hit.
int32_t FindAnyOf(const char* field, int32_t length, const char* set, int32_t setLength, char defaultByte) {
  const int32_t none = static_cast<Byte>(defaultByte);
  if (field == nullptr || set == nullptr || length < 1 || setLength < 1) return none;
  bool member[256] = {};
  for (int32_t i = 0; i < setLength; ++i) member[static_cast<Byte>(set[i])] = true;
  for (int32_t i = 0; i < length; ++i)
    if (member[static_cast<Byte>(field[i])]) return static_cast<Byte>(field[i]);
  return none;
}

int64_t FindFirstNotInSet(const char* text, int64_t length, const char* set, int64_t setLength) {
  if (text == nullptr || length <= 0) return -1;
  // With an empty set the first byte is already outside it.
  if (set == nullptr || setLength <= 0) return 0;
  bool member[256] = {};
  for (int64_t i = 0; i < setLength; ++i) member[static_cast<Byte>(set[i])] = true;
  for (int64_t i = 0; i < length; ++i)
    if (!member[static_cast<Byte>(text[i])]) return i;
  return -1;
}

int32_t FindSubstring(const char* text, int32_t length, const char* pattern, int32_t patternLength) {
  if (patternLength < 0) patternLength = static_cast<int32_t>(StrLenSafe(pattern));
  // Tested before the text, so an empty pattern is found at 0 even in a null or empty text.
  if (patternLength == 0) return 0;
  if (text == nullptr || length <= 0 || patternLength > length) return -1;
  size_t at = std::string_view(text, static_cast<size_t>(length))
                  .find(std::string_view(pattern, static_cast<size_t>(patternLength)));
  return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

// An empty field answers true.
bool AllBytesEqual(char byte, const char* field, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (field[i] != byte) return false;
  return true;
}

// ---- copying and justifying ----

void CopyBlankPadded(const char* source, int32_t sourceLength, char* target, int32_t targetLength) {
  if (target == nullptr || targetLength <= 0) return;
  int32_t n = source == nullptr ? 0 : std::clamp(sourceLength, 0, targetLength);
  // A move, not a copy, so source and target may overlap, as when a field is padded in place.
  if (n > 0) std::memmove(target, source, static_cast<size_t>(n));
  std::memset(target + n, ' ', static_cast<size_t>(targetLength - n));
}

// A text that is too long is not cut: the field becomes all blanks and the answer is false.
bool SetBlankPadded(std::span<char> field, std::string_view text) {
  const auto width = static_cast<int32_t>(field.size());
  const bool fits = text.size() <= field.size();
  CopyBlankPadded(text.data(), fits ? static_cast<int32_t>(text.size()) : 0, field.data(), width);
  return fits;
}

int32_t CopyPadOrTerminate(const char* source, int32_t sourceLength, char* target, int32_t targetLength) {
  if (target == nullptr) return 0;
  const bool terminate = targetLength < 0;
  // A negative length gives the whole buffer, NUL included: -9 leaves 8 bytes for text, and -1
  // leaves room for the NUL alone.
  const int32_t capacity = terminate ? ~targetLength : targetLength;
  int32_t n = source == nullptr ? 0 : std::clamp(sourceLength, 0, capacity);
  if (n > 0) std::memmove(target, source, static_cast<size_t>(n));
  if (terminate) {
    target[n] = '\0';
  } else {
    std::memset(target + n, ' ', static_cast<size_t>(capacity - n));
  }
  return n;
}

void ShiftLeadingBlanks(char* field, int32_t length) {
  if (field == nullptr || length <= 0) return;
  int32_t s = 0;
  while (s < length && field[s] == ' ') ++s;
  // Nothing to shift without leading blanks, and an all-blank field already has its final form.
  if (s == 0 || s == length) return;
  std::memmove(field, field + s, static_cast<size_t>(length - s));
  std::memset(field + length - s, ' ', static_cast<size_t>(s));
}

void JustifyField(char* field, int32_t length, char mode, int32_t* textLength, int32_t* textStart) {
  int32_t s = 0;
  while (s < length && field[s] == ' ') ++s;
  if (length <= 0 || s == length) {
    if (textLength) *textLength = 0;
    if (textStart) *textStart = 0;
    return;
  }
  // Needs no lower bound, because the byte at s is known not to be blank.
  int32_t last = length - 1;
  while (field[last] == ' ') --last;
  const int32_t t = last - s + 1;
  // The shift of the text from its present start. With "ab" at 2 in a field of 8, L gives -2, R
  // gives 4 and C gives 1, so the text starts at 0, 6 or 3. Other modes only measure.
  int32_t d = 0;
  switch (mode) {
    case 'L':
    case 'l':
      d = -s;
      break;
    case 'R':
    case 'r':
      d = (length - s) - t;
      break;
    case 'C':
    case 'c':
      d = (length - t) / 2 - s;
      break;
    default:
      break;
  }
  if (d != 0) {
    std::memmove(field + s + d, field + s, static_cast<size_t>(t));
    if (d < 0) {
      // Left: the old end is vacated.
      const int32_t from = std::max(s + d + t, s);
      // Blanks only what the moved text no longer covers: "abcd" going from 2 to 0 clears bytes 4
      // and 5.
      std::memset(field + from, ' ', static_cast<size_t>(s + t - from));
    } else {
      const int32_t to = std::min(s + d, s + t);
      std::memset(field + s, ' ', static_cast<size_t>(to - s));
    }
  }
  if (textLength) *textLength = t;
  if (textStart) *textStart = s + d;
}

// The field is justified in place as well, not just measured.
int32_t JustifiedLength(char* field, int32_t length, char mode) {
  int32_t t = 0;
  JustifyField(field, length, mode, &t, nullptr);
  return t;
}

// Follows the length convention of CopyPadOrTerminate. The pieces must not overlap the buffer,
// since they are copied with memcpy.
int32_t JoinPieces(char* buffer, int32_t length, int32_t separator, std::span<const TextPiece> pieces) {
  const bool terminate = length < 0;
  const int32_t capacity = terminate ? ~length : length;
  int32_t at = 0;
  for (size_t k = 0; k < pieces.size() && at < capacity; ++k) {
    const TextPiece& piece = pieces[k];
    int32_t n = piece.text == nullptr ? 0 : std::clamp(piece.length, 0, capacity - at);
    if (n > 0) std::memcpy(buffer + at, piece.text, static_cast<size_t>(n));
    at += n;
    // An empty piece keeps its separator, so "a", "" and "b" join as "a,,b". A full buffer can end
    // in one: capacity 2 leaves "a,". A negative separator means none.
    if (separator >= 0 && k + 1 < pieces.size() && at < capacity) buffer[at++] = static_cast<char>(separator);
  }
  if (terminate) {
    buffer[at] = '\0';
  } else {
    std::memset(buffer + at, ' ', static_cast<size_t>(capacity - at));
  }
  return at;
}

}  // namespace zolzu2
