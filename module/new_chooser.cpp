// The New chooser: the user-defined New items that the registry holds for a kind of
// object, one row each; the chosen item's command is submitted with the library and the
// name filled in.  And the request for the host's library assignment dialog.
#include <cstring>
#include <string>

#include "host/explorer.h"
#include "host/registry.h"
#include "module/command_text.h"
#include "module/format_check.h"
#include "module/host_resources.h"
#include "module/message_boxes.h"
#include "module/pool_memory.h"
#include "module/prompt_box.h"
#include "module/prompt_frame.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kItemText = 256;  // Name, Command and Icon are read into blocks this size
constexpr int32_t kCommandCapacity = 1024;
constexpr char kGlobalKey[] = "CORE\\EXPLORER\\NEW\\GLOBAL";

struct ChooserData {
  ControlHandle* save;
  const char* chosen;  // the command of the row double-clicked
  uint32_t chosenFlag;
  HostFrame* frame;
};

const char* KeyOfKind(int32_t kind) {
  switch (kind) {
    case 5: return "CORE\\EXPLORER\\NEW\\ENTRY";
    case 4: return "CORE\\EXPLORER\\NEW\\MEMBER";
    case 9: return "CORE\\EXPLORER\\NEW\\SOLUTION";
    default: return kGlobalKey;
  }
}

Status NewChooserListEvent(ControlHandle*, ControlEvent* event, ControlAttribute* info, int32_t count) {
  if (event == nullptr) return 0;
  auto* data = static_cast<ChooserData*>(event->data);
  if (event->kind == EventActivated) {
    SubmitAndRun(";SAVE;", 6);
    if (data != nullptr) {
      if (info != nullptr && count > RowEventUserData)
        data->chosen = static_cast<const char*>(AttrValuePointer(info[RowEventUserData]));
      data->chosenFlag = 1;
      HostFrameClose(data->frame);
    }
  } else if (event->kind == EventPressed && data != nullptr) {
    const bool none = info != nullptr && count > RowEventSelection && info[RowEventSelection].value == 0;
    ControlSetGreyed(data->save, none ? 1 : 0);
  }
  return 0;
}

// An item's command is a format of the registry's: it may use only %% and, in order, a
// field directive for the library (8 bytes) and one for the name (32 bytes), none wider
// than its field.
bool CommandFormatFits(const char* format) {
  const int32_t widths[] = {LibrefLength, NameLength};
  int32_t used = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (*++p == '%') continue;
    int32_t width = 0;
    while (*p >= '0' && *p <= '9' && width <= NameLength) width = width * 10 + (*p++ - '0');
    if (*p != 'b' || width < 1 || used == 2 || width > widths[used]) return false;
    ++used;
  }
  return true;
}

// The item's command with the library and the name in it, each by the quoting rule: bare
// when it is a plain name, its quote doubled inside the format's own quotes, quoted as a
// token elsewhere.  The length written, or -1 when a name holds a NUL or the command
// would not fit: nothing is cut.
int32_t FormatItemCommand(const char* format, const char* libref, const char* name, char* out, int32_t capacity) {
  FormatDirective d[2];
  const int32_t n = ReadFormatDirectives(format, d, 2);
  if (n < 0) return -1;
  // Each field directive becomes %*s with its value, ready for the command.
  std::string counted;
  for (const char* p = format; *p != '\0'; ++p) {
    counted += *p;
    if (*p != '%') continue;
    if (p[1] == '%') {
      counted += *++p;
      continue;
    }
    while (*p != 'b') ++p;
    counted += "*s";
  }
  const char* fields[] = {libref, name};
  char values[2][2 * NameLength + 3];
  Insert inserts[2];
  for (int32_t i = 0; i < n; ++i) {
    const char* text = fields[i];
    const auto length = static_cast<int32_t>(TrimmedLength(text, d[i].width));
    if (std::memchr(text, '\0', static_cast<size_t>(length)) != nullptr) return -1;
    int32_t m = length;
    if (PlainCommandText(text, length)) std::memcpy(values[i], text, static_cast<size_t>(length));
    else if (d[i].quote != 0) m = DoubleQuotesIn(text, length, d[i].quote, values[i], sizeof values[i]);
    else m = QuoteCommandText(text, length, '\'', values[i], sizeof values[i]);
    if (m < 0) return -1;
    inserts[i] = ins::Text(values[i], m);
  }
  const int32_t made = HostFormatText(out, capacity, counted.c_str(), inserts, n);
  // A command that fills the buffer may have been cut: refuse it.
  return made > 0 && made < capacity ? made : -1;
}

// The blocks of the rows, taken from the session's pool and given back in one go.
struct ChooserArrays {
  int32_t count = 0;
  TextItem* cells = nullptr;    // two per row
  TextItem** rows = nullptr;    // the rows' first cells
  int32_t* icons = nullptr;
  char** commands = nullptr;    // one block per row, also the rows' user data
  char** names = nullptr;       // the shown names
  char* subkey = nullptr;

  ChooserArrays() = default;
  ChooserArrays(const ChooserArrays&) = delete;
  ChooserArrays& operator=(const ChooserArrays&) = delete;
  ~ChooserArrays() { GiveBack(); }

  bool Take(int32_t n, int32_t longestSubkey) {
    MemoryPool* pool = SessionPool();
    count = n;
    auto get = [&](int64_t size) { return AllocatorAlloc(pool, size > 0 ? size : 1, PoolFlagsRecord); };
    cells = static_cast<TextItem*>(get(static_cast<int64_t>(sizeof(TextItem)) * 2 * n));
    rows = static_cast<TextItem**>(get(static_cast<int64_t>(sizeof(TextItem*)) * n));
    icons = static_cast<int32_t*>(get(static_cast<int64_t>(sizeof(int32_t)) * n));
    commands = static_cast<char**>(get(static_cast<int64_t>(sizeof(char*)) * n));
    names = static_cast<char**>(get(static_cast<int64_t>(sizeof(char*)) * n));
    subkey = static_cast<char*>(get(longestSubkey + 1));
    if (!cells || !rows || !icons || !commands || !names || !subkey) return false;
    for (int32_t i = 0; i < n; ++i) {
      commands[i] = static_cast<char*>(get(kItemText + 1));
      names[i] = static_cast<char*>(get(kItemText));
      if (!commands[i] || !names[i]) return false;
    }
    return true;
  }
  void GiveBack() {
    MemoryPool* pool = SessionPool();
    auto put = [&](void* block) {
      if (block != nullptr) PoolFree(pool, block);
    };
    for (int32_t i = 0; i < count; ++i) {
      if (commands) put(commands[i]);
      if (names) put(names[i]);
    }
    put(cells), put(rows), put(icons), put(commands), put(names), put(subkey);
    count = 0;
    cells = nullptr, rows = nullptr, icons = nullptr, commands = nullptr, names = nullptr, subkey = nullptr;
  }
};

int32_t ReadText(uint32_t key, const char* name, char* buffer) {
  int32_t type = 0, length = kItemText;
  if (HostRegistryQueryValue(Session(), key, name, static_cast<int32_t>(std::strlen(name)), &type, buffer, &length,
                             0, 0) != 0)
    return 0;
  return std::clamp(length, 0, kItemText);
}

// Fills the rows from the subkeys of the kind's key.
void ReadItems(uint32_t key, ChooserArrays& a, int32_t longestSubkey, bool upperNames) {
  static const char kBlank[] = " ";
  for (int32_t i = 0; i < a.count; ++i) {
    TextItem* cell = &a.cells[2 * i];
    cell[0] = TextItem{0, 0, a.names[i]};
    cell[1] = TextItem{1, 0, kBlank};
    a.rows[i] = cell;
    a.commands[i][0] = '\0';
    int32_t nameLength = longestSubkey + 1;
    OpenKey item;
    if (HostRegistryEnumKey(Session(), key, i, a.subkey, &nameLength, RegistryReadFlags) != 0 ||
        HostRegistryOpenKey(Session(), key, a.subkey, nameLength, item.out()) != 0 || !item)
      continue;
    cell[0].length = static_cast<uint32_t>(ReadText(item.get(), "Name", a.names[i]));
    if (upperNames && cell[0].length > 0) HostUpperCase(a.names[i], static_cast<int32_t>(cell[0].length));
    a.commands[i][ReadText(item.get(), "Command", a.commands[i])] = '\0';
    char icon[kItemText];
    int32_t used = 0, value = 0;
    HostTextToInteger(icon, ReadText(item.get(), "Icon", icon), 1, &used, &value);
    a.icons[i] = value;
  }
}

// Formats the chosen item's command and submits it; a refusal is told under the
// chooser's title.
void SubmitItem(HostFrame* frame, const char* title, const char* format, const char* libref, const char* name) {
  if (format == nullptr || format[0] == '\0') return;
  char command[kCommandCapacity];
  const int32_t n = CommandFormatFits(format) ? FormatItemCommand(format, libref, name, command, kCommandCapacity) : -1;
  if (n <= 0) {
    MessageBoxText(frame, "The command of this New item cannot be used.", BoxIconStop, title);
    return;
  }
  HostSubmitCommand(command, n, 0, 0);
  HostRunCommands();
}

}  // namespace

Status SubmitLibAssign(void*, void*) {
  HostSubmitCommand(";LIBASSIGN;", 11, 0, 0);
  HostRunCommands();
  return 0;
}

Status ExplorerNewChooser(HostFrame* parent, int32_t kind, const char* libref, CountedName* name) {
  double msgcase = 0.0;
  HostGetOptionValue("MSGCASE", 7, 0, 0, 4, &msgcase, 0, Session());

  // The name as the command gets it (32 bytes, blank padded) and a copy in message case.
  char field[NameLength];
  SetBlankPadded(field, "");
  if (name == nullptr) {
    MessageText(field, NameLength, msg::UntitledName);
  } else {
    const int32_t n = std::clamp<int32_t>(name->length, 0, NameLength);
    if (n >= 1 && n <= NameLength - 1) name->text[n] = '\0';
    SetBlankPadded(field, {name->text, static_cast<size_t>(n)});
  }
  char shownName[NameLength];
  std::memcpy(shownName, field, sizeof shownName);
  ApplyMessageCase(shownName, NameLength);
  char shownLib[LibrefLength];
  SetBlankPadded(shownLib, "");
  if (libref != nullptr) {
    std::memcpy(shownLib, libref, sizeof shownLib);
    ApplyMessageCase(shownLib, LibrefLength);
  }
  // Either insert is a blank when it is not given.
  const Insert libInsert = libref != nullptr ? ins::Text(shownLib, TrimmedLength(shownLib, LibrefLength)) : ins::Text(" ", 1);
  const Insert nameInsert = name != nullptr ? ins::Text(shownName, TrimmedLength(shownName, NameLength)) : ins::Text(" ", 1);
  char title[TextBufferSize + 1] = "";
  int32_t titleLength = 0;
  switch (kind) {
    case 3: {
      int16_t code = 0;
      titleLength = LoadMessageText(title, 50, msg::NewChooserTitle.set, msg::NewChooserTitle.number, &code);
      break;
    }
    case 4: titleLength = MessageText(title, 300, msg::NewMemberTitle, libInsert); break;
    case 5: titleLength = MessageText(title, 300, msg::NewEntryTitle, libInsert, nameInsert); break;
    case 9: titleLength = MessageText(title, 50, msg::NewSolutionTitle); break;
    default: break;
  }
  title[titleLength] = '\0';

  Dialog dialog;
  ControlHandle *save = nullptr, *cancel = nullptr;
  if (OpenPromptList(dialog, parent, 18, 40, title, 297, &save, &cancel) != 0) return StatusFailed;
  uint32_t once = 0;
  SetCallbackData(save, &once);
  SetCallbackData(cancel, &once);

  ChooserData data{save, nullptr, 0, dialog.frame()};
  ControlHandle* list = nullptr;
  // The list fills the client area above the buttons.
  const ControlAttribute listAttributes[] = {
      AttrInt(attr::X, 10), AttrInt(attr::Y, 10), AttrInt(attr::Height, dialog.height() - (Height(save) + 40)),
      AttrInt(attr::Width, dialog.width() - 20), AttrPtr(attr::CallbackData, &data)};
  const DialogControl body[] = {
      {.cls = ClassList, .out = &list, .attributes = listAttributes, .event = &NewChooserListEvent}};
  if (dialog.Fill({.body = body}) != 0) return StatusFailed;
  const int32_t listWidth = BoxOf(list).width;
  for (const int32_t columnWidth : {listWidth / 2, listWidth / 2 - 10}) {
    ControlAttribute column[] = {AttrInt(0, -1), AttrInt(0, columnWidth), AttrStr(0, "   ", 3), AttrInt(0, 0),
                                 AttrI16(0, 1), AttrPtr(0, nullptr)};
    ControlMethods(list, ListAddColumn, column, 6);
  }
  ControlAttribute view = AttrInt(attr::ViewMode, 1);
  ControlSetAttributes(list, &view, 1);

  ChooserArrays arrays;
  OpenKey key;
  const char* keyPath = KeyOfKind(kind);
  if (HostRegistryOpenKey(Session(), 0, keyPath, static_cast<int32_t>(std::strlen(keyPath)), key.out()) == 0 && key) {
    int32_t n = 0, longest = 0;
    HostRegistryQueryKeyInfo(Session(), key.get(), &n, &longest, nullptr, nullptr, nullptr, 0);
    if (!arrays.Take(std::max(n, 0), std::max(longest, 0))) return StatusFailed;
    ReadItems(key.get(), arrays, longest, msgcase != 0.0);
  }
  const int32_t rowCount = arrays.count;
  ControlAttribute rows[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, rowCount, arrays.icons),
                             AttrRowList(0, rowCount, 2, arrays.rows),
                             AttrArray(0, AttrNodeData, rowCount, arrays.commands), AttrArray(0, AttrFlags16, 0, nullptr)};
  ControlMethods(list, ListAddRows, rows, 5);
  if (rowCount > 0) {
    int32_t first[] = {1};
    ControlAttribute select = AttrArray(attr::Selection, AttrIntArray, 1, first);
    ControlSetAttributes(list, &select, 1);
  }

  if (dialog.Show() != 0) return StatusFailed;
  ControlSetFocus(list);
  ControlHandle* ring[] = {list, save, cancel};
  const int32_t closing = dialog.Run(ring, list, kSaveBoxClosing);
  // A double click chooses even when the host answers the closed frame with its own close.
  if (closing == CommandSave || data.chosenFlag != 0) {
    const char* command = data.chosenFlag != 0 ? data.chosen : nullptr;
    ControlAttribute selection = AttrQuery(attr::Selection, AttrIntArray);
    HandedOut selected(list, &selection, 1);
    if (data.chosenFlag == 0 && ControlGetAttributes(list, &selection, 1) == 0) {
      const auto* numbers = static_cast<const int32_t*>(selection.pointer);
      if (selection.value > 0 && numbers != nullptr && numbers[0] >= 1 && numbers[0] <= rowCount)
        command = arrays.commands[numbers[0] - 1];
    }
    SubmitItem(dialog.frame(), title, command, libref != nullptr ? libref : "Work    ", field);
  }
  return StatusCancelled;
}

}  // namespace zolzu2
