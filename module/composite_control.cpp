/*
 * Builds and takes down the handle, the instance record and the method table behind a composite
 * control, and supplies the geometry and child helpers that the controls' methods share.
 * OpenComposite takes two pool blocks, constructs the instance and has MakeMethodHandles fill the
 * table inside it; the handle points at that table, so the two blocks must go together. Creation
 * attributes follow through the control's own handle. ReleaseComposite ends a finished control,
 * AbandonComposite one whose create failed. The list of watched places is shared by all controls
 * of the module.
 */
#include "module/composite_control.h"

#include <iterator>
#include <utility>
#include <vector>

#include "module/host_calls.h"
#include "module/pool_memory.h"

namespace zolzu2 {

namespace {

struct MethodEntry {
  RoutineEntry function;
  uint64_t tag;
  int slot;
};

// The tag comes from the function's own type, before the cast erases it, so the two cannot drift
// apart.
template <class F>
MethodEntry Method(F* function, int slot) {
  return MethodEntry{reinterpret_cast<RoutineEntry>(function), host::SignatureTag<F>(), slot};
}

MethodEntry AnyArguments(Status (*function)(), int slot) {
  return MethodEntry{reinterpret_cast<RoutineEntry>(function), host::AnyArgumentsTag, slot};
}

// The places parents hold composite children in; few, as few parents have such a child.
std::vector<ControlHandle**>& WatchedPlaces() {
  static std::vector<ControlHandle**> places;
  return places;
}

// The control goes: no watched place holds it any longer.
void ClearWatchedPlaces(const ControlHandle* handle) {
  // Each place is read through its address here, so a place must be unwatched before the record
  // that contains it is freed.
  for (ControlHandle** place : WatchedPlaces())
    if (*place == handle) *place = nullptr;
}

void FreeBlocks(CompositeCore& core) {
  // Pool and handle are copied out first, because the core lies inside the first block freed. It
  // sits at offset 0 of the instance, so its address is that of the whole block.
  MemoryPool* pool = core.pool;
  ControlHandle* handle = core.handle;
  PoolFree(pool, &core);
  PoolFree(pool, handle);
}

}  // namespace

Status DefaultMethod() { return StatusNotSupported; }
Status DefaultMethodZero() { return 0; }
Status DefaultMethodFail() { return StatusFailed; }

Status MakeMethodHandles(const CompositeMethodSet& set, ControlMethodTable& table) {
  table = ControlMethodTable{};
  const MethodEntry entries[] = {
      Method(set.setAttributes, SlotSetAttributes),
      Method(set.getAttributes, SlotGetAttributes),
      Method(set.setState, SlotSetState),
      Method(set.setGreyed, SlotSetGreyed),
      Method(set.methods, SlotMethods),
      Method(set.getState, SlotGetState),
      Method(set.destroy, SlotDestroy),
      Method(set.getSize, SlotGetSize),
      Method(set.setSize, SlotSetSize),
      Method(set.cleanupResources, SlotCleanupResources),
      set.setFocus ? Method(set.setFocus, SlotSetFocus) : AnyArguments(&DefaultMethodFail, SlotSetFocus),
      AnyArguments(&DefaultMethodZero, SlotLast),
      AnyArguments(&DefaultMethod, SlotAddItem),
  };
  for (const MethodEntry& e : entries) {
    if (e.slot == SlotLast && set.lastIsSpare) continue;
    // A zero status with an empty slot counts as a failure too; otherwise a table with a gap would
    // pass as complete.
    if (HostCreateCallbackHandle(e.function, e.tag, &table.slot[e.slot], HostOwnerOf(), Module()) != 0 ||
        !table.slot[e.slot]) {
      ReleaseMethodHandles(table);
      return StatusFailed;
    }
  }
  // Copies the SlotAddItem handle over the slots that follow it, so apart from SlotLast no entry
  // above may use a slot in that range. SlotLast keeps its own handle unless the loop above
  // skipped it.
  for (int s = SlotAddItem + 1; s <= SlotLast; ++s)
    if (s < SlotLast || set.lastIsSpare) table.slot[s] = table.slot[SlotAddItem];
  return 0;
}

void ReleaseMethodHandles(ControlMethodTable& table) {
  for (CallbackHandle& slot : table.slot) {
    // A copy, because the inner loop empties this very slot while the remaining ones are still
    // compared with the handle.
    CallbackHandle h = slot;
    if (!h) continue;
    HostFreeCallbackHandle(h);
    for (CallbackHandle& same : table.slot)
      if (same == h) same = nullptr;
  }
}

MemoryPool* WindowPool(HostWindow* window) {
  if (window == nullptr || window->frame == nullptr || window->frame->owner == nullptr) return nullptr;
  return window->frame->owner->pool;
}

// The size must cover the object that construct builds, and that object must begin with a
// CompositeCore.
CompositeCore* OpenComposite(HostWindow* parent, uint32_t word, int64_t size, const CompositeMethodSet& set,
                             void (*construct)(void* instance)) {
  // A control lives in its parent's pool: without a window of a frame there is none.
  MemoryPool* pool = WindowPool(parent);
  if (pool == nullptr) return nullptr;
  auto* handle = static_cast<ControlHandle*>(AllocatorAlloc(pool, sizeof(ControlHandle), PoolFlagsText));
  if (!handle) return nullptr;
  void* instance = AllocatorAlloc(pool, size, PoolFlagsText);
  if (!instance) {
    PoolFree(pool, handle);
    return nullptr;
  }
  // Construction value-initialises the whole record, so it has to come before the core's fields
  // are set.
  construct(instance);
  auto* core = static_cast<CompositeCore*>(instance);
  core->pool = pool;
  core->handle = handle;
  *handle = ControlHandle{instance, word, 0, &core->methods};
  if (MakeMethodHandles(set, core->methods) != 0) {
    // MakeMethodHandles has already emptied the table, so only the two blocks are left to give
    // back.
    FreeBlocks(*core);
    return nullptr;
  }
  return core;
}

void ApplyCreationAttributes(CompositeCore& core, ControlAttribute* list, int32_t count) {
  // With no attributes nothing is called and the geometry keeps its zeros from construction.
  if (count <= 0 || list == nullptr) return;
  core.creating = 1;
  ControlSetAttributes(core.handle, list, count);
  core.creating = 0;
}

bool ControlGeometry::Set(const ControlAttribute& a) {
  // Cut to 32 bits and kept unsigned: -5 is stored as 4294967291, and the cast to int32_t in
  // ControlGetGeometry makes it -5 again.
  const auto v = static_cast<uint32_t>(a.value);
  switch (a.code) {
    case attr::X: x = v; return true;
    case attr::Y: y = v; return true;
    case attr::Width: width = v; return true;
    case attr::Height: height = v; return true;
    default: return false;
  }
}

bool ControlGeometry::Get(ControlAttribute& a) const {
  switch (a.code) {
    case attr::X: a.value = x; return true;
    case attr::Y: a.value = y; return true;
    case attr::Width: a.value = width; return true;
    case attr::Height: a.value = height; return true;
    default: return false;
  }
}

Status ControlGetGeometry(ControlHandle* control, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  ControlAttribute at[] = {AttrQuery(attr::X), AttrQuery(attr::Y), AttrQuery(attr::Width), AttrQuery(attr::Height)};
  ControlGetAttributes(control, at, 4);
  int32_t* out[] = {x, y, width, height};
  for (int i = 0; i < 4; ++i)
    if (out[i] != nullptr) *out[i] = static_cast<int32_t>(at[i].value);
  return 0;
}

Status MoveControl(ControlHandle* control, int64_t x, int64_t y) {
  ControlAttribute at[] = {AttrInt(attr::X, x), AttrInt(attr::Y, y)};
  return ControlSetAttributes(control, at, 2);
}

Status ControlSetGeometry(ControlHandle* control, int32_t x, int32_t y, int32_t width, int32_t height) {
  // As -1 means "leave alone", a coordinate of -1 cannot be set through this call. For example
  // (10, -1, 200, -1) sends just X = 10 and Width = 200.
  constexpr int32_t kUnchanged = -1;
  const std::pair<int16_t, int32_t> values[] = {{attr::X, x}, {attr::Y, y}, {attr::Width, width}, {attr::Height, height}};
  ControlAttribute list[std::size(values)];
  int32_t n = 0;
  for (const auto& [code, value] : values)
    if (value != kUnchanged) list[n++] = AttrInt(code, value);
  if (n > 0) ControlSetAttributes(control, list, n);
  return 0;
}

Status DestroyChildren(std::initializer_list<ControlHandle**> children) {
  Status first = 0;
  for (ControlHandle** place : children) {
    if (!*place) continue;
    // The place is emptied whatever the status, and the loop goes on: one failing child does not
    // stop the others and is not destroyed again by a second call.
    Status s = ControlDestroy(*place);
    *place = nullptr;
    if (first == 0) first = s;
  }
  return first;
}

Status MethodNotTaken(const char* control, const char* method) {
  LogLine("Inside %s%s", ins::CStr(control), ins::CStr(method));
  return StatusFailed;
}

void ReleaseCallbacks(std::initializer_list<CallbackHandle*> callbacks) {
  for (CallbackHandle* place : callbacks) {
    if (!*place) continue;
    HostFreeCallbackHandle(*place);
    *place = nullptr;
  }
}

void WatchChildPlace(ControlHandle** place) { WatchedPlaces().push_back(place); }

// Removes every entry for the place, so one call is enough even when it was watched twice.
void UnwatchChildPlace(ControlHandle** place) { std::erase(WatchedPlaces(), place); }

Status ReleaseComposite(CompositeCore& core) {
  ReleaseMethodHandles(core.methods);
  // Done while the address still belongs to this control; once the block is back in the pool,
  // another handle could get the same address.
  ClearWatchedPlaces(core.handle);
  Status s = HostReleaseInstance(core.handle);
  FreeBlocks(core);
  return s;
}

Status ReleaseCompositeBlocks(CompositeCore& core) {
  ClearWatchedPlaces(core.handle);
  Status s = HostReleaseInstance(core.handle);
  FreeBlocks(core);
  return s;
}

// Children and callbacks must be released before this, since the record that holds their handles
// is freed here.
void AbandonComposite(CompositeCore& core) {
  ReleaseMethodHandles(core.methods);
  FreeBlocks(core);
}

}  // namespace zolzu2
