/*
 * Checks the sorts of name lists, rows, records and cell pointers, mostly against the order
 * std::stable_sort gives, so that equal names must keep their input order. Companion arrays go in
 * holding values derived from the input position, and afterwards show whether each value moved
 * with its name. Names are often identified by address, because equal texts occur among the random
 * ones. Further tests make an allocation or the host's compare fail and look at what is left in
 * the arrays.
 */
#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "module/text.h"
#include "tests/support/host_test.h"

namespace {

using zoltest::CallRoutine;
using zoltest::NameCells;
using SortTest = zoltest::HostTest;

// The cell's text points into the caller's string and the length decides where it ends, so that
// string must outlive the cell.
std::string Text(const NameCell& c) { return std::string(c.text, c.length); }

// Random names over a small alphabet, so that equal names, prefixes and padding occur.
std::vector<std::string> RandomNames(int count, unsigned seed) {
  // A fixed seed gives the same names in every run, so a failure can be repeated.
  std::mt19937 rng(seed);
  const char alphabet[] = "aAbB \t";
  std::vector<std::string> names(static_cast<size_t>(count));
  for (std::string& n : names) {
    n.resize(rng() % 5);
    // The - 1 leaves out the terminating null, so six characters can be drawn. Tab is below blank
    // in byte value, which puts an a followed by a tab before a plain a under blank padding,
    // though it is longer.
    for (char& c : n) c = alphabet[rng() % (sizeof alphabet - 1)];
  }
  return names;
}

// The input positions in the order a stable sort by less puts them.
template <class Less>
std::vector<uint32_t> StableOrder(const std::vector<std::string>& names, Less less) {
  std::vector<uint32_t> order(names.size());
  std::iota(order.begin(), order.end(), 0u);
  // Positions are sorted and the names stay put: for B, a, A in byte order the result is 2, 0, 1,
  // the input position of the name that belongs in each place.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(names[a], names[b]); });
  return order;
}

bool PaddedLess(const std::string& a, const std::string& b) {
  // Uses the module's own compare, so the tests built on it check order and movement, not the
  // compare itself.
  return zolzu2::CompareBlankPadded(a.data(), static_cast<int64_t>(a.size()), b.data(), static_cast<int64_t>(b.size())) <
         0;
}

bool CollationLess(const std::string& a, const std::string& b) {
  // Only the shared length is compared; on a tie the shorter name comes first: AB and ABC tie over
  // 2 bytes, then 2 < 3 decides.
  int32_t c = HostCompareText(a.data(), b.data(), static_cast<int32_t>(std::min(a.size(), b.size())));
  return c < 0 || (c == 0 && a.size() < b.size());
}

// The arrays a collation sort is handed: the cells' pointers, and their input positions
// beside them.
struct CollationInput {
  // The pointers lead into this object's own cells, so a copy would still point at the cells of
  // its source.
  explicit CollationInput(const std::vector<std::string>& names)
      : cells(NameCells(names)), positions(names.size()), wide(names.size()) {
    for (auto& c : cells) pointers.push_back(&c);
    std::iota(positions.begin(), positions.end(), 0);
  }
  // The tests bind these four members by position, so their order here matters.
  std::vector<NameCell> cells;
  std::vector<NameCell*> pointers;
  std::vector<int32_t> positions;
  std::vector<uint64_t> wide;
};

TEST_F(SortTest, NameListComparesBytesUnsignedAndCarriesBothArrays) {
  std::vector<std::string> names = {"B", "a", "A"};
  auto cells = NameCells(names);
  uint32_t first[] = {1, 2, 3}, second[] = {10, 20, 30};
  ASSERT_EQ(CallRoutine<routine::SortNameList>(cells.data(), first, second, 3), 0);
  EXPECT_EQ(Text(cells[0]) + Text(cells[1]) + Text(cells[2]), "ABa");
  EXPECT_EQ(std::vector<uint32_t>(first, first + 3), (std::vector<uint32_t>{3, 1, 2}));
  EXPECT_EQ(std::vector<uint32_t>(second, second + 3), (std::vector<uint32_t>{30, 10, 20}));

  // Equal as blank-padded names: the order stays.
  std::vector<std::string> padded = {"AB ", "AB"};
  cells = NameCells(padded);
  ASSERT_EQ(CallRoutine<routine::SortNameList>(cells.data(), nullptr, nullptr, 2), 0);
  // Only the address tells the two equal names apart.
  EXPECT_EQ(cells[0].text, padded[0].data());
  EXPECT_EQ(CallRoutine<routine::SortNameList>(cells.data(), nullptr, nullptr, 1), 0);
}

TEST_F(SortTest, ListAndRowSortsMatchAStableSort) {
  std::vector<std::string> names = RandomNames(500, 11);
  const std::vector<uint32_t> expected = StableOrder(names, PaddedLess);

  auto cells = NameCells(names);
  std::vector<uint32_t> positions(names.size()), twice(names.size());
  std::iota(positions.begin(), positions.end(), 0u);
  for (size_t i = 0; i < twice.size(); ++i) twice[i] = static_cast<uint32_t>(2 * i);
  ASSERT_EQ(CallRoutine<routine::SortNameList>(cells.data(), positions.data(), twice.data(), 500), 0);
  EXPECT_EQ(positions, expected);
  for (size_t k = 0; k < cells.size(); ++k) {
    ASSERT_EQ(cells[k].text, names[expected[k]].data());
    ASSERT_EQ(twice[k], 2 * expected[k]);
  }

  // Rows: three cells each; the row pointers stay, the cells move together.
  std::vector<std::vector<NameCell>> rows;
  std::vector<NameCell*> rowPointers;
  std::vector<uint64_t> wide(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // The input position is also put in the length of the second cell and the reserved field of
    // the third, so a cell or field left behind would show.
    rows.push_back({{static_cast<uint32_t>(names[i].size()), 0, names[i].data()},
                    {static_cast<uint32_t>(i), 0, nullptr},
                    {0, static_cast<uint32_t>(i), "x"}});
    // The low 32 bits are 0 in every row, so a carry that kept only those would lose the value:
    // row 1 holds 8589934592.
    wide[i] = i << 33;
  }
  for (auto& r : rows) rowPointers.push_back(r.data());
  std::iota(positions.begin(), positions.end(), 0u);
  ASSERT_EQ(CallRoutine<routine::SortNameRows>(rowPointers.data(), positions.data(), wide.data(), 500, 3), 0);
  EXPECT_EQ(positions, expected);
  for (size_t k = 0; k < rows.size(); ++k) {
    ASSERT_EQ(rowPointers[k], rows[k].data());
    ASSERT_EQ(rows[k][0].text, names[expected[k]].data());
    ASSERT_EQ(rows[k][1].length, expected[k]);
    ASSERT_EQ(rows[k][2].reserved, expected[k]);
    ASSERT_EQ(wide[k], uint64_t{expected[k]} << 33);
  }
}

TEST_F(SortTest, ListSortsLeaveTheArraysAloneWithoutMemory) {
  std::vector<std::string> names = {"C", "B", "A"};
  auto cells = NameCells(names);
  uint32_t values[] = {1, 2, 3};
  MemoryPool* ownerPool = host().HostOwnerRecord()->pool;
  host().pools().FailAfter(ownerPool, 0);
  EXPECT_EQ(CallRoutine<routine::SortNameList>(cells.data(), values, nullptr, 3), StatusOutOfMemory);
  EXPECT_EQ(Text(cells[0]) + Text(cells[1]) + Text(cells[2]), "CBA");
  EXPECT_EQ(values[0], 1u);
  host().pools().FailAfter(ownerPool, -1);

  NameCell rowA[] = {{1, 0, "B"}, {1, 0, "1"}}, rowB[] = {{1, 0, "A"}, {1, 0, "2"}};
  NameCell* rows[] = {rowA, rowB};
  // This time the session's pool fails, and whatever the routine took from the owner's pool must
  // have been returned.
  host().pools().FailAfter(host().Session()->owner.pool, 0);
  const int64_t before = host().pools().LiveBlocks(ownerPool);
  EXPECT_EQ(CallRoutine<routine::SortNameRows>(rows, nullptr, nullptr, 2, 2), StatusOutOfMemory);
  EXPECT_EQ(host().pools().LiveBlocks(ownerPool), before);
  EXPECT_EQ(std::string(rowA[0].text, 1) + rowA[1].text, "B1");
  host().pools().FailAfter(host().Session()->owner.pool, -1);
  EXPECT_EQ(CallRoutine<routine::SortNameRows>(rows, nullptr, nullptr, 2, 2), 0);
  // rowA is the same storage as before, now with both cells of the other row in it.
  EXPECT_EQ(std::string(rowA[0].text, 1) + rowA[1].text, "A2");
  EXPECT_EQ(host().pools().LiveBlocks(ownerPool), before);
}

TEST_F(SortTest, RecordSortPutsAShorterNameBeforeTheLongerOnesItBegins) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> sorted;
  };
  // In the last case A and a tie, as do b and B, so input order decides: narrow ends as 1, 2, 0,
  // 3.
  const Case cases[] = {
      {{"ABC", "AB"}, {"AB", "ABC"}},
      {{"B", "A"}, {"A", "B"}},
      {{"ABD", "AB", "ABC"}, {"AB", "ABC", "ABD"}},
      {{"b", "A", "a", "B"}, {"A", "a", "b", "B"}},  // the host's collation ignores case
  };
  for (const Case& c : cases) {
    std::vector<NamedRecord> records(c.names.size());
    std::vector<uint64_t> wide(c.names.size());
    std::vector<uint32_t> narrow(c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) {
      // Marks every byte of the record with a letter of its own, a for record 0. Text and length
      // are then set over it, and the tail keeps the mark.
      std::memset(&records[i], static_cast<int>('a' + i), sizeof(NamedRecord));
      records[i].text = c.names[i].data();
      records[i].length = static_cast<int32_t>(c.names[i].size());
      wide[i] = 100 + i;
      narrow[i] = static_cast<uint32_t>(i);
    }
    ASSERT_EQ(CallRoutine<routine::SortRecordsByName>(records.data(), wide.data(), narrow.data(),
                                                       static_cast<int32_t>(records.size())),
              0);
    for (size_t k = 0; k < records.size(); ++k) {
      EXPECT_EQ(std::string(records[k].text, records[k].length), c.sorted[k]) << c.names[0] << " at " << k;
      const uint32_t from = narrow[k];
      EXPECT_EQ(wide[k], 100 + from);
      EXPECT_EQ(records[k].tail[0], 'a' + from);  // the whole record moved
      EXPECT_EQ(records[k].text, c.names[from].data());
    }
  }
}

TEST_F(SortTest, CollationSortsMatchAStableSortWithOrWithoutScratchMemory) {
  // Random names, and the same in order, in reverse, and in order but for their halves.
  std::vector<std::string> random = RandomNames(500, 5), ordered = random;
  std::stable_sort(ordered.begin(), ordered.end(), CollationLess);
  std::vector<std::string> reversed(ordered.rbegin(), ordered.rend()), halves = ordered;
  std::rotate(halves.begin(), halves.begin() + 250, halves.end());
  for (const std::vector<std::string>* input : {&random, &ordered, &reversed, &halves}) {
    for (bool scratch : {true, false}) {
      const std::vector<std::string>& names = *input;
      const std::vector<uint32_t> expected = StableOrder(names, CollationLess);
      CollationInput in(names);
      auto& [cells, pointers, positions, wide] = in;
      std::vector<uint16_t> narrow(names.size());
      for (size_t i = 0; i < names.size(); ++i) wide[i] = i * 3, narrow[i] = static_cast<uint16_t>(i);
      host().ClearTranscript();
      // The first allocation answers 0, and the sort must still succeed with the same result.
      if (!scratch) host().FailService<sim::svc::HostAllocate>(1, 0);
      ASSERT_EQ(CallRoutine<routine::SortNamesByCollation>(pointers.data(), positions.data(), wide.data(),
                                                            narrow.data(), 500),
                0);
      // Proves that the fault was hit; otherwise the second pass could run with scratch memory
      // unnoticed. It needs the transcript cleared above, or an entry from an earlier input would
      // count.
      EXPECT_EQ(host().TranscriptHas("fault-injected", "HostAllocate"), !scratch);
      for (size_t k = 0; k < names.size(); ++k) {
        ASSERT_EQ(static_cast<uint32_t>(positions[k]), expected[k]) << "scratch " << scratch << " at " << k;
        ASSERT_EQ(pointers[k], &cells[expected[k]]);
        ASSERT_EQ(wide[k], expected[k] * 3u);
        ASSERT_EQ(narrow[k], expected[k]);
      }
    }
  }
  // The u16 array may be left out.
  std::vector<std::string> two = {"b", "a"};
  auto cells = NameCells(two);
  NameCell* pointers[] = {&cells[0], &cells[1]};
  int32_t positions[] = {0, 1};
  uint64_t wide[] = {0, 1};
  ASSERT_EQ(CallRoutine<routine::SortNamesByCollation>(pointers, positions, wide, nullptr, 2), 0);
  EXPECT_EQ(pointers[0], &cells[1]);
  EXPECT_EQ(positions[0], 1);
}

// A failing host compare answers a status, not an order: the sort stays inside the
// arrays and every row is still there once.
TEST_F(SortTest, AFailingCollationStillGivesAPermutation) {
  std::vector<std::string> names = RandomNames(64, 9);
  for (int nth = 1; nth <= 400; ++nth) {
    CollationInput in(names);
    auto& [cells, pointers, positions, wide] = in;
    // Each pass moves the failure one compare further into the sort.
    host().FailService<sim::svc::HostCompareText>(nth);
    CallRoutine<routine::SortNamesByCollation>(pointers.data(), positions.data(), wide.data(), nullptr,
                                               static_cast<int32_t>(names.size()));
    // If the sort made fewer than nth compares, the fault has not fired and must not stay armed
    // for the next pass.
    host().ClearServiceFaults();
    // Once sorted, the positions must read 0 to 63: a lost row leaves a gap and a repeated one a
    // double. The order the routine gave is not checked.
    std::sort(positions.begin(), positions.end());
    for (size_t k = 0; k < names.size(); ++k) ASSERT_EQ(positions[k], static_cast<int32_t>(k)) << "failing call " << nth;
  }
}

}  // namespace
