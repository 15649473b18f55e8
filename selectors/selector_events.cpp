// The dialog's callbacks that act on what the user does: not built yet.  Each answers
// StatusNotSupported, which lets the host's controls do their own default.
#include "selectors/selector_record.h"

namespace zolzu2 {

Status SelectorButtonAction(ControlHandle*, ControlEvent*, ControlAttribute*, int32_t) { return StatusNotSupported; }
Status SelectorNameFieldEvent(ControlHandle*, ControlEvent*, ControlAttribute*, int32_t) { return StatusNotSupported; }
Status SelectorDescriptionEvent(ControlHandle*, ControlEvent*, ControlAttribute*, int32_t) {
  return StatusNotSupported;
}
Status SelectorListEvent(ControlHandle*, ControlEvent*, ControlAttribute*, int32_t) { return StatusNotSupported; }

}  // namespace zolzu2
