/*
 * Both setters follow one path: ask the session's macro variable whether a batch driver runs, if
 * so store the value in the frame's linked list of records, then call the host. They differ in the
 * field passed as a member pointer, so one search-or-append routine serves both. A failed
 * allocation loses only the record; the host call still follows.
 */
#include "module/item_state.h"

#include "module/host_calls.h"
#include "module/pool_memory.h"

namespace zolzu2 {

namespace {

constexpr char kBatchDriver[] = "BATCH_DRIVER";
constexpr int32_t kFailureLineCapacity = 4096;
constexpr int32_t kFailureDestination = 3;

// No session, a failed lookup, or a variable that is not active text all count as no driver.
bool BatchDriverRuns() {
  HostSession* session = OwnerSession();
  if (!session) return false;
  const MacroVarEntry* entry = nullptr;
  if (HostGetMacroVar(session, 0, kBatchDriver, sizeof kBatchDriver - 1, &entry, 0) != 0 || !entry) return false;
  return entry->kind == MacroVarText && entry->active != 0;
}

void WriteFailureLine(const char* line) {
  char text[kFailureLineCapacity];
  const int32_t length = HostFormatText(text, kFailureLineCapacity, line, nullptr, 0);
  // A length above 4096 would make the write read past the buffer, so such a line is dropped.
  if (length <= 0 || length > kFailureLineCapacity) return;
  // Without its destination the line has nowhere to go.
  if (HostStream* destination = HostGetOutputDestination(kFailureDestination)) HostStreamWrite(destination, text, length);
}

// Records the value in the item's record, appending one for an item not seen yet.
void Remember(HostFrame* window, int32_t item, int32_t value, uint32_t ItemStateRecord::*state,
              const char* failureLine) {
  const auto number = static_cast<uint32_t>(item);
  ItemStateRecord* last = nullptr;
  for (ItemStateRecord* r = window->itemStates; r; r = r->next) {
    if (r->item == number) {
      r->*state = static_cast<uint32_t>(value);
      return;
    }
    // Ends on the tail, or stays null for an empty list, when the new record becomes the head.
    last = r;
  }
  auto* r = static_cast<ItemStateRecord*>(AllocatorAlloc(SessionPool(), sizeof(ItemStateRecord), PoolFlagsRecord));
  if (!r) {
    WriteFailureLine(failureLine);
    return;
  }
  r->item = number;
  r->greyState = ItemStateNone;
  r->checkState = ItemStateNone;
  r->*state = static_cast<uint32_t>(value);
  r->next = nullptr;
  r->prev = last;
  (last ? last->next : window->itemStates) = r;
}

}  // namespace

void YUSTITM(HostFrame* window, int32_t item, int32_t value) {
  if (BatchDriverRuns()) Remember(window, item, value, &ItemStateRecord::checkState, "YUSTITM: memory failure1 ");
  HostSetItemState(window, item, value);
}

void YUGRITM(HostFrame* window, int32_t item, int32_t value) {
  if (BatchDriverRuns()) Remember(window, item, value, &ItemStateRecord::greyState, "YUGRITM: memory failure1 ");
  HostGreyItem(window, item, value);
}

}  // namespace zolzu2
