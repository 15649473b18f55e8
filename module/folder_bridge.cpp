#include "module/folder_bridge.h"

#include "host/siblings.h"
#include "module/host_calls.h"

namespace zolzu2 {

namespace {

// A routine of a host module as the context reaches it; null when the module or the
// routine is not there.
RoutineEntry HostRoutine(uint32_t module, uint32_t routine) {
  const HostModuleSlot& slot = Context()->modules[ModuleSlotIndex(module)];
  if (!slot.routines || routine >= static_cast<uint32_t>(slot.count)) return nullptr;
  return slot.routines[routine];
}

}  // namespace

Status FolderManagerBridge(const char* a1, const char* a2, int32_t a3, int32_t a4, const char* serverName8,
                           uint32_t serverId, int32_t a7, int32_t a8, int32_t a9, int32_t a10) {
  (void)a4;
  using ZOLFM = host::sib::module::ZOLFM;
  // A module that cannot be loaded is not there to open or to attach a server to.
  if (const Status loaded = HostLoadModule(ZOLFM::id, ZOLFM::name8.data(), 1)) return loaded;
  if (const Status opened = ZOLFMOpen(a1, a3, a8, a2, a9, 1, a10)) return opened;
  const Status lent = LendHostEntriesToZOLFM();
  return ZOLFMAttachServer(serverId, serverName8, lent, a7, a8, a9, a10);
}

Status LendHostEntriesToZOLFM() {
  Status s = StatusFailed;
  ZOLFMStateBlock* state = ZOLFMState();
  auto* table = state ? static_cast<CallbackHandle*>(state->words[ZOLFMLentTableWord]) : nullptr;
  if (table) {
    RoutineEntry functions[ZOLFMHostEntryCount];
    uint64_t tags[ZOLFMHostEntryCount];
    for (int32_t i = 0; i < ZOLFMHostEntryCount; ++i) {
      const LentHostEntry e = kZOLFMHostEntryVector[i];
      functions[i] = e.module ? HostRoutine(e.module, e.routine) : nullptr;
      tags[i] = LentHostRoutineTag;
    }
    s = HostCreateCallbackHandles(functions, tags, table, ZOLFMHostEntryCount, Session(), Module());
    if (s == 0) {
      using Callback = host::sib::ZOLFMHostCallback;
      CallbackHandle handle = nullptr;
      s = HostCreateCallbackHandle(HostRoutine(Callback::Module::id, Callback::routine), LentHostRoutineTag, &handle,
                                   Session(), Module());
      if (s == 0) table[ZOLFMHostCallbackEntry] = handle;
    }
  }
  if (s != 0) HostReportReturnCode(0, s);
  return s;
}

}  // namespace zolzu2
