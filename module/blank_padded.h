// The word-at-a-time compare of blank-padded names, inline for the sorts that call it
// for every pair.  Private to the module folder; others use module/text.h.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace zolzu2::padded {

using Byte = unsigned char;

constexpr uint64_t kBlankWord = 0x2020202020202020ull;

inline const Byte* Bytes(const char* p) { return reinterpret_cast<const Byte*>(p); }

inline uint64_t Load8(const Byte* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Offset of the first (lowest-addressed) nonzero byte of a word loaded with Load8.
inline int FirstByteSet(uint64_t x) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(x) >> 3;
  } else {
    return std::countl_zero(x) >> 3;
  }
}

// Offset of the last (highest-addressed) nonzero byte of a word loaded with Load8.
inline int LastByteSet(uint64_t x) {
  if constexpr (std::endian::native == std::endian::little) {
    return 7 - (std::countl_zero(x) >> 3);
  } else {
    return 7 - (std::countr_zero(x) >> 3);
  }
}

// The signed 1-based position of a difference: negative when the first text sorts first.
inline int64_t Position(int64_t index, bool firstIsSmaller) { return firstIsSmaller ? -(index + 1) : index + 1; }

// The tail of the longer text against blanks.  Its first non-blank byte b at index i
// decides: below a blank, the longer text sorts first.
inline int64_t CompareTailWithBlanks(const Byte* tail, int64_t from, int64_t end, bool tailIsFirst) {
  int64_t i = from;
  for (; i + 8 <= end; i += 8) {
    uint64_t x = Load8(tail + i) ^ kBlankWord;
    if (x != 0) {
      i += FirstByteSet(x);
      return Position(i, (tail[i] < 0x20) == tailIsFirst);
    }
  }
  for (; i < end; ++i)
    if (tail[i] != 0x20) return Position(i, (tail[i] < 0x20) == tailIsFirst);
  return 0;
}

// CompareBlankPadded: 0 when equal as blank-padded names, else the signed 1-based
// position of the first difference.
inline int64_t Compare(const char* text1, int64_t length1, const char* text2, int64_t length2) {
  if (text1 == nullptr || length1 < 0) length1 = 0;
  if (text2 == nullptr || length2 < 0) length2 = 0;
  const Byte* a = Bytes(text1);
  const Byte* b = Bytes(text2);
  const int64_t common = std::min(length1, length2);
  int64_t i = 0;
  for (; i + 8 <= common; i += 8) {
    uint64_t x = Load8(a + i) ^ Load8(b + i);
    if (x != 0) {
      i += FirstByteSet(x);
      return Position(i, a[i] < b[i]);
    }
  }
  for (; i < common; ++i)
    if (a[i] != b[i]) return Position(i, a[i] < b[i]);
  if (length1 == length2) return 0;
  return length1 > length2 ? CompareTailWithBlanks(a, common, length1, true)
                           : CompareTailWithBlanks(b, common, length2, false);
}

}  // namespace zolzu2::padded
