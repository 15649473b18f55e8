// The Explorer window: the frame built from the caller's arguments or the option words of
// the current command, and its run loop.
#include "explorer/explorer_window.h"

#include "module/host_calls.h"
#include <cstring>

#include "module/text.h"

namespace zolzu2 {

void UpcaseName8(char* name) { UpcaseInPlace(name, 8); }

Status ExplorerOpenIconKeys() {
  static const char* const kKeys[] = {"CORE\\EXPLORER\\ICONS\\ENTRIES", "CORE\\EXPLORER\\ICONS\\MEMBERS",
                                      "CORE\\EXPLORER\\ICONS\\FILES"};
  Status all = 0;
  for (const char* path : kKeys) {
    uint32_t key = 0;
    const Status s = HostRegistryOpenKey(Session(), 0, path, static_cast<int32_t>(std::strlen(path)), &key);
    if (s == 0 && key != 0) HostRegistryCloseKey(Session(), key);
    all |= s != 0 ? s : (key == 0 ? StatusFailed : 0);
  }
  if (all != 0) HostReportReturnCode(0, all);
  return all;
}

ControlHandle* ControlFocusTarget(ControlHandle* control) {
  if (control == nullptr) return nullptr;
  ControlAttribute a = AttrQuery(xattr::FocusTarget, AttrPointer);
  if (ControlGetAttributes(control, &a, 1) == 0 && AttrValuePointer(a) != nullptr)
    return static_cast<ControlHandle*>(AttrValuePointer(a));
  return control;
}

}  // namespace zolzu2
