// The property entries of libraries, file references and catalog entries: each decides
// between the styles first.  With style V9 it queues its DMPROPSHEET command; otherwise
// the library and fileref entries run a classic property dialog.  The catalog-entry
// dialog is not built yet and answers StatusNotSupported.
#include <cstring>

#include "host/files.h"
#include "host/library.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "module/prop_sheet_style.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/classic_dialog.h"
#include "properties/prop_sheet_commands.h"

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
  ControlAttribute ask[] = {AttrStr(0, info.path, info.pathLength), AttrInt(1, 0)};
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
    if (SheetOfItsOwn(fileref)) return StatusNotSupported;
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

Status PropSheetCatalogEntry(HostFrame* window, const char* libref, const void* catalog, const void* entry,
                             const char* type) {
  if (!libref || !catalog || !entry || !type) return StatusFailed;
  if (!QueuedStyle()) return StatusNotSupported;
  char command[PropSheetCommandMax + 1];
  return QueueSheetCommand(window, command,
                           EntrySheetCommand(libref, *static_cast<const CountedName*>(catalog),
                                             *static_cast<const CountedName*>(entry), type, command, sizeof command));
}

}  // namespace zolzu2
