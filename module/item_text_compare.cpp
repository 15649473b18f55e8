/*
 * Finds the host routine through the module's slot table on each call and wraps it with the given
 * owner.
 */
#include "module/item_text_compare.h"

#include "module/host_calls.h"

namespace zolzu2 {

Status ItemTextCompareHandle(CallbackHandle* out, void* owner) {
  using Tag = host::svc::HostItemTextCompare;
  const HostModuleSlot& slot = Context()->modules[ModuleSlotIndex(Tag::module)];
  // An index equal to the count already fails.
  RoutineEntry entry = slot.routines && Tag::routine < static_cast<uint32_t>(slot.count) ? slot.routines[Tag::routine] : nullptr;
  if (!entry) return StatusFailed;
  return HostCreateCallbackHandle(entry, host::SignatureTag<TreeFindCompare>(), out, owner, Module());
}

}  // namespace zolzu2
