// Records by field, as host/record_layouts.def lists them: what a caller outside the
// module may write into a record and read back by name.  Each field's place, width and
// type come from the struct (offsetof, sizeof, decltype), and its kind is checked against
// the member's type when this header is compiled, so the list cannot drift from the
// records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "host/entries.h"
#include "host/folders.h"
#include "host/records.h"
#include "host/selectors.h"

namespace host {

enum class FieldKind : uint8_t { Blank, Padded, Terminated, Counted, Integer, Number, Text, Record, Chain, Names, Results };

struct RecordLayout;

struct FieldLayout {
  std::string_view record;  // the record it belongs to
  std::string_view name;
  FieldKind kind;
  uint32_t offset;
  uint32_t size;              // bytes of the field; of its text for Counted
  bool isSigned = false;      // Integer
  std::string_view lengthOf = {};  // Integer: the Text field whose length it gives, if any
  uint32_t lengthOffset = 0;  // Counted: its int16_t length
  const RecordLayout* target = nullptr;  // Record: the record pointed to; Chain: the item
  // Chain: the owner's first item is at `offset`, its last and its count here; each
  // item's links are at nextOffset and prevOffset.  Names: `size` is a text's width and
  // the count (none when countSize is 0: one text) is here.  Results: `size` is a text's
  // width and countOffset holds the pointer to the count.
  uint32_t lastOffset = 0;
  uint32_t countOffset = 0;
  uint32_t countSize = 0;
  uint32_t nextOffset = 0;
  uint32_t prevOffset = 0;
};

struct RecordLayout {
  std::string_view name;
  uint32_t size;
  std::span<const FieldLayout> fields;
};

// RecordLayoutOf<T>::value: T's layout, or null for a type the table does not hold.
template <class T>
struct RecordLayoutOf {
  static constexpr bool known = false;
  static constexpr const RecordLayout* value = nullptr;
};

#define RECORD(T)                                         \
  template <>                                             \
  struct RecordLayoutOf<T> {                              \
    static const RecordLayout layout;                     \
    static constexpr bool known = true;                   \
    static constexpr const RecordLayout* value = &layout; \
  };
#include "host/record_layouts.def"
#undef RECORD

namespace layout_detail {

template <class M>
inline constexpr bool kCharArray = std::is_array_v<M> && std::is_same_v<std::remove_extent_t<M>, char>;
template <class M>
inline constexpr bool kNever = false;

template <FieldKind K, class M>
constexpr FieldLayout Field(std::string_view record, std::string_view name, size_t offset) {
  FieldLayout f{record, name, K, static_cast<uint32_t>(offset), static_cast<uint32_t>(sizeof(M))};
  if constexpr (K == FieldKind::Blank || K == FieldKind::Padded || K == FieldKind::Terminated) {
    static_assert(kCharArray<M>, "a Blank, Padded or Terminated field is a char array");
  } else if constexpr (K == FieldKind::Integer) {
    static_assert(std::is_integral_v<M>, "an Integer field is an integer");
    f.isSigned = std::is_signed_v<M>;
  } else if constexpr (K == FieldKind::Number) {
    static_assert(std::is_same_v<M, double>, "a Number field is a double");
  } else if constexpr (K == FieldKind::Text) {
    static_assert(std::is_same_v<M, char*> || std::is_same_v<M, const char*>, "a Text field is a char pointer");
  } else if constexpr (K == FieldKind::Record) {
    static_assert(std::is_pointer_v<M>, "a Record field is a pointer");
    using Target = std::remove_cv_t<std::remove_pointer_t<M>>;
    static_assert(RecordLayoutOf<Target>::known, "a Record field points to a record of the table");
    f.target = RecordLayoutOf<Target>::value;
  } else {
    static_assert(kNever<M>, "Counted and Chain fields have lines of their own");
  }
  return f;
}

template <class M, class Text>
constexpr FieldLayout Length(std::string_view record, std::string_view name, size_t offset, std::string_view text) {
  static_assert(std::is_same_v<Text, char*> || std::is_same_v<Text, const char*>, "a length's text is a char pointer");
  FieldLayout f = Field<FieldKind::Integer, M>(record, name, offset);
  f.lengthOf = text;
  return f;
}

template <class Text, class Length>
constexpr FieldLayout Counted(std::string_view record, std::string_view name, size_t text, size_t length) {
  static_assert(kCharArray<Text>, "a counted field's text is a char array");
  static_assert(std::is_same_v<Length, int16_t>, "a counted field's length is an int16_t");
  FieldLayout f{record, name, FieldKind::Counted, static_cast<uint32_t>(text), static_cast<uint32_t>(sizeof(Text))};
  f.lengthOffset = static_cast<uint32_t>(length);
  return f;
}

template <class Item, class First, class Last, class Count, class Next, class Prev>
constexpr FieldLayout Chain(std::string_view record, std::string_view name, size_t first, size_t last, size_t count,
                            size_t next, size_t prev) {
  static_assert(std::is_same_v<First, Item*> && std::is_same_v<Last, Item*>, "a chain's ends point to its items");
  static_assert(std::is_same_v<Next, Item*> && std::is_same_v<Prev, Item*>, "a chain's items link to each other");
  static_assert(std::is_integral_v<Count> && std::is_unsigned_v<Count>, "a chain's count is an unsigned integer");
  static_assert(RecordLayoutOf<Item>::known, "a chain's items are records of the table");
  FieldLayout f{record, name, FieldKind::Chain, static_cast<uint32_t>(first), static_cast<uint32_t>(sizeof(First))};
  f.target = RecordLayoutOf<Item>::value;
  f.lastOffset = static_cast<uint32_t>(last);
  f.countOffset = static_cast<uint32_t>(count);
  f.countSize = static_cast<uint32_t>(sizeof(Count));
  f.nextOffset = static_cast<uint32_t>(next);
  f.prevOffset = static_cast<uint32_t>(prev);
  return f;
}

template <class Texts, class Count>
constexpr FieldLayout Names(std::string_view record, std::string_view name, size_t texts, size_t count, size_t width,
                            bool counted) {
  static_assert(std::is_same_v<Texts, const char*> || std::is_same_v<Texts, char*>, "names are a char pointer");
  FieldLayout f{record, name, FieldKind::Names, static_cast<uint32_t>(texts), static_cast<uint32_t>(width)};
  if (counted) {
    f.countOffset = static_cast<uint32_t>(count);
    f.countSize = static_cast<uint32_t>(sizeof(Count));
  }
  return f;
}

template <class Texts, class Count>
constexpr FieldLayout Results(std::string_view record, std::string_view name, size_t texts, size_t count,
                              size_t width) {
  static_assert(std::is_same_v<Texts, char**>, "results are handed back through a char**");
  static_assert(std::is_same_v<Count, int32_t*>, "their number through an int32_t*");
  FieldLayout f{record, name, FieldKind::Results, static_cast<uint32_t>(texts), static_cast<uint32_t>(width)};
  f.countOffset = static_cast<uint32_t>(count);
  return f;
}

}  // namespace layout_detail

// Every field of the table, record by record.
inline constexpr FieldLayout kRecordFields[] = {
#define FIELD(T, member, kind) \
  layout_detail::Field<FieldKind::kind, decltype(T::member)>(#T, #member, offsetof(T, member)),
#define LENGTH(T, member, text) \
  layout_detail::Length<decltype(T::member), decltype(T::text)>(#T, #member, offsetof(T, member), #text),
#define COUNTED(T, name, text, length) \
  layout_detail::Counted<decltype(T::text), decltype(T::length)>(#T, #name, offsetof(T, text), offsetof(T, length)),
#define CHAIN(T, name, Item, first, last, count, next, prev)                                                        \
  layout_detail::Chain<Item, decltype(T::first), decltype(T::last), decltype(T::count), decltype(Item::next),        \
                       decltype(Item::prev)>(#T, #name, offsetof(T, first), offsetof(T, last), offsetof(T, count), \
                                             offsetof(Item, next), offsetof(Item, prev)),
#define NAMES(T, name, texts, count, width)                                                                 \
  layout_detail::Names<decltype(T::texts), decltype(T::count)>(#T, #name, offsetof(T, texts), offsetof(T, count), \
                                                              width, true),
#define NAME_AT(T, member, width) \
  layout_detail::Names<decltype(T::member), int32_t>(#T, #member, offsetof(T, member), 0, width, false),
#define RESULTS(T, name, texts, count, width) \
  layout_detail::Results<decltype(T::texts), decltype(T::count)>(#T, #name, offsetof(T, texts), offsetof(T, count), width),
#include "host/record_layouts.def"
#undef FIELD
#undef LENGTH
#undef COUNTED
#undef CHAIN
#undef NAMES
#undef NAME_AT
#undef RESULTS
};

namespace layout_detail {
// The record's run of lines in the table.
constexpr std::span<const FieldLayout> FieldsOf(std::string_view record) {
  size_t first = 0;
  while (first < std::size(kRecordFields) && kRecordFields[first].record != record) ++first;
  size_t end = first;
  while (end < std::size(kRecordFields) && kRecordFields[end].record == record) ++end;
  return {kRecordFields + first, end - first};
}
// Each record's lines stand together, and no record has two fields of one name.
constexpr bool LinesInOrder() {
  for (size_t i = 0; i < std::size(kRecordFields); ++i) {
    const FieldLayout& f = kRecordFields[i];
    for (size_t j = i + 1; j < std::size(kRecordFields); ++j) {
      const FieldLayout& g = kRecordFields[j];
      if (g.record == f.record && (g.name == f.name || kRecordFields[j - 1].record != f.record)) return false;
    }
  }
  return true;
}
static_assert(LinesInOrder(), "record_layouts.def: a record's fields stand together, each name once");
// A length names a Text field of its own record.
constexpr bool LengthsNameTheirTexts() {
  for (const FieldLayout& f : kRecordFields) {
    if (f.lengthOf.empty()) continue;
    bool found = false;
    for (const FieldLayout& g : kRecordFields)
      found = found || (g.record == f.record && g.name == f.lengthOf && g.kind == FieldKind::Text);
    if (!found) return false;
  }
  return true;
}
static_assert(LengthsNameTheirTexts(), "record_layouts.def: a LENGTH names a Text field of its record");
}  // namespace layout_detail

#define RECORD(T) \
  inline const RecordLayout RecordLayoutOf<T>::layout{#T, sizeof(T), layout_detail::FieldsOf(#T)};
#include "host/record_layouts.def"
#undef RECORD

// Every record of the table.
inline constexpr const RecordLayout* kRecordLayouts[] = {
#define RECORD(T) RecordLayoutOf<T>::value,
#include "host/record_layouts.def"
#undef RECORD
};

// The record of that name, or null.
inline const RecordLayout* FindRecordLayout(std::string_view name) {
  for (const RecordLayout* r : kRecordLayouts)
    if (r->name == name) return r;
  return nullptr;
}

}  // namespace host
