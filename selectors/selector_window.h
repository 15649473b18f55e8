// The Core Selector Window and the windows built on it: what a window gives the frame
// builder, and the run that every selector window shares.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "host/selectors.h"
#include "module/host_calls.h"

namespace zolzu2 {

struct SelectorWindowSpec {
  HostFrame* parent = nullptr;  // blocked while the window runs
  uint32_t titleId = 0;
  uint32_t icon = 0;
  uint32_t controlClass = 0;
  CallbackHandle owner = nullptr;  // the selector's owner callback
  ControlAttribute* list = nullptr;
  int32_t count = 0;
  Status failure = StatusFailed;  // answered when the window cannot be opened
  bool fit = false;               // the selector takes the frame's size once shown
  bool fileRun = false;           // no read-back, no inner frame, no command end; a close cancels
  bool endCommandFirst = false;   // the command ends right after the frame closes
};

// A read-back answers the window's result, or nothing to keep the window open for
// another choice.
using ReadBack = std::function<std::optional<Status>(ControlHandle* selector)>;

// Blocks the parent, builds and shows the frame, waits for the selector's OK or Cancel,
// reads the choice back on OK, and takes everything down on every path.  StatusCancelled
// when the user cancelled; spec.failure when the window could not be opened.
Status SelectorWindowRun(const SelectorWindowSpec& spec, const ReadBack& readBack);

// The windows' owner callbacks: the selector's OK (value 1) submits ";END;", its Cancel
// (2) ";CANCEL;".  The member, entry and member-or-entry windows heed only the
// selector's OK and Cancel notification.  StatusFailed without an entry.
Status LibrarySelectorWindowButton(ControlHandle* selector, ControlEvent* event, ControlAttribute* list, int32_t count);
Status FileSelectorWindowButton(ControlHandle* selector, ControlEvent* event, ControlAttribute* list, int32_t count);
Status MemberSelectorWindowButton(ControlHandle* selector, ControlEvent* event, ControlAttribute* list, int32_t count);
Status EntrySelectorWindowButton(ControlHandle* selector, ControlEvent* event, ControlAttribute* list, int32_t count);
Status MemberOrEntrySelectorWindowButton(ControlHandle* selector, ControlEvent* event, ControlAttribute* list,
                                         int32_t count);

// The frame's function keys, the Explorer's or the host's general ones.
Status LoadFrameKeysOf(HostFrame* frame);

}  // namespace zolzu2
