// Library definitions kept in the registry, the type and icon of a host file from its
// name, and calls handed on to the printing module.
#include <algorithm>
#include <cstring>

#include "host/messages.h"
#include "host/registry.h"
#include "host/siblings.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/library_definitions.h"
#include "module/routines.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kKeyPrefixCapacity = 128;
constexpr int32_t kValueFieldLength = 8;  // LIBRARY and ENGINE are blank-padded fields

struct DefinitionValue {
  const char* name;
  int32_t nameLength;
  const char* data;
  int32_t length;
};

int32_t IconOf(const char* type8) { return HostLookupFileTypeIcon(type8, 0); }

}  // namespace

Status WriteLibraryDefinition(const char* libref, int32_t librefLength, const char* engine, int32_t engineLength,
                              const char* path, int32_t pathLength, const char* options, int32_t optionsLength,
                              int32_t flag) {
  // The libref becomes the last name of a registry key: it may neither reach another key
  // nor be cut to fit.
  if (librefLength > LibrefLength || !RegistryKeyNameAllowed(libref, librefLength) || engineLength < 0 || pathLength < 0 ||
      optionsLength < 0 || (engineLength > 0 && !engine) || (pathLength > 0 && !path) ||
      (optionsLength > 0 && !options))
    return StatusRegistryInvalid;

  char key[kKeyPrefixCapacity + LibrefLength];
  const msg::MessageId prefix = flag ? msg::LibraryDefinitionKeyAlt : msg::LibraryDefinitionKey;
  const int32_t prefixLength = MessageText(key, kKeyPrefixCapacity, prefix.set, prefix.number);
  std::memcpy(key + prefixLength, libref, static_cast<size_t>(librefLength));
  const int32_t keyLength = prefixLength + librefLength;
  HostUpperCase(key, keyLength);

  OpenKey handle;
  double disposition = 0;
  if (Status s = HostRegistryCreateKey(Session(), RegistryRootMerged, key, keyLength, handle.out(), &disposition, 0))
    return s;
  // Success without a key has stored nothing: the caller must not take it as kept.
  if (!handle) return StatusFailed;

  char librefField[kValueFieldLength], engineField[kValueFieldLength];
  CopyBlankPadded(libref, librefLength, librefField, kValueFieldLength);
  CopyBlankPadded(engine ? engine : "", engineLength, engineField, kValueFieldLength);
  const DefinitionValue values[] = {
      {"LIBRARY", 7, librefField, kValueFieldLength},
      {"ENGINE", 6, engineField, kValueFieldLength},
      {"PATH", 4, path ? path : "", pathLength},
      {"OPTIONS", 7, options ? options : "", optionsLength},
  };
  Status result = 0;
  for (const DefinitionValue& v : values) {
    result = HostRegistrySetValue(Session(), handle.get(), v.name, v.nameLength, RegistryString, v.data, v.length, 0);
    if (result != 0) break;
  }
  return result;
}

// The libref without its trailing blanks, upper-cased, in `out`; false when that is no
// libref: empty, longer than a libref, or holding what would reach another key.
bool LibrefKeyName(const char* name, int32_t length, char* out, int32_t* outLength) {
  if (!name || length < 0) return false;
  const int32_t n = static_cast<int32_t>(TrimmedLength(name, length));
  if (n < 1 || n > LibrefLength || !RegistryKeyNameAllowed(name, n)) return false;
  std::memcpy(out, name, static_cast<size_t>(n));
  UpcaseInPlace(out, n);
  *outLength = n;
  return true;
}

int32_t LibraryDefinitionExists(const char* name, int32_t length) {
  char libref[LibrefLength];
  int32_t n = 0;
  if (!LibrefKeyName(name, length, libref, &n)) return 0;
  char key[kKeyPrefixCapacity + LibrefLength];
  const int32_t prefixLength = MessageText(key, kKeyPrefixCapacity, msg::LibraryDefinitionKey);
  std::memcpy(key + prefixLength, libref, static_cast<size_t>(n));
  HostUpperCase(key, prefixLength + n);
  OpenKey handle;
  return HostRegistryOpenKey(Session(), RegistryRootMerged, key, prefixLength + n, handle.out()) == 0 ? 1 : 0;
}

Status DeleteLibraryDefinition(const char* name, int32_t length) {
  // The name is a key's last name, never another key's path (an empty one would name
  // the parent).
  char libref[LibrefLength];
  int32_t n = 0;
  if (!LibrefKeyName(name, length, libref, &n)) return StatusRegistryInvalid;
  Status s = StatusKeyNotFound;
  for (const msg::MessageId prefix : {msg::LibraryDefinitionKey, msg::LibraryDefinitionKeyAlt}) {
    char parent[kKeyPrefixCapacity];
    // The definition's parent: the text less its separator.
    const int32_t parentLength = MessageText(parent, kKeyPrefixCapacity, prefix) - 1;
    if (parentLength <= 0) return StatusKeyNotFound;
    OpenKey key;
    if (Status opened = HostRegistryOpenKey(Session(), RegistryRootMerged, parent, parentLength, key.out()))
      return StatusIs(opened, StatusKeyNotFound) ? 0 : opened;
    s = HostRegistryDeleteKey(Session(), key.get(), libref, n, 0);
    key.Close();
    if (s == 0) return 0;
    if (!StatusIs(s, StatusKeyNotFound)) {
      const Insert inserts[] = {ins::Int(n), ins::Text(libref, n)};
      HostSetStatusInserts(inserts, 2);
      return s;
    }
  }
  return s;
}

Status ClearLibrary(const char* libref8) {
  // The definition is what brings the library back next session: it goes only with the
  // library, never while the host keeps it assigned.
  if (Status s = HostLibraryDeassign(Session(), libref8)) return s;
  DeleteLibraryDefinition(libref8, static_cast<int32_t>(TrimmedLength(libref8, LibrefLength)));
  return 0;
}

const char* FileTypeOfName(const char* last, int32_t length, char* type) {
  int32_t dot = length - 1;
  while (dot >= 0 && last[dot] != '.') --dot;
  if (dot < 0) {
    std::memcpy(type, FileTypeBlank, TypeLength);
    return FileTypeUnknown;
  }
  if (last[0] == '.') {
    std::memcpy(type, FileTypeDot, TypeLength);
  } else {
    CopyBlankPadded(last + dot + 1, std::min(length - dot - 1, TypeLength), type, TypeLength);
    UpcaseInPlace(type, TypeLength);
  }
  return type;
}

int32_t HostFileTypeIcon(const char* name, int32_t length, char* type) {
  char unwanted[TypeLength];
  if (!type) type = unwanted;  // a caller that asks for the icon only
  if (!name || length <= 0) return IconOf(FileTypeUnknown);
  // Only the last component is needed; one the host cannot split is taken as no name.
  char last[PathTextSize];
  int32_t lastLength = sizeof last;
  if (HostSplitPath(last, &lastLength, name, length, nullptr, nullptr) != 0 || lastLength <= 0)
    return IconOf(FileTypeUnknown);
  char found[TypeLength];
  const char* shown = FileTypeOfName(last, lastLength, found);
  std::memcpy(type, found, TypeLength);
  return IconOf(shown == found ? type : shown);
}

Status ForwardToPrintModule9(void* argument) {
  if (host::LoadSibling<host::sib::module::ZOLZPRNT>() < 0) return StatusFailed;
  return ZOLZPRNTEntryForSlot79(argument);
}

Status ForwardToPrintModule10(void* argument) {
  if (host::LoadSibling<host::sib::module::ZOLZPRNT>() < 0) return StatusFailed;
  return ZOLZPRNTEntryForSlot80(argument);
}

}  // namespace zolzu2
