// The radix sort by two leading words against a comparison sort of the same records.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "host/word_sort.h"

namespace {

struct Record {
  uint64_t head[2];
  uint32_t rest;  // what orders records whose words are equal
  uint32_t made;  // the order they were made in, to tell equal records apart
};

bool Less(const Record& a, const Record& b) {
  if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
  if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
  if (a.rest != b.rest) return a.rest < b.rest;
  return a.made < b.made;
}

// Words of few distinct bytes, so that runs of equal words are long and many bytes are
// shared by all records (passes skipped) or by most; sizes on both sides of where the
// radix sort takes over.
TEST(WordSort, OrdersAsAComparisonSortDoes) {
  struct Case {
    size_t count;
    int distinctBytes;      // values a varying byte takes
    uint64_t fixedMask;     // bits of head[0] every record shares
  };
  const Case cases[] = {{0, 4, 0}, {1, 4, 0}, {1023, 3, 0}, {1024, 3, 0}, {5000, 2, 0}, {5000, 256, 0},
                        {20000, 3, 0xffffffff00000000ull}, {3000, 1, ~0ull}};
  std::mt19937_64 random(7);
  for (const Case& c : cases) {
    std::vector<Record> records(c.count);
    for (size_t i = 0; i < c.count; ++i) {
      Record& r = records[i];
      for (uint64_t& word : r.head) {
        word = 0;
        for (int b = 0; b < 8; ++b) word = word << 8 | (0x41 + random() % static_cast<uint64_t>(c.distinctBytes));
      }
      r.head[0] = (r.head[0] & ~c.fixedMask) | (0x4b45595f30303030ull & c.fixedMask);
      r.rest = static_cast<uint32_t>(random() % 3);
      r.made = static_cast<uint32_t>(i);
    }
    std::vector<Record> expected = records;
    std::sort(expected.begin(), expected.end(), Less);
    SortByLeadingWords(records, Less);
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].made, expected[i].made) << c.count << " at " << i;
  }
}

}  // namespace
