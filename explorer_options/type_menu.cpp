// A type's pop-up menu between the registry and the type editor's list: loading a menu
// key, writing it back into the user's registry, and Reset, which deletes the user's own
// keys of the type.  The menu key: "@" the default action; "<n>;<label>" action n of the
// menu (a negative n marks it, a mark the editor keeps but does not show); data
// "Separator" a separator after action n.  Other parts of the host read these keys, so
// a menu saved unchanged reads back the same, and a save or Reset is stored whole or not
// at all (module/kept_keys.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "explorer_options/type_editor.h"
#include "host/files.h"
#include "host/host_folders.h"
#include "host/menu_items.h"
#include "host/registry.h"
#include "module/dialog_builder.h"
#include "module/kept_keys.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// The loader takes every name the registry holds: what saving writes reads back, so an
// action is never dropped from the list and then deleted by the next save.
constexpr int32_t kLoadNameCapacity = RegistryNameMax;
constexpr int32_t kLoadDataCapacity = 300;
// What a refused parse leaves in the number it did not write.
constexpr int32_t kUnparsed = INT32_MIN;
constexpr const char* kKindWords[] = {"MEMBERS", "ENTRIES", "FILES"};

constexpr int32_t Length(const char* text) { return static_cast<int32_t>(std::char_traits<char>::length(text)); }

std::string KeyPath(const char* area, uint32_t kind, const char* type, int32_t length) {
  if (kind < PageMembers || kind > PageFiles || type == nullptr) return {};
  const auto n = static_cast<int32_t>(TrimmedLength(type, std::clamp(length, 0, TypeLength)));
  if (n == 0 || FindByte(type, n, '\\') >= 0 || FindByte(type, n, '\0') >= 0) return {};
  return std::string("CORE\\EXPLORER\\") + area + "\\" + kKindWords[kind - 1] + "\\" + std::string(type, n);
}

Status Open(uint32_t parent, const std::string& path, OpenKey& key) {
  return HostRegistryOpenKey(Session(), parent, path.data(), static_cast<int32_t>(path.size()), key.out());
}

// A user key the editor deletes holds no subkeys: what is kept below it is not the
// editor's (checked before anything changes, as HostRegistryDeleteKey would refuse it).
Status CheckNoSubkeys(const std::string& path) {
  OpenKey key;
  const Status s = Open(RegistryRootUser, path, key);
  if (StatusIs(s, StatusKeyNotFound)) return 0;
  if (s != 0 || !key) return s != 0 ? s : StatusFailed;
  int32_t subkeys = 0;
  if (Status q = HostRegistryQueryKeyInfo(Session(), key.get(), &subkeys, nullptr, nullptr, nullptr, nullptr,
                                          RegistryReadFlags))
    return q;
  return subkeys > 0 ? StatusKeyHasSubkeys : 0;
}

// Removed by HostRegistryRemoveKey, after CheckNoSubkeys: HostRegistryDeleteKey is left to
// undoing the change (module/kept_keys.h).
Status RemoveUserKey(const std::string& path) {
  const Status s =
      HostRegistryRemoveKey(Session(), RegistryRootUser, path.data(), static_cast<int32_t>(path.size()), 0);
  return StatusIs(s, StatusKeyNotFound) ? 0 : s;
}

// The merged registry joins the user's and the system's values of a key value by value:
// a value of the user's copy with no data hides the system's value of its name, and is
// no entry of the menu.  The host-folder menus read it so too.
bool Hides(const TypeMenuValue& v) { return v.data.empty(); }

// Every value of an open key, read whole (the longest name and data the key holds).
Status ReadValues(uint32_t key, std::vector<TypeMenuValue>* out) {
  int32_t values = 0, longestName = 0, longestData = 0;
  if (Status s = HostRegistryQueryKeyInfo(Session(), key, nullptr, nullptr, &values, &longestName, &longestData,
                                          RegistryReadFlags))
    return s;
  std::vector<char> name(static_cast<size_t>(std::max(longestName, 1)));
  std::vector<char> data(static_cast<size_t>(std::max(longestData, 1)));
  for (int32_t i = 0; i < values; ++i) {
    int32_t nameLength = static_cast<int32_t>(name.size()), dataLength = static_cast<int32_t>(data.size()), type = 0;
    if (Status s = HostRegistryEnumValue(Session(), key, i, name.data(), &nameLength, &type, data.data(), &dataLength,
                                         RegistryReadFlags))
      return s;
    out->push_back({std::string(name.data(), static_cast<size_t>(nameLength)),
                    std::string(data.data(), static_cast<size_t>(dataLength)), type});
  }
  return 0;
}

// The values of the key at `path` below a root; none when the key is not there, and
// `found` says which.
Status ReadKeyAt(uint32_t root, const std::string& path, std::vector<TypeMenuValue>* out, bool* found = nullptr) {
  OpenKey key;
  const Status s = Open(root, path, key);
  if (found != nullptr) *found = s == 0;
  if (StatusIs(s, StatusKeyNotFound)) return 0;
  if (s != 0 || !key) return s != 0 ? s : StatusFailed;
  return ReadValues(key.get(), out);
}

bool IsDefaultName(const std::string& name) { return name == RegistryDefaultValue; }

// The number a value name carries, as the host reads it (from a copy: the parser may
// rewrite what it reads); kUnparsed when the host refused to read it.
int32_t NumberOf(const std::string& name) {
  std::string copy = name;
  int32_t word = 0, number = kUnparsed;
  HostParseMenuItemText(copy.data(), static_cast<int32_t>(copy.size()), &word, &number);
  return number;
}
// Its label: what follows the first ";" after the first byte, or the whole name.
std::string LabelOf(const std::string& name) {
  const size_t semi = name.size() > 1 ? name.find(';', 1) : std::string::npos;
  return semi == std::string::npos ? name : name.substr(semi + 1);
}

Status WriteValue(uint32_t key, const TypeMenuValue& v) {
  return HostRegistrySetValue(Session(), key, v.name.data(), static_cast<int32_t>(v.name.size()), v.type, v.data.data(),
                              static_cast<int32_t>(v.data.size()), 0);
}

// The user's key made anew with these values, in their order.
Status WriteUserKey(const std::string& path, const std::vector<TypeMenuValue>& values) {
  OpenKey key;
  double disposition = 0;
  if (Status s = HostRegistryCreateKey(Session(), RegistryRootUser, path.data(), static_cast<int32_t>(path.size()),
                                       key.out(), &disposition, 0))
    return s;
  if (!key) return StatusFailed;
  for (const TypeMenuValue& v : values)
    if (Status s = WriteValue(key.get(), v)) return s;
  return 0;
}

void Stop(TypeEditorRecord* r, msg::MessageId id, int32_t lines = 1) {
  MessageBoxCatalog(r->frame, msg::ExplorerSet, id.number, lines, msg::ExplorerBoxTitle.number, BoxIconStop);
}

// Refused: what the change did is undone, and the user hears what was refused and that
// nothing changed (or that the keys could not be put back), or, when a save cut off
// earlier left its copies, where they are; the editor stays open.
Status Refused(TypeEditorRecord* r, Status s, KeptUserKeys* kept) {
  if (kept != nullptr && kept->StageLeft()) {
    Stop(r, msg::KeptStageLeft, 2);
    return StatusFailed;
  }
  const bool restored = kept == nullptr || kept->Restore() == 0;
  MessageBoxStatusText(r->frame, s, msg::ExplorerSet,
                       restored ? msg::TypeNothingChanged.number : msg::TypeMenuNotRestored.number, BoxIconStop);
  return StatusFailed;
}

std::string Type8Of(const std::string& typed) {
  std::string type8(TypeLength, ' ');
  CopyBlankPadded(typed.data(), static_cast<int32_t>(typed.size()), type8.data(), TypeLength);
  return type8;
}

// Whether the type is still as the editor read it: its menu key (read now), and its own
// icon when `icon`; a read the host refused is its status.
Status CheckAsRead(const TypeEditorRecord* r, const std::string& path, const std::string& typed, bool icon,
                   bool* same) {
  bool found = false;
  std::vector<TypeMenuValue> now;
  if (Status s = ReadKeyAt(RegistryRootMerged, path, &now, &found)) return s;
  *same = found == r->menuFound && now == r->menuRead &&
          (!icon || OptionsLookupIcon(r->kind, Type8Of(typed).data()) == r->storedIcon);
  return 0;
}

// Another session changed the type after the editor read it: nothing is stored, the stage
// goes, and the user is told; the editor waits.  Nothing but the stage was written yet, so
// the stage alone goes: putting back the keys as staged would undo what the other session
// wrote after the stage was made.
Status Stale(TypeEditorRecord* r, KeptUserKeys* kept) {
  if (kept != nullptr && kept->Drop() != 0) {
    MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::TypeMenuNotRestored.number, 1, msg::ExplorerBoxTitle.number,
                      BoxIconStop);
    return StatusFailed;
  }
  Stop(r, msg::TypeChangedElsewhere, 2);
  return StatusFailed;
}

// Reset's keys: a file type keeps a menu key of its own, a copy of the system's (the file
// page lists the types by these keys); the others' go; then the user's icon key.  Whole
// or not at all, and a refusal told.
Status ResetKeys(TypeEditorRecord* r, const std::string& typed, const std::string& menuPath,
                 const std::string& iconPath) {
  std::vector<TypeMenuValue> system;
  if (r->kind == PageFiles)
    if (Status s = ReadKeyAt(RegistryRootSystem, menuPath, &system)) return Refused(r, s, nullptr);
  const std::string paths[] = {menuPath, iconPath};
  for (const std::string& path : paths)
    if (Status s = CheckNoSubkeys(path)) return Refused(r, s, nullptr);
  // What the user saw is what Reset deletes: checked under the stage's hold, so that no
  // other session's save comes between the check and the change.
  KeptUserKeys kept(Session());
  if (Status s = kept.Keep(paths)) return Refused(r, s, &kept);
  bool same = false;
  if (Status s = CheckAsRead(r, menuPath, typed, true, &same)) return Refused(r, s, &kept);
  if (!same) return Stale(r, &kept);
  if (Status s = RemoveUserKey(menuPath)) return Refused(r, s, &kept);
  if (r->kind == PageFiles)
    if (Status s = WriteUserKey(menuPath, system)) return Refused(r, s, &kept);
  if (Status s = RemoveUserKey(iconPath)) return Refused(r, s, &kept);
  if (Status s = kept.Drop()) return Refused(r, s, &kept);
  return 0;
}

}  // namespace

bool TypeAction::separator() const {
  return CompareBlankPadded(command.data(), static_cast<int64_t>(command.size()), MenuSeparatorData,
                            Length(MenuSeparatorData)) == 0;
}

std::string TypeMenuKeyPath(uint32_t kind, const char* type, int32_t length) {
  return KeyPath("MENUS", kind, type, length);
}
std::string TypeIconKeyPath(uint32_t kind, const char* type, int32_t length) {
  return KeyPath("ICONS", kind, type, length);
}

std::string TypeMenuPlaceholder() {
  char text[TypeMenuTextMax];
  const int32_t n = MessageText(text, TypeMenuTextMax, msg::RegistryDefaultValue);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string(TypeMenuBuiltIn);
}

std::string TypeMenuShown(const TypeEditorRecord* r, const std::string& stored) {
  return stored == TypeMenuBuiltIn ? r->placeholder : stored;
}

std::string TypeMenuStored(const TypeEditorRecord* r, const std::string& shown) {
  return shown == r->placeholder ? std::string(TypeMenuBuiltIn) : shown;
}

std::string TypeEditorFieldText(ControlHandle* field, int32_t limit) {
  ControlValue value(field, attr::Text);
  if (value.text() == nullptr) return {};
  return std::string(value.text(), static_cast<size_t>(std::clamp(value.length(), 0, limit)));
}

void TypeEditorSetText(ControlHandle* field, const std::string& text) {
  ControlAttribute a = AttrStr(attr::Text, text.data(), static_cast<int64_t>(text.size()));
  ControlSetAttributes(field, &a, 1);
}

void TypeEditorEnable(ControlHandle* control, bool enabled) {
  ControlAttribute a = AttrI16(attr::Enabled, enabled ? 1 : 0);
  ControlSetAttributes(control, &a, 1);
}

bool TypeEditorReadRow(ControlHandle* list, int32_t row, TypeAction* out) {
  ListRowCells cells;
  if (!ReadListRow(list, row, &cells)) return false;
  out->label = std::move(cells.cell[0]);
  out->command = std::move(cells.cell[1]);
  return true;
}

std::vector<TypeAction> TypeEditorRows(ControlHandle* list, bool* complete) {
  std::vector<TypeAction> rows(static_cast<size_t>(std::max(OptionsRowCount(list), 0)));
  if (complete != nullptr) *complete = true;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!TypeEditorReadRow(list, static_cast<int32_t>(i + 1), &rows[i])) {
      if (complete != nullptr) *complete = false;
      rows.resize(i);
      break;
    }
  return rows;
}

Status TypeMenuLoad(TypeEditorRecord* r, uint32_t key) {
  ControlMethods(r->list, ListClearRows, nullptr, 0);
  BusyWhile busy(BusyFolders);
  // Short until every value is read.
  r->loadedShort = true;
  r->menuFound = true;
  r->menuRead.clear();
  int32_t values = 0;
  if (HostRegistryQueryKeyInfo(Session(), key, nullptr, nullptr, &values, nullptr, nullptr, RegistryReadFlags) != 0)
    return 0;
  // Each entry once, in menu order: actions by their number, those of one number in reading
  // order; a separator after the actions of its number, those of one number in the reverse
  // of their reading order.  Numbers beyond the count, gaps and duplicates lose nothing.
  struct Entry {
    int32_t number;
    int32_t order;
    TypeAction row;
  };
  std::vector<Entry> entries;
  std::string defaultAction;
  bool whole = true;
  char name[kLoadNameCapacity], data[kLoadDataCapacity];
  for (int32_t i = 0; i < values && whole; ++i) {
    int32_t nameLength = kLoadNameCapacity, dataLength = kLoadDataCapacity, type = 0;
    if (HostRegistryEnumValue(Session(), key, i, name, &nameLength, &type, data, &dataLength, RegistryReadFlags) != 0) {
      whole = false;
      break;
    }
    r->menuRead.push_back({std::string(name, static_cast<size_t>(nameLength)),
                           std::string(data, static_cast<size_t>(dataLength)), type});
    const TypeMenuValue& value = r->menuRead.back();
    if (Hides(value)) continue;
    std::string command = TypeMenuShown(r, value.data);
    if (IsDefaultName(value.name)) {
      defaultAction = std::move(command);
      continue;
    }
    const int32_t number = NumberOf(value.name);
    if (number == kUnparsed) {
      whole = false;
      break;
    }
    const int32_t positive = number == 0 ? 1 : number < 0 ? -std::max(number, -INT32_MAX) : number;
    TypeAction row{LabelOf(value.name), std::move(command)};
    const bool separator = row.separator();
    entries.push_back({positive, separator ? -i : i, std::move(row)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tuple(a.number, a.row.separator(), a.order) < std::tuple(b.number, b.row.separator(), b.order);
  });
  TypeEditorSetText(r->defaultAction, defaultAction);

  const auto n = static_cast<int64_t>(entries.size());
  std::vector<TextItem> cells(entries.size() * 2);
  std::vector<TextItem*> rows(entries.size());
  std::vector<int32_t> icons(entries.size(), NoIcon);
  std::vector<uint64_t> datums(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const TypeAction& a = entries[i].row;
    cells[2 * i] = TextItem{static_cast<uint32_t>(a.label.size()), 0, a.label.data()};
    cells[2 * i + 1] = TextItem{static_cast<uint32_t>(a.command.size()), 0, a.command.data()};
    rows[i] = &cells[2 * i];
    datums[i] = static_cast<uint64_t>(entries[i].number);
  }
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, n, icons.data()),
                            AttrRowList(p, n, 2, rows.data()), AttrArray(p, AttrNodeData, n, datums.data()),
                            AttrArray(p, AttrFlags16, 0, nullptr)};
  if (n > 0) ControlMethods(r->list, ListAddRows, add, 5);
  r->loadedShort = !whole;
  return 0;
}

Status TypeMenuSave(TypeEditorRecord* r, bool removeIcon) {
  BusyWhile busy(BusyFolders);
  const std::string typed = TypeEditorFieldText(r->type, TypeLength);
  const std::string path = TypeMenuKeyPath(r->kind, typed.data(), static_cast<int32_t>(typed.size()));
  if (path.empty()) return Refused(r, StatusRegistryInvalid, nullptr);
  // What was not read would be deleted: the loss is refused, the editor waits.
  if (r->loadedShort) {
    Stop(r, msg::TypeMenuLoadedShort);
    return StatusFailed;
  }
  bool complete = true;
  const std::vector<TypeAction> rows = TypeEditorRows(r->list, &complete);
  // A row that cannot be read: nothing is written, and the user hears why, as of a write
  // the registry refused; the editor waits.
  if (!complete) {
    Stop(r, msg::TypeListUnread);
    return StatusFailed;
  }

  // A row keeps the mark of the first old value whose label is exactly its own: "&Edit"
  // must not take the mark of "&Edit all".  The old key is read whole, or nothing is saved;
  // and it is the key the editor read, or another session's actions would be deleted.
  std::vector<bool> marked(rows.size(), false);
  {
    std::vector<TypeMenuValue> old;
    bool found = false;
    if (Status s = ReadKeyAt(RegistryRootMerged, path, &old, &found)) return Refused(r, s, nullptr);
    if (found != r->menuFound || old != r->menuRead) return Stale(r, nullptr);
    std::erase_if(old, [](const TypeMenuValue& v) { return Hides(v) || IsDefaultName(v.name); });
    for (size_t i = 0; i < rows.size(); ++i)
      for (const TypeMenuValue& v : old)
        if (LabelOf(v.name) == rows[i].label) {
          const int32_t number = NumberOf(v.name);
          if (number == kUnparsed) return Refused(r, StatusFailed, nullptr);
          marked[i] = number < 0;
          break;
        }
  }

  // The values to write, all made before the user's key is touched.
  std::vector<TypeMenuValue> written;
  int32_t offset = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].separator()) --offset;
    const int32_t number = (static_cast<int32_t>(i) + 1 + offset) * (marked[i] ? -1 : 1);
    char digits[16];
    const int32_t digitCount = IntToDecimal(number, digits);
    // A name the registry takes whole, or nothing is written.
    if (static_cast<size_t>(digitCount) + 1 + rows[i].label.size() > static_cast<size_t>(TypeMenuNameMax)) {
      Stop(r, msg::TypeLabelTooLong);
      return StatusFailed;
    }
    const std::string name = std::string(digits, static_cast<size_t>(digitCount)) + ";" + rows[i].label;
    written.push_back({name, TypeMenuStored(r, rows[i].command)});
  }
  const std::string defaultAction = TypeEditorFieldText(r->defaultAction);
  if (!defaultAction.empty()) written.push_back({RegistryDefaultValue, TypeMenuStored(r, defaultAction)});
  // The system's values that the menu no longer has are hidden by a value of their name
  // with no data: what the Explorer shows is then the saved menu and no more.
  {
    std::vector<TypeMenuValue> system;
    if (Status s = ReadKeyAt(RegistryRootSystem, path, &system)) return Refused(r, s, nullptr);
    for (const TypeMenuValue& v : system) {
      const auto named = [&](const TypeMenuValue& w) {
        return EqualIgnoreCase(w.name.data(), static_cast<int32_t>(w.name.size()), v.name.data(),
                               static_cast<int32_t>(v.name.size()));
      };
      if (!Hides(v) && std::none_of(written.begin(), written.end(), named)) written.push_back({v.name, {}});
    }
  }

  // The menu, then the icon, when the user chose one (a new type's is chosen): an icon
  // left alone is not written back over one another session set meanwhile.  A refused
  // step puts the user's keys back as they were.
  const bool icon = removeIcon || (r->icon != TypeIconNone && (r->adding || r->icon != r->shownIcon));
  std::vector<std::string> paths = {path};
  if (icon) paths.push_back(TypeIconKeyPath(r->kind, typed.data(), static_cast<int32_t>(typed.size())));
  if (Status s = CheckNoSubkeys(path)) return Refused(r, s, nullptr);
  KeptUserKeys kept(Session());
  if (Status s = kept.Keep(paths)) return Refused(r, s, &kept);
  // Checked again under the stage's hold: no other session's save comes between this
  // check and the writes.
  bool same = false;
  if (Status s = CheckAsRead(r, path, typed, icon && !r->adding, &same)) return Refused(r, s, &kept);
  if (!same) return Stale(r, &kept);
  if (Status s = RemoveUserKey(path)) return Refused(r, s, &kept);
  if (Status s = WriteUserKey(path, written)) return Refused(r, s, &kept);
  if (icon)
    if (Status s = OptionsSetIcon(r->kind, Type8Of(typed).data(), r->icon != TypeIconNone ? r->icon : NoIcon))
      return Refused(r, s, &kept);
  if (Status s = kept.Drop()) return Refused(r, s, &kept);
  r->stored = true;
  return 0;
}

Status TypeEditorResetAction(TypeEditorRecord* r) {
  if (MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::TypeResetQuestion.number, 4, msg::OptionsResetTitle.number,
                        BoxIconQuestion | BoxOkCancel) == AnswerCancel)
    return 0;
  const std::string typed = TypeEditorFieldText(r->type, TypeLength);
  const auto length = static_cast<int32_t>(typed.size());
  const std::string iconPath = TypeIconKeyPath(r->kind, typed.data(), length);
  const std::string menuPath = TypeMenuKeyPath(r->kind, typed.data(), length);
  if (menuPath.empty()) return 0;

  if (ResetKeys(r, typed, menuPath, iconPath) != 0) return 0;
  r->stored = true;

  // The button shows the icon the type has now, the one the editor stands on from here.
  const int32_t now = OptionsLookupIcon(r->kind, Type8Of(typed).data());
  ControlAttribute shown = AttrInt(attr::Icon, now);
  ControlSetAttributes(r->iconButton, &shown, 1);
  r->icon = r->shownIcon = r->storedIcon = now;
  TypeEditorEnable(r->reset, false);
  TypeEditorSetText(r->defaultAction, {});

  OpenKey menu;
  bool rows = false;
  const Status opened = Open(RegistryRootMerged, menuPath, menu);
  if (opened == 0 && menu) {
    TypeMenuLoad(r, menu.get());
    rows = OptionsRowCount(r->list) > 0;
  } else {
    ControlMethods(r->list, ListClearRows, nullptr, 0);
    r->loadedShort = !StatusIs(opened, StatusKeyNotFound);
    r->menuFound = false;
    r->menuRead.clear();
  }
  for (ControlHandle* c : {r->modify, r->remove, r->setDefault}) TypeEditorEnable(c, rows);
  return 0;
}

}  // namespace zolzu2
