// Texts that cross the controls' boundary: counted texts the module hands in, and blocks of
// TextItems the host hands out (the items, then their NUL-terminated texts).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/windows.h"

namespace sim {

inline constexpr int64_t kMaxRows = 1 << 24;

// A counted text of a cell, an item or an attribute, seen where it lies; false when it
// cannot be read.
inline bool ReadView(uint64_t length, const char* text, std::string_view& out) {
  if (length == 0xFFFFFFFFu || length == ~uint64_t{0}) {
    if (!text) return false;
    out = text;
    return true;
  }
  if (length > (1u << 30) || (length > 0 && !text)) return false;
  out = length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
  return true;
}

inline bool ReadText(uint64_t length, const char* text, std::string& out) {
  std::string_view view;
  if (!ReadView(length, text, view)) return false;
  out.assign(view);
  return true;
}

inline bool ReadItems(const ControlAttribute& a, std::vector<std::string>& out) {
  out.clear();
  if (a.value < 0 || a.value > kMaxRows || (a.value > 0 && !a.pointer)) return false;
  auto* items = static_cast<const TextItem*>(a.pointer);
  for (int64_t i = 0; i < a.value; ++i) {
    std::string s;
    if (!ReadText(items[i].length, items[i].text, s)) return false;
    out.push_back(std::move(s));
  }
  return true;
}

// One block holding TextItems and their texts (each NUL-terminated).
inline size_t ItemsBytes(const std::vector<std::string_view>& texts) {
  size_t n = texts.size() * sizeof(TextItem);
  for (std::string_view t : texts) n += t.size() + 1;
  return n;
}

// The text written at `at` with its NUL and the item pointed at it; where the next goes.
inline char* PutItem(TextItem& item, char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  at[text.size()] = '\0';
  item = TextItem{static_cast<uint32_t>(text.size()), 0, at};
  return at + text.size() + 1;
}

inline void FillItems(void* block, const std::vector<std::string_view>& texts) {
  auto* items = static_cast<TextItem*>(block);
  char* p = reinterpret_cast<char*>(items + texts.size());
  for (size_t i = 0; i < texts.size(); ++i) p = PutItem(items[i], p, texts[i]);
}

}  // namespace sim
