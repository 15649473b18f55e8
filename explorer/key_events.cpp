// Keys on the items of the Explorer's libraries, members and catalog entries (routines 98
// and 85), the lookups of the user's key actions (routines 82 to 84), and the one checked
// way an action becomes a command.
#include "explorer/key_events.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "explorer/explorer_workers.h"
#include "host/library.h"
#include "host/messages.h"
#include "host/registry.h"
#include "module/command_text.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/library_definitions.h"
#include "module/member_requests.h"
#include "module/routines.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Turns a key pressed on a library, member or catalog entry into an Explorer operation or a
// command the user configured. EntryKeyEvent serves rows of the list view and MemberKeyEvent nodes
// of the tree; both take the item's identity from host objects, then switch on the upper-cased
// key. Built-in keys go to the worker and callee tables, with a writability test first where the
// key creates, renames or deletes. The remaining keys on members, entries and tree nodes reach
// RunKeyAction, which reads a template from the registry and has SubmitKeyAction check it, fill in
// the names and submit it. When that fails for whatever reason, the window says the key has no
// action.
constexpr int32_t kScratch = 1024;  // the formatted action
constexpr int32_t kBusyKind = 4;
// Blank-padded because it is passed where a type field of TypeLength characters is read, both in
// registry lookups and in messages.
constexpr char kLibraryType[] = "LIBRARY ";
constexpr char kLibAssign[] = ";LIBASSIGN;";
// Libraries the Explorer never deletes.
constexpr const char* kProtected[] = {"ZOLUSER ", "MAPS    ", "ZOLHELP ", "WORK    "};

// A null control, a failed query and an attribute that holds null all come back as null, so
// callers test one pointer. The cast is unchecked: T has to be the type that the attribute code
// really stands for.
template <class T>
T* Attribute(ControlHandle* control, int16_t code) {
  ControlAttribute a = AttrQuery(code, AttrPointer);
  if (!control || ControlGetAttributes(control, &a, 1) != 0) return nullptr;
  return static_cast<T*>(AttrValuePointer(a));
}

const char* KindKey(KeyActionKind kind) {
  switch (kind) {
    case KeyActionKind::Members: return KeyEventsMembersKey;
    case KeyActionKind::Entries: return KeyEventsEntriesKey;
    case KeyActionKind::Files: return KeyEventsFilesKey;
  }
  // Reached only by a value outside the enumeration, which is treated as Files.
  return KeyEventsFilesKey;
}

// Compares the full padded width, so the libref must already be upper case and blank-padded; both
// callers of LibraryKey prepare it that way. "WORK    " matches, while "WORKX   " differs at its
// fifth character.
bool IsProtected(const char* libref8) {
  for (const char* p : kProtected)
    if (std::memcmp(p, libref8, LibrefLength) == 0) return true;
  return false;
}

// A field insert holds a name: letters, digits, '_' and blanks, nothing a command reads.
bool PlainField(const char* text, int32_t width) {
  // Checks the whole width and not just the trimmed name, since the whole field, padding included,
  // goes into the command without quotes. A quote, semicolon, dot or percent sign in it makes the
  // action unusable.
  for (int32_t i = 0; i < width; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!(c == ' ' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      return false;
  }
  return true;
}

// Returns the failure itself, so each check in SubmitKeyAction can log its reason and leave in one
// statement. The log line is where the reason appears; the window's own message from NoAction does
// not give it.
Status Refuse(const char* action, const char* why) {
  LogLine("NOTE: The key action \"%s\" was not used: %s.", ins::CStr(action), ins::CStr(why));
  return StatusFailed;
}

// The item the view shows at a row, and its answer to give back.
struct ViewItem {
  // Slot 0 carries the row in, and slot 2 brings the row's cells back as a pointer with their
  // count in its value. The array is declared before handedOut, so it is still there when
  // handedOut is destroyed.
  ControlAttribute read[4] = {AttrInt(0, 0), AttrInt(0, 0), AttrQuery(0, AttrTextList), AttrQuery(0, AttrMask)};
  HandedOut handedOut;
  const ContentViewItem* item = nullptr;
  ViewItem(ControlHandle* view, int64_t row) : handedOut(view, read, 4) {
    read[0] = AttrInt(0, row);
    if (ControlMethods(view, ListReadRow, read, 4) != 0) return;
    // The cells are read through a struct laid over them, so a shorter answer must not be used.
    // The item then stays null, as it does when the read fails, and the caller has to test it.
    if (read[2].value >= ContentViewItemCells && read[2].pointer)
      item = static_cast<const ContentViewItem*>(read[2].pointer);
  }
  // The row under the cursor as the workers take it: its cells in the pointer field.
  ControlAttribute* Row() { return &read[2]; }
  // A cell as a blank-padded field of `width`; false when it does not fit.
  static bool Field(const TextItem& cell, char* out, int32_t width) {
    // Trailing blanks do not count against the width, so a cell of 12 characters whose last 5 are
    // blank still fits a field of 8. When the rest is too long, nothing is written to the output.
    const auto n = static_cast<int32_t>(TrimmedLength(cell.text, cell.length));
    if (n > width) return false;
    CopyBlankPadded(cell.text, n, out, width);
    return true;
  }
  // Same trimming rule as Field, but the trimmed length is kept beside the padded text, so the
  // name can serve both as a fixed field and as counted text.
  static bool Counted(const TextItem& cell, CountedName* out) {
    const auto n = static_cast<int32_t>(TrimmedLength(cell.text, cell.length));
    if (n > NameLength) return false;
    out->length = static_cast<int16_t>(n);
    CopyBlankPadded(cell.text, n, out->text, NameLength);
    return true;
  }
};

void Message(HostFrame* window, msg::MessageId id, const Insert* inserts, int32_t count) {
  HostWindowMessage(window, 0, 1, id.set, id.number, inserts, count);
}

// No action for the key on the type: the window says so.
void NoAction(HostFrame* window, const Insert& keyInsert, const char* type8) {
  const Insert both[] = {keyInsert, ins::Field(type8, TypeLength)};
  Message(window, msg::NoKeyAction, both, 2);
}

// N, D and P on a library, alike in the list of libraries and in the tree; false for a
// key they do not take.
// The member sheet may write the libref it was given (a blank one names WORK): it gets
// a copy.
Status ShowMemberProperties(HostFrame* window, const char* libref8, const CountedName& name, const char* type8) {
  char libref[LibrefLength];
  std::memcpy(libref, libref8, LibrefLength);
  KeyEventCalleeTable().propSheetMember(window, libref, &name, type8, nullptr);
  return 0;
}

// Expects an upper-case, blank-padded libref. True means the key was taken, even when the library
// was protected or not writable or the user cancelled, so the caller does not go on to look for a
// user action or report a missing one.
bool LibraryKey(HostFrame* window, int32_t key, const Insert& keyInsert, const char* libref) {
  const Insert librefInsert = ins::Field(libref, LibrefLength);
  switch (key) {
    case 'N':
      if (HostLibraryIsWritable(libref)) Workers().newChooser(window, 4, libref, nullptr);
      else Message(window, msg::LibraryNotChangeable, &librefInsert, 1);
      return true;
    case 'D': {
      // Tested before the question is asked, so the user is never invited to confirm a deletion
      // that would then be refused.
      if (IsProtected(libref)) {
        const Insert both[] = {keyInsert, librefInsert};
        Message(window, msg::LibraryProtected, both, 2);
        return true;
      }
      char text[TextBufferSize];
      // One byte less than the buffer is offered, which leaves room for the terminator written at
      // the returned length.
      const int32_t n = MessageText(text, TextBufferSize - 1, msg::DeleteLibraryQuestion, librefInsert);
      text[n] = '\0';
      if (MessageBoxText(window, text, BoxIconQuestion | BoxOkCancel, "") != AnswerOk) return true;
      if (Status s = ClearLibrary(libref); s != 0) MessageBoxStatus(window, s);
      return true;
    }
    case 'P': KeyEventCalleeTable().propSheetLibrary(window, libref); return true;
    default: return false;
  }
}

}  // namespace

// Works on the low byte only and returns 0 to 255. The unsigned cast keeps characters above 127
// from turning negative.
int32_t UpperKey(int32_t key) {
  char c = static_cast<char>(key & 0xff);
  UpcaseInPlace(&c, 1);
  return static_cast<unsigned char>(c);
}

// The caller's buffer must hold KeyActionCapacity bytes. For key 'b' on type "TABLE   " the lookup
// opens the path of the kind, then the subkey of the type, then reads the value named "B". Once
// the pointers are accepted, every failure leaves an empty string in the buffer.
Status GetKeyAction(KeyActionKind kind, const char* type8, int32_t key, char* action) {
  if (!type8 || !action) return StatusFailed;
  action[0] = '\0';
  // The type names a subkey: it may not reach another key.
  if (!RegistryKeyNameAllowed(type8, TypeLength)) return StatusFailed;
  const char upper = static_cast<char>(UpperKey(key));
  SessionHandle session = Session();
  const char* path = KindKey(kind);
  OpenKey kindKey(session), typeKey(session);
  if (HostRegistryOpenKey(session, RegistryRootMerged, path, static_cast<int32_t>(std::strlen(path)),
                          kindKey.out()) != 0 ||
      !kindKey)
    return StatusFailed;
  // The type as the field holds it, else without its trailing blanks.
  const auto openType = [&](int32_t length) {
    return HostRegistryOpenKey(session, kindKey.get(), type8, length, typeKey.out()) == 0 && typeKey;
  };
  const auto trimmed = static_cast<int32_t>(TrimmedLength(type8, TypeLength));
  // The second attempt runs only if trimming shortens the type and leaves something: "TABLE   " is
  // tried again as "TABLE", a type that fills the field is not retried, and an all-blank type
  // never becomes a subkey name of length zero.
  if (!openType(TypeLength) && !(trimmed > 0 && trimmed < TypeLength && openType(trimmed)))
    return StatusFailed;
  // Length goes in as the room available, one less than the buffer so that the terminator fits,
  // and comes back as the length of the value.
  int32_t type = 0, length = KeyActionCapacity - 1;
  Status s = HostRegistryQueryValue(session, typeKey.get(), &upper, 1, &type, action, &length, RegistryReadFlags, 0);
  // A value that is not a string, or whose reported length would put the terminator outside the
  // buffer, counts as no action.
  if (s == 0 && (type != RegistryString || length < 0 || length >= KeyActionCapacity)) s = StatusFailed;
  action[s == 0 ? length : 0] = '\0';
  return s;
}

Status GetMemberKeyAction(const char* type, int32_t key, char* action) {
  return GetKeyAction(KeyActionKind::Members, type, key, action);
}
Status GetEntryKeyAction(const char* type, int32_t key, char* action) {
  return GetKeyAction(KeyActionKind::Entries, type, key, action);
}
Status GetFileKeyAction(const char* type, int32_t key, char* action) {
  return GetKeyAction(KeyActionKind::Files, type, key, action);
}

// Scans the template once before formatting it, tracking quotes and pairing each directive with
// the next value in order. Just two forms pass: %s for a value of width 0, and %<n>b for a value
// of exactly that width, so %8b needs a width of 8. Values left over are ignored, but a directive
// without a value is refused.
Status SubmitKeyAction(const char* action, const KeyActionInsert* inserts, int32_t count) {
  if (!action || count < 0 || (count > 0 && !inserts)) return StatusFailed;
  const auto length = static_cast<int32_t>(strnlen(action, KeyActionCapacity));
  // Holds the quoted copies of the text values. The inserts in list point into these strings, so
  // they have to live until HostFormatText has run.
  std::string quoted[8];
  Insert list[8];
  // Eight is the size of both arrays and also the largest set passed here, the doubled values of a
  // catalog entry.
  if (count > 8) return StatusFailed;
  int32_t next = 0;
  char quote = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char c = action[i];
    if (quote) {
      if (c == quote) {
        // A doubled quote inside a quoted string stands for the character itself, so both are
        // stepped over and the string stays open.
        if (i + 1 < length && action[i + 1] == quote) ++i;
        else quote = 0;
        continue;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      continue;
    } else if (c == ';') {
      // Only a semicolon outside quotes gets here; inside quotes it is ordinary text and is let
      // through.
      return Refuse(action, "it would run a second command");
    }
    if (c != '%') continue;
    // A doubled percent sign is literal and uses up no value.
    if (i + 1 < length && action[i + 1] == '%') {
      ++i;
      continue;
    }
    int32_t width = 0, j = i + 1;
    // The bound on width stops the loop before a long run of digits can overflow the integer. The
    // next digit is then taken as the conversion character, which matches neither accepted form.
    while (j < length && action[j] >= '0' && action[j] <= '9' && width <= KeyActionCapacity)
      width = width * 10 + (action[j++] - '0');
    if (j >= length) return Refuse(action, "it ends inside a directive");
    const char conversion = action[j];
    if (next >= count) return Refuse(action, "it has more directives than values");
    const KeyActionInsert& in = inserts[next];
    // Digits must be present and must give the exact width of the value, so a template written for
    // another field size is refused and not padded or cut.
    const bool field = conversion == 'b' && j > i + 1 && width == in.width && in.width > 0;
    const bool text = conversion == 's' && j == i + 1 && in.width == 0;
    if (!field && !text) return Refuse(action, "a directive does not match its value");
    if (field) {
      if (!in.text || !PlainField(in.text, in.width)) return Refuse(action, "a name is not a plain name");
      list[next] = ins::Field(in.text, in.width);
    } else {
      // Inside the action's own quotes only the quote is doubled; elsewhere the text is
      // quoted as one token.
      std::string& q = quoted[next];
      // Room for the worst case: every character doubled, two enclosing quotes and one byte more.
      // The three characters A'B quoted with apostrophes become 'A''B', six characters, and the
      // buffer has nine.
      q.resize(static_cast<size_t>(in.length) * 2 + 3);
      const int32_t n = quote ? DoubleQuotesIn(in.text, in.length, quote, q.data(), static_cast<int32_t>(q.size()))
                              : QuoteCommandText(in.text, in.length, '\'', q.data(), static_cast<int32_t>(q.size()));
      if (n < 0) return Refuse(action, "a value cannot be quoted");
      q.resize(static_cast<size_t>(n));
      list[next] = ins::Text(q.data(), n);
    }
    ++next;
    // Leaves i on the conversion character; the loop's own increment then moves past it.
    i = j;
  }
  // An open quote would take in the closing semicolon added below as part of its text.
  if (quote) return Refuse(action, "a quote is not closed");
  char command[kScratch + 2];
  // Formats from the second byte, keeping the first for the leading semicolon. A result of 10
  // characters fills positions 1 to 10, the semicolons go to 0 and 11, and 12 characters are
  // submitted.
  const int32_t n = HostFormatText(command + 1, kScratch, action, list, next);
  if (n <= 0 || n >= kScratch) return Refuse(action, "the command would not fit");
  command[0] = ';';
  command[n + 1] = ';';
  return HostSubmitCommand(command, n + 2, 0, 0);
}

// False covers an absent action, a refused one and a failed submission alike, and callers answer
// all three with the same message.
bool RunKeyAction(KeyActionKind kind, const char* type8, int32_t key, const KeyActionInsert* values, int32_t count) {
  char action[KeyActionCapacity];
  return GetKeyAction(kind, type8, key, action) == 0 && SubmitKeyAction(action, values, count) == 0;
}

// Returns StatusFailed only when the control, node or event lacks something needed; keys that are
// ignored, refused or reported to the user return 0. The current node and the tree are only
// required to exist, while the row number in event[1] decides which item is meant.
Status EntryKeyEvent(ControlHandle* control, NodeData* node, ControlAttribute* event) {
  auto* view = Attribute<ControlHandle>(control, attr::NodeListView);
  void* current = Attribute<void>(control, attr::CurrentNode);
  auto* tree = Attribute<ControlHandle>(control, attr::NodeListTree);
  auto* window = Attribute<HostFrame>(control, attr::NodeListWindow);
  if (!view || !current || !tree || !event || !node) return StatusFailed;
  const char pressed = static_cast<char>(event[0].value & 0xff);
  const int32_t key = UpperKey(pressed);
  // Messages show the key as it was typed, while all comparisons use the upper-case form.
  const Insert keyInsert = ins::Text(&pressed, 1);
  // Has to stay in scope for the whole handler: item and the row passed to the delete and rename
  // workers both point into the answer it holds.
  ViewItem v(view, event[1].value);
  if (!v.item) return 0;
  const ContentViewItem& item = *v.item;
  const KeyEventCallees& callees = KeyEventCalleeTable();
  const ExplorerWorkers& workers = Workers();
  char type[TypeLength];
  // A type too long for the field becomes blank and is not cut, so it cannot pass for a different,
  // shorter type.
  if (!ViewItem::Field(item.type, type, TypeLength)) SetBlankPadded(type, "");
  UpcaseInPlace(type, TypeLength);

  if (node->kind == NodeKindLibraries) {
    char libref[LibrefLength];
    if (!ViewItem::Field(item.name, libref, LibrefLength)) return 0;
    UpcaseInPlace(libref, LibrefLength);
    // In this list a key that LibraryKey does not take is reported straight away. The same key on
    // a library in the tree is first looked up among the user's actions.
    if (!LibraryKey(window, key, keyInsert, libref)) {
      NoAction(window, keyInsert, kLibraryType);
    }
    return 0;
  }
  if (node->kind != NodeKindLibrary && node->kind != NodeKindCatalog) return 0;
  if (!node->object) return 0;
  const char* libref = node->object->libref;
  const Insert librefInsert = ins::Field(libref, LibrefLength);
  CountedName name{};
  if (!ViewItem::Counted(item.name, &name)) return 0;
  const auto nameLength = static_cast<int32_t>(name.length);

  if (node->kind == NodeKindLibrary) {
    switch (key) {
      case 'N':
        // Only a catalog can receive a new entry here, so N on another type of member does nothing
        // and shows no message.
        if (std::memcmp(type, kCatalogType, TypeLength) != 0) return 0;
        if (HostMemberIsWritable(libref, &name)) {
          workers.newChooser(window, 5, libref, &name);
        } else {
          const Insert both[] = {librefInsert, ins::Counted(&name)};
          Message(window, msg::CatalogNotChangeable, both, 2);
        }
        return 0;
      case 'D':
      case 'R':
        // Deleting or renaming a member changes the library, so the library's writability decides.
        // Inside a catalog the same keys test the catalog member.
        if (!HostLibraryIsWritable(libref)) Message(window, msg::LibraryReadOnly, &librefInsert, 1);
        else if (key == 'D') workers.deleteSelections(control, node, v.Row());
        else workers.renameSelection(control, node, v.Row());
        return 0;
      case 'P': return ShowMemberProperties(window, libref, name, type);
      default: {
        // Values are consumed strictly in order, so the pair is given twice to let an action name
        // the member two times. The libref is a fixed-width field and the member name is text that
        // gets quoted.
        const KeyActionInsert values[] = {{LibrefLength, libref, LibrefLength},
                                          {0, name.text, nameLength},
                                          {LibrefLength, libref, LibrefLength},
                                          {0, name.text, nameLength}};
        if (!RunKeyAction(KeyActionKind::Members, type, key, values, 4)) {
          NoAction(window, keyInsert, type);
        }
        return 0;
      }
    }
  }

  // The catalog as a blank-padded field, whatever follows its name in the object.
  CountedName catalog{};
  catalog.length = std::clamp<int16_t>(node->object->catalogLength, 0, NameLength);
  CopyBlankPadded(node->object->catalog, catalog.length, catalog.text, NameLength);
  const Insert catalogInserts[] = {librefInsert, ins::Counted(&catalog)};
  switch (key) {
    case 'N':
      if (HostMemberIsWritable(libref, &catalog)) workers.newChooser(window, 5, libref, &catalog);
      else Message(window, msg::CatalogNotChangeable, catalogInserts, 2);
      return 0;
    case 'D':
    case 'R':
      if (!HostMemberIsWritable(libref, &catalog)) Message(window, msg::CatalogReadOnly, catalogInserts, 2);
      else if (key == 'D') workers.deleteSelections(control, node, v.Row());
      else workers.renameSelection(control, node, v.Row());
      return 0;
    case 'P': callees.propSheetCatalogEntry(window, libref, &catalog, &name, type); return 0;
    default: {
      const KeyActionInsert once[] = {{LibrefLength, libref, LibrefLength},
                                      {NameLength, catalog.text, NameLength},
                                      {0, name.text, nameLength},
                                      {TypeLength, type, TypeLength}};
      // The order is libref, catalog, entry name and type, then the same again. An action with
      // four directives uses the first set, and a fifth directive starts over at the libref.
      KeyActionInsert values[8];
      std::copy(once, once + 4, values);
      std::copy(once, once + 4, values + 4);
      if (!RunKeyAction(KeyActionKind::Entries, type, key, values, 8)) {
        NoAction(window, keyInsert, type);
      }
      return 0;
    }
  }
}

// Here event[1] must carry a node record, but the item itself is described by the node's entry. As
// in EntryKeyEvent, StatusFailed means that something needed was missing, and other outcomes
// return 0.
Status MemberKeyEvent(ControlHandle* control, NodeData* node, ControlAttribute* event) {
  auto* view = Attribute<ControlHandle>(control, attr::NodeListView);
  auto* tree = Attribute<ControlHandle>(control, attr::NodeListTree);
  auto* window = Attribute<HostFrame>(control, attr::NodeListWindow);
  auto* record = event ? static_cast<NodeRecord*>(AttrValuePointer(event[1])) : nullptr;
  if (!view || !tree || !record || !node) return StatusFailed;
  const char pressed = static_cast<char>(event[0].value & 0xff);
  const int32_t key = UpperKey(pressed);
  const Insert keyInsert = ins::Text(&pressed, 1);
  const KeyEventCallees& callees = KeyEventCalleeTable();
  const ExplorerWorkers& workers = Workers();
  const NodeEntry* entry = node->entry;
  const char* nodeName = entry ? entry->name : "";
  // The sizeof is not evaluated at run time, so a null entry is harmless here: the name is then
  // the empty literal and its length 0.
  const auto nodeNameLength = static_cast<int32_t>(strnlen(nodeName, sizeof entry->name));

  if (node->kind == NodeKindLibrary) {
    // A name longer than a libref names no library: nothing is done with it.
    if (nodeNameLength > LibrefLength) return 0;
    char libref[LibrefLength];
    CopyBlankPadded(nodeName, nodeNameLength, libref, LibrefLength);
    UpcaseInPlace(libref, LibrefLength);
    if (LibraryKey(window, key, keyInsert, libref)) return 0;
    // The action gets the name as the tree holds it, not the upper-cased libref, and gets it once.
    // A template with two directives is therefore refused and the key reported as having no
    // action.
    const KeyActionInsert value{0, nodeName, nodeNameLength};
    if (!RunKeyAction(KeyActionKind::Members, kLibraryType, key, &value, 1)) {
      NoAction(window, keyInsert, kLibraryType);
    }
    return 0;
  }

  if (node->kind == NodeKindCatalog) {
    // The length check also protects the rename below, which copies the name into a buffer of
    // NameLength + 1 bytes.
    if (!entry || !entry->libref || nodeNameLength > NameLength) return 0;
    const char* libref = entry->libref;
    const Insert librefInsert = ins::Field(libref, LibrefLength);
    CountedName catalog{};
    catalog.length = static_cast<int16_t>(nodeNameLength);
    CopyBlankPadded(nodeName, nodeNameLength, catalog.text, NameLength);
    const Insert catalogInserts[] = {librefInsert, ins::Counted(&catalog)};
    switch (key) {
      case 'N':
        if (HostMemberIsWritable(libref, &catalog)) workers.newChooser(window, 5, libref, &catalog);
        else Message(window, msg::CatalogNotChangeable, catalogInserts, 2);
        return 0;
      case 'R': {
        if (!HostMemberIsWritable(libref, &catalog)) {
          Message(window, msg::LibraryReadOnly, &librefInsert, 1);
          return 0;
        }
        // Lasts until this case returns, so it spans the prompt as well as the rename.
        const BusyWhile busy(kBusyKind);
        char title[TextBufferSize], prompt[TextBufferSize];
        int32_t n = MessageText(title, TextBufferSize - 1, msg::RenameCatalogTitle);
        title[n] = '\0';
        n = MessageText(prompt, TextBufferSize - 1, msg::RenameCatalogPrompt, ins::CStr(nodeName));
        prompt[n] = '\0';
        // Zero-filled, so the old name offered as the default answer is terminated whatever its
        // length.
        char value[NameLength + 1] = {};
        std::memcpy(value, nodeName, static_cast<size_t>(nodeNameLength));
        int32_t length = nodeNameLength;
        const Status answered = PromptBoxDialog(window, title, 0, prompt, n, value, &length, NameLength);
        // The answer without its leading blanks.
        const int32_t newLength = JustifiedLength(value, std::clamp(length, 0, NameLength), 'l');
        const char* newName = value;
        if (answered == 0 && newLength == 0) {
          MessageBoxCatalog(window, msg::NameEmpty.set, msg::NameEmpty.number, 1, msg::KeyMessageTitle.number,
                            BoxIconStop);
        } else if (answered == 0 && !SameMemberName(libref, newName, newLength, nodeName, nodeNameLength)) {
          CountedName oldName = catalog, renamed{};
          // Old and new name both get the library's letter case before the call, so the rename
          // receives them in one form.
          CaseMemberName(libref, oldName.text, NameLength);
          renamed.length = static_cast<int16_t>(newLength);
          CopyBlankPadded(newName, newLength, renamed.text, NameLength);
          CaseMemberName(libref, renamed.text, NameLength);
          callees.renameMember(window, libref, &oldName, kCatalogType, &renamed);
        }
        return 0;
      }
      case 'D': {
        if (!HostMemberIsWritable(libref, &catalog)) {
          Message(window, msg::LibraryReadOnly, &librefInsert, 1);
          return 0;
        }
        char title[TextBufferSize], text[TextBufferSize];
        int32_t n = MessageText(title, TextBufferSize - 1, msg::DeleteCatalogTitle);
        title[n] = '\0';
        // The libref reads as a name in the question: its first letter kept, the rest lower.
        char shown[LibrefLength];
        std::memcpy(shown, libref, LibrefLength);
        HostLowerCaseText(libref + 1, LibrefLength - 1, shown + 1, LibrefLength - 1);
        n = MessageText(text, TextBufferSize - 1, msg::DeleteCatalogQuestion, ins::Field(shown, LibrefLength),
                        ins::Text(nodeName, nodeNameLength));
        text[n] = '\0';
        const int32_t answer = MessageBoxText(window, text, BoxIconQuestion | BoxOkCancel, title);
        // The busy state starts only after the user has agreed, so it covers the deletion and not
        // the wait for an answer.
        if (answer == AnswerOk || answer == AnswerYes) {
          const BusyWhile busy(kBusyKind);
          callees.deleteMember(window, libref, &catalog, kCatalogType, nullptr);
        }
        return 0;
      }
      case 'P': return ShowMemberProperties(window, libref, catalog, kCatalogType);
      default: {
        const KeyActionInsert values[] = {{LibrefLength, libref, LibrefLength},
                                          {0, nodeName, nodeNameLength},
                                          {LibrefLength, libref, LibrefLength},
                                          {0, nodeName, nodeNameLength}};
        if (!RunKeyAction(KeyActionKind::Members, kCatalogType, key, values, 4)) {
          NoAction(window, keyInsert, kCatalogType);
        }
        return 0;
      }
    }
  }

  // Nodes that are neither a library nor a catalog end up here. N submits the library assignment
  // command, and other keys just set the beep flag in the window's state when there is a window.
  if (key == 'N') {
    HostSubmitCommand(kLibAssign, static_cast<int32_t>(std::strlen(kLibAssign)), 0, 0);
  } else if (window) {
    window->state |= ExplorerFlagBeep;
  }
  return 0;
}

}  // namespace zolzu2
