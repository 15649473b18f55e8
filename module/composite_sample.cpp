// "Your Basic Composite Control": the framework in its smallest form, one text control
// and one entry field under one set of geometry attributes.  What the user types into the
// field replaces the text shown above it.
#include <type_traits>

#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

// The two values the sample keeps; it answers them as a host control would.
constexpr int16_t kFirstValue = attr::Enabled;
constexpr int16_t kSecondValue = attr::Shown;
// Used both when the field is made and when it is moved; with two different values the field would
// jump at the first SetAttributes.
constexpr int32_t kEntryBelowText = 50;
constexpr char kGreeting[] = "Hello World!";

// Children and callback are null until MakeChildren sets them, as the record is value-initialised.
// ReleaseParts relies on this to clean up a record that is only half made.
struct SampleControl {
  CompositeCore core;
  ControlGeometry at;
  int32_t firstValue;   // sign-extended from 16 bits
  int32_t secondValue;  // the same
  ControlHandle* text;  // the first child
  ControlHandle* entry;
  CallbackHandle entryChanged;
};

SampleControl* Self(void* instance) { return static_cast<SampleControl*>(instance); }

void PlaceChildren(SampleControl* self) {
  MoveControl(self->text, self->at.x, self->at.y);
  // Y is widened before the offset is added, so the sum cannot wrap at 32 bits; a Y of 100 puts
  // the field at 150.
  MoveControl(self->entry, self->at.x, int64_t{self->at.y} + kEntryBelowText);
}

Status CompositeSetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  SampleControl* self = Self(instance);
  WalkAttributes(list, count, [self](const ControlAttribute& a) {
    switch (a.code) {
      // Only the low 16 bits count, and their sign is carried up: 65535 is kept as -1, 65536 as 0.
      case kFirstValue: self->firstValue = static_cast<int16_t>(a.value); return true;
      case kSecondValue: self->secondValue = static_cast<int16_t>(a.value); return true;
      default: return self->at.Set(a);
    }
  });
  // During creation the children are still null, so there is nothing to move. Later each call
  // moves both, even when no geometry code was in the list.
  if (!self->core.creating) PlaceChildren(self);
  return 0;
}

Status CompositeGetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  SampleControl* self = Self(instance);
  WalkAttributes(list, count, [self](ControlAttribute& a) {
    switch (a.code) {
      case kFirstValue: a.value = static_cast<int16_t>(self->firstValue); return true;
      case kSecondValue: a.value = static_cast<int16_t>(self->secondValue); return true;
      default: return self->at.Get(a);
    }
  });
  return 0;
}

// The flag runs opposite to the children's: a flag of 1 sets both to 0, and CompositeGetState
// turns a child's 0 back into 1. The two methods have to be changed together.
Status CompositeSetState(void* instance, int32_t flag) {
  SampleControl* self = Self(instance);
  Status a = ControlSetState(self->text, !flag);
  Status b = ControlSetState(self->entry, !flag);
  return a != 0 ? a : b;
}

Status CompositeSetGreyed(void* instance, int32_t flag) {
  SampleControl* self = Self(instance);
  Status a = ControlSetGreyed(self->text, flag);
  Status b = ControlSetGreyed(self->entry, flag);
  // Both children have been called by now, so a failure of the first does not keep the second from
  // following; the first failure is the one answered.
  return a != 0 ? a : b;
}

// The text control answers for both, as CompositeSetState sets them together. Any non-zero answer
// comes out as 0.
Status CompositeGetState(void* instance) { return ControlGetState(Self(instance)->text) == 0 ? 1 : 0; }

// What the sample made besides its core: children first, then the callback they used.
Status ReleaseParts(SampleControl* self) {
  Status s = DestroyChildren({&self->text, &self->entry});
  ReleaseCallbacks({&self->entryChanged});
  return s;
}

Status CompositeDestroy(ControlHandle* control) {
  LogLine("Inside CompositeDestroy");
  SampleControl* self = InstanceOf<SampleControl>(control);
  Status children = ReleaseParts(self);
  // Runs even when a child failed to go. The record is freed here, so nothing may be read through
  // self afterwards.
  Status released = ReleaseComposite(self->core);
  return children != 0 ? children : released;
}

// A named array, because a string literal cannot be a template argument.
constexpr char kSampleName[] = "Composite";
using NotTaken = MethodsNotTaken<kSampleName>;

// The entry field's event callback: its text replaces the text control's.
Status CompositeEntryChanged(ControlHandle* field, ControlEvent*, ControlAttribute*, int32_t) {
  ControlAttribute read[] = {AttrQuery(attr::CallbackData, AttrPointer), AttrQuery(attr::Text, AttrText)};
  HandedOut text(field, read, 2);
  ControlGetAttributes(field, read, 2);
  // The field's callback data holds the sample, put there by MakeChildren. read[1] still carries
  // the Text code beside the value just answered, so the same entry serves as the request to set
  // it.
  if (auto* self = static_cast<SampleControl*>(AttrValuePointer(read[0]))) ControlSetAttributes(self->text, &read[1], 1);
  return 0;
}

// Positional, so the order must follow the fields of CompositeMethodSet. lastIsSpare stays false,
// which makes the last slot answer 0.
constexpr CompositeMethodSet kSampleMethods = {
    &CompositeSetAttributes, &CompositeGetAttributes, &CompositeSetState,
    &CompositeSetGreyed,     &CompositeGetState,      &CompositeDestroy,
    &NotTaken::Methods,      &NotTaken::GetSize,      &NotTaken::SetSize,
    &NotTaken::CleanupResources, &NotTaken::SetFocus,
};

// Needs the creation attributes applied already, since it places the children from the stored
// geometry. It stops at the first failure and leaves what was made in the record for the caller to
// release.
Status MakeChildren(SampleControl* self, HostWindow* parent) {
  const int64_t x = self->at.x, y = self->at.y;
  ControlAttribute text[] = {AttrInt(attr::X, x), AttrInt(attr::Y, y), AttrStr(attr::Text, kGreeting),
                             AttrStr(attr::SecondText, "Your Basic Composite Control")};
  if (HostCreateControl(&self->text, parent, nullptr, ClassText, text, 4, nullptr) != 0) return StatusFailed;
  int32_t width = 0;
  // The text control is made first because its measured width becomes the width of the entry
  // field.
  ControlGetSize(self->text, nullptr, nullptr, &width, nullptr);
  if (MakeCallback(&CompositeEntryChanged, &self->entryChanged, HostOwnerOf()) != 0) return StatusFailed;
  ControlAttribute entry[] = {AttrInt(attr::X, x),
                              AttrInt(attr::Width, width),
                              AttrInt(attr::Y, y + kEntryBelowText),
                              AttrPtr(attr::CallbackData, self),
                              AttrStr(attr::Text, kGreeting),
                              AttrStr(attr::SecondText, "Enter Text Here")};
  return HostCreateControl(&self->entry, parent, nullptr, ClassEntry, entry, 6, self->entryChanged) != 0 ? StatusFailed : 0;
}

}  // namespace

// Stops the build when the signature declared for this routine differs from that of a create
// routine.
static_assert(std::is_same_v<routine::CompositeCreate::Sig, ControlCreateRoutine>);

Status CompositeCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                       int32_t count, CallbackHandle) {
  if (out == nullptr) return StatusFailed;  // a control nobody could reach would never be destroyed
  SampleControl* self = NewComposite<SampleControl>(parent, word, kSampleMethods);
  if (!self) return StatusFailed;
  ApplyCreationAttributes(self->core, list, count);
  if (MakeChildren(self, parent) != 0) {
    // The parts are reached through the record, so they go before AbandonComposite frees it. *out
    // is not written on this path.
    ReleaseParts(self);
    AbandonComposite(self->core);
    return StatusFailed;
  }
  *out = self->core.handle;
  return 0;
}

}  // namespace zolzu2
