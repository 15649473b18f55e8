// Messages of the host's list and choice controls: rows, columns, selection, pop-up menus.
#include <algorithm>

#include "simhost/controls/controls.h"
#include "simhost/controls/property_tree.h"
#include "simhost/controls/item_texts.h"
#include "simhost/text/text_area.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

std::string MenuText(const std::string& s) { return MenuItemShown(s); }

}  // namespace

// Offers the message to the property and browse handlers first, which may decline by leaving
// `handled` false; a tree control then takes whatever is left. A message that ListMethods handles
// does not reach the switch. A case whose class or attribute count does not fit breaks out, and so
// ends in the fault at the bottom with StatusNotSupported.
Status Controls::Methods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count) {
  if (count < 0 || (count > 0 && !list)) return StatusFailed;
  if (c.props) {
    bool handled = false;
    const Status s = PropertyMethods(c, message, list, count, &handled);
    if (handled) return s;
  }
  bool handled = false;
  if (c.browse) {
    const Status s = BrowseMethods(c, message, list, count, &handled);
    if (handled) return s;
  }
  if (c.tree) return TreeMethods(c, message, list, count);
  Status answer = ListMethods(c, message, list, count, &handled);
  if (handled) return answer;
  bool rows = c.cls == ClassList || c.cls == ClassChoice;
  switch (message) {
    case ListAddRows:
      if (c.cls == ClassList) return AddRows(c, list, count);
      break;
    case ListDeleteRows:
      if (c.cls == ClassList && count >= 2) {
        const int64_t first = list[0].value, n = list[1].value, size = static_cast<int64_t>(c.rows.size());
        // Rows are numbered from 1. The count is held against the rows left from `first` on,
        // without adding the two, so huge values cannot overflow. With 5 rows and first 4, n may
        // be 0 to 2, and n = 2 erases indexes 3 and 4. An empty list refuses even n = 0, as no
        // `first` fits.
        if (first < 1 || n < 0 || first > size || n > size - first + 1) return StatusFailed;
        c.rows.erase(c.rows.begin() + (first - 1), c.rows.begin() + (first - 1 + n));
        return 0;
      }
      break;
    case ListClearRows:
      if (rows) {
        c.rows.clear();
        c.sortedByUser = false;
        c.items.clear();
        c.chosen = 0;
        return 0;
      }
      break;
    case ListAddColumn:
      if (c.cls == ClassList && count >= 3) {
        ListColumn col;
        col.width = static_cast<int32_t>(list[1].value);
        if (count >= 4) col.style = static_cast<int32_t>(list[3].value);
        if (count >= 6 && list[5].valueType == AttrCallback)
          col.converter = reinterpret_cast<CallbackHandle>(AttrValuePointer(list[5]));
        if (!ReadText(static_cast<uint64_t>(list[2].value), static_cast<const char*>(list[2].pointer), col.heading))
          return StatusFailed;
        // A position outside 1 to the column count appends: with 3 columns, 0 and 4 both add at
        // the end, while 3 goes before the third. Cells already in the rows stay where they are.
        int64_t at = list[0].value;
        if (at < 1 || at > static_cast<int64_t>(c.columns.size())) c.columns.push_back(std::move(col));
        else c.columns.insert(c.columns.begin() + (at - 1), std::move(col));
        return 0;
      }
      break;
    case ListPopupMenu:
      return PopupMenu(c, list, count);
    case ListSelectText:
      if (count >= 2) {
        // From the first character when the first value is 0 or 1; -1 to the end.
        c.selectFrom = static_cast<int32_t>(std::clamp<int64_t>(list[0].value, 1, INT32_MAX));
        // Both ends are clamped as 64-bit values before they are narrowed, so 2^32 + 5 becomes
        // INT32_MAX and not 5. Anything below -1 is kept as -1.
        c.selectTo = static_cast<int32_t>(std::clamp<int64_t>(list[1].value, -1, INT32_MAX));
        return 0;
      }
      break;
    case ListSelectAll:
      if (c.cls == ClassList) {
        for (auto& r : c.rows) r.selected = true;
        return 0;
      }
      break;
    case ListClearSelection:
      if (rows) {
        for (auto& r : c.rows) r.selected = false;
        c.chosen = 0;
        return 0;
      }
      break;
    case EntryGetSelection:
      if (c.cls == ClassEntry && count >= 2) {
        // Nothing selected reads as the caret twice.
        auto [from, to] = Selected(c);
        // EntrySetCaret may store one past the text's length, so the caret is cut to the length
        // before 1 is added: in a text of 3, carets 3 and 4 both read as 4, and caret 0 reads as
        // 1.
        if (from == to) from = to = std::min<int64_t>(c.caret, static_cast<int64_t>(c.text.size())) + 1;
        list[0].value = from;
        list[1].value = to;
        return 0;
      }
      break;
    case EntrySetCaret:
      if ((c.cls == ClassEntry || c.cls == ClassMultiLine || c.cls == ClassNumber) && count >= 1) {
        int64_t at = list[0].value;
        c.caret = static_cast<int32_t>(at < 0 ? 0 : std::min<int64_t>(at, static_cast<int64_t>(c.text.size()) + 1));
        return 0;
      }
      break;
    case ListRowSelected:
      if (c.cls == ClassList && count >= 1) {
        int64_t r = list[0].value;
        // The range is tested before the row is indexed, so a row the list does not have reads as
        // not selected instead of failing.
        const int32_t selected = r >= 1 && r <= static_cast<int64_t>(c.rows.size()) && c.rows[r - 1].selected ? 1 : 0;
        if (count >= 2) list[1].value = selected;  // {18: answer}
        // The answer is also the returned status, so 1 here means selected and is no error code.
        return selected;
      }
      break;
    case ListReadRow:
      if (c.cls == ClassList) return ReadRow(c, list, count);
      break;
    case ListFindRow:
      if (c.cls == ClassList && count >= 3) {
        std::string wanted;
        if (!ReadText(static_cast<uint64_t>(list[2].value), static_cast<const char*>(list[2].pointer), wanted))
          return StatusFailed;
        // The 0 is both the answer for no match and what keeps the loop going; the first row whose
        // first cell equals the text puts its number, from 1, here and ends it.
        list[0].value = 0;
        for (size_t r = 0; r < c.rows.size() && list[0].value == 0; ++r)
          if (!c.rows[r].cells.empty() && c.rows[r].cells.View(0) == wanted) list[0].value = static_cast<int64_t>(r + 1);
        return 0;
      }
      break;
    case ListReplaceSelectedRow:
      if (c.cls == ClassList) return ReplaceRows(c, list, count);
      break;
    default:
      break;
  }
  sim_.Fault("message " + std::to_string(message) + " to " + Describe(c) + " is not supported by the host");
  return StatusNotSupported;
}

// Inserts rows built from parallel arrays: list[0] is the place, list[1] the icons, list[2] the
// row pointers and list[3], when present, the user data. Null icon or user-data pointers mean none
// were sent. Everything is checked before the control is touched, so a refusal leaves its rows as
// they were.
Status Controls::AddRows(SimControl& c, ControlAttribute* list, int32_t count) {
  auto refuse = [&](const char* why) {
    sim_.Fault(std::string("rows for ") + Describe(c) + ": " + why);
    return StatusFailed;
  };
  if (count < 3) return refuse("fewer than three attributes");
  const ControlAttribute& cells = list[2];
  int64_t n = cells.value;
  if (cells.valueType != AttrList || n < 0 || n > kMaxRows || (n > 0 && !cells.pointer)) return refuse("no rows");
  const ControlAttribute& icons = list[1];
  if (icons.pointer && icons.value != n) return refuse("icon count differs from the row count");
  const ControlAttribute* data = count > 3 ? &list[3] : nullptr;
  if (data && data->pointer && data->value != n) return refuse("user-data count differs from the row count");
  // Cells per row come from the attribute, or from the columns when it gives 0, and are at least
  // 1. Each row pointer must lead to that many TextItems.
  size_t perRow = cells.reserved1 ? cells.reserved1 : std::max<size_t>(c.columns.size(), 1);
  auto* rowPointers = static_cast<TextItem* const*>(cells.pointer);
  std::string_view text;
  for (int64_t i = 0; i < n; ++i) {
    const TextItem* row = rowPointers[i];
    if (!row) return refuse("a null row");
    for (size_t k = 0; k < perRow; ++k)
      if (!ReadView(row[k].length, row[k].text, text)) return refuse("a cell it cannot read");
  }
  std::vector<ListRow> made(static_cast<size_t>(n));
  RowCells::Fill(
      made.size(), perRow,
      [&](size_t r, size_t k) {
        std::string_view cell;
        // The pass above already read this cell, so the result needs no test here.
        ReadView(rowPointers[r][k].length, rowPointers[r][k].text, cell);
        return cell;
      },
      [&](size_t r) -> RowCells& { return made[r].cells; });
  for (int64_t i = 0; i < n; ++i) {
    if (icons.pointer) made[i].icon = static_cast<const int32_t*>(icons.pointer)[i];
    if (data && data->pointer) made[i].userData = static_cast<void* const*>(data->pointer)[i];
  }
  int64_t at = list[0].value;
  // An empty list takes the rows as made: a large folder's rows are not held twice.
  if (c.rows.empty()) {
    c.rows = std::move(made);
    return 0;
  }
  // Outside 1 to the row count the rows go to the end; with 5 rows, 3 puts them before the third
  // row and 0 or 6 appends.
  auto where = at < 1 || at > static_cast<int64_t>(c.rows.size()) ? c.rows.end() : c.rows.begin() + (at - 1);
  c.rows.insert(where, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  return 0;
}

// Changes rows in place: list[0] counts and numbers them from 1, and the other arrays run parallel
// to those numbers. Some values keep what the row holds: icon -1, an empty cell text, user data
// -1. A null user datum is stored like any other. If a number occurs twice, the later entry is
// applied over the earlier one.
Status Controls::ReplaceRows(SimControl& c, ControlAttribute* list, int32_t count) {
  auto refuse = [&](const char* why) {
    sim_.Fault(std::string("rows replaced in ") + Describe(c) + ": " + why);
    return StatusFailed;
  };
  if (count < 3) return refuse("fewer than three attributes");
  const int64_t n = list[0].value;
  const auto* numbers = static_cast<const int32_t*>(list[0].pointer);
  const ControlAttribute& cells = list[2];
  if (n < 0 || n > kMaxRows || (n > 0 && !numbers)) return refuse("no rows");
  if (cells.valueType != AttrList || cells.value != n || (n > 0 && !cells.pointer))
    return refuse("cell rows that differ from the row count");
  const ControlAttribute& icons = list[1];
  if (icons.pointer && icons.value != n) return refuse("icon count differs from the row count");
  const ControlAttribute* data = count > 3 ? &list[3] : nullptr;
  if (data && data->pointer && data->value != n) return refuse("user-data count differs from the row count");
  for (int64_t i = 0; i < n; ++i)
    if (numbers[i] < 1 || numbers[i] > static_cast<int32_t>(c.rows.size())) return refuse("a row it does not have");
  // All is checked before any row changes.
  auto* rowPointers = static_cast<TextItem* const*>(cells.pointer);
  std::vector<std::vector<std::string>> texts(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const TextItem* row = rowPointers[i];
    if (!row) return refuse("a null row");
    // Unlike AddRows there is no fallback to the column count: with 0 cells per row only icons and
    // user data change.
    for (uint32_t k = 0; k < cells.reserved1; ++k) {
      std::string s;
      if (!ReadText(row[k].length, row[k].text, s)) return refuse("a cell it cannot read");
      texts[i].push_back(std::move(s));
    }
  }
  for (int64_t i = 0; i < n; ++i) {
    ListRow& row = c.rows[numbers[i] - 1];
    if (icons.pointer && static_cast<const int32_t*>(icons.pointer)[i] != -1)
      row.icon = static_cast<const int32_t*>(icons.pointer)[i];
    for (size_t k = 0; k < texts[i].size(); ++k)
      if (!texts[i][k].empty()) row.cells.Set(k, texts[i][k]);
    if (data && data->pointer) {
      void* datum = static_cast<void* const*>(data->pointer)[i];
      if (reinterpret_cast<intptr_t>(datum) != -1) row.userData = datum;
    }
  }
  return 0;
}

// Answers through the attributes: the icon, the block of texts with their count, and the user data
// when there is a fourth attribute to take it.
Status Controls::ReadRow(SimControl& c, ControlAttribute* list, int32_t count) {
  if (count < 3) return StatusFailed;
  int64_t r = list[0].value;
  if (r < 1 || r > static_cast<int64_t>(c.rows.size())) return StatusFailed;
  const ListRow& row = c.rows[r - 1];
  list[1].value = row.icon;
  const std::vector<std::string_view> texts = row.cells.Views();
  // ItemsBytes must count exactly what FillItems writes. For cells "ab" and "" that is two
  // TextItems, then 3 and 1 bytes for the texts with their NULs.
  void* block = HandOut(c, ItemsBytes(texts), "row (" + std::to_string(ListReadRow) + ")");
  FillItems(block, texts);
  list[2].value = static_cast<int64_t>(texts.size());
  list[2].pointer = block;
  if (count > 3) list[3].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(row.userData));
  return 0;
}

// Records the menu's items, asks the user object for a pick and puts its number, from 1, in
// list[5], or 0 for nothing. A missing or refused pick still returns status 0; only unreadable
// attributes fail.
Status Controls::PopupMenu(SimControl& c, ControlAttribute* list, int32_t count) {
  std::vector<std::string> items;
  if (count < 6 || !ReadItems(list[0], items) || (list[1].pointer && list[1].value != list[0].value)) {
    sim_.Fault("pop-up menu of " + Describe(c) + " with attributes it cannot read");
    return StatusFailed;
  }
  auto* flags = static_cast<const uint32_t*>(list[1].pointer);
  c.menuFlags.assign(items.size(), 0);
  if (flags) c.menuFlags.assign(flags, flags + items.size());
  const auto* words = static_cast<const uint32_t*>(list[2].pointer);
  c.menuWords.assign(items.size(), 0);
  // Words with a count other than the items' are passed over and stay 0, where such flags refuse
  // the menu.
  if (words && list[2].value == list[0].value) c.menuWords.assign(words, words + items.size());
  SimFrame& frame = *c.Frame();
  std::string shown = Quoted(frame.title) + " " + Describe(c) + ":";
  for (size_t i = 0; i < items.size(); ++i) {
    shown += (i ? ", " : " ") + Quoted(MenuText(items[i]));
    if (flags && (flags[i] & MenuItemGreyed)) shown += " (greyed)";
    if (flags && (flags[i] & MenuItemChecked)) shown += " (checked)";
  }
  sim_.Record("menu", shown);
  int32_t chosen = 0;
  std::string how = " (unscripted)";
  User* user = sim_.user();
  // Without a user or a reply nothing is chosen and the record says unscripted; a reply of none
  // also chooses nothing but drops that note.
  if (std::optional<Reply> reply = user ? user->Pick(frame) : std::nullopt) {
    how.clear();
    if (!reply->none) {
      int64_t wanted = 0;
      if (!reply->numbers.empty()) {
        wanted = reply->numbers[0];
      } else if (!reply->texts.empty()) {
        // The text is compared with the item as shown, ignoring case, and the first match wins. No
        // match leaves `wanted` at 0, which the range test below reports as a fault.
        for (size_t i = 0; i < items.size() && !wanted; ++i)
          if (SameIgnoringCase(MenuText(items[i]), reply->texts[0])) wanted = static_cast<int64_t>(i + 1);
      }
      if (wanted < 1 || wanted > static_cast<int64_t>(items.size()))
        sim_.Fault(reply->origin + ": the menu has no such item");
      else if (flags && (flags[wanted - 1] & MenuItemGreyed))
        how = " (greyed item refused)";
      else
        chosen = static_cast<int32_t>(wanted);
    }
  }
  sim_.Record("menu", Quoted(frame.title) + " " + Describe(c) + " -> " +
                          (chosen ? Quoted(MenuText(items[chosen - 1])) : "nothing") + how);
  list[5].value = chosen;
  return 0;
}

}  // namespace sim
