// What the lists add for the node-list control: the outline list's append (class 3,
// message 1), the content views' column titles and widths, redisplay, the selection as a
// list of names, and item slots on rows.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "host/attributes.h"
#include "host/nodes.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/item_texts.h"

namespace sim {

namespace {

// Messages of the content views beyond those of every list.
constexpr int32_t ListRedisplay = 9;
constexpr int32_t ListReadColumn = 0x27;  // {column}, {width answer}, {title answer}, ...
constexpr int64_t AppendAtEnd = -1;
constexpr int16_t kItemEntry = 106;  // the entry (row node) an item belongs to

// Counts up before it answers, so the first handle is 1 and 0 stays free to mean a row without an
// item.
uint64_t NextItem() {
  static uint64_t serial = 0;
  // A row keeps its handle in 31 bits; a handle reused would name two items.
  if (serial == kMaxListItem) throw std::length_error("list item handles exhausted");
  return ++serial;
}

}  // namespace

// handled tells whether the message is one served here, not whether it went well: a branch that
// faults leaves it true. It turns false only at the end, when no branch has returned.
Status Controls::ListMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count, bool* handled) {
  *handled = true;
  if (c.cls == ClassChoice && message == ListAddRows) {
    std::vector<std::string> items;
    if (count < 2 || !ReadItems(list[1], items)) {
      sim_.Fault("entries for " + Describe(c) + " it cannot read");
      return StatusFailed;
    }
    int64_t at = list[0].value;
    // The position is 1-based and the new items go before the item there: with 5 items, position 3
    // gives index 2. AppendAtEnd, 0 and 6 lie outside 1 to 5 and append.
    size_t where = at == AppendAtEnd || at < 1 || at > static_cast<int64_t>(c.items.size()) ? c.items.size()
                                                                                           : static_cast<size_t>(at - 1);
    c.items.insert(where, items.begin(), items.end());
    return 0;
  }
  if (c.cls == ClassList) {
    switch (message) {
      case ListRedisplay:
        return 0;
      case ListSetColumnWidth: {
        // {column}, {width}, {header text}: the header text replaces the column's.
        if (count < 3 || list[0].value < 1 || list[0].value > static_cast<int64_t>(c.columns.size()) ||
            list[1].value < 0) {
          sim_.Fault("column width for " + Describe(c) + " of no column");
          return StatusFailed;
        }
        ListColumn& col = c.columns[static_cast<size_t>(list[0].value - 1)];
        std::string heading;
        // A null pointer or a text that cannot be read leaves the heading as it was; the width is
        // set all the same.
        if (list[2].pointer && ReadText(static_cast<uint64_t>(list[2].value), static_cast<const char*>(list[2].pointer), heading))
          col.heading = std::move(heading);
        col.width = static_cast<int32_t>(list[1].value);
        return 0;
      }
      case ListReadColumn: {
        if (count < 3 || list[0].value < 1 || list[0].value > static_cast<int64_t>(c.columns.size())) {
          sim_.Fault("column message to " + Describe(c) + " for no column");
          return StatusFailed;
        }
        const ListColumn& col = c.columns[list[0].value - 1];
        list[1].value = col.width;
        // HandOut zeroes the block, so the extra byte ends the copied title with a NUL, which the
        // answered length leaves out.
        char* block = static_cast<char*>(HandOut(c, col.heading.size() + 1, "column title (39)"));
        std::memcpy(block, col.heading.data(), col.heading.size());
        list[2].value = static_cast<int64_t>(col.heading.size());
        list[2].pointer = block;
        return 0;
      }
      default:
        break;
    }
  }
  *handled = false;
  return 0;
}

bool Controls::ListGetAttribute(SimControl& c, ControlAttribute& a) {
  // The selection as names (the first cell of each selected row) when asked as type 23.
  if (a.code != zolzu2::attr::SelectedRows || a.valueType != AttrTextList || c.cls != ClassList) return false;
  // The views point into the rows themselves, so the rows must not change before FillItems has
  // run. A row without cells adds an empty name, which keeps the count equal to the selection's.
  std::vector<std::string_view> texts;
  for (int32_t r : Selection(c)) texts.push_back(c.rows[r - 1].cells.empty() ? std::string_view() : c.rows[r - 1].cells.View(0));
  void* block = HandOut(c, ItemsBytes(texts), "selected names (85)");
  FillItems(block, texts);
  a.value = static_cast<int64_t>(texts.size());
  a.pointer = block;
  return true;
}

namespace {

// The attributes of an item the list holds, as a row's or an item of its own; null when it
// holds no such item.
const ItemAttributes* AttributesOf(SimControl& c, void* item) {
  const auto id = reinterpret_cast<uintptr_t>(item);
  static const ItemAttributes kNone;
  // A row whose item has no attributes yet answers the empty set, since null would make
  // GetListItem report an item the list does not hold.
  if (c.rows.WithItem(id)) {
    const ItemAttributes* kept = std::as_const(c.rows).Attributes().Find(id);
    return kept ? kept : &kNone;
  }
  for (const ListItem& own : c.listItems)
    if (own.item && own.item == id) return &own.attrs;
  return nullptr;
}

}  // namespace

ItemAttributes* Controls::OwnAttributes(SimControl& c, void* item) {
  const auto id = reinterpret_cast<uintptr_t>(item);
  if (c.rows.WithItem(id)) return &c.rows.Attributes().Own(id);
  for (ListItem& own : c.listItems)
    if (own.item && own.item == id) return &own.attrs;
  return nullptr;
}

// A new item ends in one of three places: on the row that already shows its entry, among the
// detail list's own items when it names no entry and has no text, or on a new row at the end. Its
// attributes are gathered first because the place depends on them.
Status Controls::AddListItem(SimControl& c, void** item, ControlAttribute* list, int32_t count) {
  ListRow row;
  row.item = NextItem();
  ItemAttributes attrs;
  const void* entry = nullptr;
  // Each readable text becomes the next cell, in the order of the list. Everything else is kept as
  // an attribute, the entry too, which is also remembered to look for its row.
  for (int32_t i = 0; i < count; ++i) {
    std::string text;
    if (list[i].code == zolzu2::attr::Text &&
        ReadText(static_cast<uint64_t>(list[i].value), static_cast<const char*>(list[i].pointer), text))
      row.cells.push_back(std::move(text));
    else
      StoreItemAttributes(c, attrs, &list[i], 1);
    if (list[i].code == kItemEntry) entry = AttrValuePointer(list[i]);
  }
  // Copied out because the row is moved into the list before the attributes are put under its
  // handle.
  const uint64_t made = row.item;
  *item = reinterpret_cast<void*>(static_cast<uintptr_t>(made));
  if (entry) {
    // An item for an entry the list shows already is that row's: the entry appears once.
    if (ListRow* r = c.rows.FirstWithoutItem(entry)) {
      c.rows.Claim(*r, made);
      c.rows.Attributes().Put(made, std::move(attrs));
      return 0;
    }
  } else if (c.detail && row.cells.empty()) {
    // An item of the list itself (what is dropped on its background), not a row.
    c.listItems.push_back(ListItem{made, std::move(attrs)});
    return 0;
  }
  c.rows.AppendWithItem(std::move(row));
  c.rows.Attributes().Put(made, std::move(attrs));
  return 0;
}

// The row is 0-based here. A row that has an item keeps its handle, so asking again only adds to
// or replaces its attributes.
void* Controls::GiveRowItem(SimControl& c, size_t row, ControlAttribute* list, int32_t count) {
  if (row >= c.rows.size()) return nullptr;
  ListRow& r = c.rows.Unindexed(row);
  if (!r.item) c.rows.Claim(r, NextItem());
  StoreItemAttributes(c, c.rows.Attributes().Own(r.item), list, count);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(r.item));
}

// Positions in both lists count in the rows as they were before the change. With rows A B C D, 1
// gone, and X added at 1 and Y at 9, the result is A X C D Y and the answer is 1 and 4, the new
// indexes in order of position.
std::vector<size_t> Controls::ChangeRows(SimControl& c, std::vector<size_t> gone,
                                         std::vector<std::pair<size_t, ListRow>> added) {
  std::sort(gone.begin(), gone.end());
  // A duplicate would stall the walk below: with 1, 1, 2 the second 1 never equals a later index,
  // and row 2 would stay.
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  // Stable, so rows added at the same position keep the order they were given in.
  std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const size_t size = c.rows.size();
  std::vector<ListRow> rows;
  rows.reserve(size - gone.size() + added.size());
  std::vector<size_t> placed;
  placed.reserve(added.size());
  size_t g = 0, a = 0;
  // Goes one step past the last row, where whatever is still to be added is placed, however large
  // its position.
  for (size_t i = 0; i <= size; ++i) {
    for (; a < added.size() && (added[a].first <= i || i == size); ++a) {
      placed.push_back(rows.size());
      rows.push_back(std::move(added[a].second));
    }
    if (i == size) break;
    ListRow& row = c.rows.Unindexed(i);
    if (g < gone.size() && gone[g] == i) {
      ++g;
      if (row.item) c.rows.Attributes().Erase(row.item);
      continue;
    }
    rows.push_back(std::move(row));
  }
  c.rows = std::move(rows);
  return placed;
}

bool Controls::SortByColumn(SimControl& c, const std::string& heading) {
  size_t k = 0;
  while (k < c.columns.size() && !SameIgnoringCase(c.columns[k].heading, heading)) ++k;
  if (k == c.columns.size()) return false;
  const CallbackHandle converter = c.columns[k].converter;
  // The converter is a callback, so it is run once for each row here and not in every comparison
  // of the sort. The index beside the key leads back to the row.
  std::vector<std::pair<double, size_t>> keys;
  for (size_t i = 0; i < c.rows.size(); ++i) {
    const std::string cell = k < c.rows[i].cells.size() ? c.rows[i].cells[k] : std::string();
    keys.emplace_back(converter ? InvokeCallback<double(const char*, int32_t)>(converter, cell.data(),
                                                                                static_cast<int32_t>(cell.size()))
                                : 0.0,
                      i);
  }
  auto text = [&](size_t i) { return k < c.rows[i].cells.size() ? c.rows[i].cells.View(k) : std::string_view(); };
  // Rows with equal keys keep their order. Without a converter the texts compare byte by byte, so
  // 10 comes before 9.
  std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    return converter ? a.first < b.first : text(a.second) < text(b.second);
  });
  std::vector<ListRow> sorted;
  // Each index occurs once among the keys, so no row is moved from twice. The views used by the
  // comparison are done with by now.
  for (auto& [key, i] : keys) sorted.push_back(std::move(c.rows[i]));
  c.rows = std::move(sorted);
  c.sortedByUser = true;
  sim_.Record("list", Describe(c) + " sorted by " + Quoted(c.columns[k].heading));
  return true;
}

Status Controls::NotHeld(const SimControl& c) {
  sim_.Fault("item method of " + Describe(c) + " for an item it does not hold");
  return StatusFailed;
}

Status Controls::SetListItem(SimControl& c, void* item, ControlAttribute* list, int32_t count) {
  ItemAttributes* attrs = OwnAttributes(c, item);
  if (!attrs) return NotHeld(c);
  // An attribute that cannot be read is marked in its own status; the call still answers 0.
  StoreItemAttributes(c, *attrs, list, count);
  return 0;
}

Status Controls::GetListItem(SimControl& c, void* item, ControlAttribute* list, int32_t count) {
  const ItemAttributes* attrs = AttributesOf(c, item);
  if (!attrs) return NotHeld(c);
  AnswerItemAttributes(c, *attrs, list, count);
  return 0;
}

Status Controls::DeleteListItem(SimControl& c, void* item) {
  // The list's own items are searched first; any other handle is left to the rows, and one they do
  // not have fails.
  auto own = std::find_if(c.listItems.begin(), c.listItems.end(),
                          [&](const ListItem& r) { return r.item == reinterpret_cast<uintptr_t>(item); });
  if (own != c.listItems.end()) {
    c.listItems.erase(own);
    return 0;
  }
  return c.rows.EraseItem(reinterpret_cast<uintptr_t>(item)) ? 0 : StatusFailed;
}

}  // namespace sim
