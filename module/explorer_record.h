// The session's Explorer state: one record, made zero-filled by its first user and hung on
// the display-manager state for every later one.  Zero means empty, off or none.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/files.h"
#include "host/records.h"

namespace zolzu2 {

inline constexpr int32_t kExplorerWindowSlots = 200;

// The member or catalog-entry selection that COPYSELS keeps for PASTESELS and DUMPSELS.
struct PasteBuffer {
  uint32_t kind;  // 2 members, 3 catalog entries; 1 libraries and 5 file references carry no items
  int32_t count;
  LibraryItemRef* items;
};
static_assert(sizeof(PasteBuffer) == 16);

struct ExplorerRecord {
  void* executiveFrames[kExplorerWindowSlots];  // slot n-1: frame of executive window n
  void* explorerFrames[kExplorerWindowSlots];   // slot n-1: frame of Explorer window n
  uint32_t uniqueCounter;                       // 0 reads as 4096
  PasteBuffer pasteBuffer;
  uint32_t explorerDebug;
  uint32_t executiveNumbers[kExplorerWindowSlots];  // element n-1 holds n once window n opened
  void* iconSelectorData;
  void* sourceRunHandles[2];  // LOG and OUTPUT entries of the SOURCE runner
  uint32_t activeExecutive;
  ListenerNode* listenerHead;
  const char* searchName;  // the name a find-item request looks for
  uint32_t searchNameLength;
  PathRecord* hostFileSelection;
  int32_t hostFileSelectionCount;
  CallbackHandle converterHandles[3];
  // Listener walks in progress, and whether a listener was removed during one.
  uint32_t listenerWalks;
  uint32_t listenerRemovedInWalk;
  // What the SOURCE runner's reader met: the lines it delivered since the program's
  // start, and the first line it could not read with the read's status (0: none).
  int32_t sourceRunLines;
  int32_t sourceRunFailedLine;
  Status sourceRunFailure;
  uint8_t reserved[268];
};
static_assert(sizeof(ExplorerRecord) == 4416);
static_assert(offsetof(ExplorerRecord, explorerFrames) == 1600);
static_assert(offsetof(ExplorerRecord, uniqueCounter) == 3200);
static_assert(offsetof(ExplorerRecord, pasteBuffer) == 3208);
static_assert(offsetof(ExplorerRecord, explorerDebug) == 3224);
static_assert(offsetof(ExplorerRecord, executiveNumbers) == 3228);
static_assert(offsetof(ExplorerRecord, iconSelectorData) == 4032);
static_assert(offsetof(ExplorerRecord, sourceRunHandles) == 4040);
static_assert(offsetof(ExplorerRecord, activeExecutive) == 4056);
static_assert(offsetof(ExplorerRecord, listenerHead) == 4064);
static_assert(offsetof(ExplorerRecord, searchName) == 4072 && offsetof(ExplorerRecord, searchNameLength) == 4080);
static_assert(offsetof(ExplorerRecord, hostFileSelection) == 4088);
static_assert(offsetof(ExplorerRecord, hostFileSelectionCount) == 4096);
static_assert(offsetof(ExplorerRecord, converterHandles) == 4104);
static_assert(offsetof(ExplorerRecord, listenerWalks) == 4128);

// The session's record, made on first use; null when the session pool cannot supply it,
// which its users report as a failure.
ExplorerRecord* ReachExplorerRecord();
// One zero-filled record from the given pool; null when the pool has none.
ExplorerRecord* ExplorerRecordAlloc(MemoryPool* pool);
// Gives back what the two selections hold (the paste buffer's items, the host-file
// paths and their texts) and empties them; for the end of a session.
void ReleaseExplorerSelections(ExplorerRecord* record);

}  // namespace zolzu2
