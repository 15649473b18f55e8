// A host file dropped on a library: its extension, looked up in the type table of the
// library's engine, makes it a DATA or a CATALOG member; the file is copied into the
// library's folder as routine 40 copies a file into a folder, and the views are told of
// the new path and the new member.  A file whose name the library would not list as a
// member is refused before anything is copied.
#include <cstring>

#include "explorer_ops/host_file_paths.h"
#include "host/library.h"
#include "host/registry.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kBaseTypes[] = "CORE\\EXPLORER\\CONFIGURATION\\TYPES\\BASE";
constexpr char kV6Types[] = "CORE\\EXPLORER\\CONFIGURATION\\TYPES\\V6BASE";
constexpr char kV6Engine[] = "V6";
constexpr uint32_t kEnumFlags = 0x4000 | RegistryReadFlags;
constexpr int32_t kKeyNameSize = 256;
constexpr char kCatalogKey[] = "CATALOG";
constexpr char kCatalogType[] = "CATALOG ";
constexpr char kDataType[] = "DATA    ";
// The member-added notice: a MemberRequest with the libref, name and type.
constexpr InterestRecord kMemberAdded{{4, 2, 1}};

// The first subkey of the table whose name is the file's 8-byte type; false when none
// is.  A name that only occurs in the type (ZOLDAT in ZOLDATX) would take in a file the
// library never lists as a member.  Enumerations that fail are reported and passed over.
bool FindTypeKey(SessionHandle session, RegistryKey table, int32_t subkeys, const char* type8, char* name,
                 int32_t* length) {
  for (int32_t i = 0; i < subkeys; ++i) {
    std::memset(name, ' ', kKeyNameSize);
    *length = kKeyNameSize - 1;
    if (Status s = HostRegistryEnumKey(session, table, i, name, length, kEnumFlags)) {
      HostReportReturnCode(0, s);
      continue;
    }
    if (*length < 0 || *length >= kKeyNameSize) continue;
    if (CompareBlankPadded(type8, TypeLength, name, *length) == 0) return true;
  }
  return false;
}

// The length of the file name's extension: what follows its last ".", 0 without one.
int32_t ExtensionLength(PathText fileName) {
  for (int32_t i = fileName.length - 1; i >= 0; --i) {
    if (fileName.text[i] == '.') return fileName.length - 1 - i;
    if (fileName.text[i] == '/') break;
  }
  return 0;
}

// CATALOG when the type key's first subkey is named exactly so, DATA otherwise.
const char* MemberTypeUnder(SessionHandle session, RegistryKey table, const char* name, int32_t length) {
  OpenKey type(session);
  if (HostRegistryOpenKey(session, table, name, length, type.out()) != 0 || !type) return kDataType;
  int32_t subkeys = 0;
  if (HostRegistryQueryKeyInfo(session, type.get(), &subkeys, nullptr, nullptr, nullptr, nullptr, RegistryReadFlags) !=
          0 ||
      subkeys < 1)
    return kDataType;
  char first[kKeyNameSize];
  int32_t n = kKeyNameSize - 1;
  if (HostRegistryEnumKey(session, type.get(), 0, first, &n, kEnumFlags) != 0) return kDataType;
  return n == sizeof kCatalogKey - 1 && HostCompareText(first, kCatalogKey, n) == 0 ? kCatalogType : kDataType;
}

// The member type of the file by the engine's table; null when the table has none for it
// or cannot be read.
const char* MemberTypeOfFile(const LibraryInfo& info, PathText source) {
  const bool v6 = std::memcmp(info.engine, kV6Engine, sizeof kV6Engine - 1) == 0;
  const char* tablePath = v6 ? kV6Types : kBaseTypes;
  const int32_t tableLength = v6 ? sizeof kV6Types - 1 : sizeof kBaseTypes - 1;
  SessionHandle session = Session();
  OpenKey table(session);
  int32_t subkeys = 0;
  if (HostRegistryOpenKey(session, RegistryRootMerged, tablePath, tableLength, table.out()) != 0 || !table ||
      HostRegistryQueryKeyInfo(session, table.get(), &subkeys, nullptr, nullptr, nullptr, nullptr,
                               RegistryReadFlags) != 0)
    return nullptr;
  // An extension longer than the type's field has no type of its own: cut, it would be
  // another's.
  if (ExtensionLength(source) > TypeLength) return nullptr;
  char type[TypeLength];
  HostFileTypeIcon(source.text, source.length, type);
  UpcaseInPlace(type, TypeLength);
  char name[kKeyNameSize];
  int32_t length = 0;
  if (!FindTypeKey(session, table.get(), subkeys, type, name, &length)) return nullptr;
  return MemberTypeUnder(session, table.get(), name, length);
}

// The member a file becomes: its name up to the first "." (the whole name without one).
// False when that is no member name of the type in the library, or when another "."
// follows: the library would list no such member.
bool MemberNameOfFile(const char* libref8, PathText fileName, const char* type8, int32_t* length) {
  const int32_t dot = FindByte(fileName.text, fileName.length, '.');
  *length = dot < 0 ? fileName.length : dot;
  if (dot >= 0 && FindByte(fileName.text + dot + 1, fileName.length - dot - 1, '.') >= 0) return false;
  if (*length < 1 || *length > NameLength) return false;
  MemberNameRequest check{};
  std::memcpy(check.libref, libref8, LibrefLength);
  std::memcpy(check.type, type8, TypeLength);
  check.name.length = static_cast<int16_t>(*length);
  CopyBlankPadded(fileName.text, *length, check.name.text, NameLength);
  return HostCheckMemberName(&check) == 0;
}

void PostMemberAdded(const char* libref8, PathText fileName, int32_t length, const char* type8) {
  MemberRequest added{};
  std::memcpy(added.libref, libref8, LibrefLength);
  added.nameLength = static_cast<int16_t>(length);
  std::memcpy(added.name, fileName.text, static_cast<size_t>(length));
  ApplyMessageCase(added.name, length);
  std::memcpy(added.type, type8, TypeLength);
  HostEventPost(Session(), &kMemberAdded, &added, sizeof added);
}

}  // namespace

Status DropHostFileIntoLibrary(PathRecord sourceRecord, const char* libref8, int32_t notify, HostFrame* window,
                               int32_t replaceMode) {
  if (libref8 == nullptr || window == nullptr) return StatusFailed;
  PathText source;
  if (Status s = PathOf(sourceRecord, &source)) return s;
  char libref[LibrefLength];
  std::memcpy(libref, libref8, LibrefLength);
  UpcaseInPlace(libref, LibrefLength);
  LibraryInfo info{};
  if (Status s = CheckLibrary(libref, &info)) return s;
  if ((info.flags & LibraryTakesNoMembers) != 0) {
    MessageBoxCatalog(window, msg::LibraryTakesNoFiles.set, msg::LibraryTakesNoFiles.number, 1,
                      msg::ExplorerBoxTitle.number, kStopStyle);
    return 1;
  }
  const char* type = MemberTypeOfFile(info, source);
  if (type == nullptr) {
    MessageBoxCatalog(window, msg::FileTypeNotMember.set, msg::FileTypeNotMember.number, 1,
                      msg::ExplorerBoxTitle.number, kStopStyle);
    return 1;
  }
  char split[PathTextSize];
  int32_t nameLength = PathTextSize;
  if (Status s = HostSplitPath(split, &nameLength, source.text, source.length, nullptr, nullptr)) return s;
  if (nameLength <= 0 || nameLength > kHostPathMax) return StatusPathInvalid;
  const auto folderLength = static_cast<int32_t>(info.pathLength);
  if (info.path == nullptr || folderLength <= 0 || folderLength > kHostPathMax) return StatusHostFileError;
  const PathText name{split, nameLength};
  int32_t memberLength = 0;
  if (!MemberNameOfFile(libref, name, type, &memberLength)) {
    PathBox(window, msg::FileNameNotMember, name, msg::ExplorerBoxTitle, kStopStyle);
    return 1;
  }
  if (Status s = CopyFileInto(source, PathText{info.path, folderLength}, name, notify, window, replaceMode)) return s;
  PostMemberAdded(libref8, name, memberLength, type);
  return 0;
}

}  // namespace zolzu2
