// The type editor's window: its frame and controls, its loop, the checks OK makes before
// anything is stored, and the callbacks of the icon button and the three fields.
#include <algorithm>
#include <cstring>
#include <string>

#include "explorer_options/type_editor.h"
#include "host/files.h"
#include "host/registry.h"
#include "module/command_text.h"
#include "module/dialog_builder.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// The limit passed to MessageText; the title's own buffer is one byte larger, for the terminator
// added there.
constexpr int32_t kTitleCapacity = 50;
constexpr int32_t kTextCapacity = 100;
// Blank-padded to 8 characters, the width of a type.
constexpr char kUnknownType[] = "UNKNOWN ";
constexpr char kAnyFile[] = "*";

// Answers null for an event without a record, so a callback must test it. The cast relies on each
// control that uses these callbacks being created with the editor's record as its callback data.
TypeEditorRecord* RecordOf(ControlEvent* event) {
  return event != nullptr ? static_cast<TypeEditorRecord*>(event->data) : nullptr;
}

// A label, a help line and its attribute, read from the catalog once.
struct Text {
  // Filling the text is a side effect of initialising the length: MessageText writes into the
  // array and returns how much it wrote. No terminator is added here, so the length has to travel
  // with the text.
  explicit Text(msg::MessageId id) : length(MessageText(text, kTextCapacity, id)) {}
  ControlAttribute As(int16_t code) const { return AttrStr(code, text, length); }
  char text[kTextCapacity];
  int32_t length;
};

// The "*" type counts as any file on the files page alone; a member or entry type called "*" gets
// no special handling.
bool IsAnyFile(uint32_t kind, const std::string& type) { return kind == PageFiles && type == kAnyFile; }

// The icon the user chose in the selector; NoIcon for none.  A selector the host could not
// show answers a failure status, no icon to store: it is told.
int32_t ChooseIcon(HostFrame* frame, int32_t shown) {
  const int32_t chosen = IconSelector(frame, shown);
  if (chosen >= 0) return chosen;
  // The selector's own "none" passes silently and other negative answers are told first. Both
  // return NoIcon, so callers have a single value to test.
  if (chosen != NoIcon) MessageBoxStatus(frame, chosen);
  return NoIcon;
}

// The OK checks; true when the editor may end.
bool Accept(TypeEditorRecord* r, bool adding, int32_t startIcon, int32_t defaultIcon, char* callerType) {
  const std::string typed = TypeEditorFieldText(r->type, TypeLength);
  const auto trimmed = static_cast<int32_t>(TrimmedLength(typed.data(), static_cast<int64_t>(typed.size())));
  // Blanks in front are allowed as long as something else follows: "  A" is 3 long and its first
  // other character is at index 2, so it passes. A field with nothing but blanks is refused.
  if (trimmed == 0 || FindFirstNotInSet(typed.data(), trimmed, " ", 1) < 0) {
    MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::TypeNameBlank.number, 1, msg::ExplorerBoxTitle.number,
                      BoxIconStop);
    return false;
  }
  // The name becomes a key of the registry: the key separator cannot be part of it.
  if (FindByte(typed.data(), trimmed, '\\') >= 0) {
    MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::RegistryNameHasSeparator.number, 2,
                      msg::ExplorerBoxTitle.number, BoxIconStop);
    return false;
  }
  // Trailing blanks are dropped, so the name compared with "*", looked up and handed back is the
  // bare one.
  const std::string name = typed.substr(0, static_cast<size_t>(trimmed));
  // Saving replaces the type's whole menu: a new type may not take the name of one that
  // has a menu already, in the user's registry or the system's.
  if (adding) {
    const std::string path = TypeMenuKeyPath(r->kind, name.data(), trimmed);
    OpenKey existing;
    // An empty path stands for a key that cannot exist and is counted as not found without asking
    // the host.
    const Status s = path.empty() ? StatusKeyNotFound
                                  : HostRegistryOpenKey(Session(), RegistryRootMerged, path.data(),
                                                        static_cast<int32_t>(path.size()), existing.out());
    if (s == 0) {
      MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::TypeExists.number, 1, msg::ExplorerBoxTitle.number,
                        BoxIconStop);
      return false;
    }
    // Only a definite "not found" lets a new type go on. After another failure it is unknown
    // whether a menu exists, and saving could replace one.
    if (!StatusIs(s, StatusKeyNotFound)) {
      MessageBoxStatusText(r->frame, s, msg::ExplorerSet, msg::TypeNothingChanged.number, BoxIconStop);
      return false;
    }
  }
  const bool anyFile = IsAnyFile(r->kind, name);
  // The type's own icon goes with the save, so that both are stored or neither.
  bool removeIcon = false;
  if (r->icon == TypeIconNone) {
    // The question is asked only when there is an icon to lose: an existing type that started with
    // icon 12 and now has 647 is asked about, one that already started with 647 is not. "No" does
    // not return to the editor; the save goes on with removeIcon false.
    if (!adding && startIcon != TypeIconNone && !anyFile) {
      const int32_t answer = MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::TypeIconRemoveQuestion.number, 1,
                                               msg::ExplorerTitle.number, BoxIconQuestion | BoxYesNo);
      // A question the host could not ask has no answer to save by: the editor waits.
      if (answer != AnswerYes && answer != AnswerNo) return false;
      removeIcon = answer == AnswerYes;
    }
  } else if ((r->icon == NoIcon || (r->icon == defaultIcon && !anyFile)) && !FixedSizeDisplay()) {
    MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::TypeIconNeeded.number, 3, msg::ExplorerTitle.number,
                      BoxIconExclamation);
    const int32_t chosen = ChooseIcon(r->frame, r->icon);
    // Cancelling, or picking the default icon again, leaves the need unmet and returns to the
    // editor with the record's icon untouched.
    if (chosen == NoIcon || chosen == defaultIcon) return false;
    r->icon = chosen;
    // The button, the record and the changed flag move together. Without the flag, an existing
    // type with no other edit would skip the save below and lose the icon just chosen.
    ControlAttribute shown = AttrInt(attr::Icon, chosen);
    ControlSetAttributes(r->iconButton, &shown, 1);
    r->changed = 1;
  }
  // A new type is stored whatever was edited: OK is what makes it.
  if ((r->changed != 0 || removeIcon || adding) && TypeMenuSave(r, removeIcon) != 0) return false;
  // An existing type's name is never written back. Only the bytes of the name are copied, with no
  // terminator or padding.
  if (adding) std::memcpy(callerType, name.data(), name.size());
  return true;
}

}  // namespace

// Changes the button and the record only; the icon is stored when OK is accepted.
Status TypeEditorIconChange(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  TypeEditorRecord* r = RecordOf(event);
  if (r == nullptr || event->kind != EventPressed) return 0;
  ControlAttribute shown = AttrQuery(attr::Icon);
  // The button's own icon is the one to compare with. Both the call and the attribute's status
  // must be good; otherwise the record's icon stands in.
  const int32_t before = ControlGetAttributes(r->iconButton, &shown, 1) == 0 && shown.status == 0
                             ? static_cast<int32_t>(shown.value)
                             : r->icon;
  const int32_t chosen = ChooseIcon(r->frame, before);
  if (chosen == NoIcon) return 0;
  ControlAttribute set = AttrInt(attr::Icon, chosen);
  ControlSetAttributes(r->iconButton, &set, 1);
  r->icon = chosen;
  // Choosing the icon already shown is no change and causes no save. The flag is not cleared here,
  // so going from 12 to 15 and back to 12 still counts as changed.
  if (chosen != before) r->changed = 1;
  return 0;
}

// Enter in a field stores nothing itself but submits the END command; the editor's loop answers an
// end with the checks in Accept.
Status TypeEditorFieldEnter(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event != nullptr && event->kind == EventEnter) SubmitAndRun(";END;", 5);
  return 0;
}

// Builds the window from top to bottom, because each part is placed by the measured size of the
// one before, then loops until OK is accepted or the editor is cancelled. The icon and description
// are only read; type is written for an accepted new type, and changed, which may be null, tells
// whether anything was stored.
Status ExplorerTypeEditor(int32_t add, ExplorerOptionsRecord* options, char* type, char* description, int32_t* icon,
                          uint32_t* changed) {
  if (options == nullptr || type == nullptr || description == nullptr || icon == nullptr) return StatusFailed;
  const bool adding = add != 0;
  const bool fixed = FixedSizeDisplay();
  char title[kTitleCapacity + 1];
  // MessageText fills the buffer and its result is the index of the terminator: a title of the
  // full 50 bytes puts it at index 50, the last one.
  title[MessageText(title, kTitleCapacity, adding ? msg::TypeEditorAddTitle : msg::TypeEditorModifyTitle)] = '\0';
  // The icon the host gives a type it does not know. Accept compares with it to tell whether a
  // type has an icon worth registering.
  const int32_t defaultIcon = HostLookupEntryTypeIcon(kUnknownType, 0);
  const int32_t startIcon = *icon;

  // Value-initialised, so handles start null and flags false. Callbacks may run before all the
  // controls exist.
  TypeEditorRecord r{};
  r.icon = r.shownIcon = startIcon;
  r.storedIcon = NoIcon;
  r.adding = adding;
  r.placeholder = TypeMenuPlaceholder();
  // Declared after the record so that it is destroyed first: its controls hold a pointer to the
  // record as callback data.
  Dialog dialog;
  OptionsButtons b;
  if (OpenOptionsFrame(dialog, options->frame, title, 24, 70, &b) != 0) return StatusFailed;
  r.frame = dialog.frame();
  r.parent = options->frame;
  r.kind = options->page;
  r.ok = b.ok;
  r.cancel = b.cancel;
  r.help = b.help;
  const CellSize cell = dialog.cell();
  const int32_t W = dialog.width(), H = dialog.height();
  const int32_t bw = b.width, bh = b.height;
  void* record = &r;

  // The type as the callers hand it: its first 8 bytes count.
  const auto typeLength = static_cast<int32_t>(strnlen(type, OptionsTextCapacity - 1));
  const auto trimmed = static_cast<int32_t>(TrimmedLength(type, std::min(typeLength, TypeLength)));
  const std::string typeName(type, static_cast<size_t>(trimmed));
  OpenKey menu;
  if (!adding) {
    // A key that is not there is an empty menu; one the host would not open is not read.
    const std::string path = TypeMenuKeyPath(r.kind, type, typeLength);
    const Status s = path.empty() ? StatusKeyNotFound
                                  : HostRegistryOpenKey(Session(), RegistryRootMerged, path.data(),
                                                        static_cast<int32_t>(path.size()), menu.out());
    if (s != 0) menu.Close();
    // A missing key is a complete, empty menu and may be saved. Another failure marks the menu as
    // loaded short, which makes TypeMenuSave refuse rather than delete values that were not seen.
    r.loadedShort = s != 0 && !StatusIs(s, StatusKeyNotFound);
    char type8[TypeLength];
    // The icon lookup takes the type at its full width: "C" is passed as C and 7 blanks.
    CopyBlankPadded(type, std::min(typeLength, TypeLength), type8, TypeLength);
    r.storedIcon = OptionsLookupIcon(r.kind, type8);
  }

  const Text iconLabel(msg::TypeIconLabel), iconHelp(msg::TypeIconHelp);
  const ControlAttribute iconList[] = {AttrPtr(attr::CallbackData, record),
                                       AttrInt(attr::X, 10),
                                       AttrInt(attr::Y, 10),
                                       AttrInt(attr::Width, 2 * bw),
                                       AttrInt(attr::Height, bh + 10),
                                       iconLabel.As(attr::Text),
                                       iconHelp.As(attr::SecondText),
                                       AttrInt(attr::ButtonStyle, 2),
                                       AttrInt(attr::Icon, r.icon),
                                       AttrI16(attr::Layout, 1),
                                       AttrI16(attr::Enabled, IsAnyFile(r.kind, typeName) && !adding ? 0 : 1)};
  const DialogControl head[] = {
      {.cls = ClassButton, .out = &r.iconButton, .attributes = iconList, .event = &TypeEditorIconChange}};
  // The button must exist before the rows are laid out, as its height sets where the first one
  // starts.
  if (dialog.Fill(DialogSpec{.body = head}) != 0) return StatusFailed;

  // Three rows of a label and a field, the fields lined up after the longest label.
  const Text labels[3] = {Text(msg::TypeNameLabel), Text(msg::TypeDescriptionLabel), Text(msg::TypeDefaultLabel)};
  const Text helps[3] = {Text(msg::TypeNameHelp), Text(msg::TypeDescriptionHelp), Text(msg::TypeDefaultHelp)};
  int32_t longest = 0;
  for (const Text& t : labels) longest = std::max(longest, t.length);
  // Where the fields begin: with a longest label of 12 characters and cells 8 wide, (12 + 1) * 8 +
  // 10 = 114.
  const int32_t L = (longest + 1) * cell.width + 10;
  const auto descriptionLength = static_cast<int32_t>(strnlen(description, OptionsTextCapacity - 1));
  const char* texts[3] = {type, description, ""};
  // A new type starts with empty fields, whatever the caller's buffers hold. The default action
  // starts empty in both modes; for an existing type TypeMenuLoad fills it.
  const int32_t lengths[3] = {adding ? 0 : std::min(typeLength, TypeLength), adding ? 0 : descriptionLength, 0};
  ControlHandle** fields[3] = {&r.type, &r.description, &r.defaultAction};
  int32_t row = Height(r.iconButton) + 10 + cell.height, fieldY = row, fieldHeight = 0;
  for (int i = 0; i < 3; ++i) {
    // A new type's name is a key of the registry and an 8-byte type: it takes no more.
    const int32_t maximum = adding && i == 0 ? TypeLength : TypeMenuTextMax;
    // The default action is never typed in, and an existing type's name and description are only
    // shown. Only a new type's first two fields accept text.
    const bool readOnly = i == 2 || !adding;
    const ControlAttribute labelList[] = {AttrInt(attr::X, 10), AttrInt(attr::Y, row + 2), labels[i].As(attr::Text),
                                          AttrI16(attr::Layout, 1)};
    const ControlAttribute fieldList[] = {AttrPtr(attr::CallbackData, record),
                                          AttrInt(attr::X, L),
                                          AttrInt(attr::Y, row),
                                          AttrInt(attr::Width, W - L - 10),
                                          AttrInt(attr::MaxLength, maximum),
                                          helps[i].As(attr::SecondText),
                                          AttrStr(attr::Text, texts[i], lengths[i]),
                                          AttrI16(attr::ReadOnly, readOnly ? 1 : 0),
                                          AttrI16(attr::Layout, 1)};
    const DialogControl pair[] = {
        {.cls = ClassText, .attributes = labelList},
        {.cls = ClassEntry, .out = fields[i], .attributes = fieldList, .event = &TypeEditorFieldEnter}};
    if (dialog.Add(pair) != 0) return StatusFailed;
    // Kept for the list below: after the last pass it is the third field's position, while row has
    // already moved on.
    fieldY = row;
    fieldHeight = Height(*fields[i]);
    // With fields 20 high the rows are 30 apart, or 20 on a fixed-size display, where they touch.
    row += fieldHeight + (fixed ? 0 : fieldHeight / 2);
  }

  // The action list.
  const int32_t listY = fieldY + 3 * fieldHeight / 2;
  // Reserves room below the list for the action buttons and the frame's own. With H 400, listY
  // 156, cells 16 high and buttons 24 high, the list gets 400 - (156 + 24 + 48 + 10) = 162; the
  // action buttons then run from 326 to 350, leaving 50 beneath them.
  const int32_t listHeight = fixed ? H - (listY + 6 * cell.height) : H - (listY + 3 * cell.height / 2 + 2 * bh + 10);
  const Text listHelp(msg::TypeListHelp);
  const ControlAttribute listList[] = {AttrPtr(attr::CallbackData, record), AttrInt(attr::X, 10),
                                       AttrInt(attr::Y, listY),             AttrInt(attr::Width, W - 15),
                                       AttrInt(attr::Height, listHeight),   listHelp.As(attr::SecondText),
                                       AttrI16(attr::Layout, 1)};
  const DialogControl listControl[] = {
      {.cls = ClassList, .out = &r.list, .attributes = listList, .event = &TypeEditorListEvent}};
  if (dialog.Add(listControl) != 0) return StatusFailed;
  const int32_t labelWidth = HostTextWidth("MMMMMMMMMMMM", 12);
  // The label column has room for twelve wide letters and the command gets the rest: in a list 500
  // wide with labels of 120, 375.
  const int32_t widths[2] = {labelWidth, BoxOf(r.list).width - labelWidth - 5};
  const Text headings[2] = {Text(msg::TypeColumnLabel), Text(msg::TypeColumnCommand)};
  for (int i = 0; i < 2; ++i) AddListColumn(r.list, widths[i], headings[i].text, headings[i].length, 0);
  ControlAttribute view = AttrInt(attr::ViewMode, 2);
  ControlSetAttributes(r.list, &view, 1);

  // Must follow the creation of the list, its columns and the default-action field, which it
  // fills. The row count taken next decides which buttons are enabled and which ring is used.
  if (!adding && menu) TypeMenuLoad(&r, menu.get());
  const bool rows = OptionsRowCount(r.list) > 0;

  // The action buttons under the list.
  bool resettable = false;
  if (!adding && menu) {
    uint32_t layers[2] = {};
    int32_t size = sizeof layers;
    // Reset is offered only when the query succeeds and one of the key's two layers is the user's
    // registry. A menu found only in the system's has nothing of the user's to take away.
    resettable = HostRegistryQueryAttribute(Session(), menu.get(), nullptr, 0, RegistryAttributeLayers, layers,
                                            &size) == 0 &&
                 (layers[0] == RegistryRootUser || layers[1] == RegistryRootUser);
  }
  const Text buttonLabels[5] = {Text(msg::OptionsAddLabel), Text(msg::OptionsModifyLabel), Text(msg::TypeRemoveLabel),
                                Text(msg::TypeSetDefaultLabel), Text(msg::TypeResetLabel)};
  const Text buttonHelps[5] = {Text(msg::OptionsAddHelp), Text(msg::OptionsModifyHelp), Text(msg::OptionsResetHelp),
                               Text(msg::TypeSetDefaultHelp), Text(msg::TypeResetHelp)};
  ControlHandle** buttonOut[5] = {&r.add, &r.modify, &r.remove, &r.setDefault, &r.reset};
  EventFunction* buttonEvent[5] = {&TypeEditorAddButton, &TypeEditorModifyButton, &TypeEditorRemoveButton,
                                   &TypeEditorDefaultButton, &TypeEditorResetButton};
  const bool enabled[5] = {true, rows, rows, rows, resettable};
  const int32_t buttonY = listY + BoxOf(r.list).height + cell.height / 2;
  // Spreads five buttons over the width with four gaps and a margin of 10 at each side: W 600 and
  // buttons of 90 give (600 - 20 - 450) / 4 = 32. At W 460 the result would be negative and
  // becomes 0, which makes the buttons size themselves instead.
  const int32_t g = fixed ? 2 * cell.width : std::max((W - 20 - 5 * bw) / 4, 0);
  const bool ownSize = fixed || g == 0;
  int32_t x = 10;
  for (int k = 0; k < 5; ++k) {
    // The order matters: a button that sizes itself is given only the first 7 attributes, so the
    // height must stay last to be left out.
    ControlAttribute list[] = {AttrPtr(attr::CallbackData, record),
                               AttrInt(attr::X, x),
                               AttrInt(attr::Y, buttonY),
                               buttonLabels[k].As(attr::Text),
                               buttonHelps[k].As(attr::SecondText),
                               AttrI16(attr::Enabled, enabled[k] ? 1 : 0),
                               ownSize ? AttrI16(attr::Layout, 1) : AttrInt(attr::Width, bw),
                               AttrInt(attr::Height, bh)};
    const DialogControl button[] = {{.cls = ClassButton,
                                     .out = buttonOut[k],
                                     .attributes = std::span<const ControlAttribute>(list, ownSize ? 7 : 8),
                                     .event = buttonEvent[k]}};
    if (dialog.Add(button) != 0) return StatusFailed;
    // A self-sized button's width is known only once it has been added, so the next position is
    // measured from it.
    x += ownSize ? BoxOf(*buttonOut[k]).width + (fixed ? g : 10) : bw + g;
  }
  // The later steps do not use this key, so it is not held open while the user edits.
  menu.Close();
  if (dialog.Show() != 0) return StatusFailed;

  // The name and description are in the ring only for a new type, where they can be edited. An
  // existing type with no actions also leaves out Modify, Remove and Set Default, which start
  // disabled.
  ControlHandle* const addRing[] = {r.iconButton, r.type,  r.description, r.list, r.add,    r.modify,
                                    r.remove,     r.setDefault, r.reset, r.ok,   r.cancel, r.help};
  ControlHandle* const fullRing[] = {r.iconButton, r.list,  r.add, r.modify, r.remove,
                                     r.setDefault, r.reset, r.ok,  r.cancel, r.help};
  ControlHandle* const emptyRing[] = {r.iconButton, r.list, r.add, r.reset, r.ok, r.cancel, r.help};
  const std::span<ControlHandle* const> ring = adding ? std::span<ControlHandle* const>(addRing)
                                               : rows ? std::span<ControlHandle* const>(fullRing)
                                                      : std::span<ControlHandle* const>(emptyRing);
  for (;;) {
    const int32_t closing = dialog.Run(ring, r.iconButton, kOkBoxClosing);
    // The user is told only when there were edits to lose; with nothing changed the window closes
    // silently.
    if (closing == CommandUnread && r.changed != 0)
      MessageBoxStatusText(r.frame, StatusFailed, msg::ExplorerSet, msg::TypeNothingChanged.number, BoxIconStop);
    if (closing != CommandEnd) {
      // A Reset stored is a change, whatever ends the editor.
      if (r.stored && changed != nullptr) *changed = 1;
      return StatusCancelled;
    }
    // A refused OK runs the dialog again with the same record and controls, so the user can
    // correct the entry.
    if (Accept(&r, adding, startIcon, defaultIcon, type)) break;
  }
  // Only what was stored is a change: the caller then shows its stored state.
  if (changed != nullptr) *changed = r.stored ? 1 : 0;
  return 0;
}

}  // namespace zolzu2
