// The parts of the editor that act on its menus, commands and label edits, not built
// yet: each answers as "nothing was done", so that the tree and the list work without them.
#include "regedit/regedit.h"

namespace zolzu2 {

int32_t RegeditPopupMenu(ControlHandle*, RegeditKeyNode*, const char*, ControlHandle*, const int32_t*) { return 0; }

RegeditChange RegeditTreeMenuAction(ControlHandle*, RegeditKeyNode*, int32_t) { return RegeditChange::None; }

Status RegeditDispatchCommand(ControlHandle*, RegeditKeyNode*, int32_t* changed) {
  if (changed) *changed = 0;
  return StatusNotSupported;
}

void RegeditRenameKeyInPlace(ControlHandle*, const char*, int32_t, const char*, int32_t) {}

Status RegeditListEvent(ControlHandle*, NodeEvent*, ControlAttribute*, int32_t) { return StatusNotSupported; }

}  // namespace zolzu2
