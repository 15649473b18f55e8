// The property entries of libraries, file references and catalog entries: each decides
// between the styles first.  With style V9 it queues its DMPROPSHEET command; otherwise
// it runs a classic property dialog.
#include <algorithm>
#include <cstring>

#include "host/sheet_messages.h"
#include "host/files.h"
#include "host/library.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "module/member_requests.h"
#include "module/pool_memory.h"
#include "module/prop_sheet_style.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/classic_dialog.h"
#include "properties/prop_sheet_commands.h"
#include "properties/tabbed_sheet.h"

namespace zolzu2 {

namespace {

bool QueuedStyle() {
  char style[StyleLength];
  GetPropSheetStyle(style);
  return QueuedSheetStyle(style, false);
}

// Names that begin so are shown by the Fileref Property Sheet of this module.
bool SheetOfItsOwn(const char* fileref8) { return fileref8[0] == '#' || fileref8[0] == '$'; }

constexpr uint32_t kDefaultFileIcon = 3;
// "libref.catalog.entry.type" with the fields' blanks: 8 + 32 + 32 + 8 and three dots.
constexpr int32_t kEntryTitleCapacity = 83;
constexpr char kLibraryType[] = "LIBRARY ";

ControlAttribute NameAttribute(const char* name8) {
  ControlAttribute a = AttrStr(prop::Libref, name8, TrimmedLength(name8, LibrefLength));
  a.valueType = AttrTextAlt;
  return a;
}

// The name as a title shows it: a capital, then lower case, without the trailing blanks.
Insert ShownName(const char* upper8, char* shown8) {
  std::memcpy(shown8, upper8, LibrefLength);
  HostLowerCaseTail(shown8, LibrefLength);
  return ins::Text(shown8, TrimmedLength(shown8, LibrefLength));
}

// The icon of the host file: its own, else its type's.
uint32_t FileIcon(const FileInfoRecord& info) {
  ControlAttribute ask[] = {AttrStr(FileIconPath, info.path, info.pathLength), AttrInt(FileIconAnswer, 0)};
  ask[0].valueType = AttrTextAlt;
  if (HostQueryFileIcon(ask, 2) == 0) return static_cast<uint32_t>(ask[1].value);
  return static_cast<uint32_t>(HostFileTypeIcon(info.path, info.pathLength, nullptr));
}

}  // namespace

Status PropSheetLibrary(HostFrame* window, const char* libref) {
  if (!libref) return StatusFailed;
  if (QueuedStyle()) {
    char command[PropSheetCommandMax + 1];
    return QueueSheetCommand(window, command, LibrarySheetCommand(libref, command, sizeof command));
  }
  LibraryInfo info{};
  std::memcpy(info.libref, libref, LibrefLength);
  UpcaseInPlace(info.libref, LibrefLength);
  if (const Status s = HostLibraryCheck(Session(), &info); s != 0) {
    MessageBoxStatus(window, s);
    HostSetBusy(8, 0);
    return StatusFailed;
  }
  char shown[LibrefLength];
  const ControlAttribute names[] = {NameAttribute(info.libref)};
  return ClassicPropertyDialog({.kind = &kLibraryDialog,
                                .parent = window,
                                .titleInsert = ShownName(info.libref, shown),
                                .icon = static_cast<uint32_t>(HostLookupMemberTypeIcon(kLibraryType, 0)),
                                .pageNames = names});
}

Status PropSheetFileref(HostFrame* window, const char* fileref) {
  if (!fileref) return StatusFailed;
  if (QueuedStyle()) {
    if (SheetOfItsOwn(fileref)) {
      // The sheet re-cases the name it shows; the caller's stays as given.
      char name[FilerefNameLength];
      std::memcpy(name, fileref, sizeof name);
      const bool blocked = window && HostModalBlock(window) == 0;
      const Status s = FilerefPropertySheet(name);
      if (blocked) HostModalUnblock(window);
      return s;
    }
    char command[PropSheetCommandMax + 1];
    return QueueSheetCommand(window, command, FilerefSheetCommand(fileref, command, sizeof command));
  }
  char name[FilerefNameLength];
  std::memcpy(name, fileref, sizeof name);
  UpcaseInPlace(name, sizeof name);
  FileInfoRecord info{};
  const bool known = HostFileInfo(0, name, Session(), FileInfoAll, 0, &info) == 0;
  char shown[FilerefNameLength];
  Insert title = ShownName(name, shown);
  char file[PathTextSize];
  int32_t fileLength = sizeof file;
  const bool disk = known && std::memcmp(info.engine, FilerefEngineDisk, 4) == 0;
  if (disk && !(info.attributes & FileAttributeOwnName) && info.path &&
      HostSplitPath(file, &fileLength, info.path, info.pathLength, nullptr, nullptr) == 0 && fileLength > 0)
    title = ins::Text(file, fileLength);
  const uint32_t icon = known && info.path && info.pathLength > 0 ? FileIcon(info) : kDefaultFileIcon;
  const ControlAttribute names[] = {NameAttribute(name)};
  return ClassicPropertyDialog(
      {.kind = &kFilerefDialog, .parent = window, .titleInsert = title, .icon = icon, .pageNames = names});
}

Status PropSheetCatalogEntry(HostFrame* window, const char* libref, const CountedName* catalog,
                             const CountedName* entry, const char* type) {
  if (!libref || !catalog || !entry || !type) return StatusFailed;
  const CountedName& catalogName = *catalog;
  const CountedName& entryName = *entry;
  if (QueuedStyle()) {
    char command[PropSheetCommandMax + 1];
    return QueueSheetCommand(window, command, EntrySheetCommand(libref, catalogName, entryName, type, command, sizeof command));
  }
  // A name the host could not read back is refused, never cut.
  if (catalogName.length < 0 || catalogName.length > NameLength || entryName.length < 0 ||
      entryName.length > NameLength)
    return StatusFailed;
  LibraryItemRef item{};
  std::memcpy(item.libref, libref, LibrefLength);
  UpcaseInPlace(item.libref, LibrefLength);
  // Past its length a counted name holds nothing of the name: blanks there, as the
  // title's fields show them.
  item.nameLength = catalogName.length;
  CopyBlankPadded(catalogName.text, catalogName.length, item.name, NameLength);
  item.entryLength = entryName.length;
  CopyBlankPadded(entryName.text, entryName.length, item.entryName, NameLength);
  std::memcpy(item.type, type, TypeLength);

  LibraryInfo info{};
  std::memcpy(info.libref, item.libref, LibrefLength);
  if (HostLibraryCheck(Session(), &info) != 0) {
    MessageBoxCatalog(window, msg::LibraryNotAssigned.set, msg::LibraryNotAssigned.number, 1, msg::LibraryNotAssignedTitle.number,
                      BoxIconStop);
    HostSetBusy(8, 0);
    return StatusFailed;
  }

  // The title shows the names as names read: a capital, then lower case.
  LibraryItemRef shown = item;
  HostLowerCaseTail(shown.libref, LibrefLength);
  HostLowerCaseTail(shown.type, TypeLength);
  // A catalog whose library keeps case is shown as it is: lowered, it could read as its twin.
  if (shown.nameLength > 0 && !KeepsNameCase(item.libref)) HostLowerCase(shown.name, shown.nameLength);
  if (shown.entryLength > 0) HostLowerCase(shown.entryName, shown.entryLength);
  MemoryPool* pool = (window && window->owner ? window->owner : &Session()->owner)->pool;
  auto* title = static_cast<char*>(AllocatorAlloc(pool, kEntryTitleCapacity, PoolFlagsRecord));
  if (!title) return StatusFailed;
  const Insert parts[] = {ins::Field(shown.libref, LibrefLength), ins::Field(shown.name, NameLength),
                          ins::Field(shown.entryName, NameLength), ins::Field(shown.type, TypeLength)};
  const int32_t n = HostFormatText(title, kEntryTitleCapacity, "%8b.%32b.%32b.%8b", parts, 4);
  char insert[kEntryTitleCapacity];
  const int32_t titleLength = std::clamp(n, 0, kEntryTitleCapacity);
  std::memcpy(insert, title, static_cast<size_t>(titleLength));
  PoolFree(pool, title);

  ControlAttribute names[] = {AttrStr(prop::Libref, item.libref, TrimmedLength(item.libref, LibrefLength)),
                              AttrStr(prop::MemberName, item.name, item.nameLength),
                              AttrStr(prop::EntryName, item.entryName, item.entryLength),
                              AttrStr(prop::Type, item.type, TrimmedLength(item.type, TypeLength))};
  for (ControlAttribute& a : names) a.valueType = AttrTextAlt;
  return ClassicPropertyDialog({.kind = &kEntryDialog,
                                .parent = window,
                                .titleInsert = ins::Text(insert, titleLength),
                                .icon = static_cast<uint32_t>(HostLookupEntryTypeIcon(item.type, 0)),
                                .pageNames = names});
}

}  // namespace zolzu2
