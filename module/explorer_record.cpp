#include "module/explorer_record.h"

#include "module/host_calls.h"
#include "module/pool_memory.h"

namespace zolzu2 {

ExplorerRecord* ExplorerRecordAlloc(MemoryPool* pool) {
  return static_cast<ExplorerRecord*>(AllocatorAlloc(pool, sizeof(ExplorerRecord), PoolFlagsRecord));
}

ExplorerRecord* ReachExplorerRecord() {
  DmState* dm = Context()->dm;
  if (dm->explorerRecord == nullptr) dm->explorerRecord = ExplorerRecordAlloc(HostOwnerOf()->pool);
  return static_cast<ExplorerRecord*>(dm->explorerRecord);
}

}  // namespace zolzu2
