// What the type editor's buttons and its list's pop-up menu do to the action list and
// the default-action field.  Nothing reaches the registry before the editor's OK.
#include <algorithm>
#include <cstring>
#include <string>

#include "explorer_options/type_editor.h"
#include "host/files.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kEditorMenuKey[] = "CORE\\EXPLORER\\MENUS\\EOPTIONS";
constexpr int32_t kLabelCapacity = 50;

// The numbers that ShowMenu expects back from ShowSmallMenu for the chosen item.
enum MenuItem : int32_t { ItemAdd = 1, ItemModify = 2, ItemRemove = 3, ItemSetDefault = 4, ItemReset = 5 };

// The string is built from the length MessageText answers, so it does not rely on a terminator in
// the buffer.
std::string Label(msg::MessageId id) {
  char text[kLabelCapacity];
  return std::string(text, static_cast<size_t>(MessageText(text, kLabelCapacity, id)));
}

void Stop(TypeEditorRecord* r, msg::MessageId id) {
  MessageBoxCatalog(r->frame, msg::ExplorerSet, id.number, 1, msg::ExplorerBoxTitle.number, BoxIconStop);
}

// Only spaces are looked past: "  " is blank, " a " is not, and a tab counts as text.
bool Blank(const std::string& text) {
  return FindFirstNotInSet(text.data(), static_cast<int64_t>(text.size()), " ", 1) < 0;
}

// A prompt that answered: cancelled says nothing, one the host could not show is told.
void PromptRefused(TypeEditorRecord* r, Status s) {
  if (!StatusIs(s, StatusCancelled)) MessageBoxStatus(r->frame, s);
}

// The first selected row; 0, after telling the user so, when none is.
int32_t SelectedOrTold(TypeEditorRecord* r) {
  const int32_t row = OptionsSelectedRow(r->list);
  if (row == 0) Stop(r, msg::OptionsNothingSelected);
  return row;
}

// Switches the three buttons that work on a selected row. Add is not among them, and Reset is
// switched separately.
void SetRows(TypeEditorRecord* r, bool any) {
  for (ControlHandle* c : {r->modify, r->remove, r->setDefault}) TypeEditorEnable(c, any);
}

// The rows that are actions: how many, and the first one's command.  A separator is none,
// so it never becomes the default action.
struct Actions {
  int32_t count = 0;
  std::string first;
};
Actions ActionsOf(ControlHandle* list) {
  Actions a;
  // The count goes up only for rows that are not separators, because the first test cuts off the
  // second. A separator followed by two actions gives count 2 and the command of the row after the
  // separator.
  for (const TypeAction& row : TypeEditorRows(list))
    if (!row.separator() && a.count++ == 0) a.first = row.command;
  return a;
}

// Each row's datum is its place less 1: after an insertion or a removal in the middle the
// rows below are written again with their new one.
void RenumberRows(ControlHandle* list, int32_t from) {
  // When from lies beyond the last row, as after removing the bottom one, the loop has nothing to
  // do.
  const int32_t count = OptionsRowCount(list);
  for (int32_t row = std::max(from, 1); row <= count; ++row) {
    ListRowCells cells;
    // The first row that cannot be read ends the renumbering; the rows below it keep their old
    // datum.
    if (!ReadListRow(list, row, &cells)) return;
    const TextItem items[2] = {TextItem{static_cast<uint32_t>(cells.cell[0].size()), 0, cells.cell[0].data()},
                               TextItem{static_cast<uint32_t>(cells.cell[1].size()), 0, cells.cell[1].data()}};
    // Writes back the row's own icon and texts with just the datum changed. After removing row 2
    // of 4, the rows now at 2 and 3 get 1 and 2.
    ReplaceListRow(list, row, cells.icon, items, static_cast<uint64_t>(row - 1));
  }
}

// A menu item's text as it is shown: after its "<n>;" and without the mnemonic marks.
std::string ShownItem(const char* text, int32_t length) {
  std::string name(text, static_cast<size_t>(std::max(length, 0)));
  // The search starts at the second byte, so a text that begins with ";" is not taken to have a
  // number in front.
  const size_t semi = name.size() > 1 ? name.find(';', 1) : std::string::npos;
  // The prefix goes only when everything before the first ";" is a digit, a minus or a comma:
  // "12;Add" becomes "Add", while "a;b" stays whole.
  if (semi != std::string::npos && name.find_first_not_of("-0123456789,") == semi) name.erase(0, semi + 1);
  std::string shown;
  for (size_t i = 0; i < name.size(); ++i) {
    // The mark is skipped and the next byte kept, so "&Add" gives "Add" and "R&&D" gives "R&D". A
    // "&" at the very end stays.
    if (name[i] == '&' && i + 1 < name.size()) ++i;
    shown += name[i];
  }
  return shown;
}

// A button label as the menu items are compared with it: without a "(&X)" group after its
// first byte, and without its first ";" (found as a single-byte character).
std::string Cleaned(std::string label) {
  // "Add(&A)" loses the four bytes from place 3 and becomes "Add". Only the first such group is
  // removed.
  for (size_t at = 1; at + 4 <= label.size(); ++at)
    if (label[at] == '(' && label[at + 1] == '&' && label[at + 3] == ')') {
      label.erase(at, 4);
      break;
    }
  DbcsScan scan{};
  HostDbcsScanInit(&scan, label.data(), static_cast<int32_t>(label.size()));
  HostDbcsCharAt(&scan, 0);
  const int32_t semi = HostDbcsFindChar(&scan, static_cast<int32_t>(label.size()), ';');
  if (semi >= 0 && static_cast<size_t>(semi) < label.size()) label.erase(static_cast<size_t>(semi), 1);
  // The label goes through the same treatment as the menu texts, so that BeginsWith compares like
  // with like.
  return ShownItem(label.data(), static_cast<int32_t>(label.size()));
}

bool BeginsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Decides which items are greyed by comparing their texts with the button labels, not by their
// numbers, then runs the operation of the item chosen.
Status ShowMenu(TypeEditorRecord* r) {
  const int32_t selected = OptionsSelectedRow(r->list);
  SmallMenu menu;
  if (!ReadSmallMenu(kEditorMenuKey, &menu)) return 0;
  const std::string add = Cleaned(Label(msg::OptionsAddLabel)), reset = Cleaned(Label(msg::TypeResetLabel));
  ControlAttribute resetState = AttrQuery(attr::Enabled);
  // The Reset item follows the Reset button. If the button's state cannot be read, the item counts
  // as disabled.
  const bool resetEnabled =
      ControlGetAttributes(r->reset, &resetState, 1) == 0 && resetState.status == 0 && resetState.value == 1;
  for (int32_t at = 0; at < menu.shown; ++at) {
    if (menu.texts[at].text == nullptr) continue;
    const std::string item = ShownItem(menu.texts[at].text, static_cast<int32_t>(menu.texts[at].length));
    // Items that begin with the Add label need no selection, the rest do. The test for empty
    // matters because every text begins with an empty prefix, which would enable everything.
    bool enabled = (!add.empty() && BeginsWith(item, add)) || selected != 0;
    if (!reset.empty() && BeginsWith(item, reset)) enabled = resetEnabled;
    menu.flags[at] = enabled ? 0 : MenuItemGreyed;
  }
  // The selection is tested again here because the greying went by text and the answer is a
  // number; the two need not agree. It also keeps the operations from reporting that nothing is
  // selected.
  switch (ShowSmallMenu(r->list, &menu)) {
    case ItemAdd: return TypeEditorAddAction(r);
    case ItemModify: return selected != 0 ? TypeEditorModifyAction(r) : 0;
    case ItemRemove: return selected != 0 ? TypeEditorRemoveAction(r) : 0;
    case ItemSetDefault: return selected != 0 ? TypeEditorDefaultAction(r) : 0;
    case ItemReset: return TypeEditorResetAction(r);
    default: return 0;
  }
}

// A button runs its operation on a press.
Status OnPress(ControlEvent* event, Status (*operation)(TypeEditorRecord*)) {
  // The operation's status is dropped, so the control gets 0 whatever happened. The editor's
  // record comes as the event's data.
  if (event != nullptr && event->kind == EventPressed && event->data != nullptr)
    operation(static_cast<TypeEditorRecord*>(event->data));
  return 0;
}

}  // namespace

Status TypeEditorAddAction(TypeEditorRecord* r) {
  const std::string title = Label(msg::TypeAddActionTitle), first = Label(msg::TypeColumnLabel),
                    second = Label(msg::TypeColumnCommand);
  // Declared outside the loop, so that after a refusal the prompt is called with the entries as
  // they were left.
  char label[TypeMenuTextMax + 1] = {}, command[TypeMenuTextMax + 1] = {};
  int32_t labelLength = 0, commandLength = 0;
  for (;;) {
    uint32_t edited = 0;
    if (const Status s = PromptBox(r->frame, title.c_str(), static_cast<int32_t>(title.size()), first.data(),
                                   static_cast<int32_t>(first.size()), label, &labelLength, TypeMenuTextMax,
                                   second.data(), static_cast<int32_t>(second.size()), command, &commandLength,
                                   TypeMenuTextMax, 0, &edited, nullptr);
        s != 0) {
      PromptRefused(r, s);
      return 0;
    }
    const std::string l(label, static_cast<size_t>(labelLength)), c(command, static_cast<size_t>(commandLength));
    // Both texts must have something besides spaces. Each refusal shows its message and goes round
    // again; only a valid pair or a refused prompt leaves the loop.
    if (Blank(l) || Blank(c)) {
      Stop(r, msg::TypeActionBlank);
    } else if (l == TypeMenuBuiltIn) {
      Stop(r, msg::TypeLabelReserved);
    } else if (labelLength > TypeMenuLabelMax) {
      // Its value name would not fit the registry's: refused now, never cut when saved.
      Stop(r, msg::TypeLabelTooLong);
    } else {
      break;
    }
  }
  // Set only after the entries passed, so a cancelled prompt leaves the editor unchanged.
  r->changed = 1;
  // "@" typed as a command is the built-in command, shown by its text.
  const std::string shown = TypeMenuShown(r, std::string(command, static_cast<size_t>(commandLength)));
  const int32_t selected = OptionsSelectedRow(r->list), count = OptionsRowCount(r->list);
  // The new row goes right below the selected one, or to the end: with row 2 of 5 selected it
  // becomes row 3, with none selected row 6.
  const int32_t position = selected != 0 ? selected + 1 : count + 1;
  TextItem cells[2] = {TextItem{static_cast<uint32_t>(labelLength), 0, label},
                       TextItem{static_cast<uint32_t>(shown.size()), 0, shown.data()}};
  TextItem* rows[1] = {cells};
  int32_t icon = NoIcon;
  uint64_t datum = static_cast<uint64_t>(position - 1);
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute add[] = {AttrInt(p, position), AttrArray(p, AttrIntArray, 1, &icon), AttrRowList(p, 1, 2, rows),
                            AttrArray(p, AttrNodeData, 1, &datum), AttrArray(p, AttrFlags16, 0, nullptr)};
  ControlMethods(r->list, ListAddRows, add, 5);
  // The rows below the new one moved down by one place and need a new datum. An appended row has
  // none below it.
  if (selected != 0) RenumberRows(r->list, position + 1);
  TypeEditorEnable(r->reset, true);
  // The list was empty until now, so the buttons that need a row become usable.
  if (OptionsRowCount(r->list) == 1) SetRows(r, true);
  // The first action becomes the default.
  if (!TypeAction{std::string(label, static_cast<size_t>(labelLength)), shown}.separator() &&
      ActionsOf(r->list).count == 1)
    TypeEditorSetText(r->defaultAction, shown);
  return 0;
}

// Only the command can be changed: the label is handed to the prompt, but no buffer is given for a
// new one.
Status TypeEditorModifyAction(TypeEditorRecord* r) {
  const int32_t selected = SelectedOrTold(r);
  TypeAction row;
  if (selected == 0 || !TypeEditorReadRow(r->list, selected, &row)) return 0;
  const std::string title = Label(msg::TypeModifyActionTitle), first = Label(msg::TypeColumnLabel),
                    second = Label(msg::TypeColumnCommand);
  char out[TypeMenuTextMax + 1];
  int32_t outLength = 0;
  for (;;) {
    outLength = 0;
    const Status s =
        PromptBoxByMessage(r->frame, title.c_str(), static_cast<int32_t>(title.size()), first.data(),
                           static_cast<int32_t>(first.size()), row.label.data(), static_cast<int32_t>(row.label.size()),
                           TypeMenuTextMax, second.data(), static_cast<int32_t>(second.size()), ClassEntry,
                           row.command.data(), static_cast<int32_t>(row.command.size()), TypeMenuTextMax, out,
                           &outLength, 0, 0, nullptr, nullptr);
    // Cancelled, failed or answered with nothing: the row stays as it was, and only a nonzero
    // status is passed on to PromptRefused.
    if (s != 0 || outLength <= 0) {
      if (s != 0) PromptRefused(r, s);
      OptionsSelectRow(r->list, selected);
      return 0;
    }
    if (!Blank(std::string(out, static_cast<size_t>(outLength)))) break;
    Stop(r, msg::TypeActionBlank);
  }
  r->changed = 1;
  const std::string command = TypeMenuShown(r, std::string(out, static_cast<size_t>(outLength)));
  const TextItem cells[2] = {TextItem{static_cast<uint32_t>(row.label.size()), 0, row.label.data()},
                             TextItem{static_cast<uint32_t>(command.size()), 0, command.data()}};
  ReplaceListRow(r->list, selected, NoIcon, cells, static_cast<uint64_t>(-1));
  // row.command still holds the old text, so this asks whether the default was the command just
  // edited. If so the default follows the edit instead of naming a command no longer in that row.
  if (TypeEditorFieldText(r->defaultAction) == row.command) TypeEditorSetText(r->defaultAction, command);
  TypeEditorEnable(r->reset, true);
  OptionsSelectRow(r->list, selected);
  return 0;
}

// Confirms, reads the row, deletes it, then brings the datums, buttons and default action in line
// with what is left.
Status TypeEditorRemoveAction(TypeEditorRecord* r) {
  const int32_t selected = SelectedOrTold(r);
  if (selected == 0) return 0;
  if (MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::OptionsResetQuestion.number, 1,
                        msg::OptionsResetTitle.number, BoxIconQuestion | BoxOkCancel) == AnswerCancel)
    return 0;
  // Read before the deletion, because the command is needed to tell whether the default action is
  // going away with the row.
  TypeAction row;
  if (!TypeEditorReadRow(r->list, selected, &row)) return 0;
  r->changed = 1;
  const bool wasDefault = TypeEditorFieldText(r->defaultAction) == row.command;
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute remove[] = {AttrInt(p, selected), AttrInt(p, 1)};
  ControlMethods(r->list, ListDeleteRows, remove, 2);
  // The row that followed the removed one now stands at its place, so the renumbering starts
  // there.
  RenumberRows(r->list, selected);
  TypeEditorEnable(r->reset, true);
  const bool any = OptionsRowCount(r->list) > 0;
  // Without rows there is nothing to modify, remove or make the default, and no default can
  // remain.
  if (!any) {
    SetRows(r, false);
    TypeEditorSetText(r->defaultAction, {});
  }
  // The first remaining action takes over. When only separators are left, first is empty and the
  // field is cleared.
  if (wasDefault) TypeEditorSetText(r->defaultAction, ActionsOf(r->list).first);
  return 0;
}

Status TypeEditorDefaultAction(TypeEditorRecord* r) {
  const int32_t selected = SelectedOrTold(r);
  TypeAction row;
  if (selected == 0 || !TypeEditorReadRow(r->list, selected, &row)) return 0;
  // Choosing the command that is already the default is no change, so neither the changed mark nor
  // the Reset button is touched.
  if (TypeEditorFieldText(r->defaultAction) == row.command) return 0;
  TypeEditorSetText(r->defaultAction, row.command);
  r->changed = 1;
  TypeEditorEnable(r->reset, true);
  return 0;
}

Status TypeEditorAddButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return OnPress(event, &TypeEditorAddAction);
}
Status TypeEditorModifyButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return OnPress(event, &TypeEditorModifyAction);
}
Status TypeEditorRemoveButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return OnPress(event, &TypeEditorRemoveAction);
}
Status TypeEditorDefaultButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return OnPress(event, &TypeEditorDefaultAction);
}
Status TypeEditorResetButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return OnPress(event, &TypeEditorResetAction);
}

// The list offers the same operations as the buttons: a pop-up request opens the menu, and
// activating a row goes straight to modifying it.
Status TypeEditorListEvent(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  auto* r = event != nullptr ? static_cast<TypeEditorRecord*>(event->data) : nullptr;
  if (r == nullptr) return 0;
  if (event->kind == EventPopupRequest) return ShowMenu(r);
  if (event->kind == EventActivated) return TypeEditorModifyAction(r);
  return 0;
}

}  // namespace zolzu2
