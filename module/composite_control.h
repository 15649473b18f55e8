// The composite-control framework: control classes that the module implements out of host
// controls.  A window asks the host for a control of the class (HostCreateControl); the
// host calls the class's create routine through the routine vector, and from then on the
// host and the parent window drive the control through the handles of its method table.
//
// Every composite control has the same shape:
//
//   struct MyControl { CompositeCore core; ...its geometry, children, callbacks... };
//
//   create:  MyControl* self = NewComposite<MyControl>(parent, word, kMyMethods);
//            (null: answer StatusFailed; nothing is left behind)
//            ApplyCreationAttributes(self->core, list, count);
//            make the children with `parent` as their parent window; when one fails,
//            give back what was made and AbandonComposite(self->core);
//            else *out = self->core.handle.
//   Destroy: DestroyChildren({...}), ReleaseCallbacks({...}), give back the control's own
//            blocks, then ReleaseComposite(self->core), which hands the handle back to the
//            host and frees the instance.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "host/records.h"
#include "host/windows.h"
#include "host/attributes.h"

namespace zolzu2 {

// Method entries that take any arguments and do nothing: the spare slots of a method
// table hold one handle of DefaultMethod, the last slot one of DefaultMethodZero unless
// the control keeps it a spare.
Status DefaultMethod();      // StatusNotSupported
Status DefaultMethodZero();  // 0
Status DefaultMethodFail();  // StatusFailed

// The methods a composite control implements, by slot.
struct CompositeMethodSet {
  method::SetAttributes* setAttributes;
  method::GetAttributes* getAttributes;
  method::SetState* setState;
  method::SetGreyed* setGreyed;
  method::GetState* getState;
  method::Destroy* destroy;
  method::Methods* methods;
  method::GetSize* getSize;
  method::SetSize* setSize;
  method::CleanupResources* cleanupResources;
  method::SetFocus* setFocus;  // null: DefaultMethodFail
  bool lastIsSpare = false;     // the last slot answers as the spares do, not 0
};

// What every composite control's instance record starts with.
struct CompositeCore {
  MemoryPool* pool;  // of the parent's frame: the control's blocks go with the frame at the latest
  ControlHandle* handle;
  uint32_t creating;  // set while the creation attributes are applied: there are no children yet
  uint32_t reserved;
  ControlMethodTable methods;
};

// One handle per method, made with the host as owner, in the table's slots.  On a
// failure the handles made so far are released and the table is left empty.
Status MakeMethodHandles(const CompositeMethodSet& set, ControlMethodTable& table);
// Releases every handle of the table once (the spares share one) and empties it.
void ReleaseMethodHandles(ControlMethodTable& table);

CompositeCore* OpenComposite(HostWindow* parent, uint32_t word, int64_t size, const CompositeMethodSet& set,
                             void (*construct)(void* instance));

// Logs that a method the control takes no part in was reached ("Inside <control><method>")
// and fails.
Status MethodNotTaken(const char* control, const char* method);

// The Methods, GetSize, SetSize, CleanupResources and SetFocus slots of a control that
// takes no part in them, each logged under the control's name.
template <const char* Control>
struct MethodsNotTaken {
  static Status Methods(ControlHandle*, int32_t, ControlAttribute*, int32_t) {
    return MethodNotTaken(Control, "Methods");
  }
  static Status GetSize(ControlHandle*, int32_t*, int32_t*, int32_t*, int32_t*) {
    return MethodNotTaken(Control, "GetSize");
  }
  static Status SetSize(ControlHandle*, int32_t, int32_t, int32_t, int32_t) {
    return MethodNotTaken(Control, "SetSize");
  }
  static Status CleanupResources(ControlHandle*, ControlAttribute*, int32_t) {
    return MethodNotTaken(Control, "CleanupResources");
  }
  static Status SetFocus(ControlHandle*) { return MethodNotTaken(Control, "SetFocus"); }
};

// The first steps of every create routine: the handle and the instance (value-initialised)
// from the pool of the parent's frame, the handle filled in with the instance, the word
// and the method table, and the method handles.  Null when any of it cannot be had.
template <class T>
T* NewComposite(HostWindow* parent, uint32_t word, const CompositeMethodSet& set) {
  static_assert(std::is_standard_layout_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(offsetof(T, core) == 0, "an instance starts with its CompositeCore");
  CompositeCore* core = OpenComposite(parent, word, sizeof(T), set, [](void* p) { new (p) T{}; });
  return core ? reinterpret_cast<T*>(core) : nullptr;
}

template <class T>
T* InstanceOf(ControlHandle* control) {
  return static_cast<T*>(control->instance);
}

// Applies the creation attributes through the control's own SetAttributes, with the
// creating flag set.
void ApplyCreationAttributes(CompositeCore& core, ControlAttribute* list, int32_t count);

// Walks an attribute list: `apply` answers whether it knows the entry's code.  Each entry's
// status becomes 0, or StatusAttributeUnsupported for a code it does not know; an unknown
// code never fails the call.
template <class Apply>
void WalkAttributes(ControlAttribute* list, int32_t count, Apply&& apply) {
  for (int32_t i = 0; i < count; ++i)
    list[i].status = apply(list[i]) ? 0 : static_cast<uint32_t>(StatusAttributeUnsupported);
}

// A control's position and size in pixels within its parent window (attributes X, Y, Width and Height).
struct ControlGeometry {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
  // Stores or answers the entry when it is one of the four codes; false otherwise.
  bool Set(const ControlAttribute& a);
  bool Get(ControlAttribute& a) const;
};

// The GetSize method that composite controls share: the control's X, Y, Width and Height,
// as its own GetAttributes answers them, through each pointer that is not null.  Answers 0.
Status ControlGetGeometry(ControlHandle* control, int32_t* x, int32_t* y, int32_t* width, int32_t* height);

// The pool that a control made in the window lives in: its frame's; null without one.
MemoryPool* WindowPool(HostWindow* window);

// Moves a control to (x, y) through its SetAttributes.
Status MoveControl(ControlHandle* control, int64_t x, int64_t y);

// The SetSize method that composite controls share: each value that is not -1 becomes its
// geometry attribute (X, Y, Width, Height, in that order), and the control's own
// SetAttributes gets them in one call; with four -1 values nothing is called.  Answers 0.
Status ControlSetGeometry(ControlHandle* control, int32_t x, int32_t y, int32_t width, int32_t height);

// Destroys each child that is there and clears its place; answers the first failure.
Status DestroyChildren(std::initializer_list<ControlHandle**> children);
// A child that is itself a composite control is one the host may take down before its
// parent: a place watched so is cleared when the control it holds goes, so that the
// parent's Destroy finds only what is still there.  A place is watched from its record's
// creation until the record goes.
void WatchChildPlace(ControlHandle** place);
void UnwatchChildPlace(ControlHandle** place);
// Releases each callback handle that is there and clears its place.
void ReleaseCallbacks(std::initializer_list<CallbackHandle*> callbacks);
// The end of a Destroy: the method handles are released, the handle goes back to the host
// (HostReleaseInstance) and the instance and handle blocks to the pool.  Answers the
// host's status; the instance is gone afterwards.
Status ReleaseComposite(CompositeCore& core);
// As ReleaseComposite for a control whose method handles stay with their owner, which
// gives them back when it ends: the handle goes back to the host, the blocks to the pool.
Status ReleaseCompositeBlocks(CompositeCore& core);
// The end of a create that failed: as ReleaseComposite, but the host never had the handle.
void AbandonComposite(CompositeCore& core);

}  // namespace zolzu2
