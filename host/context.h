// The record the host hands to mcn_main, and what hangs off it.
#pragma once
#include <cstdint>

#include "host/callbacks.h"
#include "host/records.h"

// One host module as the context knows it: its routine table and a used flag that
// every call through the table sets.
struct HostModuleSlot {
  const RoutineEntry* routines;
  int32_t count;
  int32_t used;
};

// Module numbers index the slot table after masking with 0xFFFF.
inline constexpr uint32_t HostModuleSlotCount = 0x10000;
constexpr uint32_t ModuleSlotIndex(uint32_t moduleId) { return moduleId & 0xFFFF; }

// The module's routine vector: four words that belong to the host, then the routines.
inline constexpr int32_t RoutineCount = 121;
struct RoutineVector {
  uint64_t hostWords[4];
  RoutineEntry entries[RoutineCount];
};
static_assert(sizeof(RoutineVector) == 32 + 121 * 8);

struct HostModuleToken;
using ModuleHandle = HostModuleToken*;

// The current session; a pointer to it is the session handle.
struct HostSession {
  HostOwner owner;  // first: the session's own owner word and pool
  int32_t number;
  int32_t reserved;
  void* directory;  // the directory object of folder listings
};
using SessionHandle = HostSession*;

// Display-manager state.
struct DmState {
  int32_t nationalLanguage;  // nonzero: national-language mode
  uint8_t doubleByte;        // nonzero: double-byte character set active
  uint8_t reserved[3];
  void* explorerRecord;      // the session's ExplorerRecord, made on first use
};

struct HostContext {
  HostModuleSlot* modules;  // HostModuleSlotCount entries
  HostSession* session;     // current session
  int32_t noSession;        // nonzero while there is no session
  int32_t reserved;
  HostSession* alternateSession;  // alternate session record, or null
  const uint8_t* upcaseTable;     // 256 entries
  const uint8_t* lowcaseTable;    // 256 entries
  const uint16_t* charClassTable; // 256 entries: bit 8 blank, bit 7 alphanumeric, bit 2 digit
  DmState* dm;
  HostOwner* owner;               // the host's own owner (control methods, converters)
};

inline constexpr uint16_t CharClassBlank = 1u << 8;
inline constexpr uint16_t CharClassAlnum = 1u << 7;
inline constexpr uint16_t CharClassDigit = 4;  // the bit value 4: a decimal digit
