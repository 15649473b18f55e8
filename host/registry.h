// The host registry as callers see it: key words, value types, access flags, attribute
// selectors and the registry's status words.
#pragma once
#include <cstdint>

#include "host/status.h"

// A key word: one of the three predefined keys, or a key that OpenKey or CreateKey
// handed out.  Predefined keys are never opened or closed.
using RegistryKey = uint32_t;
inline constexpr RegistryKey RegistryRootMerged = 0;  // user keys over system keys
inline constexpr RegistryKey RegistryRootSystem = 1;
inline constexpr RegistryKey RegistryRootUser = 16001;
inline constexpr char RegistrySystemLabel[] = "HKEY_SYSTEM_ROOT";
inline constexpr char RegistryUserLabel[] = "HKEY_USER_ROOT";

enum RegistryValueType : int32_t {
  RegistryBinary = 1,
  RegistryDouble = 2,    // 8 bytes, IEEE, little-endian
  RegistryString = 3,    // no terminator
  RegistryUnsigned = 4,  // 4 bytes, little-endian
  RegistrySigned = 5,    // 4 bytes, little-endian
  RegistryLink = 6,      // a key path as text; stored, never followed
};

// The unnamed value of a key.
inline constexpr char RegistryDefaultValue[] = "@";

// CreateKey's disposition.
inline constexpr double RegistryKeyCreated = 1.0;
inline constexpr double RegistryKeyExisted = 2.0;

// KeyFlags answers one of the first two; SetKeyFlags takes RegistrySetAccess plus one.
inline constexpr uint32_t RegistryReadOnly = 2;
inline constexpr uint32_t RegistryWritable = 4;
// Where HostRegistryFind looks.
inline constexpr int32_t RegistryFindKeys = 1, RegistryFindValueNames = 16, RegistryFindValueData = 32;
inline constexpr uint32_t RegistrySetAccess = 16;

// The flags word the module passes to its registry reads (values, key information and
// enumeration); some readers pass 0x100 beside it.
inline constexpr uint32_t RegistryReadFlags = 32;
inline constexpr uint32_t RegistryReadFlagsWide = 0x100 | RegistryReadFlags;

// QueryAttribute selectors: the key's path below its root, as stored; and two 32-bit
// words {16001 or 0, 1 or 0} naming the registries that hold the key or value.
inline constexpr int32_t RegistryAttributePath = 2;
inline constexpr int32_t RegistryAttributeLayers = 3;

// Names are 1 to 255 bytes; a key's whole path below its root at most 254, so that a
// 256-byte buffer with its terminator always holds one.
inline constexpr int32_t RegistryNameMax = 255;
inline constexpr int32_t RegistryPathMax = 254;

// Status words, compared after StatusCodeMask.  StatusKeyNotFound (0x8001b004) is in
// host/status.h.
inline constexpr Status StatusValueNotFound = static_cast<Status>(0x8001b005u);
inline constexpr Status StatusRegistryInvalid = static_cast<Status>(0x8001b006u);  // name, path, type, size
inline constexpr Status StatusRegistryBadKey = static_cast<Status>(0x8001b007u);   // key word not open
inline constexpr Status StatusValueTooLarge = static_cast<Status>(0x8001b008u);    // buffer too small
inline constexpr Status StatusRegistryReadOnly = static_cast<Status>(0x8001b009u);
inline constexpr Status StatusKeyHasSubkeys = static_cast<Status>(0x8001b00au);
inline constexpr Status StatusRegistryRefused = static_cast<Status>(0x8001b00bu);  // a root, or into itself
inline constexpr Status StatusNoMoreEntries = static_cast<Status>(0x8001b00cu);
// Another session held the registry's lock, or a path held (HostRegistryHold), past the
// host's wait; nothing was changed.
inline constexpr Status StatusRegistryBusy = static_cast<Status>(0x8001b00du);
// The registry-file module's compare: the registry does not hold what the file says.
inline constexpr Status StatusRegistryDiffers = static_cast<Status>(0x8001b00eu);
inline constexpr Status StatusTargetExists = static_cast<Status>(0x8001f89du);     // keep flag 1
