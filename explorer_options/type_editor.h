// The type editor: the modal window in which the user edits one member, entry or file
// type's icon, default action and pop-up menu, and the menu keys it reads and writes.
// Private to the Explorer options windows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "explorer_options/explorer_options.h"
#include "host/registry.h"

namespace zolzu2 {

// A value of a menu key as it is read.
struct TypeMenuValue {
  std::string name, data;
  int32_t type = RegistryString;
  bool operator==(const TypeMenuValue&) const = default;
};

struct TypeEditorRecord {
  HostFrame* frame;
  HostFrame* parent;
  ControlHandle* list;
  ControlHandle *ok, *cancel, *help;
  ControlHandle *add, *modify, *remove, *setDefault;
  ControlHandle* description;
  ControlHandle* type;
  ControlHandle* defaultAction;
  ControlHandle* iconButton;
  ControlHandle* reset;
  int32_t icon;     // what OK registers
  uint32_t kind;    // the options window's page: 1 members, 2 entries, 3 files
  uint32_t changed; // set by every change but Reset
  // What the list and the default-action field show for the built-in command "@": the
  // catalog's text, read once, or "@" itself when the catalog cannot give it, so that
  // what is shown is stored as it was read.
  std::string placeholder;
  // The menu did not load whole (a value the list cannot hold, a read the host refused):
  // a save would delete what was not read, so none is made.
  bool loadedShort;
  bool adding;
  // The menu key as the editor read it, whether it was there and its values in the
  // registry's order, and the icon the type had of its own then (NoIcon: none): a save
  // or Reset acts only while they are still so, since another session may have changed
  // them meanwhile.
  bool menuFound;
  std::vector<TypeMenuValue> menuRead;
  int32_t storedIcon;
  // The icon the editor showed for the type: OK registers one only when the user chose
  // another.
  int32_t shownIcon;
  // Something was stored (OK's save, or Reset): the editor answers that as its change.
  bool stored;
};

// Icons with a meaning of their own in the editor.
inline constexpr int32_t TypeIconNone = 647;  // the type is to have no icon of its own
inline constexpr int32_t TypeEditorFrameIcon = 385;

// The "@" of a menu key: the default action's value name, and the built-in command.
inline constexpr char TypeMenuBuiltIn[] = "@";
// The list's limits: entries (actions and separators); a value name as it is written, in
// a buffer of 255 bytes with its terminator; and so a label, whose value name is at most
// "-256;" and the label.
inline constexpr int32_t TypeMenuMaxRows = 256;
inline constexpr int32_t TypeMenuNameMax = 254;
inline constexpr int32_t TypeMenuLabelMax = TypeMenuNameMax - 5;
inline constexpr int32_t TypeMenuTextMax = 255;

// A row of the action list.
struct TypeAction {
  std::string label, command;
  bool separator() const;
};

// The menu key's path for the kind and the type (its first 8 bytes, trailing blanks
// removed); empty when the name is blank or holds the key separator.
std::string TypeMenuKeyPath(uint32_t kind, const char* type, int32_t length);
std::string TypeIconKeyPath(uint32_t kind, const char* type, int32_t length);

// Fills the list and the default-action field from an open menu key.
Status TypeMenuLoad(TypeEditorRecord* record, uint32_t key);
// Writes the list into the user's menu key of the type, and registers the icon (or, with
// `removeIcon`, removes the type's own).  0 when stored; StatusFailed, after telling the
// user, when the menu loaded short, a row could not be read or the host refused a step:
// the user's keys are then as they were.
Status TypeMenuSave(TypeEditorRecord* record, bool removeIcon);
Status TypeEditorResetAction(TypeEditorRecord* record);

// The editor's view of its list and fields.
std::vector<TypeAction> TypeEditorRows(ControlHandle* list, bool* complete = nullptr);
bool TypeEditorReadRow(ControlHandle* list, int32_t row, TypeAction* out);
std::string TypeEditorFieldText(ControlHandle* field, int32_t limit = TypeMenuTextMax + 1);
void TypeEditorSetText(ControlHandle* field, const std::string& text);
void TypeEditorEnable(ControlHandle* control, bool enabled);
// The text that stands for "@" in the list and the default-action field (the record's
// placeholder): 614/127, or "@" when the catalog cannot give it.
std::string TypeMenuPlaceholder();
// A command as the editor shows it, and as it is stored ("@" in place of the placeholder).
std::string TypeMenuShown(const TypeEditorRecord* record, const std::string& stored);
std::string TypeMenuStored(const TypeEditorRecord* record, const std::string& shown);

// Callbacks of the editor's controls.
Status TypeEditorIconChange(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status TypeEditorFieldEnter(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status TypeEditorListEvent(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status TypeEditorAddButton(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status TypeEditorModifyButton(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status TypeEditorRemoveButton(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status TypeEditorDefaultButton(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status TypeEditorResetButton(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);

Status TypeEditorAddAction(TypeEditorRecord* record);
Status TypeEditorModifyAction(TypeEditorRecord* record);
Status TypeEditorRemoveAction(TypeEditorRecord* record);
Status TypeEditorDefaultAction(TypeEditorRecord* record);

}  // namespace zolzu2
