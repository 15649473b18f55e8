// The icon selector: a modal window in which the user picks one of the host's icons.  A
// chooser of icon groups stands above the list of the chosen group's icons; the list's
// pop-up menu switches among four views, and the view chosen is kept in the registry.
// The icons and their groups come from the host's icon routine, looked up by name.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "host/icons.h"
#include "host/registry.h"
#include "module/command_text.h"
#include "module/dialog_builder.h"
#include "module/explorer_record.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kConfigurationKey[] = "CORE\\EXPLORER\\CONFIGURATION";
constexpr char kViewValue[] = "Icon Selector View";
constexpr int32_t kDefaultView = 3;
// Serves both as the number of menu items and as the upper bound ReadView() sets on a stored view.
// The two agree only while kViews uses the view numbers 0 to 3, once each.
constexpr int32_t kViewCount = 4;
constexpr int32_t kLabelCapacity = 50;
constexpr int32_t kTextCapacity = 100;
constexpr int32_t kMenuTextCapacity = 200;
constexpr int32_t kNameCapacity = 128;
constexpr int32_t kLoadCapacity = 256;

constexpr int32_t Length(const char* text) { return static_cast<int32_t>(std::char_traits<char>::length(text)); }

// What the window's callbacks share through their callback data.
struct SelectorRecord {
  ControlHandle* list;
  ControlHandle* chooser;
  ControlHandle* ok;
  ControlHandle* cancel;
  // Set before the closing command is submitted, so that a second press or a double click during
  // closing neither submits another command nor changes the choice.
  uint32_t once;   // a closing command was queued
  int32_t chosen;  // -1 until an icon is chosen
  HostFrame* frame;
};

// The pop-up menu's items, each standing for a view of the list.
struct ViewItem {
  int32_t item;
  msg::MessageId text;
  int32_t view;
};
// The order here is the order in the menu, and ViewMenu() turns the position picked back into a
// view through it: position 2 is item 81, which is view 0.
constexpr ViewItem kViews[kViewCount] = {
    {80, msg::IconViewLarge, 1}, {81, msg::IconViewSmall, 0}, {82, msg::IconViewList, 3}, {83, msg::IconViewDetails, 2}};

const IconGroupEntry* Table() {
  // IconSelector() stores the table in the explorer record before any control is made, which is
  // how the callbacks reach it without having it in their SelectorRecord. Null when there is no
  // record, and TableGroups() then counts 0 groups.
  ExplorerRecord* r = ReachExplorerRecord();
  return r != nullptr ? static_cast<const IconGroupEntry*>(r->iconSelectorData) : nullptr;
}

// The table's groups: up to its null entry, and never more than a table holds, whether or
// not the host ended it.
int32_t TableGroups(const IconGroupEntry* table) {
  // The bound is tested before table[n] is read, so a table without a null entry is not read past
  // its maximum.
  int32_t n = 0;
  while (table != nullptr && n < IconTableMaxGroups && table[n].icons != nullptr) ++n;
  return n;
}

int32_t CustomIcons() { return std::max(Display().customIcons, 0); }

// The view kept in the registry; the default when it is missing or no view the list has.
int32_t ReadView() {
  OpenKey key;
  if (HostRegistryOpenKey(Session(), RegistryRootMerged, kConfigurationKey, Length(kConfigurationKey), key.out()) !=
          0 ||
      !key)
    return kDefaultView;
  // The size goes in as the room in value and is compared afterwards, so a stored value of another
  // type or length is not taken for a view.
  int32_t type = 0, value = 0, size = sizeof value;
  const Status s =
      HostRegistryQueryValue(Session(), key.get(), kViewValue, Length(kViewValue), &type, &value, &size, 0, 0);
  return s == 0 && type == RegistrySigned && size == sizeof value && value >= 0 && value < kViewCount ? value
                                                                                                      : kDefaultView;
}

// A failed write leaves the value kept before.
void WriteView(int32_t view) {
  OpenKey key;
  double disposition = 0;
  if (HostRegistryCreateKey(Session(), RegistryRootMerged, kConfigurationKey, Length(kConfigurationKey), key.out(),
                            &disposition, 0) != 0 ||
      !key)
    return;
  HostRegistrySetValue(Session(), key.get(), kViewValue, Length(kViewValue), RegistrySigned, &view, sizeof view, 0);
}

// The icon routine's table; a status when the routine or its table is missing.
Status LoadIconTable(const IconGroupEntry** table) {
  *table = nullptr;
  // The steps depend on each other: load the routine, get its entry address, then call that entry
  // to fill in the table. On every failure *table is null, and an answer of 0 guarantees that it
  // is not.
  void* routine = nullptr;
  if (Status s = HostLoadRoutine(&routine, IconRoutineName, kLoadCapacity, 1, 0, 1); s != 0) return s;
  RoutineEntry entry = nullptr;
  if (Status s = HostRoutineEntry(routine, &entry); s != 0 || entry == nullptr) return s != 0 ? s : StatusFailed;
  // The pointer is cleared again after a failed call, since the routine may have written it before
  // failing.
  if (Status s = reinterpret_cast<IconTableRoutine*>(entry)(table); s != 0) {
    *table = nullptr;
    return s;
  }
  return *table != nullptr ? 0 : StatusFailed;
}

// An item's name as the list shows it: its first character as it is, the rest in lower case.
int32_t IconName(int32_t icon, int32_t customIndex, char* out) {
  // A customIndex of 0 or more makes a numbered name, counted from 1: index 0 gives the message
  // text, a blank and "1". With -1 the icon number itself selects the message. Callers must use
  // the returned length as the end of the name.
  int32_t n = 0;
  if (customIndex >= 0) {
    // The 12 characters held back cover the blank and the number, which has at most 10 digits.
    n = static_cast<int32_t>(TrimmedLength(out, MessageText(out, kNameCapacity - 12, msg::CustomIconName)));
    out[n++] = ' ';
    n += IntToDecimal(customIndex + 1, out + n);
  } else {
    n = static_cast<int32_t>(TrimmedLength(out, MessageText(out, kNameCapacity, IconNameSet, icon)));
  }
  HostLowerCaseTail(out, n);
  return n;
}

void SetInt(ControlHandle* control, int16_t code, int64_t value) {
  ControlAttribute a = AttrInt(code, value);
  ControlSetAttributes(control, &a, 1);
}

// The list's view from its pop-up menu; the choice is kept for the next time.
void ViewMenu(ControlHandle* list) {
  // When the current view cannot be read, -1 stands in for it. No entry of kViews has that view,
  // so the menu opens with no item checked.
  ControlAttribute current = AttrQuery(attr::ViewMode);
  if (ControlGetAttributes(list, &current, 1) != 0 || current.status != 0) current.value = -1;
  char texts[kViewCount][kMenuTextCapacity];
  TextItem items[kViewCount];
  uint32_t flags[kViewCount];
  int32_t ids[kViewCount];
  int16_t mnemonics[kViewCount];
  for (int32_t i = 0; i < kViewCount; ++i) {
    const int32_t n = LoadMessageText(texts[i], kMenuTextCapacity, kViews[i].text.set, kViews[i].text.number,
                                      &mnemonics[i]);
    items[i] = TextItem{static_cast<uint32_t>(n), 0, texts[i]};
    flags[i] = kViews[i].view == current.value ? MenuItemChecked : 0;
    ids[i] = kViews[i].item;
  }
  constexpr int16_t p = attr::ByPosition;
  // The method takes its arguments by position, so the order of these six matters. The arrays are
  // parallel, entry i of each describing kViews[i], and the last slot receives the position
  // picked.
  ControlAttribute menu[] = {AttrArray(p, AttrTextList, kViewCount, items), AttrArray(p, AttrIntArray, kViewCount, flags),
                             AttrArray(p, AttrIntArray, kViewCount, ids),   AttrArray(p, AttrTextList, 0, nullptr),
                             AttrArray(p, AttrFlags16, kViewCount, mnemonics), AttrInt(p, -1)};
  if (ControlMethods(list, ListPopupMenu, menu, 6) != 0) return;
  const int64_t chosen = menu[5].value;
  // Positions count from 1. The -1 put in beforehand is also turned away here, so a menu that ends
  // without a pick changes neither the list nor the registry.
  if (chosen < 1 || chosen > kViewCount) return;
  const int32_t view = kViews[chosen - 1].view;
  SetInt(list, attr::ViewMode, view);
  WriteView(view);
}

}  // namespace

// Refills the icon list from one group of the table (0-based); the group after the
// table's holds the custom icons.
Status IconSelectorFillGroup(ControlHandle* list, int32_t group) {
  // The rows are cleared before the group is looked at, so a group number outside the table and
  // not equal to its group count leaves an empty list.
  ControlMethods(list, ListClearRows, nullptr, 0);
  const IconGroupEntry* table = Table();
  const int32_t groups = TableGroups(table);
  std::vector<int32_t> icons;
  const bool custom = group == groups;
  if (group >= 0 && group < groups) {
    // A group's icon numbers end with a 0, which is not an icon itself.
    for (const int32_t* icon = table[group].icons; *icon != 0; ++icon) icons.push_back(*icon);
  } else if (custom) {
    for (int32_t i = 0; i < CustomIcons(); ++i) icons.push_back(CustomIconFirst + i);
  }
  const size_t n = icons.size();
  // All four vectors get their full size here and must not grow afterwards: rows points into
  // cells, and cells points into names and keys. A reallocation would leave those pointers
  // dangling.
  std::vector<std::array<char, kNameCapacity>> names(n);
  std::vector<std::array<char, 12>> keys(n);
  std::vector<TextItem> cells(2 * n);
  std::vector<TextItem*> rows(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t nameLength = IconName(icons[i], custom ? static_cast<int32_t>(i) : -1, names[i].data());
    const int32_t keyLength = IntToDecimal(icons[i], keys[i].data());
    // Each row takes two neighbouring cells, the name and then the icon number in decimal. Row 3,
    // for example, is cells 6 and 7, and rows[3] points at cell 6.
    cells[2 * i] = TextItem{static_cast<uint32_t>(nameLength), 0, names[i].data()};
    cells[2 * i + 1] = TextItem{static_cast<uint32_t>(keyLength), 0, keys[i].data()};
    rows[i] = &cells[2 * i];
  }
  constexpr int16_t p = attr::ByPosition;
  const auto count = static_cast<int64_t>(n);
  // The icon numbers go along as one integer per row, beside the visible cells. IconSelectorOk()
  // reads that integer back as the chosen icon, so it need not parse the number column.
  ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, count, icons.data()),
                            AttrRowList(p, count, 2, rows.data())};
  return ControlMethods(list, ListAddRows, add, 3);
}

// Queues the closing command, then reads the selected row's icon into the record, where
// IconSelector() picks it up after its loop ends. If the selection or the row cannot be read,
// chosen stays -1 and the caller gets the same answer as for a cancel.
Status IconSelectorOk(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event == nullptr || event->kind != EventPressed || event->data == nullptr) return 0;
  auto* r = static_cast<SelectorRecord*>(event->data);
  if (r->once) return 0;
  r->once = 1;
  SubmitAndRun(";END;", 5);
  ControlAttribute selection = AttrQuery(attr::Selection, AttrIntArray);
  // The guard is set up before the query, so an array that the list hands out is given back on
  // every path. It looks at the attribute's pointer only when it goes.
  HandedOut selected(r->list, &selection, 1);
  if (ControlGetAttributes(r->list, &selection, 1) == 0 && selection.status == 0 && selection.value >= 1 &&
      selection.pointer != nullptr) {
    constexpr int16_t p = attr::ByPosition;
    // Only the first selected row is used. Slot 0 passes its number in, and the others are filled
    // by the method; slot 1 is the row's integer, the icon number given when the row was added.
    // The guard below covers the texts and pointers that come with it.
    ControlAttribute row[] = {AttrInt(p, static_cast<const int32_t*>(selection.pointer)[0]), AttrQuery(p),
                              AttrQuery(p, AttrTextList), AttrQuery(p, AttrPointer), AttrQuery(p)};
    HandedOut read(r->list, row, 5);
    if (ControlMethods(r->list, ListReadRow, row, 5) == 0) r->chosen = static_cast<int32_t>(row[1].value);
  }
  return 0;
}

Status IconSelectorCancel(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event == nullptr || event->kind != EventPressed || event->data == nullptr) return 0;
  // Shares the flag with the OK button and the list, so one closing command rules out the others.
  // The choice is left alone, as IconSelector() ignores it unless the window ended with END.
  SubmitOnce(&static_cast<SelectorRecord*>(event->data)->once, ";CANCEL;");
  return 0;
}

Status IconSelectorGroupEvent(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event == nullptr || event->kind != EventPressed || event->data == nullptr || event->value < 1) return 0;
  // The chooser counts from 1 and the groups from 0. With 3 groups in the table, the fourth entry
  // gives group 3, which equals the group count and so fills the list with the custom icons.
  IconSelectorFillGroup(static_cast<SelectorRecord*>(event->data)->list, static_cast<int32_t>(event->value - 1));
  return 0;
}

Status IconSelectorListEvent(ControlHandle* list, ControlEvent* event, ControlAttribute* data, int32_t count) {
  if (event == nullptr || event->data == nullptr) return 0;
  auto* r = static_cast<SelectorRecord*>(event->data);
  // The row comes from the event's attributes when they reach that far, otherwise from the event's
  // own value. Row 0 means that no row is meant: it greys the OK button and makes an activation do
  // nothing.
  const int64_t row = data != nullptr && count > RowEventRow ? data[RowEventRow].value : event->value;
  switch (event->kind) {
    case EventPressed:
      ControlSetGreyed(r->ok, row != 0 ? 0 : 1);
      break;
    case EventActivated:
      // However the window is being closed, the closing command goes once.
      if (r->once || row == 0) break;
      r->once = 1;
      SubmitAndRun(";END;", 5);
      // Activating a row closes the window as OK does, but the icon comes with the event, so the
      // list is not asked for its selection.
      if (data != nullptr && count > RowEventIcon) r->chosen = static_cast<int32_t>(data[RowEventIcon].value);
      HostFrameClose(r->frame);
      break;
    case EventPopupRequest:
      ViewMenu(list);
      break;
    default:
      break;
  }
  return 0;
}

// Runs the whole window and returns the icon chosen, or -1 when the window ends otherwise, ends
// without an icon, or the icon table cannot be loaded. A missing explorer record or a dialog that
// cannot be built or shown returns StatusFailed. An initialIcon of -1 preselects nothing.
int32_t IconSelector(HostFrame* parent, int32_t initialIcon) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr) return StatusFailed;
  const int32_t view = ReadView();
  const IconGroupEntry* table = nullptr;
  if (Status s = LoadIconTable(&table); s != 0) {
    HostReportReturnCode(0, s);
    return -1;
  }
  // Must come before the first IconSelectorFillGroup(), which finds the table only through this
  // record.
  record->iconSelectorData = const_cast<IconGroupEntry*>(table);
  const int32_t groups = TableGroups(table);
  const int32_t custom = CustomIcons();

  // The title has one character more than the labels because it is passed without a length and
  // needs its terminator: a text of 50 characters puts it at title[50]. The button labels travel
  // with their lengths.
  char title[kLabelCapacity + 1], ok[kLabelCapacity], cancel[kLabelCapacity];
  title[MessageText(title, kLabelCapacity, msg::IconSelectorTitle)] = '\0';
  const int32_t okLength = MessageText(ok, kLabelCapacity, msg::OkLabel);
  const int32_t cancelLength = MessageText(cancel, kLabelCapacity, msg::CancelLabel);
  HostBeginWindowBuild();
  const DisplayRecord& display = Display();
  // Smaller character cells get more rows and columns: a cell 12 high and 6 wide gives 28 rows by
  // 60 columns, one 13 high and 7 wide gives 18 by 40.
  const DialogSpec frameSpec{.frame = {.title = title, .owner = Session(), .parent = parent,
                                       .rows = display.cellHeight < 13 ? 28 : 18,
                                       .columns = display.cellWidth < 7 ? 60 : 40, .onDisplay = true,
                                       .toolkit = true}};
  Dialog dialog;
  if (dialog.Open(frameSpec) != 0) return StatusFailed;
  // Every control gets the address of this local as its callback data, so it has to stay in place
  // until the dialog's loop has returned.
  SelectorRecord r{nullptr, nullptr, nullptr, nullptr, 0, -1, dialog.frame()};

  // The chooser and its label at the top, the list below, the buttons at the bottom right.
  const CellSize cell = dialog.cell();
  const int32_t width = dialog.width(), height = dialog.height();
  // With a cell of 8 by 16 in a window of 320 by 288, the buttons are 80 by 24 at y 248, Cancel at
  // x 224 and OK at x 136. The chooser is at y 24 and 20 high, the list's label at 52, and the
  // list at 68 with a height of 248 - 8 - 68 = 172.
  const int32_t buttonWidth = 10 * cell.width, buttonHeight = cell.height + cell.height / 2;
  const int32_t buttonY = height - buttonHeight - cell.height;
  const int32_t cancelX = width - buttonWidth - 2 * cell.width;
  const int32_t inner = width - 2 * cell.width;
  const int32_t chooserY = cell.height + cell.height / 2, chooserHeight = cell.height + cell.height / 4;
  const int32_t listLabelY = chooserY + chooserHeight + cell.height / 2, listY = listLabelY + cell.height;
  // In a window too low for the layout the difference could be zero or negative, so the list keeps
  // at least one cell of height.
  const int32_t listHeight = std::max(cell.height, buttonY - cell.height / 2 - listY);
  void* shared = &r;
  // The array is returned by value, but its text attribute still refers to the caller's label
  // buffer, which must outlive the call that adds the button.
  const auto button = [&](int32_t x, const char* label, int32_t length) {
    return std::array<ControlAttribute, 7>{AttrInt(attr::X, x),
                                           AttrInt(attr::Y, buttonY),
                                           AttrInt(attr::Width, buttonWidth),
                                           AttrInt(attr::Height, buttonHeight),
                                           AttrStr(attr::Text, label, length),
                                           AttrPtr(attr::CallbackData, shared),
                                           AttrI16(attr::Layout, 1)};
  };
  const auto okList = button(cancelX - buttonWidth - cell.width, ok, okLength);
  const auto cancelList = button(cancelX, cancel, cancelLength);
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &r.ok, .attributes = okList, .event = &IconSelectorOk},
      {.cls = ClassButton, .out = &r.cancel, .attributes = cancelList, .event = &IconSelectorCancel},
  };
  if (dialog.Add(buttons) != 0) return StatusFailed;

  // TableGroups() never counts more than IconTableMaxGroups, so the one extra place is enough for
  // the custom group.
  char groupNames[IconTableMaxGroups + 1][kLabelCapacity];
  TextItem names[IconTableMaxGroups + 1];
  int32_t nameCount = 0;
  for (; nameCount < groups; ++nameCount) {
    const int32_t n = static_cast<int32_t>(TrimmedLength(
        groupNames[nameCount],
        MessageText(groupNames[nameCount], kLabelCapacity, IconNameSet, static_cast<int32_t>(table[nameCount].groupId))));
    names[nameCount] = TextItem{static_cast<uint32_t>(n), 0, groupNames[nameCount]};
  }
  // After the loop nameCount equals groups, so the custom entry lands just behind the table's
  // groups, at the index IconSelectorFillGroup() recognises as custom. Adding an entry before it
  // would break that match.
  if (custom > 0) {
    const int32_t n = static_cast<int32_t>(
        TrimmedLength(groupNames[nameCount], MessageText(groupNames[nameCount], kLabelCapacity, msg::CustomIconGroup)));
    names[nameCount] = TextItem{static_cast<uint32_t>(n), 0, groupNames[nameCount]};
    ++nameCount;
  }
  const ControlAttribute chooserList[] = {AttrInt(attr::X, cell.width),
                                          AttrInt(attr::Y, chooserY),
                                          AttrInt(attr::Width, inner),
                                          AttrInt(attr::Height, chooserHeight),
                                          AttrPtr(attr::CallbackData, shared),
                                          AttrArray(attr::Names, AttrTextList, nameCount, names),
                                          AttrInt(attr::Selected, 1)};
  const ControlAttribute iconList[] = {AttrInt(attr::X, cell.width), AttrInt(attr::Y, listY),
                                       AttrInt(attr::Width, inner), AttrInt(attr::Height, listHeight),
                                       AttrPtr(attr::CallbackData, shared)};
  char groupLabel[kTextCapacity], listLabel[kTextCapacity];
  const ControlAttribute groupLabelList[] = {
      AttrInt(attr::X, cell.width), AttrInt(attr::Y, cell.height / 2),
      AttrStr(attr::Text, groupLabel, MessageText(groupLabel, kTextCapacity, msg::IconGroupLabel))};
  const ControlAttribute listLabelList[] = {
      AttrInt(attr::X, cell.width), AttrInt(attr::Y, listLabelY),
      AttrStr(attr::Text, listLabel, MessageText(listLabel, kTextCapacity, msg::IconListLabel))};
  const DialogControl body[] = {
      {.cls = ClassChoice, .out = &r.chooser, .attributes = chooserList, .event = &IconSelectorGroupEvent},
      {.cls = ClassList, .out = &r.list, .attributes = iconList, .event = &IconSelectorListEvent},
      {.cls = ClassText, .attributes = groupLabelList},
      {.cls = ClassText, .attributes = listLabelList},
  };
  if (dialog.Fill({.frame = frameSpec.frame, .body = body}) != 0) return StatusFailed;

  SetInt(r.list, attr::ViewMode, view);
  // Group 0 matches the chooser's initial selection of 1. This has to follow dialog.Fill(), which
  // sets r.list.
  IconSelectorFillGroup(r.list, 0);
  // Nothing is selected yet; a row pressed in the list, or the preselection below, makes OK
  // available.
  ControlSetGreyed(r.ok, 1);
  if (dialog.Show() != 0) return StatusFailed;

  if (initialIcon != -1) {
    int32_t group = -1, position = -1;
    // The search stops at the first match, so an icon that stands in several groups is shown in
    // the earliest one.
    for (int32_t g = 0; g < groups && group < 0; ++g)
      for (int32_t i = 0; table[g].icons[i] != 0; ++i)
        if (table[g].icons[i] == initialIcon) {
          group = g;
          position = i;
          break;
        }
    // The lower bound is tested first, so the subtraction gives an offset of 0 or more. With 5
    // custom icons, CustomIconFirst + 2 gives position 2, while CustomIconFirst + 5 is refused. An
    // icon found nowhere leaves the first group showing and OK greyed.
    if (group < 0 && custom > 0 && initialIcon >= CustomIconFirst && initialIcon - CustomIconFirst < custom) {
      group = groups;
      position = initialIcon - CustomIconFirst;
    }
    if (group >= 0) {
      SetInt(r.chooser, attr::Selected, group + 1);
      // The refill comes before the selection because it clears all rows. Group and position count
      // from 0 but the controls from 1, so position 2 selects row 3.
      IconSelectorFillGroup(r.list, group);
      int32_t selected = position + 1;
      ControlAttribute rowList = AttrArray(attr::Selection, AttrIntArray, 1, &selected);
      ControlSetAttributes(r.list, &rowList, 1);
      SetInt(r.list, attr::TopRow, selected);
      ControlSetGreyed(r.ok, 0);
    }
  }

  ControlHandle* ring[] = {r.chooser, r.list, r.ok, r.cancel};
  const int32_t closing = dialog.Run(ring, r.chooser, kOkBoxClosing);
  // A closing other than END discards the choice, even when an icon was already recorded.
  return closing == CommandEnd ? r.chosen : -1;
}

}  // namespace zolzu2
