// The four selector controls (library, catalog entry, host file, library member): one
// record layout, one method table layout and one body of code; each create routine builds
// the Open/Save selector dialog in the parent window it is given.
#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "selectors/selector_record.h"

namespace zolzu2 {

namespace {

// Turns four constant variants into four complete controls: the templates take the variant as a
// parameter, so each gets its own plain functions that fit the host's method table. SelectorCreate
// makes handle and record in the window's pool, sets defaults, reads the caller's list and has
// SelectorDialogRun build the dialog. Later calls arrive through the handles in r.methods and find
// the record through the instance pointer. Events travel the other way, from the dialog through
// SelectorNotifyOwner to the owner's callback. DestroyOf releases what these steps took.
constexpr SelectorVariant kLibrary{.column = ColumnLibrary, .createLibrary = 1, .fileOption = 0, .acceptNew = 0,
                                   .longestInitialName = 8};
// The one variant with acceptNew set; SelectorCreate copies the value into the record.
constexpr SelectorVariant kEntry{.column = ColumnEntry, .createLibrary = 1, .fileOption = 0, .acceptNew = 1,
                                 .longestInitialName = UINT32_MAX};
// The one variant that clears createLibrary and sets fileOption.
constexpr SelectorVariant kFile{.column = ColumnFile, .createLibrary = 0, .fileOption = 1, .acceptNew = 0,
                                .longestInitialName = 8};
constexpr SelectorVariant kMember{.column = ColumnMember, .createLibrary = 1, .fileOption = 0, .acceptNew = 0,
                                  .longestInitialName = UINT32_MAX};

SelectorControlRecord& Record(void* instance) { return *static_cast<SelectorControlRecord*>(instance); }

template <const SelectorVariant& V>
Status SetAttributesOf(void* instance, ControlAttribute* list, int32_t count) {
  return SelectorSetAttributes(V, Record(instance), list, count);
}

template <const SelectorVariant& V>
Status GetAttributesOf(void* instance, ControlAttribute* list, int32_t count) {
  return SelectorGetAttributes(V, Record(instance), list, count);
}

template <const SelectorVariant& V>
Status FreeValuesOf(ControlHandle* control, ControlAttribute* list, int32_t count) {
  return SelectorCleanupResources(V, Record(control->instance), list, count);
}

// Hands the one change to the dialog, and keeps the value only when the dialog took it.
Status SetFlag(SelectorControlRecord& r, int16_t code, int32_t value, uint32_t& field) {
  // Only the low 16 bits travel and are kept: 65537 is sent as 1 and stored as 1.
  ControlAttribute change = AttrI16(code, static_cast<int16_t>(value));
  const Status s = SelectorApplyAttributes(&r, &change, 1);
  if (s == 0) field = static_cast<uint16_t>(value);
  return s;
}

Status SelectorSetAttribute61(void* instance, int32_t value) {
  return SetFlag(Record(instance), attr::Shown, value, Record(instance).shown);
}

Status SelectorSetAttribute0(void* instance, int32_t value) {
  return SetFlag(Record(instance), attr::Enabled, value, Record(instance).enabled);
}

// The result is the flag itself, so 1 means enabled rather than a failure.
Status SelectorGetAttribute0(void* instance) { return static_cast<Status>(Record(instance).enabled); }

Status SelectorMethods(ControlHandle*, int32_t, ControlAttribute*, int32_t) { return DefaultMethod(); }
Status SelectorSetFocus(ControlHandle*) { return DefaultMethod(); }

// The pool pointer is fetched first, because it is still needed when the record goes. The dialog's
// data is freed while r.dialog points at it, then its notification callback, which
// SelectorFreeDialogData leaves alone, and then its block. The record comes last, since r is read
// up to that point.
template <const SelectorVariant& V>
Status DestroyOf(ControlHandle* control) {
  SelectorControlRecord& r = Record(control->instance);
  MemoryPool* pool = SelectorPool(&r);
  SelectorCleanupResources(V, r, nullptr, 0);
  ReleaseMethodHandles(r.methods);
  HostReleaseInstance(control);
  SelectorFreeDialogData(&r);
  if (r.heading != nullptr) PoolFree(pool, r.heading);
  if (SelectorDialogRecord* dialog = r.dialog) {
    ReleaseCallbacks({&dialog->notificationCallback});
    PoolFree(pool, dialog);
  }
  PoolFree(pool, control);
  PoolFree(pool, &r);
  return 0;
}

// One table exists per variant; the entries that do not name V are shared, since they need nothing
// from it.
template <const SelectorVariant& V>
constexpr CompositeMethodSet kMethods = {
    .setAttributes = &SetAttributesOf<V>,
    .getAttributes = &GetAttributesOf<V>,
    .setState = &SelectorSetAttribute61,
    .setGreyed = &SelectorSetAttribute0,
    .getState = &SelectorGetAttribute0,
    .destroy = &DestroyOf<V>,
    .methods = &SelectorMethods,
    .getSize = &ControlGetGeometry,
    .setSize = &ControlSetGeometry,
    .cleanupResources = &FreeValuesOf<V>,
    .setFocus = &SelectorSetFocus,
};

// word serves twice: it is kept in the handle and, cast to DialogKind, picks the kind of dialog.
// The variant is not derived from it, so the caller has to pass the word that belongs to the
// create routine.
template <const SelectorVariant& V>
Status SelectorCreate(ControlHandle** out, HostWindow* parent, uint32_t word, ControlAttribute* list, int32_t count,
                      CallbackHandle ownerCallback) {
  MemoryPool* pool = WindowPool(parent);
  if (out == nullptr || pool == nullptr) return StatusFailed;
  PoolBlock<ControlHandle> handle(pool, sizeof(ControlHandle), PoolFlagsText);
  if (!handle) return StatusFailed;
  PoolBlock<SelectorControlRecord> record(pool, sizeof(SelectorControlRecord), PoolFlagsRecord);
  if (!record) return StatusFailed;
  SelectorControlRecord& r = *record.get();
  *handle.get() = ControlHandle{&r, word, 0, &r.methods};
  if (MakeMethodHandles(kMethods<V>, r.methods) != 0) return StatusFailed;
  // Both blocks stay with their holders until the method handles exist, so the early returns give
  // them back; from here on DestroyOf is what frees them.
  r.handle = handle.Release();
  record.Release();
  r.ownerCallback = ownerCallback;
  r.parent = parent;
  if (const DisplayRecord* display = HostDisplayContext()) {
    r.cellWidth = static_cast<uint32_t>(display->cellWidth);
    r.cellHeight = static_cast<uint32_t>(display->cellHeight);
  }
  // Defaults go in before the list is read, so that a value the list sets replaces them.
  r.x = r.y = 8;
  r.enabled = r.shown = 1;
  r.count = 1;
  r.noOwnButtons = 1;
  r.dialogState = 1;
  r.createLibrary = V.createLibrary;
  r.fileOption = V.fileOption;
  r.acceptNew = V.acceptNew;
  // What the list holds reaches the dialog when it builds itself; a copy that cannot be
  // had leaves the rest of the list unread.
  r.building = 1;
  SelectorSetAttributes(V, r, list, count);
  r.building = 0;
  CallbackHandle notify = nullptr;
  MakeCallback(&SelectorNotifyOwner, &notify, HostOwnerOf());
  SelectorDialogRun(parent, &r, static_cast<DialogKind>(word), &r, notify);
  // The dialog takes over notify before it is hung in r.dialog, and DestroyOf releases it there.
  // Without a dialog nobody holds it, so it is released here.
  if (r.dialog == nullptr) ReleaseCallbacks({&notify});
  *out = r.handle;
  return 0;
}

}  // namespace

Status SelectorNotifyOwner(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count) {
  if (event == nullptr || event->data == nullptr) return StatusFailed;
  const SelectorControlRecord& r = *static_cast<SelectorControlRecord*>(event->data);
  // The event arrives with the selector's record as its data and goes on with the owner's, so the
  // owner gets back its own pointer. Without an owner callback the answer is 0.
  event->data = r.ownerData;
  return r.ownerCallback != nullptr ? InvokeCallback<ControlEventCallback>(r.ownerCallback, control, event, list, count)
                                    : 0;
}

Status LibrarySelectorCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                             int32_t count, CallbackHandle callback) {
  return SelectorCreate<kLibrary>(out, parent, word, list, count, callback);
}

Status EntrySelectorCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                           int32_t count, CallbackHandle callback) {
  return SelectorCreate<kEntry>(out, parent, word, list, count, callback);
}

Status FileSelectorCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                          int32_t count, CallbackHandle callback) {
  return SelectorCreate<kFile>(out, parent, word, list, count, callback);
}

Status MemberSelectorCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                            int32_t count, CallbackHandle callback) {
  return SelectorCreate<kMember>(out, parent, word, list, count, callback);
}

}  // namespace zolzu2
