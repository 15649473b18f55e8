// A stable sort for orders that the host decides (its collation).  A host service answers
// a status when it fails, not a consistent order, and the standard sorts may run past
// their range on an inconsistent one.  This bottom-up merge sort never leaves the range,
// whatever the comparisons answer: O(n log n) comparisons, one work array of n items.
// Two neighbouring runs already in order are taken as they are, after one comparison: a
// list that comes in order (a folder listed in the order it is shown) costs O(n).
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace zolzu2 {

// Sorts items[0, count) using work[0, count) as scratch.
template <class T, class Less>
void HostOrderSort(T* items, T* work, size_t count, Less less) {
  T* from = items;
  T* to = work;
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t lo = 0; lo < count; lo += 2 * width) {
      const size_t mid = std::min(lo + width, count), hi = std::min(mid + width, count);
      size_t i = lo, j = mid, k = lo;
      if (j < hi && less(from[j], from[j - 1]))
        while (i < mid && j < hi) to[k++] = less(from[j], from[i]) ? std::move(from[j++]) : std::move(from[i++]);
      while (i < mid) to[k++] = std::move(from[i++]);
      while (j < hi) to[k++] = std::move(from[j++]);
    }
    std::swap(from, to);
  }
  if (from != items)
    for (size_t k = 0; k < count; ++k) items[k] = std::move(from[k]);
}

template <class T, class Less>
void HostOrderSort(std::vector<T>& items, Less less) {
  std::vector<T> work(items.size());
  HostOrderSort(items.data(), work.data(), items.size(), less);
}

}  // namespace zolzu2
