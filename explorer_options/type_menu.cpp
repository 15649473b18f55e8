// A type's pop-up menu between the registry and the type editor's list: loading a menu
// key, writing it back into the user's registry, and Reset, which deletes the user's own
// keys of the type.  The menu key: "@" the default action; "<n>;<label>" action n of the
// menu (a negative n marks it, a mark the editor keeps but does not show); data
// "Separator" a separator after action n.  Other parts of the host read these keys, so
// a menu saved unchanged reads back the same and a refused save keeps the old key.
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "explorer_options/type_editor.h"
#include "host/files.h"
#include "host/host_folders.h"
#include "host/registry.h"
#include "module/dialog_builder.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// The loader takes every name the registry holds: what saving writes reads back, so an
// action is never dropped from the list and then deleted by the next save.
constexpr int32_t kLoadNameCapacity = RegistryNameMax;
constexpr int32_t kLoadDataCapacity = 300;
constexpr int32_t kMarkCapacity = 256;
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

// A value of a menu key as it is read.
struct MenuValue {
  std::string name, data;
  int32_t type = RegistryString;
};

// Every value of an open key, each within the capacities; false when one cannot be read.
bool ReadValues(uint32_t key, int32_t nameCapacity, int32_t dataCapacity, std::vector<MenuValue>* out) {
  int32_t values = 0;
  if (HostRegistryQueryKeyInfo(Session(), key, nullptr, nullptr, &values, nullptr, nullptr, RegistryReadFlags) != 0)
    return false;
  std::vector<char> name(static_cast<size_t>(nameCapacity)), data(static_cast<size_t>(dataCapacity));
  for (int32_t i = 0; i < values; ++i) {
    int32_t nameLength = nameCapacity, dataLength = dataCapacity, type = 0;
    if (HostRegistryEnumValue(Session(), key, i, name.data(), &nameLength, &type, data.data(), &dataLength,
                              RegistryReadFlags) != 0)
      return false;
    out->push_back({std::string(name.data(), static_cast<size_t>(nameLength)),
                    std::string(data.data(), static_cast<size_t>(dataLength)), type});
  }
  return true;
}

bool IsDefaultName(const std::string& name) { return name == RegistryDefaultValue; }

// The number a value name carries (the parser reads a copy), and its label: what follows
// the first ";" after the first byte, or the whole name.
int32_t NumberOf(const std::string& name) {
  std::string copy = name;
  int32_t word = 0, number = 0;
  HostParseMenuItemText(copy.data(), static_cast<int32_t>(copy.size()), &word, &number);
  return number;
}
std::string LabelOf(const std::string& name) {
  const size_t semi = name.size() > 1 ? name.find(';', 1) : std::string::npos;
  return semi == std::string::npos ? name : name.substr(semi + 1);
}

// The user's key as it was, to be put back when a save is refused half way.
struct KeptKey {
  bool existed = false;
  std::vector<MenuValue> values;
};

Status Keep(const std::string& path, KeptKey* kept) {
  OpenKey key;
  if (Open(RegistryRootUser, path, key) != 0 || !key) return 0;
  int32_t longestName = 0, longestData = 0;
  const Status s = HostRegistryQueryKeyInfo(Session(), key.get(), nullptr, nullptr, nullptr, &longestName,
                                            &longestData, RegistryReadFlags);
  if (s != 0) return s;
  kept->existed = true;
  return ReadValues(key.get(), std::max(longestName, 1), std::max(longestData, 1), &kept->values) ? 0 : StatusFailed;
}

Status WriteValue(uint32_t key, const std::string& name, int32_t type, const std::string& data) {
  return HostRegistrySetValue(Session(), key, name.data(), static_cast<int32_t>(name.size()), type, data.data(),
                              static_cast<int32_t>(data.size()), 0);
}

Status CreateUserKey(const std::string& path, OpenKey& key) {
  double disposition = 0;
  return HostRegistryCreateKey(Session(), RegistryRootUser, path.data(), static_cast<int32_t>(path.size()), key.out(),
                               &disposition, 0);
}

void Restore(const std::string& path, const KeptKey& kept) {
  HostRegistryDeleteKey(Session(), RegistryRootUser, path.data(), static_cast<int32_t>(path.size()), 0);
  if (!kept.existed) return;
  OpenKey key;
  if (CreateUserKey(path, key) != 0 || !key) return;
  for (const MenuValue& v : kept.values) WriteValue(key.get(), v.name, v.type, v.data);
}

// Refused: the user is told, the old key is put back, the editor stays open.
Status Refused(TypeEditorRecord* r, Status s, const std::string& path, const KeptKey* kept) {
  if (kept != nullptr) Restore(path, *kept);
  MessageBoxStatus(r->frame, s);
  return StatusFailed;
}

}  // namespace

bool TypeAction::separator() const {
  return CompareBlankPadded(command.data(), static_cast<int64_t>(command.size()), TypeMenuSeparator,
                            Length(TypeMenuSeparator)) == 0;
}

std::string TypeMenuKeyPath(uint32_t kind, const char* type, int32_t length) {
  return KeyPath("MENUS", kind, type, length);
}
std::string TypeIconKeyPath(uint32_t kind, const char* type, int32_t length) {
  return KeyPath("ICONS", kind, type, length);
}

std::string TypeMenuPlaceholder() {
  char text[TypeMenuTextMax];
  return std::string(text, static_cast<size_t>(MessageText(text, TypeMenuTextMax, msg::RegistryDefaultValue)));
}

std::string TypeMenuStored(const std::string& shown) {
  return shown == TypeMenuPlaceholder() ? std::string(TypeMenuBuiltIn) : shown;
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

int32_t TypeEditorRowCount(ControlHandle* list) {
  ControlAttribute count = AttrQuery(attr::RowCount);
  return ControlGetAttributes(list, &count, 1) == 0 && count.status == 0 ? static_cast<int32_t>(count.value) : 0;
}

bool TypeEditorReadRow(ControlHandle* list, int32_t row, TypeAction* out) {
  ListRowCells cells;
  if (!ReadListRow(list, row, &cells)) return false;
  out->label = std::move(cells.cell[0]);
  out->command = std::move(cells.cell[1]);
  return true;
}

std::vector<TypeAction> TypeEditorRows(ControlHandle* list, bool* complete) {
  std::vector<TypeAction> rows(static_cast<size_t>(std::max(TypeEditorRowCount(list), 0)));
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
  int32_t values = 0;
  if (HostRegistryQueryKeyInfo(Session(), key, nullptr, nullptr, &values, nullptr, nullptr, RegistryReadFlags) != 0)
    return 0;
  const std::string placeholder = TypeMenuPlaceholder();
  // Each entry once, in menu order: actions by their number, those of one number in reading
  // order; a separator after the actions of its number, those of one number in the reverse
  // of their reading order.  Numbers beyond the count, gaps and duplicates lose nothing.
  struct Entry {
    int32_t number;
    int32_t order;
    TypeAction row;
  };
  std::vector<Entry> entries;
  char name[kLoadNameCapacity], data[kLoadDataCapacity];
  for (int32_t i = 0; i < values; ++i) {
    int32_t nameLength = kLoadNameCapacity, dataLength = kLoadDataCapacity, type = 0;
    if (HostRegistryEnumValue(Session(), key, i, name, &nameLength, &type, data, &dataLength, RegistryReadFlags) != 0)
      break;
    const std::string valueName(name, static_cast<size_t>(nameLength));
    std::string command(data, static_cast<size_t>(dataLength));
    if (command == TypeMenuBuiltIn) command = placeholder;
    if (IsDefaultName(valueName)) {
      TypeEditorSetText(r->defaultAction, command);
      continue;
    }
    const int32_t number = NumberOf(valueName);
    const int32_t positive = number == 0 ? 1 : number < 0 ? -std::max(number, -INT32_MAX) : number;
    TypeAction row{LabelOf(valueName), std::move(command)};
    const bool separator = row.separator();
    entries.push_back({positive, separator ? -i : i, std::move(row)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tuple(a.number, a.row.separator(), a.order) < std::tuple(b.number, b.row.separator(), b.order);
  });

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
  return 0;
}

Status TypeMenuSave(TypeEditorRecord* r) {
  BusyWhile busy(BusyFolders);
  const std::string typed = TypeEditorFieldText(r->type, TypeLength);
  const std::string path = TypeMenuKeyPath(r->kind, typed.data(), static_cast<int32_t>(typed.size()));
  if (path.empty()) return Refused(r, StatusRegistryInvalid, path, nullptr);
  bool complete = true;
  const std::vector<TypeAction> rows = TypeEditorRows(r->list, &complete);
  // A row that cannot be read: nothing is written, and the user hears why, as of a write
  // the registry refused; the editor waits.
  if (!complete) {
    MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::TypeListUnread.number, 1, msg::ExplorerBoxTitle.number,
                      BoxIconStop);
    return StatusFailed;
  }

  // A row keeps the mark of the old value whose label is exactly its own: "&Edit" must not
  // take the mark of "&Edit all".
  std::vector<bool> marked(rows.size(), false);
  {
    OpenKey old;
    std::vector<MenuValue> values;
    if (Open(RegistryRootMerged, path, old) == 0 && old) ReadValues(old.get(), kMarkCapacity, kMarkCapacity, &values);
    for (size_t i = 0; i < rows.size(); ++i)
      for (const MenuValue& v : values)
        if (!IsDefaultName(v.name) && LabelOf(v.name) == rows[i].label) {
          marked[i] = NumberOf(v.name) < 0;
          break;
        }
  }

  // The values to write, all made before the user's key is touched.
  std::vector<MenuValue> written;
  int32_t offset = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].separator()) --offset;
    const int32_t number = (static_cast<int32_t>(i) + 1 + offset) * (marked[i] ? -1 : 1);
    char digits[16];
    const int32_t digitCount = IntToDecimal(number, digits);
    // A name the registry takes whole, or nothing is written.
    if (static_cast<size_t>(digitCount) + 1 + rows[i].label.size() > static_cast<size_t>(TypeMenuNameMax)) {
      MessageBoxCatalog(r->frame, msg::ExplorerSet, msg::TypeLabelTooLong.number, 1, msg::ExplorerBoxTitle.number,
                        BoxIconStop);
      return StatusFailed;
    }
    const std::string name = std::string(digits, static_cast<size_t>(digitCount)) + ";" + rows[i].label;
    written.push_back({name, TypeMenuStored(rows[i].command)});
  }
  const std::string defaultAction = TypeEditorFieldText(r->defaultAction);
  if (!defaultAction.empty()) written.push_back({RegistryDefaultValue, TypeMenuStored(defaultAction)});

  KeptKey kept;
  if (Status s = Keep(path, &kept); s != 0) return Refused(r, s, path, nullptr);
  const Status deleted =
      HostRegistryDeleteKey(Session(), RegistryRootUser, path.data(), static_cast<int32_t>(path.size()), 0);
  if (deleted != 0 && !StatusIs(deleted, StatusKeyNotFound)) return Refused(r, deleted, path, nullptr);
  {
    OpenKey key;
    if (Status s = CreateUserKey(path, key); s != 0 || !key) return Refused(r, s != 0 ? s : StatusFailed, path, &kept);
    for (const MenuValue& v : written)
      if (Status s = WriteValue(key.get(), v.name, RegistryString, v.data); s != 0) {
        key.Close();
        return Refused(r, s, path, &kept);
      }
  }
  if (r->icon != TypeIconNone) {
    char type8[TypeLength];
    CopyBlankPadded(typed.data(), static_cast<int32_t>(typed.size()), type8, TypeLength);
    if (Status s = OptionsSetIcon(r->kind, type8, r->icon); s != 0) return Refused(r, s, path, nullptr);
  }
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
  for (const std::string* path : {&iconPath, &menuPath})
    HostRegistryDeleteKey(Session(), RegistryRootUser, path->data(), static_cast<int32_t>(path->size()), 0);

  if (r->kind == PageFiles) {
    // A file type keeps a menu key of its own, a copy of the system's: the file page
    // lists the types by these keys.
    OpenKey copy, system;
    std::vector<MenuValue> values;
    int32_t longestName = 0, longestData = 0;
    if (CreateUserKey(menuPath, copy) == 0 && copy && Open(RegistryRootSystem, menuPath, system) == 0 && system &&
        HostRegistryQueryKeyInfo(Session(), system.get(), nullptr, nullptr, nullptr, &longestName, &longestData,
                                 RegistryReadFlags) == 0) {
      ReadValues(system.get(), std::max(longestName, 1), longestData + 1, &values);
      for (const MenuValue& v : values)
        if (WriteValue(copy.get(), v.name, v.type, v.data) != 0) break;
    }
  }

  // The button shows the icon the type has now, and the editor will store that one.
  char type8[TypeLength];
  CopyBlankPadded(typed.data(), length, type8, TypeLength);
  const int32_t now = OptionsLookupIcon(r->kind, type8);
  ControlAttribute shown = AttrInt(attr::Icon, now);
  ControlSetAttributes(r->iconButton, &shown, 1);
  r->icon = now;
  TypeEditorEnable(r->reset, false);
  TypeEditorSetText(r->defaultAction, {});

  OpenKey menu;
  bool rows = false;
  if (Open(RegistryRootMerged, menuPath, menu) == 0 && menu) {
    TypeMenuLoad(r, menu.get());
    rows = TypeEditorRowCount(r->list) > 0;
  } else {
    ControlMethods(r->list, ListClearRows, nullptr, 0);
  }
  for (ControlHandle* c : {r->modify, r->remove, r->setDefault}) TypeEditorEnable(c, rows);
  return 0;
}


}  // namespace zolzu2
