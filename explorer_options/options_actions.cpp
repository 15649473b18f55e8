// What acts on the selected row of the Explorer Options list: the Add, Modify and Reset
// buttons, the list's pop-up menu and double-click, and the rows read back from the list.
#include <algorithm>
#include <cstring>

#include "explorer_options/explorer_options.h"
#include "host/files.h"
#include "host/registry.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Registry keys whose values are the pop-up menu's items. The page of root nodes has a menu of its
// own; the pages of types share the first.
constexpr char kTypeMenuKey[] = "CORE\\EXPLORER\\MENUS\\OPTIONS";
constexpr char kRootMenuKey[] = "CORE\\EXPLORER\\MENUS\\OPTIONS\\EXPLORER";

// The numbers are item positions as ReadSmallMenu places them and ShowSmallMenu returns them, so
// they must agree with the positions given in the registry.
enum MenuItem : int32_t { ItemAdd = 1, ItemModify = 2, ItemRemoveIcon = 3 };

// The record travels in the event's data. A missing event gives null, which callers test before
// use.
ExplorerOptionsRecord* RecordOf(ControlEvent* event) {
  return event != nullptr ? static_cast<ExplorerOptionsRecord*>(event->data) : nullptr;
}

// The record of a button's press; null for any other event.
ExplorerOptionsRecord* Pressed(ControlEvent* event) {
  return event != nullptr && event->kind == EventPressed ? RecordOf(event) : nullptr;
}

// The first selected row; 0, after telling the user so, when none is.
int32_t SelectedOrTold(ExplorerOptionsRecord* r) {
  // Row numbers start at 1, which leaves 0 free to mean none. Callers just stop on 0, as the user
  // has been told already.
  const int32_t row = OptionsSelectedRow(r->list);
  if (row == 0)
    MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::OptionsNothingSelected.number, 1, msg::KeyMessageTitle.number,
                      BoxIconStop);
  return row;
}

// Pages are numbered from 1 in the record and from 0 in the fill function: page 3 is filled as 2.
// The rows are built anew, so callers that want a row selected afterwards set the selection again.
void Refill(ExplorerOptionsRecord* r) { ExplorerOptionsFillPage(r, static_cast<int32_t>(r->page) - 1); }

// The row's type as an 8-byte blank-padded name: at most its first 8 bytes.
void Type8Of(const OptionsRow& row, char* type8) {
  // A type ABC becomes ABC and five blanks; a longer name loses all after its eighth byte. There
  // is no terminator.
  CopyBlankPadded(row.first, std::min(row.firstLength, TypeLength), type8, TypeLength);
}

// A file-type row whose key no type names stands for no type: acting on its first 8 bytes
// would act on another key's type.  Refused, and the user told why.
bool RefusedAsUnusable(ExplorerOptionsRecord* r, const OptionsRow& row) {
  // The test concerns the file page alone; rows of the other pages pass.
  if (r->page != PageFiles || OptionsFileTypeUsable(row.first, row.firstLength)) return false;
  MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::FileTypeUnusableRefused.number, 1, msg::KeyMessageTitle.number,
                    BoxIconStop);
  return true;
}

// Tells callers what is left to do. For Unreadable they raise the frame's event state; Refused has
// already been told to the user; Cancelled needs nothing. Removed and NoIcon both end with no icon
// registered.
enum class Removal { Cancelled, Unreadable, NoIcon, Removed, Refused };

// Asks, then removes the icon registered for the row's type: the one the row showed (none
// of its own while the list shows the types without one); another one, set since by
// another session, is left.
Removal RemoveIcon(ExplorerOptionsRecord* r, int32_t row) {
  // The row is read before the question is asked, so that what the user saw can be compared with
  // what is registered once the box has closed.
  const OptionsRow read = OptionsReadRow(r->list, row);
  if (!read.read) return Removal::Unreadable;
  if (RefusedAsUnusable(r, read)) return Removal::Refused;
  if (MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::OptionsResetQuestion.number, 1,
                        msg::OptionsResetTitle.number, BoxIconQuestion | BoxOkCancel) == AnswerCancel)
    return Removal::Cancelled;
  char type8[TypeLength];
  Type8Of(read, type8);
  // Looked up after the answer, because the icon may have been changed while the question was
  // open.
  const int32_t now = OptionsLookupIcon(r->page, type8);
  // If the row showed icon 12 and 12 is registered, it is removed; if 15 is registered now, the
  // user is told and the page filled anew. In the list of types without an icon, any icon found
  // counts as changed.
  if (now != NoIcon && now != (r->showUnset != 0 ? NoIcon : read.icon)) {
    MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::OptionsIconChanged.number, 1, msg::KeyMessageTitle.number,
                      BoxIconStop);
    Refill(r);
    return Removal::Refused;
  }
  // Nothing is registered, so nothing is written and the page is not filled again.
  if (now == NoIcon) return Removal::NoIcon;
  // Storing NoIcon is how a registration is removed.
  if (Status s = OptionsSetIcon(r->page, type8, NoIcon); s != 0) {
    MessageBoxStatus(r->frame, s);
    return Removal::Refused;
  }
  Refill(r);
  return Removal::Removed;
}

// Modify through the type editor; whether it stored something.
bool ModifyRow(ExplorerOptionsRecord* r, int32_t row, Status* status) {
  // False has three causes: an unreadable row, which sets the status, a refused type, and an
  // editor that stored nothing. The last two leave the status alone, so callers must preset it to
  // 0.
  const OptionsRow read = OptionsReadRow(r->list, row);
  if (!read.read) {
    *status = OptionsRowUnreadable(r);
    return false;
  }
  if (RefusedAsUnusable(r, read)) return false;
  char type[OptionsTextCapacity] = {};
  // The editor starts from the row's texts and icon. The page is filled again only when it reports
  // a change.
  if (!OptionsRunTypeEditor(r, 0, &read, type)) return false;
  Refill(r);
  return true;
}

// Reads the menu from the registry, greys what does not fit the page or the selection, shows it
// and carries out the choice. Without a readable key no menu appears.
Status ShowMenu(ExplorerOptionsRecord* r) {
  // Read once, before the menu opens; the greying and the chosen action then use the same row.
  const int32_t selected = OptionsSelectedRow(r->list);
  SmallMenu menu;
  if (!ReadSmallMenu(r->page == PageRoots ? kRootMenuKey : kTypeMenuKey, &menu)) return 0;
  for (int32_t at = 0; at < menu.shown; ++at) {
    // A position no registry value claimed has no text and gets no state.
    if (menu.texts[at].text == nullptr) continue;
    const int32_t item = at + 1;
    // Without a selection all items are greyed, and on the root page a selection enables all.
    // Elsewhere Modify is enabled, Add on the file page only, and the removal only while the list
    // shows types that have an icon.
    bool enabled = selected != 0;
    if (enabled && r->page != PageRoots)
      enabled = item == ItemModify || (item == ItemAdd ? r->page == PageFiles : r->showUnset == 0);
    menu.flags[at] = enabled ? 0 : MenuItemGreyed;
  }
  const int32_t chosen = ShowSmallMenu(r->list, &menu);
  // A result of 0, for no choice, matches none of the branches.
  if (chosen == ItemAdd) {
    if (r->page == PageRoots) {
      ExplorerInitNodeOn(r, selected);
    } else {
      char type[OptionsTextCapacity] = {};
      if (OptionsRunTypeEditor(r, 1, nullptr, type)) Refill(r);
    }
  } else if (chosen == ItemModify && selected != 0) {
    if (r->page == PageRoots) {
      ExplorerInitNodeOff(r, selected);
    } else {
      Status s = 0;
      ModifyRow(r, selected, &s);
      // Filling the page again loses the selection, so the row is selected once more, by number.
      // This also happens when nothing was stored.
      OptionsSelectRow(r->list, selected);
      return s;
    }
  } else if (chosen == ItemRemoveIcon && selected != 0 && r->page != PageRoots) {
    // The root-node page offers no such item: a root node has no icon registration.
    if (RemoveIcon(r, selected) == Removal::Unreadable) return OptionsRowUnreadable(r);
  }
  return 0;
}

// On the root page the row is switched; on the others it opens the type editor, as the Modify item
// does.
Status DoubleClick(ExplorerOptionsRecord* r) {
  const int32_t selected = OptionsSelectedRow(r->list);
  if (selected == 0) return 0;
  if (r->page == PageRoots) {
    // Written at once, as the buttons do, but the window's changed state is not entered.
    OptionsSwitchRoot(r, selected, nullptr);
    return 0;
  }
  Status s = 0;
  ModifyRow(r, selected, &s);
  // The same row number is selected again after a possible refill, before the status is returned.
  OptionsSelectRow(r->list, selected);
  return s;
}

}  // namespace

// Each value's name holds one item's text together with its position; the value's data is read but
// plays no part. False means the key could not be opened or queried, and the menu is then left
// untouched.
bool ReadSmallMenu(const char* path, SmallMenu* menu) {
  OpenKey key;
  int32_t values = 0;
  if (HostRegistryOpenKey(Session(), RegistryRootMerged, path, static_cast<int32_t>(std::strlen(path)), key.out()) !=
          0 ||
      !key ||
      HostRegistryQueryKeyInfo(Session(), key.get(), nullptr, nullptr, &values, nullptr, nullptr, RegistryReadFlags) !=
          0)
    return false;
  // The menu shows no more than kItems, but the loop goes through all values, because a value's
  // place in the enumeration says nothing about its position in the menu.
  menu->shown = std::min(values, SmallMenu::kItems);
  for (int32_t i = 0; i < values; ++i) {
    char name[SmallMenu::kTextCapacity], data[SmallMenu::kTextCapacity];
    // The lengths go in as capacities and come back as actual lengths, so they are set anew for
    // each value.
    int32_t nameLength = SmallMenu::kTextCapacity, dataLength = SmallMenu::kTextCapacity, type = 0;
    if (HostRegistryEnumValue(Session(), key.get(), i, name, &nameLength, &type, data, &dataLength,
                              RegistryReadFlags) != 0)
      break;
    int32_t word = 0, item = 0;
    const int16_t code = HostParseMenuItemText(name, nameLength, &word, &item);
    // With three values, a position of 5 or 0 is skipped. This check also keeps the index within
    // the menu's arrays.
    if (item < 1 || item > menu->shown) continue;
    const int32_t at = item - 1;
    std::memcpy(menu->names[at], name, static_cast<size_t>(nameLength));
    // The item points into the menu's own names, so a copied SmallMenu would still refer to the
    // texts of the first. Of two values with the same position the later one stays.
    menu->texts[at] = TextItem{static_cast<uint32_t>(nameLength), 0, menu->names[at]};
    menu->codes[at] = code;
  }
  return true;
}

// Returns the chosen position, counted from 1, or 0 when the menu is empty, fails or is left
// without a choice.
int32_t ShowSmallMenu(ControlHandle* list, SmallMenu* menu) {
  if (menu->shown <= 0) return 0;
  constexpr int16_t p = attr::ByPosition;
  // The texts, states and codes are parallel arrays of the same count. The arguments are known by
  // position, so the empty ones must remain; the answer comes back in the sixth.
  ControlAttribute show[] = {AttrArray(p, AttrTextList, menu->shown, menu->texts),
                             AttrArray(p, AttrIntArray, menu->shown, menu->flags),
                             AttrArray(p, AttrIntArray, 0, nullptr),
                             AttrArray(p, AttrTextList, 0, nullptr),
                             AttrArray(p, AttrFlags16, menu->shown, menu->codes),
                             AttrInt(p, 0)};
  if (ControlMethods(list, ListPopupMenu, show, 6) != 0) return 0;
  return static_cast<int32_t>(show[5].value);
}

int32_t OptionsSelectedRow(ControlHandle* list) {
  ControlAttribute selection = AttrQuery(attr::Selection, AttrIntArray);
  HandedOut handed(list, &selection, 1);
  // A failed read, an empty selection and a missing array all give 0, so callers need a single
  // test.
  if (ControlGetAttributes(list, &selection, 1) != 0 || selection.status != 0 || selection.value < 1 ||
      selection.pointer == nullptr)
    return 0;
  return static_cast<const int32_t*>(selection.pointer)[0];
}

int32_t OptionsRowCount(ControlHandle* list) {
  ControlAttribute count = AttrQuery(attr::RowCount);
  // A failed read gives 0, the same as an empty list.
  return ControlGetAttributes(list, &count, 1) == 0 && count.status == 0 ? static_cast<int32_t>(count.value) : 0;
}

void OptionsSelectRow(ControlHandle* list, int32_t row) {
  // The attribute takes an array, so the single row is passed as an array of one. It replaces the
  // selection that was there.
  ControlAttribute a = AttrArray(attr::Selection, AttrIntArray, 1, &row);
  ControlSetAttributes(list, &a, 1);
}

// Only the row number goes in; the icon, cells and datum come back in the places after it. On
// false, out is left as it was.
bool ReadListRow(ControlHandle* list, int32_t row, ListRowCells* out) {
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute read[] = {AttrInt(p, row), AttrQuery(p), AttrQuery(p, AttrTextList), AttrQuery(p, AttrPointer),
                             AttrQuery(p, AttrShort)};
  HandedOut handed(list, read, 5);
  if (row < 1 || ControlMethods(list, ListReadRow, read, 5) != 0 || read[2].pointer == nullptr) return false;
  const auto* cells = static_cast<const TextItem*>(read[2].pointer);
  for (int64_t k = 0; k < 2; ++k) {
    // Each cell is cleared first, so a row with fewer cells or a cell without text leaves nothing
    // from an earlier read. The text is copied because the handed-out list is not kept past this
    // function.
    out->cell[k].clear();
    if (k < read[2].value && cells[k].text != nullptr) out->cell[k].assign(cells[k].text, cells[k].length);
  }
  out->icon = static_cast<int32_t>(read[1].value);
  out->datum = AttrValuePointer(read[3]);
  return true;
}

Status ReplaceListRow(ControlHandle* list, int32_t row, int32_t icon, const TextItem (&cells)[2], uint64_t datum) {
  // The method wants writable cells, so the caller's constant ones are copied; the texts they
  // point to are not.
  TextItem shown[2] = {cells[0], cells[1]};
  TextItem* rows[1] = {shown};
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute replace[] = {AttrArray(p, AttrIntArray, 1, &row), AttrArray(p, AttrIntArray, 1, &icon),
                                AttrRowList(p, 1, 2, rows), AttrArray(p, AttrNodeData, 1, &datum),
                                AttrArray(p, AttrFlags16, 0, nullptr)};
  return ControlMethods(list, ListReplaceSelectedRow, replace, 5);
}

void AddListColumn(ControlHandle* list, int32_t width, const char* heading, int32_t length, int16_t flag) {
  ControlAttribute column[] = {AttrInt(0, -1),   AttrInt(0, width), AttrStr(0, heading, length),
                               AttrInt(0, 0),    AttrI16(0, flag),  AttrPtr(0, nullptr)};
  // The last argument is an empty callback. AttrPtr gives it the type of a plain pointer, so the
  // type is set by hand.
  column[5].valueType = AttrCallback;
  ControlMethods(list, ListAddColumn, column, 6);
}

// Turns a list row into a record with fixed buffers. The read mark is set last, after all fields
// are filled; callers must test it before using the rest.
OptionsRow OptionsReadRow(ControlHandle* list, int32_t row) {
  OptionsRow out;
  ListRowCells cells;
  if (!ReadListRow(list, row, &cells)) return out;
  const auto copy = [](const std::string& cell, char* to) {
    // A longer cell is cut to OptionsCellMax bytes. The copy adds no terminator, so the lengths
    // belong with the texts.
    const auto n = static_cast<int32_t>(std::min<size_t>(cell.size(), OptionsCellMax));
    std::memcpy(to, cell.data(), static_cast<size_t>(n));
    return n;
  };
  out.firstLength = copy(cells.cell[0], out.first);
  out.secondLength = copy(cells.cell[1], out.second);
  out.icon = cells.icon;
  out.datum = cells.datum;
  out.read = true;
  return out;
}

Status OptionsRowUnreadable(ExplorerOptionsRecord* record) {
  // Marks the frame, if there is one, and hands back the failure, so that a caller can return this
  // call's result directly.
  if (record->frame != nullptr) record->frame->state |= FrameStateEvent;
  return StatusFailed;
}

// The page decides which of the host's registrations is asked. The root page has none and gets
// NoIcon, which callers treat like a type without an icon.
int32_t OptionsLookupIcon(uint32_t page, const char* type8) {
  switch (page) {
    case PageMembers: return HostLookupMemberTypeIcon(type8, 0);
    case PageEntries: return HostLookupEntryTypeIcon(type8, 0);
    case PageFiles: return HostLookupFileTypeIcon(type8, 0);
    default: return NoIcon;
  }
}

// Must cover the same pages as the lookup above, since RemoveIcon uses both. A page without
// registrations is an error here, not an empty answer.
Status OptionsSetIcon(uint32_t page, const char* type8, int32_t icon) {
  switch (page) {
    case PageMembers: return HostSetMemberTypeIcon(type8, icon, 0);
    case PageEntries: return HostSetEntryTypeIcon(type8, icon, 0);
    case PageFiles: return HostSetFileTypeIcon(type8, icon, 0);
    default: return StatusFailed;
  }
}

// Called with mode 0 and a row to modify, or mode 1 and no row to add. The type buffer is the
// caller's and must come in zeroed with OptionsTextCapacity bytes, because the row's text is
// copied into it without a terminator.
bool OptionsRunTypeEditor(ExplorerOptionsRecord* record, int32_t mode, const OptionsRow* row, char* type) {
  char description[OptionsTextCapacity] = {};
  int32_t icon = NoIcon;
  if (row != nullptr) {
    std::memcpy(type, row->first, static_cast<size_t>(row->firstLength));
    std::memcpy(description, row->second, static_cast<size_t>(row->secondLength));
    icon = row->icon;
  }
  uint32_t changed = 0;
  // The editor is reached through the callee table and may rewrite type, description and icon. Its
  // changed mark alone tells whether something was stored.
  ExplorerOptionsCalleeTable().typeEditor(mode, record, type, description, &icon, &changed);
  return changed != 0;
}

// On the root page it works on the selected row and needs one; on the type pages it opens an empty
// editor, whatever is selected.
Status ExplorerOptionsAdd(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  ExplorerOptionsRecord* r = Pressed(event);
  if (r == nullptr) return 0;
  if (r->page == PageRoots) {
    if (const int32_t row = SelectedOrTold(r); row != 0) ExplorerInitNodeOn(r, row);
    return 0;
  }
  char type[OptionsTextCapacity] = {};
  if (!OptionsRunTypeEditor(r, 1, nullptr, type)) return 0;
  Refill(r);
  // Filling the page has dropped the selection, so on the file page the new type is looked for and
  // selected.
  if (r->page == PageFiles) {
    // The list shows a file type by the first bytes of its key's name.
    const auto length = static_cast<int32_t>(TrimmedLength(type, static_cast<int32_t>(strnlen(type, OptionsTextCapacity - 1))));
    constexpr int16_t p = attr::ByPosition;
    // The name ABCDEFGHIJ is looked for as ABCDEFGH. If no row matches, nothing is selected.
    ControlAttribute find[] = {AttrInt(p, 0), AttrInt(p, 1), AttrStr(p, type, std::min(length, TypeLength))};
    find[2].valueType = AttrTextAlt;
    if (ControlMethods(r->list, ListFindRow, find, 3) == 0 && find[0].value > 0)
      OptionsSelectRow(r->list, static_cast<int32_t>(find[0].value));
  }
  // Reached only when the editor stored something; a cancelled editor has returned before.
  ExplorerOptionsChanged(r);
  return 0;
}

Status ExplorerOptionsModify(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  ExplorerOptionsRecord* r = Pressed(event);
  // An event that is no press and a press without a selected row both end as 0.
  const int32_t row = r != nullptr ? SelectedOrTold(r) : 0;
  if (row == 0) return 0;
  Status s = 0;
  // The status is a failure for an unreadable row and 0 when the type was refused or the editor
  // stored nothing.
  if (!ModifyRow(r, row, &s)) return s;
  // The page was filled again, so the row is selected anew by its number.
  OptionsSelectRow(r->list, row);
  ExplorerOptionsChanged(r);
  return 0;
}

Status ExplorerOptionsReset(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  ExplorerOptionsRecord* r = Pressed(event);
  const int32_t row = r != nullptr ? SelectedOrTold(r) : 0;
  if (row == 0) return 0;
  // Tested before the page is looked at, so that an unreadable row is reported on the root page
  // too. RemoveIcon reads the row again for itself.
  if (!OptionsReadRow(r->list, row).read) return OptionsRowUnreadable(r);
  if (r->page == PageRoots) {
    ExplorerInitNodeOff(r, row);
    return 0;
  }
  // The window counts as changed when the type ends up without an icon, even if it had none
  // before. After a cancelled or refused removal it does not.
  switch (RemoveIcon(r, row)) {
    case Removal::Unreadable: return OptionsRowUnreadable(r);
    case Removal::NoIcon:
    case Removal::Removed: ExplorerOptionsChanged(r); break;
    default: break;
  }
  return 0;
}

// The list sends both its menu request and its double-click here; other kinds of event are passed
// over with 0.
Status ExplorerOptionsPopupMenu(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  ExplorerOptionsRecord* r = RecordOf(event);
  if (r == nullptr) return 0;
  if (event->kind == EventPopupRequest) return ShowMenu(r);
  if (event->kind == EventActivated) return DoubleClick(r);
  return 0;
}

}  // namespace zolzu2
