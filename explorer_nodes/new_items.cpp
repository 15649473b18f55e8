// NEWFILEREF assigns a fileref from a prompt; NEWFOLDER, NEWPOINTER and NEWCOMMAND write a
// user item as a subkey of the key the Explorer shows, and tell the windows that show it.
// Routines 27 and 28 also re-edit an item: a new name renames its key with everything
// nested in it, and a failure puts the old name back.
#include <algorithm>
#include <cstring>

#include "explorer_nodes/favorites.h"
#include "host/favorites.h"
#include "host/messages.h"
#include "host/registry.h"
#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Excludes the NUL: the fields are declared one byte longer, so 256 characters still leave room
// for it.
constexpr int32_t kFieldCapacity = 256;
constexpr int32_t kPartCount = 4;
constexpr int32_t kValidNameKind = 2;
constexpr int32_t kSplitKind = 4;
constexpr char kNoEngine[] = "        ";
// Padded to the full eight bytes of a fileref, because it is compared with memcmp against a
// blank-padded field.
constexpr char kLoneUnderscore[] = "_       ";
constexpr char kFolderIcon[] = "654";
constexpr char kCommandIcon[] = "70";

// A catalog text, NUL-terminated; its length.
int32_t Text0(char* buffer, msg::MessageId id) {
  // The capacity passed is one less than the buffer, which leaves the last byte for the NUL
  // written next.
  const int32_t n = MessageText(buffer, TextBufferSize - 1, id);
  buffer[n] = '\0';
  return n;
}

// A name that becomes a subkey: some text, and no key separator that would nest it.  A
// blank name would be the parent key itself, a separator a key below another item.
bool ValidItemName(const char* name, int32_t length) {
  return TrimmedLength(name, length) > 0 && RegistryKeyNameAllowed(name, length);
}

// Told when the prompt gave a name the registry cannot take; the prompt comes again.
void RefuseName(HostFrame* window) { MessageBoxStatus(window, StatusRegistryInvalid); }

// One registry value to write. The pointers are borrowed and must stay valid until it is set; the
// name ends in a NUL, while the data is measured by length and need not.
struct Value {
  const char* name;
  const char* data;
  int32_t length;
};

Status SetValue(RegistryKey key, const Value& v) {
  return HostRegistrySetValue(Session(), key, v.name, static_cast<int32_t>(std::strlen(v.name)), RegistryString,
                              v.data, v.length, 0);
}

// The item's values, in the order the table gives; the first failure's status.
using ItemWriter = Status (*)(RegistryKey key, const void* context);

Status WriteValues(RegistryKey key, const Value* values, int32_t count) {
  // Values written before a failure remain in the key; nothing here removes them.
  for (int32_t i = 0; i < count; ++i)
    if (Status s = SetValue(key, values[i]); s != 0) return s;
  return 0;
}

// The context that WriteList expects behind its void pointer. Passing another type with that
// writer would be misread without a compile error.
struct ValueList {
  const Value* values;
  int32_t count;
};
Status WriteList(RegistryKey key, const void* context) {
  const auto* list = static_cast<const ValueList*>(context);
  return WriteValues(key, list->values, list->count);
}

// Writes the item under the parent key.  A re-edit under another name renames the old key
// first (nothing nested is lost, an existing item is never replaced); any later failure
// renames it back.  A new item never takes an existing key.  Posts the change on success.
Status PutItem(HostFrame* window, const char* leaf, int32_t leafLength, RegistryKey parent, const char* oldName,
               int32_t oldLength, const char* name, int32_t length, msg::MessageId exists, ItemWriter write,
               const void* context) {
  SessionHandle session = Session();
  // An old name that is null or empty makes this a new item, for which an existing key is a
  // refusal rather than the key to update.
  const bool reEdit = oldName && oldLength > 0;
  // Set only once the rename has succeeded, so that the undo in fail never tries to reverse a
  // rename that did not happen.
  bool renamed = false;
  // Needs no undo: it is reached when the rename itself was refused or when the item is new, and
  // in both cases nothing has been renamed.
  auto existsBox = [&] {
    MessageBoxCatalog(window, exists.set, exists.number, 1, msg::QuestionTitle.number, BoxIconStop);
    return StatusFailed;
  };
  auto fail = [&](Status s) {
    // The undo swaps the two names of the first rename. It runs before the message box, so the old
    // name is back while the user reads the error.
    if (renamed) HostRegistryRenameKey(session, parent, name, length, oldName, oldLength, 1, 0);
    MessageBoxStatus(window, s);
    return s;
  };
  // Names that differ only in case count as the same: going from "Tools" to "TOOLS" skips the
  // rename and continues with the create call below.
  if (reEdit && !EqualIgnoreCase(name, length, oldName, oldLength)) {
    const Status s = HostRegistryRenameKey(session, parent, oldName, oldLength, name, length, 1, 0);
    if (StatusIs(s, StatusTargetExists)) return existsBox();
    if (s != 0) return fail(s);
    renamed = true;
  }
  OpenKey key(session);
  double disposition = 0;
  // Serves both cases: it makes the key of a new item and opens the key of a re-edited one. The
  // disposition tells which happened, and only a new item objects to a key that existed.
  Status s = HostRegistryCreateKey(session, parent, name, length, key.out(), &disposition, 0);
  if (s == 0 && key && !reEdit && disposition == RegistryKeyExisted) return existsBox();
  if (s != 0 || !key) return fail(s != 0 ? s : StatusFailed);
  s = write(key.get(), context);
  // Closed before a failure renames the old item back.
  key.Close();
  if (s != 0) return fail(s);
  const InterestRecord header{{FavoriteEventMask, FavoriteSubkindItem, FavoriteFlagAdded}};
  // Posted only after all the values are written, so a window that reads the item again on this
  // event finds it complete.
  HostEventPost(session, &header, leaf, leafLength);
  return 0;
}

// A text given by a caller as the field's first value: copied with its length when it fits.
int32_t Preset(char* field, const char* text, int32_t length) {
  // Returns -1 for a null, empty or overlong text, which tells the caller to use its default.
  // Nothing is truncated: 256 characters are accepted whole with the NUL at index 256, and 257 are
  // refused.
  if (!text || length <= 0 || length > kFieldCapacity) return -1;
  std::memcpy(field, text, static_cast<size_t>(length));
  field[length] = '\0';
  return length;
}

struct CommandValues {
  const char* command;
  int32_t length;
};
// Unlike the fixed table behind WriteList, the icon depends on what the key already holds, so this
// item has a writer of its own.
Status WriteCommand(RegistryKey key, const void* context) {
  const auto* c = static_cast<const CommandValues*>(context);
  const Value values[] = {{"Type", "Command", 7}, {"Command", c->command, c->length}};
  if (Status s = WriteValues(key, values, 2); s != 0) return s;
  // An icon the user chose stays.
  char icon[TextBufferSize];
  int32_t type = 0, length = TextBufferSize;
  // A successful query means an icon is stored, and the function leaves it alone. Any other status
  // leads to the default icon being written.
  if (HostRegistryQueryValue(Session(), key, "Icon", 4, &type, icon, &length, RegistryReadFlags, 0) == 0) return 0;
  return SetValue(key, {"Icon", kCommandIcon, 2});
}

}  // namespace

// Prompts until the name is valid and unassigned, or the prompt returns nonzero. The name and path
// buffers live outside the loop, so each new prompt starts from what was last entered or
// corrected.
Status ExplorerNewFileref(ControlHandle* control, NodeData*) {
  SessionHandle session = Session();
  CallbackHandle browse = nullptr;
  MakeCallback(&BrowseFileButton, &browse, session);
  ControlAttribute w = AttrQuery(attr::NodeListWindow, AttrPointer);
  // Without a control, or when the attribute cannot be read, window is null and the prompts are
  // still made.
  auto* window = control && ControlGetAttributes(control, &w, 1) == 0 ? static_cast<HostFrame*>(AttrValuePointer(w))
                                                                     : nullptr;
  char title[TextBufferSize], label1[TextBufferSize], label2[TextBufferSize], text[TextBufferSize];
  Text0(title, msg::NewFilerefTitle);
  const int32_t label1Length = Text0(label1, msg::NewFilerefNameLabel);
  const int32_t label2Length = Text0(label2, msg::NewFilerefPathLabel);
  // One more than the field for the '_' a leading digit gets.
  char name[FilerefNameLength + 2] = {};
  int32_t nameLength = MessageText(name, FilerefNameLength, msg::NewFilerefDefaultName);
  char path[PathTextSize + 1] = {};
  int32_t pathLength = 0;
  // May be null; the test for a leading digit is then skipped and the name goes on unchanged.
  const uint16_t* classes = Context()->charClassTable;
  for (;;) {
    uint32_t changed = 0;
    if (PromptBox(window, title, static_cast<int32_t>(std::strlen(title)), label1, label1Length, name, &nameLength,
                  FilerefNameLength, label2, label2Length, path, &pathLength, PathTextSize, 1, &changed,
                  browse) != 0) {
      ReleaseCallbacks({&browse});
      return StatusFailed;
    }
    // Both lengths come back from the prompt and are used below as an index and as copy sizes, so
    // they are first forced into the range of their buffers.
    nameLength = std::clamp(nameLength, 0, FilerefNameLength);
    pathLength = std::clamp(pathLength, 0, PathTextSize);
    // A leading digit gets an underscore in front: "9files" becomes "_9files", and is compared
    // below as "_9FILES " in eight bytes. A name of eight characters grows to nine, which the
    // ten-byte buffer holds along with its NUL.
    if (nameLength > 0 && classes && (classes[static_cast<unsigned char>(name[0])] & CharClassDigit)) {
      std::memmove(name + 1, name, static_cast<size_t>(nameLength));
      name[0] = '_';
      ++nameLength;
    }
    name[nameLength] = '\0';
    char entered[FilerefNameLength], field[FilerefNameLength];
    CopyBlankPadded(name, std::min(nameLength, FilerefNameLength), entered, FilerefNameLength);
    UpcaseInPlace(entered, FilerefNameLength);
    // The field starts as a copy of the entered name, so a call that leaves it untouched counts as
    // a name that needed no correction.
    std::memcpy(field, entered, FilerefNameLength);
    HostMakeValidName(kValidNameKind, entered, FilerefNameLength, field, FilerefNameLength);
    // Any difference means the name had to be corrected. The message shows what was typed, and the
    // corrected name becomes the next prompt's value, so it is not assigned until the user
    // confirms it.
    if (std::memcmp(field, entered, FilerefNameLength) != 0) {
      const int32_t n = MessageText(text, TextBufferSize - 1, msg::FilerefNameChanged, ins::Text(name, nameLength));
      text[n] = '\0';
      MessageBoxText(window, text, BoxIconStop, "");
      nameLength = static_cast<int32_t>(TrimmedLength(field, FilerefNameLength));
      std::memcpy(name, field, static_cast<size_t>(nameLength));
      continue;
    }
    // A fileref that is found (status 0) is already assigned and is refused, as is a lone
    // underscore whether assigned or not. The typed name stays in the prompt for editing.
    if (std::memcmp(field, kLoneUnderscore, FilerefNameLength) == 0 || HostFindFileref(field, session) == 0) {
      const int32_t n = MessageText(text, TextBufferSize - 1, msg::FilerefTaken, ins::Field(field, FilerefNameLength));
      text[n] = '\0';
      MessageBoxText(window, text, BoxIconStop, "");
      continue;
    }
    // The browse button belongs to the prompt, which is finished here. The failure exit above
    // releases the callback too, so both ways out of the loop give it back once.
    ReleaseCallbacks({&browse});
    const Status s = HostAssignFileref(field, session, kNoEngine, path, pathLength, 0);
    // A failed assignment is reported and returned; it does not bring the prompt back.
    if (s != 0) MessageBoxStatus(window, s);
    return s;
  }
}

// Asks for a name only, since the values of a folder item are fixed. The registry is not touched
// until PutItem, so leaving the prompt changes nothing.
Status ExplorerNewFolderItem(HostFrame* window, const char* leaf, int32_t leafLength, uint32_t parentKey,
                             const char* oldName, int32_t oldLength) {
  char title[TextBufferSize], prompt[TextBufferSize];
  Text0(title, oldName ? msg::EditFolderTitle : msg::NewFolderTitle);
  const int32_t promptLength = Text0(prompt, msg::FolderNamePrompt);
  char name[kFieldCapacity + 1] = {};
  int32_t length = Preset(name, oldName, oldLength);
  // Taken for a new item, and also when the old name was too long for the field.
  if (length < 0) length = MessageText(name, kFieldCapacity, msg::FolderDefaultName);
  for (;;) {
    if (PromptBoxDialog(window, title, 0, prompt, promptLength, name, &length, kFieldCapacity) != 0)
      return StatusFailed;
    length = std::clamp(length, 0, kFieldCapacity);
    if (ValidItemName(name, length)) break;
    RefuseName(window);
  }
  static const Value kValues[] = {
      {"Type", "Folder", 6}, {"Open", kFolderIcon, 3}, {"Icon", kFolderIcon, 3}, {"Closed", kFolderIcon, 3}};
  // The count has to match the table above: one type and three icon values.
  const ValueList list{kValues, 4};
  return PutItem(window, leaf, leafLength, parentKey, oldName, oldLength, name, length, msg::FolderItemExists,
                 &WriteList, &list);
}

// Only the name is validated, because it becomes a key. The command text is stored as entered, and
// may be empty.
Status ExplorerNewCommandItem(HostFrame* window, const char* leaf, int32_t leafLength, uint32_t parentKey,
                              const char* oldName, int32_t oldLength, const char* oldCommand,
                              int32_t oldCommandLength) {
  char title[TextBufferSize], label1[TextBufferSize], label2[TextBufferSize];
  Text0(title, oldName ? msg::EditCommandTitle : msg::NewCommandTitle);
  const int32_t label1Length = Text0(label1, msg::CommandNameLabel);
  const int32_t label2Length = Text0(label2, msg::CommandTextLabel);
  char name[kFieldCapacity + 1] = {}, command[kFieldCapacity + 1] = {};
  int32_t nameLength = Preset(name, oldName, oldLength);
  if (nameLength < 0) nameLength = MessageText(name, kFieldCapacity, msg::CommandDefaultName);
  int32_t commandLength = Preset(command, oldCommand, oldCommandLength);
  if (commandLength < 0) commandLength = MessageText(command, kFieldCapacity, msg::CommandDefaultText);
  for (;;) {
    uint32_t changed = 0;
    if (PromptBox(window, title, static_cast<int32_t>(std::strlen(title)), label1, label1Length, name, &nameLength,
                  kFieldCapacity, label2, label2Length, command, &commandLength, kFieldCapacity, 1, &changed,
                  nullptr) != 0)
      return StatusFailed;
    nameLength = std::clamp(nameLength, 0, kFieldCapacity);
    commandLength = std::clamp(commandLength, 0, kFieldCapacity);
    if (ValidItemName(name, nameLength)) break;
    RefuseName(window);
  }
  // Points into the local command buffer; this works because PutItem calls the writer before it
  // returns.
  const CommandValues values{command, commandLength};
  return PutItem(window, leaf, leafLength, parentKey, oldName, oldLength, name, nameLength, msg::CommandExists,
                 &WriteCommand, &values);
}

// The type selects the browse button and the values stored: 0 for a file, 1 for a member, 2 for an
// entry. Any other type still prompts, with an empty title and no browse callback, and then
// returns StatusFailed.
Status ExplorerNewPointerItem(HostFrame* window, const char* leaf, int32_t leafLength, uint32_t parentKey,
                              int32_t type, const char* oldName, int32_t oldLength, const char* oldTarget,
                              int32_t oldTargetLength) {
  SessionHandle session = Session();
  char title[TextBufferSize] = {}, label1[TextBufferSize], label2[TextBufferSize];
  const int32_t label1Length = Text0(label1, msg::PointerNameLabel);
  const int32_t label2Length = Text0(label2, msg::PointerTargetLabel);
  char name[kFieldCapacity + 1] = {}, target[kFieldCapacity + 1] = {};
  int32_t nameLength = Preset(name, oldName, oldLength);
  if (nameLength < 0) {
    nameLength = MessageText(name, kFieldCapacity, msg::NewCatalogName);
    // Only the default name is lower-cased; the name of an item being re-edited keeps its
    // spelling.
    HostLowerCase(name, nameLength);
  }
  // There is no default target, so the -1 that Preset returns becomes length 0 and the field
  // starts empty.
  int32_t targetLength = std::max(Preset(target, oldTarget, oldTargetLength), 0);
  CallbackHandle browse = nullptr;
  switch (type) {
    case 0:
      Text0(title, msg::FilePointerTitle);
      MakeCallback(&BrowseFileButton, &browse, session);
      break;
    case 1:
      Text0(title, msg::MemberPointerTitle);
      MakeCallback(&BrowseMemberButton, &browse, session);
      break;
    case 2:
      Text0(title, msg::EntryPointerTitle);
      MakeCallback(&BrowseEntryButton, &browse, session);
      break;
    default: break;
  }
  for (;;) {
    uint32_t changed = 0;
    if (PromptBox(window, title, static_cast<int32_t>(std::strlen(title)), label1, label1Length, name, &nameLength,
                  kFieldCapacity, label2, label2Length, target, &targetLength, kFieldCapacity, 1, &changed,
                  browse) != 0) {
      ReleaseCallbacks({&browse});
      return StatusFailed;
    }
    nameLength = std::clamp(nameLength, 0, kFieldCapacity);
    targetLength = std::clamp(targetLength, 0, kFieldCapacity);
    if (ValidItemName(name, nameLength)) break;
    RefuseName(window);
  }
  ReleaseCallbacks({&browse});

  // Room for the type and up to four parts. An entry fills all five, a member uses four and a file
  // three.
  Value values[1 + kPartCount];
  int32_t count = 0;
  values[count++] = {"Type", "Pointer", 7};
  CountedName parts[kPartCount] = {};
  // Declared outside the branches, because values keeps a pointer to it until PutItem has written
  // the list.
  char fileType[TypeLength];
  if (type == 1 || type == 2) {
    const int32_t wanted = type == 1 ? 3 : 4;
    int32_t found = 0;
    // The number of parts must match exactly: a member target with two parts or an entry target
    // with three is refused. The prompt is already closed by then, so the user has to start again.
    if (HostSplitName(kSplitKind, target, targetLength, &found, wanted, parts) != 0 || found != wanted) {
      MessageBoxCatalog(window, msg::PointerTargetParts.set, msg::PointerTargetParts.number, 1,
                        msg::QuestionTitle.number, BoxIconStop);
      return StatusFailed;
    }
    static const char* const kMemberNames[] = {"Library", "Member", "MemType"};
    static const char* const kEntryNames[] = {"Library", "Member", "Entry", "EntType"};
    // Each part is paired with the value name at the same index. Its length is held to 0 through
    // 32, so a part of 40 characters is stored as its first 32.
    for (int32_t i = 0; i < wanted; ++i)
      values[count++] = {type == 1 ? kMemberNames[i] : kEntryNames[i], parts[i].text,
                         std::clamp<int32_t>(parts[i].length, 0, 32)};
  } else if (type == 0) {
    HostFileTypeIcon(target, targetLength, fileType);
    values[count++] = {"File", target, targetLength};
    // The type comes back as a fixed-width field, so its trailing blanks are left out of the
    // stored value.
    values[count++] = {"FileType", fileType, static_cast<int32_t>(TrimmedLength(fileType, TypeLength))};
  } else {
    // No pointer of that type exists: nothing is written and nothing announced.
    return StatusFailed;
  }
  const ValueList list{values, count};
  return PutItem(window, leaf, leafLength, parentKey, oldName, oldLength, name, nameLength, msg::PointerExists,
                 &WriteList, &list);
}

}  // namespace zolzu2
