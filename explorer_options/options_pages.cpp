// The pages of the Explorer Options list: member types and entry types from the host's
// catalog texts, file types from the keys of the file-type menus, and the Explorer's
// initial root nodes from CORE\EXPLORER\INIT\1..n.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "explorer_options/explorer_options.h"
#include "host/host_folders.h"
#include "host/favorites.h"
#include "host/files.h"
#include "host/menu_items.h"
#include "host/registry.h"
#include "module/host_order_sort.h"
#include "module/host_resources.h"
#include "module/modal_frame.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Turns a page number into the rows of a list control. ExplorerOptionsFillPage clears the list,
// lets CatalogRows, FileRows or RootRows gather PageRow values, and adds the finished rows with
// one ListAddRows call. Pages 1 to 3 pass through a filter on the icon, steered by showUnset in
// the shared record, and are then sorted by name; page 4 skips both and keeps the order of its
// keys. The functions outside the unnamed namespace hold the rules for opening, naming, hiding and
// switching roots and for judging file type names.
constexpr int32_t kDescriptionCapacity = 40;
constexpr int32_t kFileKeyCapacity = RegistryNameMax;
constexpr int32_t kRootCapacity = 256;
constexpr int32_t kShownCapacity = 100;
constexpr int32_t kLabelCapacity = 50;

// A row before it goes to the list; the cells point into it.
struct PageRow {
  std::string first, second;
  int32_t icon = NoIcon;
  // Set by RootRows alone; on the other pages ExplorerOptionsFillPage replaces it with the row's
  // position after sorting.
  uint64_t datum = 0;
};

// The known roots and the texts shown for them, in the order their names are recognised.
struct KnownRoot {
  const char* name;
  msg::MessageId shown;
};
// Names are matched by prefix and case, so "Files" also covers longer names that begin with it. No
// entry is a prefix of another: "Filerefs" and "Files" part at the fifth letter.
constexpr KnownRoot kKnownRoots[] = {{"Filerefs", msg::RootFilerefs},
                                     {"Files", msg::RootFiles},
                                     {"Libraries", msg::RootLibraries},
                                     {"Extensions", msg::RootExtensions},
                                     {"Results", msg::RootResults}};
constexpr char kSolutions[] = "SOLUTIONS";

// The length is tested first, so memcmp never reads past a text shorter than the prefix. The text
// needs no terminator.
bool BeginsWith(const char* text, int32_t length, const char* prefix) {
  const auto n = static_cast<int32_t>(std::strlen(prefix));
  return length >= n && std::memcmp(text, prefix, static_cast<size_t>(n)) == 0;
}

// The count in a catalog's first text.
int32_t CatalogCount(int32_t set) {
  const char* text = nullptr;
  int32_t length = 0, used = 0, value = 0;
  // A missing or unreadable count becomes 0, which leaves the loop in CatalogRows without a pass.
  if (HostMessageTextPointer(set, 1, &text, &length) != 0 || text == nullptr ||
      HostTextToInteger(text, length, 0, &used, &value) != 0)
    return 0;
  return value;
}

// Cuts or pads with blanks to exactly TypeLength bytes, so types can be compared whole. A negative
// length gives all blanks.
std::string Type8(const char* text, int32_t length) {
  std::string type(text, static_cast<size_t>(std::clamp(length, 0, TypeLength)));
  type.resize(TypeLength, ' ');
  return type;
}

// Rows of pages 1 and 2, one per catalog text from 2 on.
void CatalogRows(uint32_t page, std::vector<PageRow>& rows) {
  const int32_t set = page == PageMembers ? msg::MemberTypeSet : msg::EntryTypeSet;
  // The two catalogs count differently. With a stored count of 10, the member page reads texts 2
  // to 10, nine rows, and the entry page reads texts 2 to 11, ten rows.
  const int32_t n = page == PageMembers ? CatalogCount(set) - 1 : CatalogCount(set);
  for (int32_t i = 0; i < n; ++i) {
    const char* text = nullptr;
    int32_t length = 0;
    // One text that can't be read costs its own row and no more.
    if (HostMessageTextPointer(set, i + 2, &text, &length) != 0 || text == nullptr || length <= 0) continue;
    PageRow row;
    row.first = Type8(text, length);
    if (page == PageMembers) {
      // Tables are shown, and registered, under the name users know them by.
      if (row.first == "DATA    ") row.first = "TABLE   ";
      // Member texts have fixed columns: the description starts at offset 9. A text of 30 bytes
      // gives 21 bytes of description, and one of 9 or fewer gives none.
      if (length > 9) row.second.assign(text + 9, static_cast<size_t>(std::min(length - 9, kDescriptionCapacity)));
    } else {
      // Entry texts are split at the slash, and the byte after it is skipped too. With the slash
      // at offset 8 in a text of 19 bytes, the description is the 9 bytes from offset 10. Without
      // a slash, or with nothing beyond the skipped byte, it stays empty.
      const int32_t slash = FindByte(text, length, '/');
      if (slash >= 0 && slash + 2 < length)
        row.second.assign(text + slash + 2, static_cast<size_t>(std::min(length - slash - 2, kDescriptionCapacity)));
    }
    // Looked up after the renaming, so the icon asked for is that of TABLE, not of DATA.
    row.icon = OptionsLookupIcon(page, row.first.data());
    rows.push_back(std::move(row));
  }
}

// Rows of page 3, ordered by their whole key names.
void FileRows(const ExplorerOptionsRecord* r, std::vector<PageRow>& rows) {
  // If the key can't be opened or queried, no rows are added and no message appears, unlike on
  // page 4.
  OpenKey key;
  int32_t count = 0;
  if (HostRegistryOpenKey(Session(), RegistryRootMerged, FileMenusKey, static_cast<int32_t>(std::strlen(FileMenusKey)),
                          key.out()) != 0 ||
      !key ||
      HostRegistryQueryKeyInfo(Session(), key.get(), &count, nullptr, nullptr, nullptr, nullptr, RegistryReadFlags) != 0)
    return;
  std::vector<std::pair<std::string, PageRow>> named;
  for (int32_t i = 0; i < count; ++i) {
    char name[kFileKeyCapacity];
    // The call takes the capacity and gives back the name's length in the same variable, so it
    // must be reset for each key.
    int32_t length = kFileKeyCapacity;
    if (HostRegistryEnumKey(Session(), key.get(), i, name, &length, RegistryReadFlags) != 0 || length <= 0) continue;
    PageRow row;
    row.first.assign(name, static_cast<size_t>(length));
    if (!OptionsFileTypeUsable(row.first.data(), length)) {
      // No type has this name, and its first bytes name another key's type: it is
      // listed as itself, with no icon of its own, and nothing acts on it.
      if (r->showUnset == 0) continue;
      row.icon = NoIcon;
      char text[kRootCapacity];
      row.second.assign(text, static_cast<size_t>(MessageText(text, kRootCapacity, msg::FileTypeUnusable)));
      // The pair builds its first member before its second, so the key name is copied before the
      // row is moved away.
      named.emplace_back(row.first, std::move(row));
      continue;
    }
    std::string type;
    if (length == 1 && name[0] == '*') {
      // The default for unknown types: it never has an icon of its own.
      if (r->showUnset == 0) continue;
      type = FileTypeUnknown;
      row.icon = NoIcon;
    } else {
      type = Type8(name, length);
      row.icon = OptionsLookupIcon(PageFiles, type.data());
    }
    char description[kDescriptionCapacity + 1];
    const Insert insert = ins::Field(type.data(), TypeLength);
    const int32_t n = HostFormatText(description, sizeof description, "%8b Files", &insert, 1);
    // The cap keeps the copy to 40 bytes even if a larger length is returned; with 0 or less the
    // description stays empty.
    if (n > 0) row.second.assign(description, static_cast<size_t>(std::min(n, kDescriptionCapacity)));
    named.emplace_back(std::string(name, static_cast<size_t>(length)), std::move(row));
  }
  HostOrderSort(named, [](const auto& a, const auto& b) {
    // Only the common length is compared, and on a tie the shorter name goes first: "A" and "AB"
    // agree in one byte, so "A" leads.
    const auto n = static_cast<int32_t>(std::min(a.first.size(), b.first.size()));
    const int32_t order = HostCompareText(a.first.data(), b.first.data(), n);
    return order != 0 ? order < 0 : a.first.size() < b.first.size();
  });
  for (auto& [name, row] : named) rows.push_back(std::move(row));
}

// Rows of page 4, in the order of their keys.
Status RootRows(ExplorerOptionsRecord* r, std::vector<PageRow>& rows) {
  // The box is cleared but showUnset is kept, so a later fill of pages 1 to 3 sets the box from it
  // again.
  if (r->toggle != nullptr) {
    ControlAttribute clear = AttrI16(attr::CheckState, 0);
    ControlSetAttributes(r->toggle, &clear, 1);
  }
  const bool solutions = OptionsSolutionsOn();
  OpenKey init;
  int32_t count = 0;
  if (Status s = OptionsOpenInit(init, &count); s != 0) {
    MessageBoxStatus(r->frame, s);
    return StatusFailed;
  }
  // Keys are opened by number, not enumerated, so they must run from 1 without a gap: with keys 1,
  // 2 and 4 the count is 3, and key 4 is not reached.
  for (int32_t i = 0; i < count; ++i) {
    char number[12];
    const int32_t numberLength = IntToDecimal(i + 1, number);
    OpenKey node;
    char name[kRootCapacity], data[kRootCapacity];
    int32_t nameLength = OptionsCellMax, dataLength = OptionsCellMax, type = 0;
    // Only the node's first value counts: its name is the root, its data the on or off state.
    if (HostRegistryOpenKey(Session(), init.get(), number, numberLength, node.out()) != 0 || !node ||
        HostRegistryEnumValue(Session(), node.get(), 0, name, &nameLength, &type, data, &dataLength,
                              RegistryReadFlagsWide) != 0)
      continue;
    // Hidden roots make row positions and key numbers differ. If key 2 is hidden, the second row
    // carries 3.
    if (OptionsRootHidden(name, nameLength, solutions)) continue;
    PageRow row;
    char shown[kRootCapacity];
    row.first.assign(shown, static_cast<size_t>(OptionsRootShownAs(name, nameLength, shown, kRootCapacity)));
    row.second.assign(data, static_cast<size_t>(dataLength));
    row.icon = OptionsRootIsOn(data, dataLength) ? OptionsIconOn : OptionsIconOff;
    // The row's key: what a switch finds its node by once the page is read again.
    row.datum = static_cast<uint64_t>(i + 1);
    rows.push_back(std::move(row));
  }
  return 0;
}

void SetLabel(ControlHandle* label, msg::MessageId id) {
  if (label == nullptr) return;
  char text[kLabelCapacity];
  ControlAttribute a = AttrStr(attr::Text, text, MessageText(text, kLabelCapacity, id));
  ControlSetAttributes(label, &a, 1);
}

}  // namespace

Status OptionsOpenInit(OpenKey& init, int32_t* keys) {
  Status s = HostRegistryOpenKey(Session(), RegistryRootMerged, ExplorerInitKey,
                                 static_cast<int32_t>(std::strlen(ExplorerInitKey)), init.out());
  // Success without a key is turned into a failure, so callers may use the key whenever the status
  // is 0.
  if (s == 0 && !init) s = StatusFailed;
  if (s == 0)
    s = HostRegistryQueryKeyInfo(Session(), init.get(), keys, nullptr, nullptr, nullptr, nullptr,
                                 RegistryReadFlagsWide);
  return s;
}

// Case matters, and text after "On" is ignored: "On" and "Only" count as on, "ON" does not.
bool OptionsRootIsOn(const char* data, int32_t length) { return BeginsWith(data, length, "On"); }

bool OptionsFileTypeUsable(const char* name, int32_t length) {
  // Rejects empty names, names longer than a type, and names that trimming would shorten.
  return length > 0 && length <= TypeLength && TrimmedLength(name, length) == length;
}

bool OptionsSolutionsOn() {
  // The status of the call isn't tested; if it leaves the value untouched, the 1 set here means
  // on.
  double value = 1;
  HostGetOptionValue(kSolutions, static_cast<int32_t>(std::strlen(kSolutions)), 0, 0, OptionValueNumber, &value, 0,
                     Session());
  return value != 0;
}

int32_t OptionsRootShownAs(const char* name, int32_t length, char* out, int32_t capacity) {
  for (const KnownRoot& root : kKnownRoots)
    if (BeginsWith(name, length, root.name)) return MessageText(out, std::min(capacity, kShownCapacity), root.shown);
  // An unknown root is shown under its own name, cut to the capacity. No terminator is written
  // here, so callers must use the returned length.
  const int32_t n = std::clamp(length, 0, capacity);
  std::memcpy(out, name, static_cast<size_t>(n));
  return n;
}

bool OptionsRootHidden(const char* name, int32_t length, bool solutions) {
  if (BeginsWith(name, length, "Filerefs")) return false;
  return (FixedSizeDisplay() && BeginsWith(name, length, "Files")) || (!solutions && BeginsWith(name, length, kSolutions));
}

Status ExplorerOptionsFillPage(ExplorerOptionsRecord* r, int32_t pageIndex) {
  if (r == nullptr || r->list == nullptr) return StatusFailed;
  ControlMethods(r->list, ListClearRows, nullptr, 0);
  BusyWhile busy(BusyFolders);
  // The index counts from 0 and pages from 1, so index 2 fills page 3. The page comes from the
  // argument, not from the record.
  const auto page = static_cast<uint32_t>(pageIndex + 1);
  std::vector<PageRow> rows;
  if (page == PageMembers || page == PageEntries) {
    CatalogRows(page, rows);
  } else if (page == PageFiles) {
    FileRows(r, rows);
  } else if (page == PageRoots) {
    if (RootRows(r, rows) != 0) return StatusFailed;
  } else {
    return StatusFailed;
  }

  if (page != PageRoots) {
    // Types with an icon, or, with the box set, those without, shown with the unknown one.
    const int32_t unknown = HostLookupEntryTypeIcon(FileTypeUnknown, 0);
    // With the box clear, the right side is false and rows without an icon are erased; with it
    // set, rows that have one are. This must come before the unknown icon is filled in, or NoIcon
    // could no longer be told apart.
    std::erase_if(rows, [&](const PageRow& row) { return (row.icon != NoIcon) == (r->showUnset != 0); });
    if (r->showUnset != 0)
      for (PageRow& row : rows) row.icon = unknown;
    if (r->toggle != nullptr) {
      ControlAttribute state = AttrI16(attr::CheckState, r->showUnset ? 1 : 0);
      ControlSetAttributes(r->toggle, &state, 1);
    }
    SetLabel(r->label, r->showUnset ? msg::OptionsUnsetLabel : msg::OptionsListLabel);
  } else {
    // Needed because the page shown before may have left the label for unset types.
    SetLabel(r->label, msg::OptionsListLabel);
  }

  const size_t n = rows.size();
  // Row i owns cells 2i and 2i+1, and the cells point into the strings in rows. From here on rows
  // and cells must not be resized or reordered until the list call is done.
  std::vector<TextItem> cells(2 * n);
  std::vector<TextItem*> rowCells(n);
  std::vector<int32_t> icons(n);
  std::vector<uint64_t> data(n);
  for (size_t i = 0; i < n; ++i) {
    cells[2 * i] = TextItem{static_cast<uint32_t>(rows[i].first.size()), 0, rows[i].first.data()};
    cells[2 * i + 1] = TextItem{static_cast<uint32_t>(rows[i].second.size()), 0, rows[i].second.data()};
    rowCells[i] = &cells[2 * i];
    icons[i] = rows[i].icon;
    data[i] = rows[i].datum;
  }
  if (page != PageRoots) {
    // The sort works on the cell pointers and gets the icons and data along with them, so that
    // entry i of each array still belongs to one row.
    SortNamesByCollation(reinterpret_cast<NameCell**>(rowCells.data()), icons.data(), data.data(), nullptr,
                         static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) data[i] = i;
  }
  constexpr int16_t p = attr::ByPosition;
  const auto count = static_cast<int64_t>(n);
  // The arguments are matched by position, so their order must stay as it is.
  ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, count, icons.data()),
                            AttrRowList(p, count, 2, rowCells.data()), AttrArray(p, AttrNodeData, count, data.data()),
                            AttrArray(p, AttrFlags16, 0, nullptr)};
  ControlMethods(r->list, ListAddRows, add, 5);
  return 0;
}

}  // namespace zolzu2
