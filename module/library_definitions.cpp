// Library definitions kept in the registry, the type and icon of a host file from its
// name, and calls handed on to the printing module.
#include <algorithm>
#include <cstring>

#include "host/messages.h"
#include "host/registry.h"
#include "host/siblings.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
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
  if (!handle) return 0;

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

Status DeleteLibraryDefinition(const char* name, int32_t length) {
  // As for writing: the name is the key's last name, never another key's path.
  if (length > LibrefLength || !RegistryKeyNameAllowed(name, length)) return StatusRegistryInvalid;
  Status s = StatusKeyNotFound;
  for (const msg::MessageId prefix : {msg::LibraryDefinitionKey, msg::LibraryDefinitionKeyAlt}) {
    char key[kKeyPrefixCapacity + LibrefLength];
    const int32_t prefixLength = MessageText(key, kKeyPrefixCapacity, prefix.set, prefix.number);
    std::memcpy(key + prefixLength, name, static_cast<size_t>(length));
    const int32_t keyLength = prefixLength + length;
    HostUpperCase(key, keyLength);
    s = HostRegistryDeleteKey(Session(), RegistryRootMerged, key, keyLength, 0);
    if (!StatusIs(s, StatusKeyNotFound)) break;
  }
  return s;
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

  int32_t dot = lastLength - 1;
  while (dot >= 0 && last[dot] != '.') --dot;
  char found[TypeLength];
  if (dot < 0) {
    std::memcpy(type, FileTypeBlank, TypeLength);
    return IconOf(FileTypeUnknown);
  }
  if (last[0] == '.') {
    std::memcpy(found, FileTypeDot, TypeLength);
  } else {
    const int32_t n = std::min(lastLength - dot - 1, TypeLength);
    CopyBlankPadded(last + dot + 1, n, found, TypeLength);
    UpcaseInPlace(found, TypeLength);
  }
  std::memcpy(type, found, TypeLength);
  return IconOf(found);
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
