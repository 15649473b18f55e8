// Sorting many records keyed by two leading 64-bit words (the first sixteen bytes of a
// folded name, big-endian), as the module's label sort and the host's name sort keep
// them.  A radix sort, least significant byte first, takes one pass over the records for
// each of the sixteen bytes that not all of them share: linear, and without the
// unpredictable branches that make a comparison sort of 100,000 random names slow.
// Records whose words are equal keep their order through it; each run of them is then
// put in order by `less`, the full order, which ties nothing.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// `Record` has `uint64_t head[2]`; `less` orders by head[0], then head[1], then whatever
// else it needs to order every two records.
template <class Record, class Less>
void SortByLeadingWords(std::vector<Record>& records, const Less& less) {
  // Below this the passes cost more than the comparisons they save.
  constexpr size_t kRadixFrom = 1024;
  const size_t n = records.size();
  if (n < kRadixFrom || n > UINT32_MAX) {
    std::sort(records.begin(), records.end(), less);
    return;
  }
  constexpr int kBytes = 16;
  // Byte 0 is the least significant of head[1], byte 15 the most significant of head[0].
  auto byte = [](const Record& r, int b) {
    return static_cast<uint8_t>(b < 8 ? r.head[1] >> (8 * b) : r.head[0] >> (8 * (b - 8)));
  };
  std::vector<std::array<uint32_t, 256>> counts(kBytes);
  for (const Record& r : records)
    for (int b = 0; b < kBytes; ++b) ++counts[b][byte(r, b)];
  std::vector<Record> moved;
  for (int b = 0; b < kBytes; ++b) {
    std::array<uint32_t, 256>& at = counts[b];
    if (at[byte(records[0], b)] == n) continue;  // every record has this byte
    uint32_t start = 0;
    for (uint32_t& count : at) start += std::exchange(count, start);
    moved.resize(n);
    for (const Record& r : records) moved[at[byte(r, b)]++] = r;
    records.swap(moved);
  }
  for (size_t i = 0; i < n;) {
    size_t end = i + 1;
    while (end < n && records[end].head[0] == records[i].head[0] && records[end].head[1] == records[i].head[1]) ++end;
    if (end - i > 1)
      std::sort(records.begin() + static_cast<std::ptrdiff_t>(i), records.begin() + static_cast<std::ptrdiff_t>(end), less);
    i = end;
  }
}
