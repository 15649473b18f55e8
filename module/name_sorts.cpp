// Sorts of names that carry parallel arrays along.  Every sort is stable: equal names
// keep the order they had.  The names are sorted as keys (text, length, input position),
// and the elements and their parallel values then move once, cycle by cycle.
#include <algorithm>
#include <cstring>
#include <span>

#include "module/blank_padded.h"
#include "module/host_calls.h"
#include "module/host_order_sort.h"
#include "module/host_resources.h"
#include "module/pool_memory.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

struct SortKey {
  const char* text;
  uint32_t length;
  uint32_t index;  // input position; after the sort, where position k takes its element from
};
static_assert(sizeof(SortKey) == 16);

// One array that the sort moves: elements side by side, or (rows) behind row pointers.
struct Column {
  void* base;  // null: no such array
  size_t size;
  bool behindPointers = false;
  uint8_t* At(uint32_t i) const {
    return behindPointers ? static_cast<uint8_t**>(base)[i] : static_cast<uint8_t*>(base) + i * size;
  }
};

size_t HoldSize(std::span<const Column> columns) {
  size_t n = 0;
  for (const Column& c : columns) n += c.size;
  return n;
}

// Moves every column so that position k holds the element that was at keys[k].index.
// hold has room for one element of every column.
void Permute(SortKey* keys, uint32_t count, std::span<const Column> columns, uint8_t* hold) {
  auto each = [&](auto&& f) {
    size_t offset = 0;
    for (const Column& c : columns) {
      if (c.base) f(c, hold + offset);
      offset += c.size;
    }
  };
  for (uint32_t start = 0; start < count; ++start) {
    if (keys[start].index == start) continue;
    each([&](const Column& c, uint8_t* h) { std::memcpy(h, c.At(start), c.size); });
    uint32_t k = start;
    for (;;) {
      const uint32_t from = keys[k].index;
      keys[k].index = k;
      if (from == start) {
        each([&](const Column& c, uint8_t* h) { std::memcpy(c.At(k), h, c.size); });
        break;
      }
      each([&](const Column& c, uint8_t*) { std::memcpy(c.At(k), c.At(from), c.size); });
      k = from;
    }
  }
}

// The blank-padded order of the list sorts.
inline bool PaddedLess(const SortKey& a, const SortKey& b) {
  return padded::Compare(a.text, a.length, b.text, b.length) < 0;
}

// The host's collation over the shorter length; on a tie the shorter name comes first, so
// that a name sorts before every longer name it begins.
bool CollationLess(const SortKey& a, const SortKey& b) {
  const int32_t c = HostCompareText(a.text, b.text, static_cast<int32_t>(std::min(a.length, b.length)));
  return c < 0 || (c == 0 && a.length < b.length);
}

uint32_t LengthOf(int64_t length) { return length < 0 ? 0 : static_cast<uint32_t>(length); }

// Sorts the keys and moves the columns after them.
template <class Less>
void SortAndMove(SortKey* keys, uint32_t count, Less less, std::span<const Column> columns, uint8_t* hold) {
  std::stable_sort(keys, keys + count, less);
  Permute(keys, count, columns, hold);
}

// Without room for the keys: insertion by neighbour exchanges, stopping at the first name
// that is not greater.
template <class KeyAt>
void InsertionSort(uint32_t count, KeyAt keyAt, std::span<const Column> columns, uint8_t* hold) {
  for (uint32_t j = 1; j < count; ++j) {
    for (uint32_t i = j; i > 0 && CollationLess(keyAt(i), keyAt(i - 1)); --i) {
      size_t offset = 0;
      for (const Column& c : columns) {
        if (c.base) {
          std::memcpy(hold + offset, c.At(i), c.size);
          std::memcpy(c.At(i), c.At(i - 1), c.size);
          std::memcpy(c.At(i - 1), hold + offset, c.size);
        }
        offset += c.size;
      }
    }
  }
}

// The collation sorts take scratch memory for their keys when the host has it.
template <class KeyAt>
void CollationSort(uint32_t count, KeyAt keyAt, std::span<const Column> columns) {
  alignas(16) uint8_t hold[256];
  // The keys and the merge's work array in one block.
  const HostBlock<SortKey> keys(static_cast<int64_t>(count) * 2 * sizeof(SortKey));
  if (!keys) {
    InsertionSort(count, keyAt, columns, hold);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) keys[i] = keyAt(i);
  HostOrderSort(keys.get(), keys.get() + count, count, CollationLess);
  Permute(keys.get(), count, columns, hold);
}

}  // namespace

Status SortNameList(NameCell* cells, uint32_t* values1, uint32_t* values2, int32_t count) {
  if (count < 2) return 0;
  if (cells == nullptr) return StatusFailed;
  const auto n = static_cast<uint32_t>(count);
  const PoolBlock<SortKey> keys(HostOwnerOf()->pool, static_cast<int64_t>(n) * sizeof(SortKey), PoolFlagsRecord);
  if (!keys) return StatusOutOfMemory;
  for (uint32_t i = 0; i < n; ++i) keys.get()[i] = {cells[i].text, cells[i].length, i};
  const Column columns[] = {{cells, sizeof(NameCell)}, {values1, sizeof(uint32_t)}, {values2, sizeof(uint32_t)}};
  alignas(16) uint8_t hold[sizeof(NameCell) + 2 * sizeof(uint32_t)];
  SortAndMove(keys.get(), n, [](const SortKey& a, const SortKey& b) { return PaddedLess(a, b); }, columns, hold);
  return 0;
}

Status SortNameRows(NameCell** rows, uint32_t* values32, uint64_t* values64, int32_t rowCount, int32_t columnCount) {
  if (rowCount < 2) return 0;
  if (rows == nullptr) return StatusFailed;
  const auto n = static_cast<uint32_t>(rowCount);
  const Column columns[] = {{rows, static_cast<size_t>(std::max(columnCount, 1)) * sizeof(NameCell), true},
                            {values32, sizeof(uint32_t)},
                            {values64, sizeof(uint64_t)}};
  const PoolBlock<SortKey> keys(HostOwnerOf()->pool, static_cast<int64_t>(n) * sizeof(SortKey), PoolFlagsRecord);
  if (!keys) return StatusOutOfMemory;
  // Room for one row while its cells are moved.
  const PoolBlock<uint8_t> hold(SessionPool(), static_cast<int64_t>(HoldSize(columns)), PoolFlagsText);
  if (!hold) return StatusOutOfMemory;
  for (uint32_t i = 0; i < n; ++i) keys.get()[i] = {rows[i][0].text, rows[i][0].length, i};
  SortAndMove(keys.get(), n, [](const SortKey& a, const SortKey& b) { return PaddedLess(a, b); }, columns, hold.get());
  return 0;
}

Status SortRecordsByName(NamedRecord* records, uint64_t* values64, uint32_t* values32, int32_t count) {
  if (count < 2) return 0;
  if (records == nullptr) return StatusFailed;
  const Column columns[] = {{records, sizeof(NamedRecord)}, {values64, sizeof(uint64_t)}, {values32, sizeof(uint32_t)}};
  CollationSort(
      static_cast<uint32_t>(count),
      [records](uint32_t i) { return SortKey{records[i].text, LengthOf(records[i].length), i}; }, columns);
  return 0;
}

Status SortNamesByCollation(NameCell** names, int32_t* valuesI32, uint64_t* values64, uint16_t* values16,
                            int32_t count) {
  if (count < 2) return 0;
  if (names == nullptr) return StatusFailed;
  const Column columns[] = {{names, sizeof(NameCell*)},
                            {valuesI32, sizeof(int32_t)},
                            {values64, sizeof(uint64_t)},
                            {values16, sizeof(uint16_t)}};
  CollationSort(
      static_cast<uint32_t>(count), [names](uint32_t i) { return SortKey{names[i]->text, names[i]->length, i}; },
      columns);
  return 0;
}

}  // namespace zolzu2
