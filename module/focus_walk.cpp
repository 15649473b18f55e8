// Moving the keyboard focus along a chain of controls.  Each control names its neighbour
// in each direction; the walk passes over controls that do not take the focus.
#include <unordered_set>

#include "host/attributes.h"
#include "module/host_calls.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

ControlHandle* Neighbour(ControlHandle* control, int16_t direction) {
  ControlAttribute a = AttrQuery(direction, AttrPointer);
  ControlGetAttributes(control, &a, 1);
  return static_cast<ControlHandle*>(AttrValuePointer(a));
}

bool TakesFocus(ControlHandle* control) {
  ControlAttribute a = AttrQuery(attr::Shown, AttrShort);
  ControlGetAttributes(control, &a, 1);
  const bool available = ControlGetState(control) == 0;
  return available && a.value != 0;
}

Status FocusAlong(ControlHandle* from, int16_t direction) {
  if (from == nullptr) return StatusFailed;  // no chain to walk
  // A ring whose controls all refuse the focus would be walked forever.
  std::unordered_set<ControlHandle*> seen;
  for (ControlHandle* c = Neighbour(from, direction); c != nullptr; c = Neighbour(c, direction)) {
    if (!seen.insert(c).second) break;
    if (TakesFocus(c)) {
      ControlSetFocus(c);
      return 0;
    }
  }
  return StatusFailed;
}

}  // namespace

Status FocusNextControl(ControlHandle* control) { return FocusAlong(control, attr::NextControl); }
Status FocusPreviousControl(ControlHandle* control) { return FocusAlong(control, attr::PreviousControl); }

}  // namespace zolzu2
