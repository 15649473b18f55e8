// A host service's address as the module's service table holds it, for the host's
// protocols that take a routine by address (the tree's find takes its compare so).
#pragma once
#include "module/host_calls.h"

namespace zolzu2 {

template <class Tag>
RoutineEntry HostServiceAddress() {
  const HostModuleSlot& slot = Context()->modules[ModuleSlotIndex(Tag::module)];
  return slot.routines && Tag::routine < static_cast<uint32_t>(slot.count) ? slot.routines[Tag::routine] : nullptr;
}

}  // namespace zolzu2
