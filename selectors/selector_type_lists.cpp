// The type list of the selector dialog: member types (set 617), entry types (set 64), host
// file types (the help catalog's Amethod entries) or engines, under the owner's filter; the
// chosen item becomes the main list's filter.  Each list is built in one pass over its
// source, so its cost grows with the source and the filter.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "module/host_resources.h"
#include "module/message_boxes.h"
#include "module/pool_memory.h"
#include "module/text.h"
#include "selectors/selector_record.h"
#include "host/selector_numbers.h"

namespace zolzu2 {

namespace {

constexpr int32_t kMemberTypeSet = msg::MemberTypeSet, kEntryTypeSet = msg::EntryTypeSet;
constexpr int32_t kEnginesAll = msg::SelectorAllEngines.number, kTypesAll = msg::SelectorAllTypes.number;
constexpr int32_t kStopStyle = 16;
constexpr int64_t kSubPoolBlock = 1024;
constexpr uint32_t kSubPoolKind = 2;
// Longest description taken from an entry type line; anything past these 40 characters is left out
// of the row.
constexpr size_t kEntryDescription = 40;
// This name and the one below fill eight bytes each, the last being a blank, which is part of the
// name handed to the host lookup.
constexpr char kHelpLibrary[] = "ZOLHELP ";
constexpr char kFileTypeEntries[] = "Amethod ";

std::string_view Trimmed(std::string_view s) {
  return s.substr(0, static_cast<size_t>(TrimmedLength(s.data(), static_cast<int64_t>(s.size()))));
}

bool Same(std::string_view a, std::string_view b) {
  return EqualIgnoreCase(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()));
}

// Returns a view, not a copy. An item without text reads as empty, whatever its length field says.
std::string_view ItemText(const TextItem& item) {
  return item.text != nullptr ? std::string_view(item.text, item.length) : std::string_view();
}

// The owner's filter: the names it keeps (count above 0) or leaves out (below 0).
struct Filter {
  // Held by reference, so a Filter must not outlive the record's list. After FreeValueList the
  // same list has count 0, and a Filter on it then keeps every name.
  const SelectorValueList& list;
  // When set, a negative count is read like a positive one: the listed names are kept, not left
  // out. Build sets it for engines.
  bool ignoreSign = false;

  // The sign of count is a keep or leave-out mark, so the size is its magnitude. Widening to 64
  // bits first lets even the lowest 32-bit value be negated without overflow.
  size_t size() const { return static_cast<size_t>(std::abs(static_cast<int64_t>(list.count))); }
  std::string_view operator[](size_t i) const { return ItemText(list.items[i]); }
  // True for an empty list, or for one holding the word All in any letter case and at any
  // position. The type and engine builders add their "All available" row just in that case.
  bool AsksForAll() const {
    if (list.count == 0) return true;
    for (size_t i = 0; i < size(); ++i)
      if (Same(Trimmed((*this)[i]), "All")) return true;
    return false;
  }
  // Whether the name is listed, each filter item compared up to `cut`.
  bool Lists(std::string_view name, bool toFirstBlank) const {
    for (size_t i = 0; i < size(); ++i) {
      std::string_view item = (*this)[i];
      // find answers npos when there is no blank; the min turns that into the full length. An item
      // such as "DATA x" is thus compared as "DATA".
      item = toFirstBlank ? item.substr(0, std::min(item.find(' '), item.size())) : Trimmed(item);
      if (Same(item, name)) return true;
    }
    return false;
  }
  // Count 0 keeps everything. With DATA and VIEW listed, count 2 keeps those two, while count -2
  // keeps all names but those two, unless ignoreSign is set.
  bool Keeps(std::string_view name, bool toFirstBlank) const {
    if (list.count == 0) return true;
    if (list.count > 0 || ignoreSign) return Lists(name, toFirstBlank);
    return !Lists(name, toFirstBlank);
  }
  // The owner's first listed name becomes the initial choice. A leave-out list has no such name,
  // so the answer is then false and the default choice stands.
  bool IsFirst(std::string_view name) const {
    return (list.count > 0 || ignoreSign) && size() > 0 && Same(Trimmed((*this)[0]), Trimmed(name));
  }
};

// The items being built, with the initial choice.
struct Items {
  std::vector<std::string> texts;
  // Counted from 1, as the list control's Selected value is. The first row is the choice unless a
  // builder picks another one.
  int32_t chosen = 1;
};

// The view points straight at the host's message text. A failed lookup, a null pointer and an
// empty line all come back as an empty view, which callers treat as no line.
std::string_view CatalogLine(int32_t set, int32_t id) {
  const char* text = nullptr;
  int32_t length = 0;
  if (HostMessageTextPointer(set, id, &text, &length) != 0 || text == nullptr || length <= 0) return {};
  return {text, static_cast<size_t>(length)};
}

void SetAll(char* out, int32_t* length, int32_t id, const char* literal) {
  *length = SelectorLabel(id, literal, out);
}

// Member and entry types: lines 2 to N of the set, N read from line 1.
void TypeTable(SelectorDialogRecord& d, const Filter& filter, bool entries, Items& out) {
  const int32_t set = entries ? kEntryTypeSet : kMemberTypeSet;
  // Cleared first, because a length above 0 is the sign, here and in SelectorTypeChosen, that an
  // "All" row exists. A length left from an earlier build would add the row under a filter that
  // excludes it.
  d.typesAllLength = 0;
  if (filter.AsksForAll()) SetAll(d.typesAll, &d.typesAllLength, kTypesAll, "All available types");
  const std::string_view first = CatalogLine(set, 1);
  int32_t n = 0, used = 0;
  // Without a first line n stays 0, so the loop below makes no rows.
  if (!first.empty()) HostTextToInteger(first.data(), static_cast<int32_t>(first.size()), 0, &used, &n);
  for (int32_t id = 2; id <= n; ++id) {
    const std::string_view line = CatalogLine(set, id);
    if (line.empty()) continue;
    // The type's name runs up to the first blank, or to the end of a line that has none. It is
    // what the filter compares and what goes between the parentheses.
    const std::string_view name = line.substr(0, std::min(line.find(' '), line.size()));
    if (!filter.Keeps(name, true)) continue;
    std::string_view description;
    if (entries) {
      const size_t slash = line.find('/');
      // The description starts two characters past the slash; the size test keeps substr from
      // starting beyond the end of the line, which would throw.
      if (slash != std::string_view::npos && slash + 2 < line.size())
        description = line.substr(slash + 2, kEntryDescription);
    } else if (line.size() > 9) {
      // Member type lines carry the description from column 10 on. DATA, five blanks and then
      // Table gives the row "Table (DATA)".
      description = line.substr(9);
    }
    description = Trimmed(description);
    // SelectorTypeChosen takes the type back out of this text, so the parentheses and their place
    // at the end must stay in step with the cutting done there.
    out.texts.push_back(std::string(description) + " (" + std::string(name) + ")");
    if (filter.IsFirst(name)) out.chosen = static_cast<int32_t>(out.texts.size());
  }
  if (!SaveMode(*d.control) && d.typesAllLength > 0) {
    out.texts.emplace_back(d.typesAll, static_cast<size_t>(d.typesAllLength));
    // The size already includes the "All" row. With n at 21 the half is 10, so from 11 rows on
    // "All" becomes the initial choice and replaces one set by IsFirst.
    if (static_cast<int32_t>(out.texts.size()) > n / 2) out.chosen = static_cast<int32_t>(out.texts.size());
  }
}

// File types: the help catalog's Amethod entries, after "All available types".
Status FileTypes(SelectorDialogRecord& d, Items& out) {
  // The lookup's names go into a pool of their own. Each row is copied into a string, so the rows
  // do not depend on that pool after the return.
  MemoryPool* sub = HostCreateSubPool(d.poolOwner->pool, kSubPoolBlock, kSubPoolKind);
  if (sub == nullptr) return StatusFailed;
  OwnedPool pool(sub);
  const CountedName catalog{4, {'C', 'O', 'R', 'E'}};
  LookupName* names = nullptr;
  if (Status s = HostMemberLookup(pool.get(), kHelpLibrary, &catalog, kFileTypeEntries, 1, &names)) return s;
  if (names == nullptr) return 0;
  SetAll(d.typesAll, &d.typesAllLength, kTypesAll, "All available types");
  out.texts.emplace_back(d.typesAll, static_cast<size_t>(d.typesAllLength));
  // The host's chain is walked in its own order. The clamp guards the view's size: a negative
  // length would turn into a huge size_t, and one above NameLength would run past the field.
  for (const LookupName* node = names; node != nullptr; node = node->next)
    out.texts.emplace_back(node->name.text, static_cast<size_t>(std::clamp<int16_t>(node->name.length, 0, NameLength)));
  return 0;
}

// Engines: "All available engines" first, then those the filter keeps.
Status Engines(SelectorDialogRecord& d, const Filter& filter, Items& out) {
  // Reset for the same reason as in TypeTable: a length above 0 stands for an existing "All" row.
  d.enginesAllLength = 0;
  if (filter.AsksForAll()) SetAll(d.enginesAll, &d.enginesAllLength, kEnginesAll, "All available engines");
  MemoryPool* sub = HostCreateSubPool(d.poolOwner->pool, kSubPoolBlock, kSubPoolKind);
  if (sub == nullptr) return StatusFailed;
  OwnedPool pool(sub);
  Name8* names = nullptr;
  const int32_t n = EngineListRead(pool.get(), &names, 1);
  if (d.enginesAllLength > 0) out.texts.emplace_back(d.enginesAll, static_cast<size_t>(d.enginesAllLength));
  for (int32_t i = 0; i < n; ++i) {
    // The name fills a fixed-size field with no terminator, so the view is built from the field's
    // size and then trimmed for comparison and display.
    const std::string_view engine = Trimmed(std::string_view(names[i].text, sizeof names[i].text));
    if (!filter.Keeps(engine, false)) continue;
    out.texts.emplace_back(engine);
    if (filter.IsFirst(engine)) out.chosen = static_cast<int32_t>(out.texts.size());
  }
  return 0;
}

Status Build(SelectorDialogRecord& d, Items& out) {
  SelectorControlRecord& r = *d.control;
  switch (d.kind) {
    case DialogMember: TypeTable(d, Filter{r.memberTypes}, false, out); return 0;
    case DialogEntry: TypeTable(d, Filter{r.names}, true, out); return 0;
    case DialogFile: return FileTypes(d, out);
    case DialogLibrary: return Engines(d, Filter{r.engines, true}, out);
  }
  return 0;
}

// Must name the same list that Build filters by for each kind, since SelectorTypeLists frees this
// one to get an unfiltered second build. The file kind has no filter and would fall to engines, so
// the caller excludes it.
SelectorValueList& FilterOf(SelectorDialogRecord& d) {
  SelectorControlRecord& r = *d.control;
  return d.kind == DialogMember ? r.memberTypes : d.kind == DialogEntry ? r.names : r.engines;
}

// The record owns the array and each text in it. Pointer and count are cleared afterwards, so a
// second call does nothing.
void FreeItems(MemoryPool* pool, SelectorDialogRecord& d) {
  if (d.typeItems == nullptr) return;
  for (int32_t i = 0; i < d.typeItemCount; ++i)
    if (d.typeItems[i].text != nullptr) PoolFree(pool, const_cast<char*>(d.typeItems[i].text));
  PoolFree(pool, d.typeItems);
  d.typeItems = nullptr;
  d.typeItemCount = 0;
}

// The items into the record, from its pool; false when memory runs out (the record's
// items are then as they were).
bool Store(SelectorDialogRecord& d, const Items& items) {
  MemoryPool* pool = d.poolOwner->pool;
  const auto n = static_cast<int32_t>(items.texts.size());
  SelectorCell* cells = nullptr;
  if (n > 0) {
    cells = static_cast<SelectorCell*>(AllocatorAlloc(pool, int64_t{n} * int64_t{sizeof(SelectorCell)}, PoolFlagsRecord));
    if (cells == nullptr) return false;
    for (int32_t i = 0; i < n; ++i) {
      const std::string& t = items.texts[static_cast<size_t>(i)];
      // The extra byte keeps the request above zero for an empty text. The copy below writes no
      // terminator, so readers go by the stored length.
      auto* text = static_cast<char*>(AllocatorAlloc(pool, static_cast<int64_t>(t.size()) + 1, PoolFlagsText));
      if (text == nullptr) {
        // Only the cells before i have been filled; the rest of the array must not be read here.
        for (int32_t k = 0; k < i; ++k) PoolFree(pool, const_cast<char*>(cells[k].text));
        PoolFree(pool, cells);
        return false;
      }
      std::memcpy(text, t.data(), t.size());
      cells[i] = SelectorCell{static_cast<uint32_t>(t.size()), 0, text};
    }
  }
  // The old items go only now, once each allocation has succeeded. Freeing them earlier would
  // leave the record empty on a failure.
  FreeItems(pool, d);
  d.typeItems = cells;
  d.typeItemCount = n;
  return true;
}

}  // namespace

Status SelectorTypeLists(SelectorDialogRecord* dialog) {
  SelectorDialogRecord& d = *dialog;
  Items items;
  if (Status s = Build(d, items)) return s;
  // Nothing under the owner's filter: it is dropped, the user told once, and the lists
  // built again without it.  Still nothing: the list stays empty.
  if (items.texts.empty() && d.kind != DialogFile && d.rebuilt == 0) {
    // Set before the second build, so that later calls for this dialog show no further message box
    // and leave the filter in place.
    d.rebuilt = 1;
    SelectorValueList& filter = FilterOf(d);
    FreeValueList(SelectorPool(d.control), filter);
    const bool engines = d.kind == DialogLibrary;
    HostFrame* parent = d.control->parent != nullptr ? d.control->parent->frame : nullptr;
    const msg::MessageId text = engines ? msg::SelectorNoEngines : msg::SelectorNoTypes;
    const msg::MessageId title = engines ? msg::SelectorNoEnginesTitle : msg::SelectorNoTypesTitle;
    MessageBoxCatalog(parent, text.set, text.number, 1, title.number, kStopStyle);
    // Starts over with no rows and choice 1. The freed filter has count 0, so the builders now
    // keep every name.
    items = Items{};
    if (Status s = Build(d, items)) return s;
  }
  if (!Store(d, items)) return StatusFailed;
  if (d.typeList != nullptr) {
    // The control gets the record's own array, which Store has just put in place. An empty list
    // selects 0, meaning no row.
    ControlAttribute list[] = {AttrArray(attr::Names, AttrTextList, d.typeItemCount, d.typeItems),
                               AttrInt(attr::Selected, d.typeItemCount > 0 ? items.chosen : 0)};
    ControlSetAttributes(d.typeList, list, 2);
  }
  // The handler is called directly, as if the user had picked the row, so that the main list
  // starts out with the filter matching the initial choice.
  ControlEvent chosen{EventPressed, 0, &d, items.chosen};
  SelectorTypeChosen(d.typeList, &chosen, nullptr, 0);
  return 0;
}

Status SelectorTypeChosen(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event == nullptr || event->kind != EventPressed || event->data == nullptr) return 0;
  SelectorDialogRecord& d = *static_cast<SelectorDialogRecord*>(event->data);
  // Stays 0 when there is no type list or the query fails. That means no item, which ends as an
  // empty filter on the main list.
  int32_t p = 0;
  if (d.typeList != nullptr) {
    ControlAttribute chosen = AttrQuery(attr::Selected);
    if (ControlGetAttributes(d.typeList, &chosen, 1) == 0 && chosen.status == 0) p = static_cast<int32_t>(chosen.value);
  }
  const int16_t code = d.kind == DialogMember  ? attr::SelectorMemberTypes
                       : d.kind == DialogEntry ? attr::SelectorEntryTypes
                       : d.kind == DialogFile  ? attr::SelectorFileList
                                               : attr::SelectorEngines;
  const bool engines = d.kind == DialogLibrary;
  const std::string_view all(engines ? d.enginesAll : d.typesAll,
                             static_cast<size_t>(engines ? d.enginesAllLength : d.typesAllLength));
  std::string_view item;
  if (p > 0 && p <= d.typeItemCount) item = ItemText(d.typeItems[p - 1]);
  // The "All" row is told from a real type by its text, and is treated like no choice at all.
  if (!all.empty() && Same(item, all)) item = {};
  TextItem only{};
  char padded[8];
  if (!item.empty() && (d.kind == DialogFile || d.kind == DialogLibrary)) {
    // File types and engines go out as eight-byte names: "BASE" becomes BASE and four blanks, and
    // a longer item is cut at eight.
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, item.data(), std::min(item.size(), sizeof padded));
    only = TextItem{sizeof padded, 0, padded};
  } else if (!item.empty()) {
    const size_t open = item.find('(');
    // Takes what lies after the parenthesis and drops the last character. "Table (DATA)" has 12
    // characters with the parenthesis at 6, so 12 - 6 - 2 = 4 characters from 7 on give "DATA".
    const std::string_view type =
        open == std::string_view::npos || open + 1 >= item.size() ? std::string_view()
                                                                   : item.substr(open + 1, item.size() - open - 2);
    if (!type.empty()) only = TextItem{static_cast<uint32_t>(type.size()), 0, type.data()};
  }
  // The array refers to this function's locals or to the record's items, so it must not be used
  // after the return. Count 0 with a null pointer lifts the filter.
  ControlAttribute filter = AttrArray(code, AttrTextList, only.length > 0 ? 1 : 0, only.length > 0 ? &only : nullptr);
  if (d.mainList != nullptr) {
    // The filter is set before the refresh, so that the refresh works with the new one.
    ControlSetAttributes(d.mainList, &filter, 1);
    ControlMethods(d.mainList, BrowseRefresh, nullptr, 0);
  }
  return 0;
}

}  // namespace zolzu2
