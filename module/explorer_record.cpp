/*
 * Makes the Explorer record on first demand, hangs it on the display-manager state, and empties
 * its two selections without freeing the record itself.
 */
#include "module/explorer_record.h"

#include "module/host_calls.h"
#include "module/pool_memory.h"

namespace zolzu2 {

ExplorerRecord* ExplorerRecordAlloc(MemoryPool* pool) {
  return static_cast<ExplorerRecord*>(AllocatorAlloc(pool, sizeof(ExplorerRecord), PoolFlagsRecord));
}

void ReleaseExplorerSelections(ExplorerRecord* record) {
  if (record == nullptr) return;
  if (record->pasteBuffer.items != nullptr) HostFree(record->pasteBuffer.items);
  record->pasteBuffer = PasteBuffer{};
  if (record->hostFileSelection != nullptr) {
    // The texts go first, because their pointers live in the array freed next.
    for (int32_t i = 0; i < record->hostFileSelectionCount; ++i)
      if (record->hostFileSelection[i].text != nullptr) HostFree(const_cast<char*>(record->hostFileSelection[i].text));
    HostFree(record->hostFileSelection);
  }
  // Null and 0 make a second call find nothing to free.
  record->hostFileSelection = nullptr;
  record->hostFileSelectionCount = 0;
}

ExplorerRecord* ReachExplorerRecord() {
  DmState* dm = Context()->dm;
  // A failed allocation leaves the field null, so the next call tries again.
  if (dm->explorerRecord == nullptr) dm->explorerRecord = ExplorerRecordAlloc(HostOwnerOf()->pool);
  return static_cast<ExplorerRecord*>(dm->explorerRecord);
}

}  // namespace zolzu2
