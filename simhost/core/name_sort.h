// Sorting many names, most of which share long beginnings ("file_0...", a key's
// numbered subkeys): each name is folded once into big-endian words, its first two kept
// with it, so that a comparison is of numbers and most read nothing else.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/word_sort.h"

namespace sim {

// Sorts `order` by the names `nameOf` gives, byte by byte as `fold` maps them, a name
// first where it begins another; `tieLess` orders elements whose names fold alike.
template <class NameOf, class Fold, class TieLess>
void SortByNameWords(std::vector<uint32_t>& order, const NameOf& nameOf, const Fold& fold, const TieLess& tieLess) {
  if (order.size() < 64) {
    // Too few for the words to pay for themselves.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      const std::string_view x = nameOf(a), y = nameOf(b);
      const size_t n = std::min(x.size(), y.size());
      for (size_t i = 0; i < n; ++i) {
        const unsigned char u = fold(static_cast<unsigned char>(x[i])), v = fold(static_cast<unsigned char>(y[i]));
        if (u != v) return u < v;
      }
      return x.size() != y.size() ? x.size() < y.size() : tieLess(a, b);
    });
    return;
  }
  // The i-th of `order` folded, its last word filled with zero bytes (a name that begins
  // another then compares equal up to its length, which decides): its first two words
  // kept with it, the rest in words[first[i] .. first[i + 1]).
  struct Keyed {
    uint64_t head[2];
    uint32_t length, at;
  };
  std::vector<Keyed> keyed(order.size());
  std::vector<uint64_t> words;
  std::vector<uint32_t> first(order.size() + 1);
  for (size_t i = 0; i < order.size(); ++i) {
    first[i] = static_cast<uint32_t>(words.size());
    const std::string_view name = nameOf(order[i]);
    keyed[i] = Keyed{{0, 0}, static_cast<uint32_t>(name.size()), static_cast<uint32_t>(i)};
    for (size_t at = 0, n = 0; at < name.size(); at += 8, ++n) {
      uint64_t word = 0;
      for (size_t k = at; k < at + 8; ++k)
        word = word << 8 | (k < name.size() ? fold(static_cast<unsigned char>(name[k])) : 0);
      if (n < 2) keyed[i].head[n] = word;
      else words.push_back(word);
    }
  }
  first[order.size()] = static_cast<uint32_t>(words.size());
  SortByLeadingWords(keyed, [&](const Keyed& a, const Keyed& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    const uint32_t m = first[a.at + 1] - first[a.at], n = first[b.at + 1] - first[b.at];
    for (uint32_t i = 0; i < std::min(m, n); ++i)
      if (words[first[a.at] + i] != words[first[b.at] + i]) return words[first[a.at] + i] < words[first[b.at] + i];
    if (a.length != b.length) return a.length < b.length;
    return tieLess(order[a.at], order[b.at]);
  });
  std::vector<uint32_t> sorted(order.size());
  for (size_t i = 0; i < keyed.size(); ++i) sorted[i] = order[keyed[i].at];
  order.swap(sorted);
}

}  // namespace sim
