#include "module/explorer_record.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {
constexpr uint32_t kFirstUniqueNumber = 4096;
}

// 0 is never handed out (the counter restarts at 4096 after a wrap), so it answers a
// session whose record could not be made.
uint32_t NextUniqueNumber() {
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr) return 0;
  uint32_t v = record->uniqueCounter != 0 ? record->uniqueCounter : kFirstUniqueNumber;
  record->uniqueCounter = v + 1;
  return v;
}

}  // namespace zolzu2
